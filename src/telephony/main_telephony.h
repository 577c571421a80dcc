#pragma once

#include "telephony/call_journal.h"
#include "telephony/call_log.h"
#include "telephony/incoming_call.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QToolButton;

namespace quorvic {

class CallerIdSerialPort;
class CallerPopupSpares;
class CtiServerLink;
class DataModule;
class DeviceDispatcher;
class MainWindow;
class TelephonyState;

// What the caller panel shows for a device kind (cti.ini device_offset),
// autorun and is_autoip: every control's visibility and the texts the
// layout writes.
struct CallerPanelLayout
{
    bool callerInfo = false; // pnCallerinfo
    QString sockets;         // labSockets
    bool subcmd = true;      // labSubcmd
    bool cticonfig = true;   // sbCticonfig
    bool record = false;     // sbRecord, sbStop, labRec
    bool download = false;   // cgDownload
    bool meters = false;     // mmlLeft, mmlRight
    bool serverKindLine = false; // "CTI-MODEL" and the central server's device kind

    bool operator==(const CallerPanelLayout &) const = default;
};
CallerPanelLayout caller_panel_layout(int kind, int autorun, int isAutoip);

// The number of a recent-call line: the text after the first "☎ " up to the
// next "。", trimmed. -1 for a line shorter than 10 characters (trimmed) or
// one without "☎ "; otherwise the number's length (0 or more).
int recent_line_number(const QString &line, QString *number);

// The message of a box port that could not be opened.
inline const QString kCidDeviceFailedText = QStringLiteral(
    "발신자 표시(녹취) 장치를 초기화 하지 못했습니다!\n장치가 연결되어 있지 않다면 먼져 연결을 한 후\n"
    "[환경]-[발신자 표시 (녹취) 환경설정]에서 \n(COM 포트:자동찾기) 및 (사용자 지역번호)를 확인해 주세요 !");

// The state line of a user without the caller-ID right (ISCID "F"): the
// connect step opens no device for him.
inline const QString kNoCallerIdRightText = QStringLiteral("발신자 표시 사용 권한이 없습니다.");

// The connect step of a device kind whose link lives elsewhere (centrex,
// network telephone, IP exchange): run by the one-shot connect timer.
using DeviceLinkConnector = std::function<void(MainWindow &)>;
void register_device_link(int kind, DeviceLinkConnector connect);
// The USB caller-ID box's model search (true when a known model was found);
// without one the USB box never opens.
using UsbBoxDetector = std::function<bool(MainWindow &, TelephonyState &)>;
void register_usb_box_detector(UsbBoxDetector detect);

// The telephony part of the main window: the caller panel at the bottom
// (caller labels, recent-call list, state glyph, recording controls, link
// label, level meters), the one-shot connect timer, the serial caller-ID
// box on the data module's port, the sharing server and the incoming-call
// handling that shows the calls. One lives as a child of the main window.
class MainTelephony : public QObject, public IncomingCallView
{
    Q_OBJECT
public:
    explicit MainTelephony(MainWindow &window);
    ~MainTelephony() override;

    MainWindow &window() const { return m_window; }
    TelephonyState &state() const { return *m_state; }
    DeviceDispatcher *dispatcher() const { return m_dispatch; }
    CallerIdSerialPort *inPort() const { return m_in; }
    QTimer *connectTimer() const { return m_timeCtiConnecting; }
    // The recording lamp's blinking (timeRec): it runs while a call records.
    QTimer *recordBlinkTimer() const { return m_timeRec; }
    QComboBox *recentCalls() const { return m_cbTel; }
    QTcpServer *shareServer() const { return m_ssCtiServer; }
    CtiServerLink *ctiServerLink() const { return m_ctiServer; }
    // The caller pop-ups made ready ahead of the rings.
    CallerPopupSpares *callerPopups() const { return m_popups; }

    void layoutCallerPanel();
    void startTelephony();
    void afterStartTelephony() {}
    void stopTelephony();
    void timeCtiConnectingTimer();
    // Opens the box of the configured kind; shows the failure message.
    bool openCidDevice();
    // The serial or USB box of the configured kind; true when it is open.
    bool openCtiDevice();

    void setStateText(const QString &text, const QColor &colour);
    void setSubStateText(const QString &title, const QString &text, const QColor &colour);
    void setStateGlyph(const QString &file, const QColor &colour);
    void resetCallerInfo();
    void clearCallerPanel();
    void showLineState(int icon);
    QString trunkTitleOf(const QString &number) const;
    // "S◀C [n]" with the sharing server's connected clients, empty for none.
    void showShareClients();

    int recentLineNumber(QString *number) const;
    void sbGoClick();
    void nnCti_hangupClick();
    void nnCti_deleteClick();
    void nnCti_delete_allClick();

    void loadCallHistory();
    // Writes the list over history_temp.txt; nothing before the list was
    // loaded.
    void saveCallHistory();

    // dial_number: the dial string of the number dialled by the device kind
    // (serial boxes: the command 'O' on the in-box; the USB box: its control
    // for the SPCID-M2, else the ring window where the user dials by hand),
    // then the outgoing call recorded. Returns the dial string, empty when
    // the number has nothing dialable (nothing dialled or logged then).
    QString dialNumber(const QString &number);
    // The number the ring window shows (set by dialNumber for the USB box).
    QString ringNumber() const { return m_ringNumber; }
    void clearRingNumber() { m_ringNumber.clear(); }
    // start_outgoing_call and log_outgoing_call with this panel as the view;
    // a failed lookup or insert is said on the state line.
    bool startOutgoingCall(const QString &number, const ExchangeCallEvent *event = nullptr);
    bool logOutgoingCall(const QString &number, const CallRecord &record);
    // One command to the in-box (outBox false) or the dialling box, with
    // empty data unless given.
    bool sendBoxCommand(bool outBox, char line, char letter, const QString &data = {});

    // One frame from a device, through the gate to the handling.
    void handleIncoming(DeviceEventFrame &frame, CallerInfoFrame *info, const ExchangeCallEvent *event);
    // The ring sound last asked for (empty before the first).
    QString lastSound() const { return m_lastSound; }

    // IncomingCallView
    void showCallOnMain(const CallRecord &record) override;
    void addRecentCall(int kind, const QString &text) override;
    void playSound(const QString &path, SoundUse use) override;
    bool trayActive() const override;
    void showMemberPopup(const QString &number, const QString &callee, const QString &trunkTitle,
                         const MemberSummary &summary, const QStringList &further) override;
    void showUnknownCallerPopup(const QString &number, const QString &callee, const QString &trunkTitle,
                                const MemberSummary &summary) override;
    void showMiniPopup(const MemberSummary &summary, const CallRecord &record) override;
    // The state line and the notice "msgCallNotLogged" say so.
    void reportCallNotLogged(const QString &number, const QString &reason) override;
    void reportCallKept(const QString &number, const QString &text) override;
    // The notice "msgCallerNotLookedUp", which lists each such caller while
    // it is open (the state line says the call was kept): it says that the
    // calls will be written with their member only of calls that are kept,
    // and a caller's line goes once the call is written with the member
    // looked up (the notice with its last line).
    void reportCallerNotLookedUp(const QString &number, const QString &why, bool kept) override;
    // Has the calls kept while the database did not take them written, on a
    // thread of their own; the state line's word on them goes once they are
    // all in the call log.
    void writeKeptCalls();
    // A call's row the server refused for good, set aside (the notice
    // "msgCallSetAside" says so, where it is and why).
    void reportCallSetAside(const QString &text);
    // The notice "msgAutoMessageWithheld" says so.
    void reportAutoMessageWithheld(const QString &number) override;
    // A ring that showed a caller pop-up has its call-start row, count and
    // message made right after the pop-up's first painting (or
    // kRingStepsAtLatestMs after the ring, should it not paint); other
    // rings have them made at once.
    void afterCallerShown(std::function<void()> steps) override;
    static constexpr int kRingStepsAtLatestMs = 100;
    // Started at such a ring: when it fires, the steps are made unpainted.
    QTimer *ringStepsTimer() const { return m_ringStepsAtLatest; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keptCallsWritten(const call_journal::ReplayResult &result);
    // What the screen still shows of a kept call written now with its
    // caller looked up (the caller panel, a toast, the recent calls) shows
    // that caller.
    void showLinkedCall(const call_journal::LinkedCall &call);
    // Adds a line to the notice `name` while it is open (a new one with
    // `head` otherwise): no case is told in place of another. Like every
    // notice of a ring, it stands where the ring's pop-up does not hide it.
    void addToNotice(const QString &name, const QString &head, const QString &line, const QString &title);
    // The callers the notice "msgCallerNotLookedUp" lists now, oldest first.
    struct NotLookedUp
    {
        QString number;
        QString reason;
        bool kept = false;
    };
    QList<NotLookedUp> m_notLookedUp;
    // The notice's text for m_notLookedUp.
    QString notLookedUpText() const;
    // A kept call of `number` was written with its member looked up: its
    // line leaves the notice.
    void takeBackNotLookedUp(const QString &number);
    QString m_keptText; // what the state line says of calls kept
    QSet<QString> m_keptShown; // every such word since they were last all written
    QString m_toldWaiting; // the reason kept calls wait for, told already
    // What setStateText put on the state line last (the box's model, its
    // state): it comes back when the word on kept calls goes.
    QString m_restText;
    QColor m_restColour;
    void buildPanel();
    QLabel *label(const char *name) const;
    void recentCallMenu(const QPoint &at);

    MainWindow &m_window;
    TelephonyState *m_state = nullptr;
    DeviceDispatcher *m_dispatch = nullptr;
    CallerIdSerialPort *m_in = nullptr;
    CallerIdSerialPort *m_out = nullptr;
    QTimer *m_timeCtiConnecting = nullptr;
    QTimer *m_timeCtireadconnection = nullptr;
    QTimer *m_timeRec = nullptr;
    QTimer *m_timeStop_recording = nullptr;
    QTcpServer *m_ssCtiServer = nullptr;
    CtiServerLink *m_ctiServer = nullptr;
    QList<QPointer<QTcpSocket>> m_shareClients;
    QComboBox *m_cbTel = nullptr;
    QMenu *m_pmCti = nullptr;
    QFrame *m_spState = nullptr;
    QString m_lastSound;
    QString m_ringNumber;
    bool m_historyLoaded = false;
    CallerPopupSpares *m_popups = nullptr;
    QPointer<QWidget> m_ringPopup; // the caller pop-up the ring being handled showed
    QTimer *m_ringStepsAtLatest = nullptr;
    bool m_goingAway = false; // in the destructor: nothing is shown any more
};

// Makes an update of a call's rows (the network telephone's), or keeps it
// in the call journal when the database does not take it now; the state line
// says so, and a row the server refused for good is told.
void keep_call_update(MainWindow *window, DataModule &dm, const call_journal::Entry &entry);
// Tells the user of a call-log write that `log` kept (the state line) or
// set aside (the notice); nothing for one written or skipped. The
// program's main window when `window` is null.
void report_call_update(MainWindow *window, const CallLog &log, CallLog::Result result);

// The main window's telephony part, made on first use.
MainTelephony &main_telephony(MainWindow &window);
MainTelephony *find_main_telephony(MainWindow &window);

} // namespace quorvic

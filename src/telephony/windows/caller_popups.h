#pragma once

#include "data/member_summary.h"
#include "telephony/call_record.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace quorvic {

class DataModule;
struct CtiSettings;

// The closing timer of the caller pop-ups (timTime): after view_time seconds
// by the program's clock the pop-up closes; 0 never closes it. It looks at
// the clock four times a second, so a test that moves the clock sees it.
// While a box over the pop-up waits for an answer, the closing waits too.
class PopupCloseTimer : public QObject
{
    Q_OBJECT
public:
    explicit PopupCloseTimer(QWidget *popup);
    // Arms the timer from now; seconds 0 (or less) leaves it off.
    void start(int seconds);
    void stop();
    bool isActive() const;
    int seconds() const { return m_seconds; }

signals:
    void timeout();

private:
    void check();
    QTimer *m_poll = nullptr;
    QDateTime m_due;
    int m_seconds = 0;
};

// Applies a pop-up font setting: family, point size (when above 0), bold
// exactly when the bold key is 1.
void apply_popup_font(QWidget *w, const QString &family, int size, int bold);

// What "상세화면" says, the pop-up staying, when no member list is open to
// show the member in.
inline const QString kNoMemberListForDetails =
    QStringLiteral("고객관리 화면이 열려 있지 않아 이 고객의 상세화면을 열 수 없습니다.\n"
                   "도구 모음의 \"고객관리 (주소록)\"을 연 뒤 다시 눌러 주세요.");

// What "신규등록" says, the pop-up staying, when no member list is open to add
// the caller in.
inline const QString kNoMemberListForNew =
    QStringLiteral("고객관리 화면이 열려 있지 않아 이 번호로 새 고객을 등록할 수 없습니다.\n"
                   "도구 모음의 \"고객관리 (주소록)\"을 연 뒤 다시 눌러 주세요.");

// The known-caller pop-up "발신자 정보 확인" (frmCtiViewManinfo): the number in
// large type, the trunk title under it, the called number in the corner,
// the member's name, cooperative, address, age, staff member and the count of
// further matches. Shown without taking the focus; closes itself after
// view_time seconds; "상세화면" opens the member in the list (the pop-up
// stays, and says why, where it can't). What the list asks or says on the
// way opens over the pop-up, which stays above the other windows. It is the
// data module's known-caller pop-up from its showing on.
class CallerInfoPopup : public QDialog
{
    Q_OBJECT
public:
    CallerInfoPopup(DataModule &dm, const CtiSettings &settings, QWidget *owner);
    ~CallerInfoPopup() override;

    // show_member_popup's filling; further: the other members' lines.
    void fill(const QString &number, const QString &callee, const QString &trunkTitle, const MemberSummary &summary,
              const QStringList &further, const CallRecord &call);
    const MemberSummary &summary() const { return m_summary; }
    const CallRecord &call() const { return m_call; }
    PopupCloseTimer *closeTimer() const { return m_timTime; }
    // The fonts of the settings, ahead of the showing (which sets them again).
    void prepareFonts();

    void bcmdViewClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DataModule &m_dm;
    bool m_shown = false;
    const CtiSettings &m_settings;
    MemberSummary m_summary;
    CallRecord m_call;
    QLabel *m_mmledTel = nullptr;
    QLabel *m_labTrunknumtitle = nullptr;
    QLabel *m_labCallee = nullptr;
    QLabel *m_labName = nullptr;
    QLabel *m_labOffice = nullptr;
    QLabel *m_labAddr = nullptr;
    QLabel *m_labAge = nullptr;
    QLabel *m_labDdnametitle = nullptr;
    QLabel *m_labDdname = nullptr;
    QLabel *m_labEtc_number = nullptr;
    QLabel *m_labOid = nullptr;
    PopupCloseTimer *m_timTime = nullptr;
};

// The unknown-caller pop-up "발신자 정보 확인" (frmCtiViewNoManinfo):
// "미등록 전화번호", the number, the trunk title and the called number;
// "신규등록" has the open member list append a member for the caller. For a
// caller who could not be looked up (the member records can't be reached)
// it says so, and offers no new member. Without an open member list
// "신규등록" says so and the pop-up stays. It is the data module's
// unknown-caller pop-up from its showing on.
class UnknownCallerPopup : public QDialog
{
    Q_OBJECT
public:
    UnknownCallerPopup(DataModule &dm, const CtiSettings &settings, QWidget *owner);
    ~UnknownCallerPopup() override;

    void fill(const QString &number, const QString &callee, const QString &trunkTitle, const MemberSummary &summary,
              const CallRecord &call);
    int popupResult() const { return m_result; }
    const MemberSummary &summary() const { return m_summary; }
    const CallRecord &call() const { return m_call; }
    PopupCloseTimer *closeTimer() const { return m_timTime; }
    // The fonts of the settings, ahead of the showing (which sets them again).
    void prepareFonts();

    void bcmdNewClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DataModule &m_dm;
    bool m_shown = false;
    const CtiSettings &m_settings;
    MemberSummary m_summary;
    CallRecord m_call;
    int m_result = -1;
    QLabel *m_labName = nullptr;
    QLabel *m_labMsg = nullptr;
    QPushButton *m_bcmdNew = nullptr;
    QLabel *m_mmledTel = nullptr;
    QLabel *m_labTrunknumtitle = nullptr;
    QLabel *m_labCallee = nullptr;
    PopupCloseTimer *m_timTime = nullptr;
};

// The small toast "전화가 왔습니다" (frmCtiCallmini) at the bottom right of the
// screen while the main window is in the tray. Each toast open at its
// creation stands one panel height above the ones before it; after
// (panel height / 2) ticks of 100 ms it slides down 2 pixels a tick and
// closes once its top passed the bottom of the work area.
class CallToast : public QWidget
{
    Q_OBJECT
public:
    explicit CallToast(const CtiSettings &settings, QWidget *parent = nullptr);

    void fill(const MemberSummary &summary, const CallRecord &record);
    // One tick of timTime (100 ms).
    void timTimeTimer();
    int slidePosition() const { return m_slide; }
    QTimer *timer() const { return m_timTime; }

    static constexpr int PanelWidth = 237;
    static constexpr int PanelHeight = 120;

    // Where a toast stands: left at the work area's right edge less the
    // panel width, top at the work area's bottom edge less the panel height
    // times the number of toasts open (this one included), so that no task
    // bar covers it, whichever edge of the screen it takes.
    static QPoint placement(const QRect &workArea, int openToasts);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTimer *m_timTime = nullptr;
    int m_slide = 0;
    QRect m_workArea;
};

// The caller pop-ups built ahead of the rings. A new top-level window costs
// its first showing most of the time from the ring to the pop-up on screen
// (the native window made, its backing store, the widgets polished and laid
// out): one pop-up of each kind is made ready that far while nothing
// happens, never shown. A ring takes the one it needs, fills it and shows
// it; the pop-up is the one a ring would have built, and it closes and
// frees itself as before. The next one is made a while after the ring,
// when the pop-up has painted, not on the ring's way. A prepared pop-up
// whose settings of its making no longer hold (top_show, the data module)
// is dropped and a new one built at once; what is read at showing (fonts,
// close time, the caption of the staff member, the place on the screen) is
// read then. Prepared only while the rings show pop-ups (cti_popup_mode).
class CallerPopupSpares : public QObject
{
    Q_OBJECT
public:
    // The pop-ups belong to owner (freed with it at the latest).
    CallerPopupSpares(const CtiSettings &settings, QWidget *owner);
    ~CallerPopupSpares() override;

    // The prepared pop-up of the kind, or a new one; never the same twice.
    CallerInfoPopup *takeMemberPopup(DataModule &dm);
    UnknownCallerPopup *takeUnknownPopup(DataModule &dm);

    // Makes the missing pop-ups ready after `ms` (the last call counts).
    void prepareLater(int ms = kAfterRingMs);
    // Makes the missing pop-ups ready now, for the data module of the time.
    void prepareNow();

    CallerInfoPopup *preparedMemberPopup() const { return m_member; }
    UnknownCallerPopup *preparedUnknownPopup() const { return m_unknown; }
    QTimer *timer() const { return m_prepare; }

    // After a ring whose pop-up does not paint.
    static constexpr int kAfterRingMs = 1000;
    // After the start: the main window paints first.
    static constexpr int kAfterStartMs = 3000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <class Popup> Popup *take(QPointer<Popup> &prepared, DataModule &dm);
    template <class Popup> void ready(QPointer<Popup> &prepared, DataModule &dm);

    const CtiSettings &m_settings;
    QPointer<QWidget> m_owner;
    QPointer<DataModule> m_madeFor;
    QPointer<CallerInfoPopup> m_member;
    QPointer<UnknownCallerPopup> m_unknown;
    QTimer *m_prepare = nullptr;
};

} // namespace quorvic

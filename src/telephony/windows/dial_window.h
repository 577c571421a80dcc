#pragma once

#include "telephony/call_record.h"

#include <QDateTime>
#include <QDialog>
#include <QPoint>
#include <QStringList>

class QComboBox;
class QLabel;
class QRadioButton;
class QTimer;
class QToolButton;

namespace quorvic {

class DataModule;
class MainTelephony;
class RecordSet;
class TelephonyState;

// The dial window "전화걸기" (frmCtiHangup): borderless, dragged by its
// picture, with the number box (at most 20 characters) and its keypad, the
// line choice of the carrier centrex (own line or one of five outside
// lines), and the buttons to dial, hang up and close. It dials through the
// configured device kind and closes after every dial attempt, except when
// the number is too short. Modal; the opener frees it.
class DialWindow : public QDialog
{
    Q_OBJECT
public:
    DialWindow(DataModule &dm, TelephonyState &state, QWidget *owner = nullptr);
    ~DialWindow() override;

    static constexpr int kMaxNumberLength = 20;

    // The number list, and the item shown (-1: none).
    void setNumbers(const QStringList &items, int current);
    QStringList numbers() const;
    QComboBox *numberBox() const { return m_cbTel; }
    void setMember(const QString &addroid, const QString &name, const QString &office);
    void setStateText(const QString &text);
    CallRecord &record() { return m_record; }
    void setRecord(const CallRecord &record) { m_record = record; }
    int lineNumber() const { return m_lineNumber; }

    // "걸기" and "전환".
    void dial();
    // A remote call from an outside line through the carrier; true when sent.
    bool dialOutsideLine(const QString &number, int line);
    // "끊기": the centrex or the network telephone hangs up; the window stays.
    void sbCancelClick();
    // A keypad button's character.
    void sbNumClick(const QString &key);
    void sbClearClick();
    void rbTelClick(int line);
    // Moves the window by the mouse at (x, y) in the picture: a coordinate
    // that would leave the work area (5 pixels inside, the left edge up to
    // the picture's width outside) stays.
    void dragWindow(const QPoint &at);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void notAvailable();
    MainTelephony *telephony() const;

    DataModule &m_dm;
    TelephonyState &m_state;
    CallRecord m_record;
    int m_lineNumber = 0;
    bool m_dragging = false;
    QPoint m_dragFrom;
    QLabel *m_imgPhone = nullptr;
    QLabel *m_labName = nullptr;
    QLabel *m_labOffice = nullptr;
    QLabel *m_labAddroid = nullptr;
    QLabel *m_labState = nullptr;
    QComboBox *m_cbTel = nullptr;
    QList<QRadioButton *> m_rbTel;
};

// The ring window "확인" (frmCtiHangup_ring): asks the user to lift the
// handset while a box dials. Shown, it closes an open dial window (queued,
// so the dial window's own handler ends first) and, when cti_connect_sound
// is 1, plays the ring window's sound 800 ms later by the program's clock.
// "취소" sends the box's cancel command 'F': on the in-box for kinds 4 and 7,
// else on the dialling box when one is set up.
class RingWindow : public QDialog
{
    Q_OBJECT
public:
    RingWindow(DataModule &dm, TelephonyState &state, QWidget *owner = nullptr);
    ~RingWindow() override;

    static constexpr int kSoundDelayMs = 800;

    void setNumber(const QString &number);
    bool soundPending() const;
    void bcmdOkClick();
    void bcmdCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void timSoundTimer();

    DataModule &m_dm;
    TelephonyState &m_state;
    QTimer *m_timSound = nullptr;
    QDateTime m_soundDue;
    QLabel *m_labTel = nullptr;
};

// The items of the dial window's number box for a member: the given number
// first, then the member's non-empty numbers, each trimmed, as "휴. " mobile,
// "집. " TEL1, "회. " TEL2 and TEL3.
QStringList dial_window_items(const QString &number, const QString &hphone, const QString &tel1,
                              const QString &tel2, const QString &tel3);

// Copies the current member of a member data set (NAME, OFFICE, ADDR, AGE,
// OID as ADDROID) into a call record; nothing for a missing, closed or empty
// set.
void fill_dial_target(CallRecord &target, RecordSet *data);

// Opens the dial window for a member (or only a number, without a set): a
// new dial target filled from the member, the number list with the given
// number and the member's numbers, the first of those selected. Modal.
void open_dial_window(const QString &number, RecordSet *data);
// The dial window for one number (the recent-call list): an empty item and
// the number, the number selected, name, office and state "..".
void open_dial_window_for_number(const QString &number, QWidget *owner = nullptr);

// The ring window, modal, unless one is open.
void show_ring_form(const QString &number = {});
// Closes an open ring window.
void close_ring_form();
// The state text of an open dial window; nothing without one.
void show_call_status(const QString &text);

inline const QString kDialNumberTooShort =
    QStringLiteral("전화 번호를 다시 확인해 주세요 !  (최소 3자 이상 입력)");
inline const QString kOutsideLineNotSet =
    QStringLiteral("원격 연결을 위한 환경 설정( 전화번호/비번 )이 완료되어 있지 않습니다.");
inline const QString kOutsideLineFailed =
    QStringLiteral("원격 연결을 위한 접속 실패, 동시접속 또는 회선이 사용중 일 수 있습니다.");

} // namespace quorvic

#pragma once

#include "messaging/auto_message.h"
#include "telephony/devices/device_frames.h"
#include "telephony/netphone/phone_message.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace quorvic {

class MainWindow;
class PhoneLink;
class TelephonyState;
struct MessagingSettings;
struct PhoneSession;

// The explanation the state line shows for a notification's sub-command
// (exact comparison); dial is the notification's DIAL, read by "CFA_SET"
// and "AUTO_ANSWER".
QString phone_notify_explanation(const QString &subcommand, const QString &dial);

// A call id the workstation makes up when the telephone gave none that
// will do: the time "yyyy-mm-dd hh:nn:ss", '_' and the counter in six
// digits.
QString made_up_phone_call_id(const QDateTime &now, int counter);

// The incoming-call frame of the session's incoming call: line '1', letter
// 'I', the time as "MMddhhmm", the number (DIAL of the received message, a
// withheld "nobody" shown as "000)0000-0000"), the own number as the trunk
// and the call id in both call-identifier fields.
DeviceEventFrame phone_call_frame(const PhoneSession &state, const QString &callId, const QDateTime &now);

// The automatic message an incoming call gets when it ends: when only
// first-time callers get messages, nothing unless the count found no earlier
// call ("NOTFOUND": not for a caller known before, not for one that could
// not be counted); after an
// answered call ("OFFHOOK") the after-call message, after an unanswered one
// ("ONHOOK") the missed-call message, each only when its switch is on; and
// nothing while no hook state was reported yet.
std::optional<AutoMoment> phone_call_end_message(const QString &hookState, const QString &callerKnown,
                                                 const MessagingSettings &messaging);

// The skip time of automatic recording ("2.0" seconds by default) in whole
// milliseconds, the fraction cut off; a text that is no number counts as
// the default, a negative one as 0.
int auto_recording_delay_ms(const QString &skipTime);

// The network telephone's call events: notifications, the incoming INVITE
// and BYE become the main window's call handling (incoming-call frames,
// outgoing and updated call-log rows, call-connected and call-ended steps,
// the recording controls, automatic recording after the skip time and the
// automatic message after an incoming call). One lives as a child of the
// main window, made with the network telephone's link.
class PhoneCalls : public QObject
{
    Q_OBJECT
public:
    using AutoMessageSender =
        std::function<void(AutoMoment moment, const MessagingSettings &copy, const QString &number)>;

    PhoneCalls(MainWindow &window, TelephonyState &state, PhoneLink &link);
    ~PhoneCalls() override;

    // The recording side, reached through these: sendRecordStop ends the
    // recording at a hang-up, stopPhoneRecording when the telephone aborts
    // it. Both do nothing until set.
    void setSendRecordStop(std::function<void()> f) { m_sendRecordStop = std::move(f); }
    void setStopPhoneRecording(std::function<void()> f) { m_stopPhoneRecording = std::move(f); }
    // The automatic after-call and missed-call messages (the messaging
    // subsystem's queue unless set).
    void setAutoMessageSender(AutoMessageSender f) { m_autoMessage = std::move(f); }

    void handlePhoneNotify(PhoneMessage message);
    // An INVITE request of the telephone with the sub-command "RECEIVE".
    void handlePhoneInvite(const PhoneMessage &message);
    void onPhoneBye(const PhoneMessage &message);
    void phoneCallToFrame();
    bool onPhoneDialing();
    // nullopt: the call ended (end time only).
    void updatePhoneCallLog(const std::optional<QString> &stateText);
    void phoneIndicatorChanged(int indicator, int value);
    void setPhoneCallActive(int active);
    void timeAutorecordingTimer();

    // The main window's one-shot timer that starts automatic recording.
    QTimer *timeAutorecording() const { return m_timeAutorecording; }

private:
    PhoneSession &session();
    void dialling();
    void talk();
    void hangUp();

    MainWindow &m_window;
    TelephonyState &m_state;
    PhoneLink &m_link;
    QTimer *m_timeAutorecording = nullptr;
    std::function<void()> m_sendRecordStop;
    std::function<void()> m_stopPhoneRecording;
    AutoMessageSender m_autoMessage;
};

// The main window's call events, made on first use with the window's
// network-telephone link and connected to it.
PhoneCalls &phone_calls(MainWindow &window, TelephonyState &state);
PhoneCalls *find_phone_calls(MainWindow &window);

} // namespace quorvic

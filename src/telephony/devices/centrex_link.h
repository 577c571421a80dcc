#pragma once

#include "telephony/devices/device_frames.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quorvic {

class CentrexControl;
class CentrexDialer;
class MainTelephony;
class MainWindow;
class TelephonyState;
struct LgEvent;
struct MessagingSettings;

// The event frame of an incoming centrex ring (line '1', letter 'I', the
// time "MMddhhmm"): the caller's digits (the withheld mark 'P' for fewer
// than 3), their phone layout, the called extension (of an agent of four
// characters or more its last four, without their first when that is '0',
// else their digits; of a shorter agent its digits), the trunk number
// (inexten laid out), the call id and the two channels.
DeviceEventFrame centrex_ring_frame(const LgEvent &event, const QDateTime &now);

// The main window's carrier centrex link (lgPhone): the login with its
// retries, the control's events turned into incoming calls, outgoing
// call-log rows, answer and hang-up updates of the call log, the carrier's
// recording and the automatic messages after a call. The line state lives
// in the data module's LgEvent.
class CentrexLink : public QObject
{
    Q_OBJECT
public:
    CentrexLink(MainTelephony &telephony, TelephonyState &state);
    ~CentrexLink() override;

    CentrexControl *lgPhone() const { return m_lgPhone; }
    // The second control the dial window's remote calls use, made on first use.
    CentrexControl *lgPhoneRemote();
    LgEvent &event() const;
    // The centrex as the dial window drives it (own line and remote calls).
    CentrexDialer *dialer() const { return m_dialer.get(); }

    // Logs in to the carrier's server; false (and the connect timer re-armed
    // at 5000 ms where the login was tried) when it failed.
    bool lgLogin();
    // The outgoing call of the last ring event as a call-log row ("걸기",
    // state "부재" until answered).
    void lgOutgoingCall();
    // The centrex branch of the record command: the control's StartRecord.
    void startRecording();

    // The recording indicator code last asked for (0 before the first).
    int recordState() const { return m_recordState; }

    void lgPhoneSendLoginResultEvent(const QString &text);
    void lgPhoneSendRingEvent(const QString &text);
    void lgPhoneSendChannelListEvent(const QString &text);
    void lgPhoneSendChannelOutEvent(const QString &text);
    void lgPhoneSendCommandResultEvent(const QString &text);
    void lgPhoneSendCmdErrorEvent(const QString &name, const QString &value);
    void lgPhoneSendNetworkErrorEvent(const QString &text);

signals:
    // The recording indicator's code (12 started, 13 stopped, 21 answered
    // without recording, 22 ended).
    void recordStateRequested(int code);

private:
    void showRecordState(int code);

    MainTelephony &m_tel;
    TelephonyState &m_state;
    CentrexControl *m_lgPhone = nullptr;
    CentrexControl *m_lgPhoneRemote = nullptr;
    int m_recordState = 0;
    std::unique_ptr<CentrexDialer> m_dialer;
};

// The main window's centrex link, made on first use.
CentrexLink &centrex_link(MainWindow &window);
CentrexLink *find_centrex_link(MainWindow &window);

// The message a centrex call gets when it ends: after an answered call the
// after-call message when its switch is on, after an unanswered one the
// missed-call message when its switch is on. When only first-time callers
// get messages, none unless the count found no earlier call ("NOTFOUND"):
// neither for a caller known before nor for one that could not be counted.
enum class CallEndMessage { None, AfterCall, MissedCall };
CallEndMessage call_end_message(bool answered, const MessagingSettings &messaging, const QString &callerKnown);

// The senders of the after-call and missed-call messages (the messaging
// subsystem's entry points); without one nothing is sent.
using CallEndMessageSender = std::function<void(const MessagingSettings &copy, const QString &number)>;
void register_call_end_message_sender(CallEndMessage kind, CallEndMessageSender sender);

// The marker file in the program folder that stops the reconnect after a
// network error of the centrex.
inline const QString kCentrexNoRejoinMarker = QStringLiteral("lguplus_network_error_norejoin.chk");

// The connect step of kinds 1 and 2 and the dial window's centrex.
void register_centrex_link();

} // namespace quorvic

#pragma once

#include "messaging/messaging_settings.h"
#include "messaging/outgoing_message.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace quorvic {

// Automatic messages after calls: a caller is answered with a text or
// picture message when the call rings, after an answered call and after a
// call that rang unanswered. Each moment has its group in MessagingSettings
// (switch, text, title, picture). The telephony code decides that a moment
// has come and whether the caller counts (first-time callers only or not),
// takes a copy of the data module's MessagingSettings and calls the entry
// point of the moment with it. The message goes through the Surem libraries
// (ProviderMode 1 and 3) with no window and no question; its outcome goes to
// smspay.ini only, and a failure shows as a notice at the next start.

// The outcome of one automatic message, kept with its text in smspay.ini
// (autosend_last_result, autosend_last_result_doc).
enum AutoSendResult : int {
    AutoSendSuccess = 0,        // "전송 성공": the library took the message
    AutoSendOther = -1,         // "기타 오류": refused, or a ProviderMode without automatic messages
    AutoSendFailed = -3,        // "전송 오류"
    AutoSendBadPicture = -4,    // picture above 250 kilobytes (recorded)
    AutoSendBadUrl = -5,        // "홈페이지 URL 오류"
    AutoSendBadCallback = -6,   // callback number under 7 characters (recorded)
    AutoSendBadText = -7,       // "전송 메시지 오류"
    AutoSendBadRecipient = -8,  // "받는분 전화번호 오류"
    AutoSendNoBalance = -9,     // balance below the message's price
    AutoSendLoginFailed = -10,  // the Surem log-in failed
    AutoSendNotMobile = -11,    // no mobile number: nothing sent, nothing recorded
    AutoSendNoConnection = -12, // "SMS 서버 연결 실패": no short-message connection
    // A service library is not in the program folder (its name recorded).
    // Once the start-up notice has told it (autosend_library_told), it is
    // not recorded again while the library stays missing, so the notice
    // doesn't come back at every start; the next message that goes records
    // its result as ever.
    AutoSendNoLibrary = -13,
};

// The stored text of a result code ("기타 오류" for a code without one).
QString autosend_result_text(int code);

// The three moments.
enum class AutoMoment : int {
    Ring = 0,       // autosend_callring: the first ring of an incoming call
    AfterCall = 1,  // autosend_callafter: an answered call has ended
    MissedCall = 2, // autosend_ringafter: a call rang and was not answered
};

// A whole copy of the settings for one automatic message. The automatic
// functions change only the copy's send counter and last result; the data
// module's record keeps its values.
// The settings group of the moment: autosend_callring, _callafter, _ringafter.
const AutoMessageSettings &group_of(const MessagingSettings &settings, AutoMoment moment);
AutoMessageSettings &group_of(MessagingSettings &settings, AutoMoment moment);

MessagingSettings &copy_sms_settings(MessagingSettings &destination, const MessagingSettings &source);
MessagingSettings copy_sms_settings(const MessagingSettings &source);

// ---------------------------------------------------------------------------
// Entry points for the telephony code. Each queues the message of its moment
// and returns at once: the sends run off the GUI thread, one after the
// other, in the order asked, so a slow or dead service never holds up the
// window or a caller's pop-up. While the composer sends through the same
// account they wait, queued, for its send to end (ComposerSuremTurn). The copy is taken as it is now (later
// changes to the data module's record don't reach a queued message). When
// the moment's switch is not 1 nothing is sent and nothing is recorded.
// Typical use in a hang-up handler:
//
//     const MessagingSettings &m = messaging_settings(dm);
//     if (m.autosend_callafter.on == 1 && (m.autosend_firstcall != 1 || firstTimeCaller))
//         send_after_call_message(copy_sms_settings(m), number);
//
// The number may be in any layout ("010-1234-5678", "010)1234-5678",
// digits); only mobile numbers ("01..." with at least 11 digits) are sent to.
void send_ring_message(const MessagingSettings &copy, const QString &number);
void send_after_call_message(const MessagingSettings &copy, const QString &number);
void send_missed_call_message(const MessagingSettings &copy, const QString &number);
// The same by moment.
void queue_auto_message(AutoMoment moment, const MessagingSettings &copy, const QString &number);

// ---------------------------------------------------------------------------
// The send itself, synchronous (the queue's worker runs these; tests call
// them directly).

// The message of the moment when its switch is 1 (send_auto_message with
// the group's text, title and picture); else 0 and nothing happens.
int run_auto_message(AutoMoment moment, MessagingSettings &copy, const QString &number);

// Builds, sends and records one message. ProviderMode 1 or 3 sends through
// Surem; 0 and 2 send nothing and record -1. A message that can't be built
// is not sent: -4 and -6 are recorded (the user has to mend the settings),
// -11 (the caller has no mobile number) is not. A library that isn't there
// gives -13, recorded with the file's name unless the copy's last result
// says that was told already (13). The result is stored in the copy and
// written to smspay.ini (except -11), and returned.
int send_auto_message(MessagingSettings &copy, const QString &number, const QString &text, const QString &title,
                      const QString &picture);

// Fills the message: 0, or -11 (not a mobile number, fewer than 11 digits,
// or a number that doesn't split into three groups of four digits), -6
// (callback number shorter than 7 characters, or not three groups of four
// digits for a short message) or -4 (picture above 250 kilobytes). Kind 0
// up to 90 bytes of text, 1 above, 2 with an existing picture file.
int build_auto_message(const MessagingSettings &copy, OutgoingMessage &message, const QString &number,
                       const QString &text, const QString &title, const QString &picture);

// Log-in, balance check and send through the Surem libraries: 0, -1, -9,
// -10, -12 or -13. Advances the copy's send counter.
int send_auto_message_surem(MessagingSettings &copy, const OutgoingMessage &message, const QString &number);

// The library a message of the kind needs that can't be used (its file
// name), or empty when they can.
QString unusable_auto_library(int kind);

// Writes the copy's autosend_last_result and its text to smspay.ini. Every
// write of those keys goes through here, one at a time.
bool store_autosend_result(const MessagingSettings &copy, QString *error = nullptr);

// ---------------------------------------------------------------------------

// The worker of the entry points: one thread, a queue in order. One lives as
// a child of the data module; without a data module (never in the program)
// the entry points send at once on the calling thread.
//
// Its end (the data module's, as the program ends) is bounded: what is still
// queued may go until the end's deadline (endBy, else kEndGrace from the
// destructor), never past the bound of the program's end (program_end.h)
// once that has begun; what has not gone by then is counted failed (smspay.ini) and
// named in the send log file. A message whose library call has not returned
// by then is not waited for: its thread is left to the process's end
// (left_threads.h) and touches only state it shares with nobody else.
class AutoMessageQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEndGrace{2000};

    explicit AutoMessageQueue(QObject *parent = nullptr);
    ~AutoMessageQueue() override;

    // The data module's queue, made on first use; null without a data module.
    static AutoMessageQueue *instance();

    void post(AutoMoment moment, const MessagingSettings &copy, const QString &number);
    // Messages queued or being sent.
    int pending() const;
    // The program closes: the queue's end waits no later than `deadline`.
    void endBy(std::chrono::steady_clock::time_point deadline);

    // A test seam: when set, the entry points hand each message to it (on
    // the calling thread) instead of queuing it.
    using Tap = std::function<void(AutoMoment moment, const MessagingSettings &copy, const QString &number)>;
    static void setTap(Tap tap);

signals:
    // One message done (emitted on the worker thread; connect queued).
    void finished(int moment, const QString &number, int result);

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared> &shared);

    std::shared_ptr<Shared> m_shared;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::thread m_thread;
};

} // namespace quorvic

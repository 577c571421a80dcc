#pragma once

#include "messaging/messaging_settings.h"
#include "messaging/outgoing_message.h"
#include "messaging/recipient_items.h"
#include "messaging/send_activity.h"
#include "messaging/surem_send.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace quorvic {

// The composer's Surem send engines without their window: the turn of the
// account, the balance, the log-in, the connection and one message per
// recipient, every library call on a thread of its own.

// What one send carries; the window reads it from its page when the send
// starts, so edits made meanwhile don't reach it.
struct SuremSendJob
{
    bool longMessage = false;
    QList<Recipient> recipients;
    MessagingSettings settings;
    int parts = 1;
    // The longest wait for an automatic message sent through the account.
    std::chrono::milliseconds turnWait{10000};
    // Short messages: the prepared text, the reservation and the page's
    // callback box (the account's number when it holds 7 characters or fewer).
    QString text;
    SuremReservation when;
    QString callbackBox;
    // Long messages: as the page has them (the text as typed, the callback
    // in digits, the picture's path or empty).
    QString dateTime;
    QString title;
    QString callback;
    QString picture;
    QString typed;
};

// How a send ended.
struct SuremSendEnd
{
    // Nothing was sent: what the user is told (the turn not free, a failed
    // balance check, log-in or connection).
    QString refusal;
    // Nothing was sent: the balance doesn't pay for it.
    bool balanceShort = false;
    qint64 balance = 0;
    int price = 0;
    // The service refused the callback number: the send ended there.
    bool callbackRefused = false;
    // Stopped (by the user or the program's close) before `stoppedAt`, the
    // first recipient not (wholly) sent.
    bool stopped = false;
    int stoppedAt = -1;
    // The messages of the send (recipients times parts).
    int total = 0;
};

// One send on a thread of its own, so that the windows go on while each
// library call takes its time. What the engine shows comes as signals on the
// thread that made the task (the progress, the log lines in order) and
// finished() comes last. A stop is taken before the next library call; the
// wait for the account's turn ends at once. The task holds the services
// (SendActivity) until it has finished.
//
// Destroyed before it has finished (the program ends), it asks for the stop
// and waits at most kEndGrace: a thread still in a library call then is left
// to the process's end (left_threads.h); the send's log, totals and the
// recipients not sent go to the send log file.
class SuremSendTask : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEndGrace{1000};

    explicit SuremSendTask(SuremSendJob job, QObject *parent = nullptr);
    ~SuremSendTask() override;

    // Sends, counting into a copy of `message`.
    void start(const OutgoingMessage &message);
    void requestStop();
    bool isRunning() const { return m_thread.joinable(); }

    // After finished(): the message with the send's counters and the end.
    const OutgoingMessage &message() const { return m_message; }
    const SuremSendEnd &end() const { return m_end; }

signals:
    void stateChanged(const QString &text);
    void recipientLineChanged(const QString &text);
    void progressChanged(int value);
    void logLine(const QString &line);
    void finished();
    // The thread's last word (taken on the task's own thread).
    void threadDone(QPrivateSignal);

private:
    struct Shared;
    void finish();

    std::shared_ptr<Shared> m_shared;
    OutgoingMessage m_message;
    SuremSendEnd m_end;
    std::thread m_thread;
    std::optional<SendActivity::Hold> m_hold;
    std::optional<SendActivity::Run> m_run;
};

// The message of a send that could not take the account's turn.
QString surem_turn_busy_text();

} // namespace quorvic

#pragma once

#include "messaging/messaging_settings.h"
#include "messaging/outgoing_message.h"
#include "messaging/recipient_items.h"
#include "messaging/send_thread.h"
#include "messaging/surem_send.h"

#include <QString>

#include <chrono>
#include <memory>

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
    // The recipients all of whose messages went.
    int sent = 0;
};

// One Surem send on a thread of its own (SendThread): the turn of the
// account, the balance, the log-in, the connection and one message per
// recipient (and part). The totals count messages, the send log file
// recipients.
class SuremSendTask : public SendThread
{
    Q_OBJECT
public:
    explicit SuremSendTask(SuremSendJob job, QObject *parent = nullptr);

    // Sends, counting into a copy of `message`.
    void start(const OutgoingMessage &message);

    // After finished(): how the send ended.
    const SuremSendEnd &end() const { return m_end; }

protected:
    void takeResults(bool returned) override;

private:
    std::shared_ptr<const SuremSendJob> m_job;
    std::shared_ptr<SuremSendEnd> m_result;
    SuremSendEnd m_end;
};

// The message of a send that could not take the account's turn.
QString surem_turn_busy_text();

} // namespace quorvic

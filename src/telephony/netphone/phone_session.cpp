/*
 * Keeps the network telephone session's message bookkeeping: it resets the outgoing and incoming
 * message to a bare protocol header, stores copies of each in a sent or received ring, and matches
 * the incoming message against those rings. Messages match on command, subcommand and sequence. An
 * answer is told from a request by a non-empty reply.
 */
#include "telephony/netphone/phone_session.h"

#include "base/codepage.h"

namespace quorvic {

namespace {

void refill_header(PhoneMessage &message, const QString &protocolName)
{
    message.clear();
    message.setText(PhoneMessage::Protocol, protocolName);
    message.setText(PhoneMessage::Version, QString::fromLatin1(kPhoneProtocolVersion));
}

bool same_request(const PhoneMessage &a, const PhoneMessage &b)
{
    return a.raw(PhoneMessage::Command) == b.raw(PhoneMessage::Command)
        && a.raw(PhoneMessage::SubCommand) == b.raw(PhoneMessage::SubCommand)
        && a.raw(PhoneMessage::Sequence) == b.raw(PhoneMessage::Sequence);
}

// Both sides number their requests with counters of their own, so a number
// alone does not tell an answer from a request: an answer carries a reply,
// a request none.
bool is_answer(const PhoneMessage &message)
{
    return !message.raw(PhoneMessage::Reply).isEmpty();
}

int find_in_ring(const std::array<PhoneMessage, PhoneSession::kRingSize> &ring, const PhoneMessage &message,
                 bool sameReply)
{
    for (int i = 0; i < PhoneSession::kRingSize; ++i) {
        if (same_request(ring[i], message)
            && (!sameReply || ring[i].raw(PhoneMessage::Reply) == message.raw(PhoneMessage::Reply)))
            return i;
    }
    return -1;
}

} // namespace

QString phone_session_text(const QString &text, int capacity)
{
    // One is taken off the capacity before trimming, so a capacity of 21 passes 20 to cp949_left.
    return cp949_left(text, capacity - 1);
}

void reset_phone_messages(PhoneSession &state, int mode)
{
    // Mode 0 clears the counters, both headers and slot 0 of both rings. Modes 1 to 4 touch one
    // part each, and any other mode changes nothing.
    if (mode == 0) {
        state.found_count = 0;
        state.register_errors = 0;
    }
    if (mode == 0 || mode == 1)
        refill_header(state.send_message, state.protocol_name);
    if (mode == 0 || mode == 2)
        refill_header(state.received_message, state.protocol_name);
    if (mode == 0 || mode == 3)
        state.sent_ring[0].clear();
    if (mode == 0 || mode == 4)
        state.received_ring[0].clear();
}

int store_sent_message(PhoneSession &state)
{
    // The index advances before the copy, so it always names the newest entry. From kRingSize - 1
    // it wraps to 0, the slot keep_last_message also writes.
    state.sent_index = (state.sent_index + 1) % PhoneSession::kRingSize;
    state.sent_ring[state.sent_index] = state.send_message;
    return state.sent_index;
}

int store_received_message(PhoneSession &state)
{
    state.received_index = (state.received_index + 1) % PhoneSession::kRingSize;
    state.received_ring[state.received_index] = state.received_message;
    return state.received_index;
}

void keep_last_message(PhoneSession &state, int which)
{
    // 3 selects the sent message; every other value the received one.
    if (which == 3)
        state.sent_ring[0] = state.send_message;
    else
        state.received_ring[0] = state.received_message;
}

int find_sent_message(const PhoneSession &state)
{
    if (!is_answer(state.received_message))
        return -1;
    // Replies are not compared, since a sent request carries none.
    return find_in_ring(state.sent_ring, state.received_message, false);
}

int is_duplicate_message(const PhoneSession &state)
{
    // Here the reply must match too, so a new answer to the same request is not a duplicate.
    return find_in_ring(state.received_ring, state.received_message, true);
}

bool reply_received(const PhoneSession &state)
{
    const QByteArray sent = state.sent_ring[state.sent_index].raw(PhoneMessage::Sequence);
    // An empty sequence in the newest sent slot counts as answered.
    return sent.isEmpty()
        || (is_answer(state.received_message) && sent == state.received_message.raw(PhoneMessage::Sequence));
}

} // namespace quorvic

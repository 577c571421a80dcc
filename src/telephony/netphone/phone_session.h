#pragma once

#include "telephony/netphone/phone_message.h"

#include <QString>

#include <array>

namespace quorvic {

// One call as the network telephone and the carrier centrex follow it. The
// capacities (code-page bytes, terminator included) are kept: texts are cut
// to one byte less where they are set.
struct PhoneCallInfo
{
    static constexpr int kIdCapacity = 72;
    static constexpr int kChannelCapacity = 42;
    static constexpr int kNumberCapacity = 22;
    static constexpr int kPhoneCallIdCapacity = 72;
    static constexpr int kStartCapacity = 42;

    QString id;          // the call's key in the call log (CALLERSID)
    QString channel;     // carrier centrex only
    QString number;      // the other party's number
    QString phone_call_id; // the telephone's CALLID of the call
    QString start;       // "yyyy-mm-dd hh:nn:ss"

    void clear() { *this = PhoneCallInfo{}; }
};

// The whole state of the network telephone link, one for the program.
// Sequence numbers, the ring indexes and the resend count survive every reset
// of the link, so sequence numbers keep rising for the whole run.
struct PhoneSession
{
    static constexpr int kRingSize = 20;
    // Field capacities in code-page bytes, terminator included.
    static constexpr int kHookStateCapacity = 20;
    static constexpr int kCallerKnownCapacity = 20;
    static constexpr int kRecordingNameCapacity = 255;
    static constexpr int kCodecTextCapacity = 20;
    static constexpr int kProtocolNameCapacity = 80;
    static constexpr int kOwnNumberCapacity = 20;
    static constexpr int kPhoneAddressCapacity = 40;

    int direction = 0;           // -1 outgoing, 1 incoming, 0 no call
    QString hook_state;          // "ONHOOK" or "OFFHOOK"
    QString caller_known_result; // "FOUND" or "NOTFOUND"
    QString recording_name;
    QString codec_text;
    QString protocol_name;       // written into every outgoing message
    QString own_number;
    QString phone_address;
    int codec = 0;               // 1 A-law, 2 mu-law, 0 not named yet
    int channel1_port = 0;
    int channel2_port = 0;
    int found_count = 0;
    int register_errors = 0;     // REGISTER answers "ERROR" since the last success
    int resend_count = 0;        // resends of the supervised request, 0 to 2
    int sequence = 0;            // number of the last outgoing request
    int sent_index = 0;          // slot of the last stored sent message
    int received_index = 0;      // slot of the last stored received message
    PhoneCallInfo outgoing;
    PhoneCallInfo incoming;
    PhoneMessage send_message;
    PhoneMessage received_message;
    std::array<PhoneMessage, kRingSize> sent_ring;
    std::array<PhoneMessage, kRingSize> received_ring;
};

// Text cut to a capacity (terminator included) in code-page bytes.
QString phone_session_text(const QString &text, int capacity);

// Clears parts of the session: 0 everything below plus the found count and
// the registration errors; 0 or 1 the send message, 0 or 2 the received
// message (both refilled with the protocol name and "001"); 0 or 3 slot 0 of
// the sent ring, 0 or 4 slot 0 of the received ring.
void reset_phone_messages(PhoneSession &state, int mode);

// Puts the send (received) message into the next slot of its ring, the slot
// after the last one (modulo 20); returns that slot.
int store_sent_message(PhoneSession &state);
int store_received_message(PhoneSession &state);

// which 3: the send message into slot 0 of the sent ring; else the received
// message into slot 0 of the received ring.
void keep_last_message(PhoneSession &state, int which);

// The telephone numbers its requests with a counter of its own, which can
// meet the workstation's: only a message with a reply ("OK", "ERROR") is an
// answer.

// The first slot of the sent ring whose command, sub-command and sequence
// number equal those of the received message when that is an answer; -1
// when none does or it is a request.
int find_sent_message(const PhoneSession &state);
// The first slot of the received ring that holds the same command,
// sub-command, sequence number and reply: the received message is a
// duplicate (a request and an answer with one number are two messages).
int is_duplicate_message(const PhoneSession &state);

// The last stored sent message has no sequence number, or the received
// message answers it (a reply with its number).
bool reply_received(const PhoneSession &state);

} // namespace quorvic

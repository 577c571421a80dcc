#pragma once

#include <QString>

#include <array>

namespace quorvic {

// The state of the carrier centrex line, filled from the control's event
// texts. An event text is a run of fields "KEY:value" separated by "|". Each
// text field holds at most its width - 1 bytes of the Korean code page (the
// widths count a terminator); longer values are cut, never spilled into the
// next field.
struct LgEvent
{
    // Field widths in code-page bytes, terminator included.
    enum Width : int {
        W_remote_target = 22,
        W_status = 6,
        W_exten = 22,
        W_login_callerid = 22,
        W_domain = 42,
        W_msg = 80,
        W_msg_item = 60,
        W_isdial = 6,
        W_channel = 42,
        W_uniqueid = 72,
        W_rechannel = 42,
        W_inexten = 22,
        W_agent = 22,
        W_atxfer = 42,
        W_callerid = 22,
        W_channel1 = 42,
        W_channel2 = 42,
        W_uniqueid1 = 72,
        W_uniqueid2 = 72,
        W_caller1id = 22,
        W_caller2id = 22,
        W_list_inexten = 22,
        W_out_channel = 42,
        W_out_rechannel = 42,
        W_out_uniqueid = 72,
        W_srcuniqueid = 72,
        W_hcause = 22,
        W_cmd = 40,
        W_act = 40,
    };

    quint8 logged_in = 0;   // the control is logged in
    quint8 in_call = 0;     // a channel list arrived: the call is connected
    quint8 ringing = 0;     // a ring event arrived
    quint8 remote_call = 0; // an outside-line remote call is being set up
    QString remote_target;  // digits of the number that remote call dials

    // login result
    QString status, exten, login_callerid, domain, msg;
    std::array<QString, 3> msg_items;
    // ring
    QString isdial, channel, uniqueid, rechannel, inexten, agent, atxfer, callerid;
    // channel list (answer)
    QString channel1, channel2, uniqueid1, uniqueid2, caller1id, caller2id, list_inexten;
    // channel out (hang-up)
    QString out_channel, out_rechannel, out_uniqueid, srcuniqueid, hcause;
    // command result
    QString cmd, act, res;

    void clear() { *this = LgEvent(); }
};

// The text of a field of that width: at most width - 1 code-page bytes,
// never splitting a character.
QString lg_field(const QString &value, int width);

// The value of one field of an event text. The key is upper-cased (at most
// 39 characters kept) and gets a ':' unless it has one; its first
// occurrence anywhere in the text, matched exactly and case-sensitively (so
// "CHANNEL:" also matches the tail of "RECHANNEL:"), starts the value, which
// runs to the next '|' or the end of the text. Empty when the key is not
// there; "TOO BIG SIZE VALUE" for a value of 250 characters or more.
QString lg_event_value(const QString &text, const QString &key);

// Cuts a text at the separator into count items of at most 59 code-page
// bytes each: items after the last one filled stay empty, text after the
// count-th separator is dropped, and a last segment (no separator after it)
// of 60 bytes or more leaves its item empty. A longer segment before a
// separator is cut to 59 bytes.
void split_fixed_items(const QString &text, QString *items, int count, QChar separator);

// The five event parsers: each overwrites only its own fields.
void parse_lg_login_result(LgEvent &event, const QString &text);
void parse_lg_ring_event(LgEvent &event, const QString &text);
void parse_lg_channel_list(LgEvent &event, const QString &text);
void parse_lg_channel_out(LgEvent &event, const QString &text);
void parse_lg_command_result(LgEvent &event, const QString &text);

class CentrexControl;

// Dials a number from the own centrex line (its digits, and two empty
// texts); nothing while the line rings or is in a call.
void lg_click_to_call(CentrexControl &control, const LgEvent &event, const QString &number);
// Hangs the centrex call up: HangUp, HangUpDst, then HangUpChannel with
// each channel of the last channel list, whatever the state.
void lg_hang_up(CentrexControl &control, const LgEvent &event);

} // namespace quorvic

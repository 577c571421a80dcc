/*
 * Parses the centrex control's "KEY:value|..." event texts into LgEvent fields and issues dial and
 * hang-up calls on a CentrexControl. lg_event_value finds one key's raw value, and take cuts it to
 * the field's width with lg_field. Each parse_ function fills the fields of one event kind, and
 * the login parser then splits the stored msg into three items. The call helpers read the LgEvent
 * state, so they act on whatever the parsers and flags last left there.
 */
#include "telephony/devices/lg_event.h"

#include "base/codepage.h"
#include "base/text_functions.h"
#include "telephony/devices/centrex_control.h"

namespace quorvic {

namespace {

// A longer key is cut to 39 characters before its ':' is added, so the searched key is at most 40
// characters.
constexpr int kKeyLimit = 39;
constexpr int kValueLimit = 250;
const QString kTooBig = QStringLiteral("TOO BIG SIZE VALUE");

// Overwrites the field every time, so a key missing from the text clears any earlier value.
void take(QString &field, const QString &text, const char *key, int width)
{
    field = lg_field(lg_event_value(text, QLatin1String(key)), width);
}

} // namespace

QString lg_field(const QString &value, int width)
{
    // The widths count a terminator, so W_status 6 keeps at most 5 code-page bytes.
    return cp949_left(value, width - 1);
}

QString lg_event_value(const QString &text, const QString &key)
{
    // Only the key is upper-cased and the text is searched case-sensitively, so "status" matches
    // "STATUS:" but never "status:" in the text.
    QString k = key.toUpper().left(kKeyLimit);
    // Keys passed with their colon, as in parse_lg_channel_list, are not given a second one.
    if (!k.contains(QLatin1Char(':')))
        k += QLatin1Char(':');
    const int at = text.indexOf(k, 0, Qt::CaseSensitive);
    if (at < 0)
        return QString();
    // For "STATUS:OK|EXTEN:100" and key "status": k is "STATUS:", at is 0, from is 7, end is 9,
    // and the value is "OK".
    const int from = at + k.size();
    const int end = text.indexOf(QLatin1Char('|'), from);
    const QString value = end < 0 ? text.mid(from) : text.mid(from, end - from);
    // The bound counts QChars, not code-page bytes.
    return value.size() >= kValueLimit ? kTooBig : value;
}

void split_fixed_items(const QString &text, QString *items, int count, QChar separator)
{
    constexpr int itemWidth = LgEvent::W_msg_item;
    int pos = 0;
    for (int i = 0; i < count; ++i) {
        items[i].clear();
        const int sep = text.indexOf(separator, pos);
        if (sep < 0) {
            const QString rest = text.mid(pos);
            if (cp949_length(rest) < itemWidth)
                items[i] = rest;
            for (int j = i + 1; j < count; ++j)
                items[j].clear();
            return;
        }
        items[i] = lg_field(text.mid(pos, sep - pos), itemWidth);
        // Once count items are filled, any text after the count-th separator is ignored.
        pos = sep + 1;
    }
}

void parse_lg_login_result(LgEvent &e, const QString &text)
{
    take(e.status, text, "status", LgEvent::W_status);
    take(e.exten, text, "exten", LgEvent::W_exten);
    take(e.login_callerid, text, "callerid", LgEvent::W_login_callerid);
    take(e.domain, text, "domain", LgEvent::W_domain);
    take(e.msg, text, "msg", LgEvent::W_msg);
    // The split works on msg after it has been cut to 79 bytes, so the items never see text beyond
    // that cut.
    split_fixed_items(e.msg, e.msg_items.data(), int(e.msg_items.size()), QLatin1Char(','));
}

void parse_lg_ring_event(LgEvent &e, const QString &text)
{
    take(e.isdial, text, "isdial", LgEvent::W_isdial);
    take(e.channel, text, "channel", LgEvent::W_channel);
    take(e.uniqueid, text, "uniqueid", LgEvent::W_uniqueid);
    take(e.rechannel, text, "rechannel", LgEvent::W_rechannel);
    take(e.inexten, text, "inexten", LgEvent::W_inexten);
    take(e.agent, text, "agent", LgEvent::W_agent);
    take(e.atxfer, text, "atxfer", LgEvent::W_atxfer);
    take(e.callerid, text, "callerid", LgEvent::W_callerid);
}

void parse_lg_channel_list(LgEvent &e, const QString &text)
{
    take(e.channel1, text, "CHANNEL1:", LgEvent::W_channel1);
    take(e.channel2, text, "CHANNEL2:", LgEvent::W_channel2);
    take(e.uniqueid1, text, "UNIQUEID1:", LgEvent::W_uniqueid1);
    take(e.uniqueid2, text, "UNIQUEID2:", LgEvent::W_uniqueid2);
    take(e.caller1id, text, "CALLER1ID:", LgEvent::W_caller1id);
    take(e.caller2id, text, "CALLER2ID:", LgEvent::W_caller2id);
    take(e.list_inexten, text, "INEXTEN:", LgEvent::W_list_inexten);
}

void parse_lg_channel_out(LgEvent &e, const QString &text)
{
    take(e.out_channel, text, "CHANNEL:", LgEvent::W_out_channel);
    take(e.out_rechannel, text, "RECHANNEL:", LgEvent::W_out_rechannel);
    take(e.out_uniqueid, text, "UNIQUEID:", LgEvent::W_out_uniqueid);
    take(e.srcuniqueid, text, "SRCUNIQUEID:", LgEvent::W_srcuniqueid);
    take(e.hcause, text, "HCAUSE:", LgEvent::W_hcause);
}

void parse_lg_command_result(LgEvent &e, const QString &text)
{
    take(e.cmd, text, "CMD:", LgEvent::W_cmd);
    take(e.act, text, "ACT:", LgEvent::W_act);
    // RES has no fixed width: the value's own bound (250) holds it.
    e.res = lg_event_value(text, QStringLiteral("RES:"));
}

// Only the value 1 in ringing or in_call blocks dialling; any other value lets the call through.
void lg_click_to_call(CentrexControl &control, const LgEvent &event, const QString &number)
{
    if (event.ringing == 1 || event.in_call == 1)
        return;
    control.click2Call(digits_only(number), QString(), QString());
}

// All four calls are made every time. A channel field that no channel list filled is passed empty.
void lg_hang_up(CentrexControl &control, const LgEvent &event)
{
    control.hangUp();
    control.hangUpDst();
    control.hangUpChannel(event.channel1);
    control.hangUpChannel(event.channel2);
}

} // namespace quorvic

#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace quorvic {

// The IP exchange's record of one call event: one message of the exchange's
// manager interface as it was read and classified, and what the incoming and
// outgoing call handling take of it (the caller and callee channels, numbers
// and call ids). Texts as the exchange sent them, lower-cased on arrival.
struct ExchangeCallEvent
{
    // The header lines a message's values are taken from, in this order.
    enum Field : int {
        Event, Privilege, Subevent, Channel, Channelstate, Channelstatedesc, Calleridnum, Calleridname, Exten,
        Context, Hint, Status, Uniqueid, Destuniqueid, Dialstatus, Cause, CauseTxt, Dialstring, Accountcode,
        Destination, CidCallingpres, Channel1, Channel2, Callerid1, Callerid2, Uniqueid1, Uniqueid2, Bridgestate,
        Bridgetype, FieldCount
    };
    static constexpr int FieldWidth = 80;

    // The call as the call handling reads it: channel1 and channel2, the
    // derived caller and callee numbers, uniqueid1 and uniqueid2.
    QString callerChannel;
    QString calleeChannel;
    QString callerNumber;
    QString calleeNumber;
    QString callerSid;
    QString calleeSid;
    // The second set that exchanges of the older kind fill.
    QString callerNumber2;
    QString calleeNumber2;
    QString callerSid2;
    QString calleeSid2;

    // The manager-interface message itself.
    int response_kind = 0; // 0 an authentication message, 3 otherwise
    int message_kind = 0;  // 1 authentication, 3 an event of interest
    int side = 5;          // where the own extension stands (0..3), 5 before classification
    int event_code = 0;    // 0 dial, 10 monitor, 11 bridge, 12 hangup, 13 other, 14 new channel, 19 other dial
    int detail_code = 0;
    QString status;        // "200" when the authentication was accepted
    std::array<QString, FieldCount> fields;
    QString monitor_uniqueid;
    QByteArray raw;        // the whole message as received, lower case

    QString &field(Field f) { return fields[std::size_t(f)]; }
    const QString &field(Field f) const { return fields[std::size_t(f)]; }
};

// One message of the exchange's manager interface.
using AmiMessage = ExchangeCallEvent;

// A channel as the call rows of the exchange's calls carry it: an insert
// stores it so, and an update that finds a row by its channel cuts it alike.
inline QString exchange_row_channel(const QString &channel)
{
    return channel.trimmed().left(40);
}

} // namespace quorvic

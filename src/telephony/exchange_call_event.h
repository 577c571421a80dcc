#pragma once

#include <QString>

namespace quorvic {

// The IP exchange's record of one call event, as far as the incoming and
// outgoing call handling read it. Texts as the exchange sent them (channel
// texts up to 80 bytes).
struct ExchangeCallEvent
{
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
};

} // namespace quorvic

#include "telephony/netphone/phone_discovery.h"

#include "telephony/netphone/phone_message.h"
#include "telephony/netphone/phone_session.h"
#include "telephony/telephony_state.h"

namespace quorvic {

namespace {

// A text column of mtUTP holds its width in code-page bytes.
QString column(const QString &text, int width)
{
    return phone_session_text(text, width + 1);
}

} // namespace

void add_found_phone(TelephonyState &state, const PhoneMessage &message, const QHostAddress &sender,
                     quint16 senderPort)
{
    // Answers are wanted only while the search window shows them, and never
    // more of them than a search can sensibly list.
    if (!state.mtUTPOpen || !state.discoveryWindowOpen || state.mtUTP.size() >= size_t(kFoundPhoneLimit))
        return;
    QHostAddress address = sender;
    bool isV4 = false;
    const quint32 v4 = sender.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    UtpMessageRow row;
    row.mfIP = column(address.toString(), 30);
    row.mfPORT = QString::number(senderPort);
    state.phoneSession.found_count += 1;
    row.mfNO = state.phoneSession.found_count;
    row.mfCOMMAND = column(message.command(), 20);
    row.mfSUBCOMMAND = column(message.subCommand(), 20);
    row.mfREPLY = column(message.reply(), 20);
    row.mfERROR = column(message.error(), 40);
    row.mfDIAL = column(message.dial(), 60);
    row.mfDISPLAY = column(message.display(), 60);
    row.mfCALLID = column(message.callId(), 100);
    row.mfSMSMESSAGE = column(message.text(PhoneMessage::SmsMessage), 100);
    row.mfSMSSENDNUM = column(message.text(PhoneMessage::SmsSendNum), 60);
    state.mtUTP.push_back(row);
}

} // namespace quorvic

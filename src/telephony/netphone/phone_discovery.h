#pragma once

#include <QHostAddress>
#include <QString>

namespace quorvic {

class PhoneMessage;
class TelephonyState;

// The most telephones one search lists: more than a network segment holds.
inline constexpr int kFoundPhoneLimit = 256;

// Appends a telephone's answer to a discovery to the found-telephone table
// (mtUTP): the sender's address and port, the next number of the search
// (found_count) and the message's fields, each cut to its column. Nothing
// while the table is closed or the search window is not open, nor once the
// table holds kFoundPhoneLimit rows.
void add_found_phone(TelephonyState &state, const PhoneMessage &message, const QHostAddress &sender,
                     quint16 senderPort);

} // namespace quorvic

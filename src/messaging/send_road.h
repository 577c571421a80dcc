#pragma once

#include "messaging/xroshot_client.h"

#include <QString>

namespace quorvic {

// How the send road prepares a text message for each service. The short
// message goes from the text trimmed at both ends (Surem) or at its end only
// (Xroshot); the long message engines send the memo as typed and use the
// prepared text only to choose the kind.
QString surem_prepared_text(const QString &memo);
QString xroshot_prepared_text(const QString &memo);

// The MessageKind of a prepared text: long (1) above 90 bytes or with a
// picture, else short (0).
int prepared_message_kind(const QString &preparedText, bool hasPicture);

// The Xroshot request of a send: its kind and how many recipients go in one
// request (the setting, or 1 when the text names each recipient).
struct XroshotChoice
{
    XroshotKind kind = XroshotKind::ShortText;
    int batch = 1;
    bool operator==(const XroshotChoice &) const = default;
};
// page: 0 text, 1 voice, 2 fax.
XroshotChoice choose_xroshot_request(int page, int messageKind, bool voiceFile, const QString &memo,
                                     int batchSetting);

// The log line of a send the user stopped: the recipients not sent, which
// the totals count as failed.
QString send_stopped_line(int notSent);
// The same for a send that ended because the service refused the callback
// number.
QString send_callback_refused_line(int notSent);

} // namespace quorvic

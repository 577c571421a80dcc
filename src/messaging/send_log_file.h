#pragma once

#include "messaging/recipient_items.h"

#include <QString>
#include <QStringList>

namespace quorvic {

// The send log file, "Log/send_log.txt" in the program folder. The composer's
// log lives in its window and ends with the program; a send that was stopped
// (by its progress window or by the program's close, whoever asked for the
// close) or that the close left behind appends its log here: the stop line,
// the totals and the recipients not sent. So does every automatic message
// that the close kept from going.
QString send_log_path();
// The one older log kept: "Log/send_log.old.txt".
QString send_log_old_path();

// The size past which the log is moved to the older log's place (replacing
// the one there) before the next block is written.
inline constexpr qint64 kSendLogRotateBytes = 1024 * 1024;

// Appends one block: "[yyyy-MM-dd hh:mm:ss] <heading>", the lines, an empty
// line. The block is written whole and synced to disk before this returns;
// it may be called from any thread. The log holds recipients' names and
// numbers: it is owner-only from its creation. False (with the reason in
// *error) when the folder or the file can't be written.
bool append_send_log(const QString &heading, const QStringList &lines, QString *error = nullptr);

// The lines that end the log of a send cut short: the totals, then every
// recipient not sent: from `unknownFrom` to `notSentFrom` handed over without
// their answer (counted failed), from `notSentFrom` on never handed over. A
// negative `unknownFrom` or `notSentFrom` names none of that kind.
QStringList send_cut_lines(const QList<Recipient> &recipients, int successes, int failures, int unknownFrom,
                           int notSentFrom);

// The heading of such a log: who ended the send.
QString send_cut_heading(bool byClose);

} // namespace quorvic

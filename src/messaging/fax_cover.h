#pragma once

#include <QByteArray>
#include <QString>

namespace quorvic {

// The fax cover page that goes before a fax's documents: a text file of 24
// lines (one more for each further line of the cover text) in Windows code
// page 949 with CR LF line ends, the sender, contact, title and text in their
// places.
QByteArray fax_cover_bytes(const QString &sender, const QString &text, const QString &title,
                           const QString &contact);

// Writes the cover to `path`, replacing a file that is there; the folder is
// made when it is missing. False with the reason in *error when it can't be
// written (an old file is then left as it was).
bool write_fax_cover(const QString &path, const QString &sender, const QString &text, const QString &title,
                     const QString &contact, QString *error = nullptr);

} // namespace quorvic

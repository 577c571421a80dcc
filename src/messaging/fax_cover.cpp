/*
 * Builds a fax cover page as CP949 bytes with CR LF line ends and writes it to a file.
 * write_fax_cover makes the folder, then writes the bytes from fax_cover_bytes through QSaveFile,
 * so the target is only replaced once every byte is written and committed.
 */
#include "messaging/fax_cover.h"

#include "base/codepage.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace quorvic {

QByteArray fax_cover_bytes(const QString &sender, const QString &text, const QString &title,
                           const QString &contact)
{
    // The rules above and below the fields are 65 characters wide.
    const QString equals(65, QLatin1Char('='));
    const QString dashes(65, QLatin1Char('-'));
    QString body;
    body += QStringLiteral("\n\n\n\n\n");
    body += equals + QStringLiteral("\n\n");
    body += QStringLiteral("▣  보낸사람 :  %1 \n\n").arg(sender);
    body += QStringLiteral("▣  연 락 처 :  %1 \n\n").arg(contact);
    body += QStringLiteral("▣  제    목 :  %1 \n\n").arg(title);
    body += QStringLiteral("▣  내    용 :     \n");
    body += dashes + QStringLiteral("\n");
    // CR LF and lone CR in the cover text become "\n" first; otherwise the CR LF replacement below
    // would turn a CR LF into CR CR LF.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body += QStringLiteral("\n%1 \n\n\n\n\n\n").arg(lines);
    body += equals + QStringLiteral("\n\n");
    // Text mode: every line feed written becomes CR LF.
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return to_cp949(body);
}

bool write_fax_cover(const QString &path, const QString &sender, const QString &text, const QString &title,
                     const QString &contact, QString *error)
{
    const QFileInfo info(path);
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("폴더를 만들 수 없습니다: %1").arg(info.absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = fax_cover_bytes(sender, text, title, contact);
    // A short write counts as a failure; cancelWriting drops the temporary file so the old file at
    // `path` stays.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace quorvic

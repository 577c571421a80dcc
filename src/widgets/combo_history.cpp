/*
 * Keeps a combo box's items in a text file in the program folder. load_combo_history fills the
 * combo from the file through read_history_lines, and save_combo_history writes the combo's items
 * back through write_history_lines. Reading accepts LF or CR LF breaks.
 */
#include "widgets/combo_history.h"

#include "base/codepage.h"
#include "base/profile_file.h"
#include "platform/program_folder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvic {

bool read_history_lines(const QString &path, QStringList *lines)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    QStringList result;
    const QByteArray content = file.readAll();
    QList<QByteArray> parts = content.split('\n');
    // For example "a\r\nb\r\n" splits into "a\r", "b\r" and an empty tail, so two items come back.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast(); // the break after the last line
    for (QByteArray part : parts) {
        if (part.endsWith('\r'))
            part.chop(1);
        result.append(decode_utf8_or_cp949(part));
    }
    // With a null list the call only tells whether the file could be opened.
    if (lines)
        *lines = result;
    return true;
}

bool write_history_lines(const QString &path, const QStringList &lines, bool ownerOnly)
{
    QByteArray content;
    for (QString line : lines) {
        // An item with breaks inside would read back as several items.
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char('\n'));
        content += line.toUtf8() + "\r\n";
    }
    return write_file_replacing(path, content, ownerOnly);
}

void load_combo_history(QComboBox *combo, const QString &relativePath)
{
    QStringList lines;
    // A missing or unreadable file keeps the combo's current items.
    if (!combo || !read_history_lines(program_path(relativePath), &lines))
        return;
    combo->clear();
    combo->addItems(lines);
}

bool save_combo_history(const QComboBox *combo, const QString &relativePath)
{
    if (!combo)
        return false;
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return write_history_lines(program_path(relativePath), items);
}

} // namespace quorvic

/*
 * Path helpers for files under the program folder, text trimming and cutting to code-page byte
 * widths, digit filters and the caption for a list's count label. All functions are free and hold
 * no state. Either separator is accepted on input. join_path and find_existing_file turn every
 * backslash into a slash. program_relative_path and program_folder_file hand their text to
 * program_path, and the text cutters go through cp949_left before trimming.
 */
#include "core/text_functions.h"

#include "core/codepage.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace quorvic {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

QString slashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool hasDriveLetter(const QString &path)
{
    // Only the second character is tested, so any text with a colon there counts, such as
    // "C:\data" but also "a:b".
    return path.size() >= 2 && path.at(1) == QLatin1Char(':');
}

} // namespace

QString program_relative_path(const QString &path)
{
    if (hasDriveLetter(path) || path.startsWith(QLatin1Char('/')))
        return path;
    return program_path(path);
}

QString join_path(const QString &folder, const QString &file)
{
    if (folder.isEmpty())
        return program_relative_path(file);
    // The separator test runs before slashes(), so "data\" + "x.ini" gives "data/x.ini" with no
    // doubled separator.
    if (isSeparator(folder.back()))
        return slashes(folder + file);
    return slashes(folder + QLatin1Char('/') + file);
}

QString program_folder_file(const QString &folder, const QString &file)
{
    if (folder.isEmpty())
        return file.isEmpty() ? program_folder() : program_path(file);
    if (file.isEmpty())
        return program_path(folder);
    QString name = file;
    // Each lastIndexOf gives -1 when the character is missing, so cut stays -1 and the name is
    // kept whole; "C:\tmp\a.ini" and "C:a.ini" both become "a.ini".
    const qsizetype cut = qMax(qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))),
                               name.lastIndexOf(QLatin1Char(':')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    return program_path(folder + QLatin1Char('/') + name);
}

QString find_existing_file(const QStringList &folders, const QString &file)
{
    for (const QString &folder : folders) {
        // An empty entry ends the search, so for {"a", "", "b"} folder "b" is never tried.
        if (folder.isEmpty())
            break;
        const QString path = slashes(folder + QLatin1Char('/') + file);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

QString file_name_of(const QString &path)
{
    qsizetype i = path.size();
    // Walks back to just after the last separator: "dir/x" gives "x", "dir/" gives an empty text.
    while (i > 0 && !isSeparator(path.at(i - 1)))
        --i;
    return path.mid(i);
}

QString trim_copy(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Codes up to 32 cover blank, tab, newline and NUL; a non-breaking space (160) is kept.
    while (start < end && text.at(start).unicode() <= 32)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

QString truncate_dbcs(const QString &text, int max_bytes)
{
    if (max_bytes < 1)
        return trim_copy(QString());
    return trim_copy(cp949_left(text, max_bytes));
}

void copy_trimmed(QString &destination, const QString &source, int width)
{
    if (width <= 0)
        return;
    // The width includes the terminator byte, so a width of 10 keeps at most 9 bytes.
    destination = trim_copy(cp949_left(source, width - 1));
}

void overwrite_text(QByteArray &destination, const QByteArray &text)
{
    // Only the shorter of the two sizes is written, so the destination's size never changes: "ABC"
    // over an 8-byte field replaces its first 3 bytes.
    const qsizetype n = qMin(destination.size(), text.size());
    for (qsizetype i = 0; i < n; ++i)
        destination[i] = text.at(i);
}

QString digits_only(const QString &text, int length)
{
    // With length 5, "a1b2c3d" is looked at as "a1b2c" and gives "12"; the cap of 126 applies even
    // to a larger length.
    qsizetype n = length <= 0 ? text.size() : qMin<qsizetype>(length, text.size());
    n = qMin<qsizetype>(n, 126);
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A NUL stops the scan, so digits after it are dropped.
        if (c.isNull())
            break;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    }
    return out;
}

QString dial_digits_only(const QString &text)
{
    const qsizetype n = qMin<qsizetype>(text.size(), 126);
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isNull())
            break;
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') || c == QLatin1Char('#'))
            out += c;
    }
    return out;
}

QString record_count_text(int count)
{
    return QStringLiteral(" %1 건").arg(count);
}

void show_record_count(QLabel *label, int count)
{
    if (label)
        label->setText(record_count_text(count));
}

} // namespace quorvic

/*
 * Small text helpers: the file name taken from a path, trimming of blanks and control characters,
 * cuts to a byte count of the Korean code page through cp949_left, digit filters for numbers and
 * dialing, and a count caption.
 */
#include "base/text_functions.h"

#include "base/codepage.h"


namespace quorvic {

namespace {

bool is_separator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

} // namespace


QString file_name_of(const QString &path)
{
    qsizetype i = path.size();
    // Scans back from the end to the last separator of either kind, so "a/b\\c.txt" gives c.txt
    // and "dir/" gives empty.
    while (i > 0 && !is_separator(path.at(i - 1)))
        --i;
    return path.mid(i);
}

QString trim_copy(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 32)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

QString truncate_dbcs(const QString &text, int max_bytes)
{
    // A count below 1 gives empty text without calling cp949_left.
    if (max_bytes < 1)
        return trim_copy(QString());
    return trim_copy(cp949_left(text, max_bytes));
}

void copy_trimmed(QString &destination, const QString &source, int width)
{
    if (width <= 0)
        return;
    // Example: width 10 keeps at most 9 code-page bytes, then trims.
    destination = trim_copy(cp949_left(source, width - 1));
}

void overwrite_text(QByteArray &destination, const QByteArray &text)
{
    // Only the shorter length is copied: a 3-byte text over a 5-byte field leaves the field's last
    // two bytes.
    const qsizetype n = qMin(destination.size(), text.size());
    for (qsizetype i = 0; i < n; ++i)
        destination[i] = text.at(i);
}

QString digits_only(const QString &text, int length)
{
    qsizetype n = length <= 0 ? text.size() : qMin<qsizetype>(length, text.size());
    n = qMin<qsizetype>(n, 126);
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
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

} // namespace quorvic

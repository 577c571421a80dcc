/*
 * Converts text to and from code page 949 bytes, falling back to the local 8-bit encoding when Qt
 * offers no windows-949 codec. It also measures and cuts text by its byte length in that code
 * page. The UTF-8-or-949 decoder reads stored bytes whose encoding isn't known.
 */
#include "base/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace quorvic {

QByteArray to_cp949(const QString &text)
{
    QStringEncoder enc("windows-949");
    if (!enc.isValid())
        return text.toLocal8Bit();
    return enc.encode(text);
}

QString from_cp949(const QByteArray &bytes)
{
    QStringDecoder dec("windows-949");
    if (!dec.isValid())
        return QString::fromLocal8Bit(bytes);
    return dec.decode(bytes);
}

int cp949_length(const QString &text)
{
    return int(to_cp949(text).size());
}

QString cp949_left(const QString &text, int max_bytes)
{
    if (max_bytes <= 0)
        return {};
    QStringEncoder enc("windows-949");
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is encoded as one unit so a character is never split; a lone high
        // surrogate at the end is taken alone.
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const int bytes = int(QByteArray(enc.encode(QStringView(text).mid(i, len))).size());
        if (used + bytes > max_bytes)
            break;
        used += bytes;
        i += len;
    }
    return text.left(i);
}

QString decode_utf8_or_cp949(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return from_cp949(bytes);
}

} // namespace quorvic

/*
 * Picks the four-character blocks of a phone number and builds the statement that narrows members
 * through table addr_phone_gram with them.
 */
#include "data/phone_blocks.h"

namespace quorvic {

QStringList phone_blocks(const QString &number)
{
    const int n = int(number.size());
    if (n < 7)
        return {};
    for (QChar c : number)
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            return {};
    QStringList blocks;
    for (int a = 0; a < 4; ++a) {
        // The last start at or below n-4 with remainder a mod 4. For n=10, the starts are 4, 5, 6
        // and 3.
        const int at = a + 4 * ((n - 4 - a) / 4);
        const QString b = number.mid(at, 4);
        // The starts differ, but the texts may not, as in "11111111".
        if (!blocks.contains(b))
            blocks << b;
    }
    return blocks;
}

QString phone_block_members(const QString &number, const std::function<QString(const QString &)> &value)
{
    const int n = int(number.size());
    QStringList parts;
    for (int a = 0; a < 4; ++a) {
        const int last = a + 4 * ((n - 4 - a) / 4);
        const QString b1 = number.mid(last, 4);
        // For n=10 and a=3, last-4 is -1, so only that one block is asked for.
        if (last - 4 >= 0) {
            const QString b2 = number.mid(last - 4, 4);
            parts << QStringLiteral("SELECT g1.ADDRID FROM addr_phone_gram g1 JOIN addr_phone_gram g2 "
                                    "ON g2.ADDRID = g1.ADDRID AND g2.GRAM = %1 WHERE g1.GRAM = %2")
                         .arg(value(b2), value(b1));
        } else {
            parts << QStringLiteral("SELECT ADDRID FROM addr_phone_gram WHERE GRAM = %1").arg(value(b1));
        }
    }
    return parts.join(QStringLiteral(" UNION "));
}

} // namespace quorvic

/*
 * Builds row keys from the clock and a counter that each instance keeps and that wraps at the
 * modulus. next advances the counter before formatting, so the first key uses start + 1.
 */
#include "base/oid_text.h"

#include "base/clock.h"

#include <QRandomGenerator>

namespace quorvic {

OidText::OidText()
    : m_counter(int(QRandomGenerator::global()->bounded(Modulus)))
{
}

OidText::OidText(int start)
{
    setCounter(start);
}

void OidText::setCounter(int value)
{
    // Keeps the counter in range for negative input: -1 becomes 999999 rather than a negative
    // remainder.
    m_counter = ((value % Modulus) + Modulus) % Modulus;
}

QString OidText::next()
{
    m_counter = (m_counter + 1) % Modulus;
    return make(Clock::now(), m_counter);
}

QString OidText::make(const QDateTime &when, int number)
{
    const int n = ((number % Modulus) + Modulus) % Modulus;
    return when.toString(QStringLiteral("yyMMdd:HHmmss")) + QLatin1Char(':')
           + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

} // namespace quorvic

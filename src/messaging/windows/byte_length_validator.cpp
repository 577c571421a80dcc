/*
 * On every edit it measures the whole text in message bytes and answers Invalid once it goes over
 * the limit, so Qt rejects that edit.
 */
#include "messaging/windows/byte_length_validator.h"

#include "messaging/composer_rules.h"

namespace quorvic {

ByteLengthValidator::ByteLengthValidator(int maxBytes, QObject *parent) : QValidator(parent), m_maxBytes(maxBytes)
{
}

QValidator::State ByteLengthValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    return message_length(input) <= m_maxBytes ? Acceptable : Invalid;
}

} // namespace quorvic

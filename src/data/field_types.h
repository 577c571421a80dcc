#pragma once

#include <QMetaType>
#include <QSqlField>

namespace quorvic {

// Whether a result column holds whole numbers, as the driver types it.
inline bool is_whole_number(const QSqlField &field)
{
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Whether a result column holds fractions (floating point).
inline bool is_fraction(const QSqlField &field)
{
    const int type = field.metaType().id();
    return type == QMetaType::Double || type == QMetaType::Float;
}

} // namespace quorvic

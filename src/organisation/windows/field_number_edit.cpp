/*
 * Implements a line edit bound to one record field holding a whole number, shown plain or with
 * thousands separators. A FieldLink carries values both ways: its callback shows display() of the
 * stored value, and each user edit writes parse() of the new text back. setText doesn't emit
 * textEdited, so showing a value never writes it back.
 */
#include "organisation/windows/field_number_edit.h"

#include "widgets/field_editors.h"

#include <QLocale>
#include <QRegularExpressionValidator>

namespace quorvic {

FieldNumberEdit::FieldNumberEdit(Kind kind, QWidget *parent)
    : QLineEdit(parent), m_kind(kind),
      m_link(new FieldLink(this, [this](const QVariant &v) { setText(display(v, m_kind)); }))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // At most 18 characters of digits and commas after an optional minus; "1,2,3" is accepted and
    // parse stores 123.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]{0,18}")), this));
    connect(this, &QLineEdit::textEdited, this, [this](const QString &t) { m_link->write(parse(t, m_kind)); });
}

void FieldNumberEdit::bind(RecordSet *records, const QString &field)
{
    m_link->bind(records, field);
}

QString FieldNumberEdit::display(const QVariant &value, Kind kind)
{
    if (value.isNull() || !value.isValid() || value.toString().isEmpty())
        return {};
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    if (kind == Integer)
        return QString::number(qlonglong(number));
    // An amount is rounded to a whole number and grouped: 1234567.6 shows as "1,234,568".
    return QLocale(QLocale::English).toString(qlonglong(qRound64(number)));
}

QVariant FieldNumberEdit::parse(const QString &text, Kind kind)
{
    QString digits = text;
    digits.remove(QLatin1Char(','));
    if (digits.isEmpty() || digits == QLatin1String("-"))
        return QVariant();
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    if (!ok)
        return QVariant();
    if (kind == Integer)
        return QVariant(int(qBound(qlonglong(INT_MIN), n, qlonglong(INT_MAX))));
    return QVariant(double(n));
}

} // namespace quorvic

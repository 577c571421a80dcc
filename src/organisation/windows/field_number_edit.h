#pragma once

#include <QLineEdit>

namespace quorvic {

class FieldLink;
class RecordSet;

// A number field: an integer count, or an amount shown with thousands
// separators ("1,234,567"). Only digits, separators and a leading minus can
// be typed; an empty box stores NULL, so a number column never receives text.
class FieldNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    enum Kind { Integer, Amount };

    explicit FieldNumberEdit(Kind kind, QWidget *parent = nullptr);
    void bind(RecordSet *records, const QString &field);
    FieldLink *link() const { return m_link; }

    // The text shown for a stored value.
    static QString display(const QVariant &value, Kind kind);
    // The value stored for a typed text (NULL for an empty text).
    static QVariant parse(const QString &text, Kind kind);

private:
    Kind m_kind;
    FieldLink *m_link;
};

} // namespace quorvic

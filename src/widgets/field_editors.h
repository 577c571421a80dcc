#pragma once

#include "data/record_set.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>

class QButtonGroup;
class QToolButton;

namespace quorvic {


// The tie between one edit control and one field of a record set: the
// control shows the current row's value and follows every move, reset and
// change of the set; what the user types goes into the row, which is put
// into edit first (a new row is appended when the set holds none), as the
// windows' data-aware controls did. A control on a read-only set, or made
// read-only, takes no input.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    FieldLink(QWidget *control, std::function<void(const QVariant &)> show);

    void bind(RecordSet *records, const QString &field);
    RecordSet *recordSet() const { return m_records; }
    QString field() const { return m_field; }

    QVariant value() const;
    // Puts the value into the current row; false (and the control shows the
    // row's value again) when the set refuses it.
    bool write(const QVariant &value);
    // Shows the current value again.
    void reload();
    bool isLoading() const { return m_loading; }

private:
    QWidget *m_control;
    std::function<void(const QVariant &)> m_show;
    QPointer<RecordSet> m_records;
    QString m_field;
    bool m_loading = false;
    QList<QMetaObject::Connection> m_connections;
};

// One-line text field (dbe... controls).
class FieldLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit FieldLineEdit(QWidget *parent = nullptr);
    void bind(RecordSet *records, const QString &field) { m_link->bind(records, field); }
    FieldLink *link() const { return m_link; }

private:
    FieldLink *m_link;
};

// Memo field.
class FieldMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit FieldMemo(QWidget *parent = nullptr);
    void bind(RecordSet *records, const QString &field) { m_link->bind(records, field); }
    FieldLink *link() const { return m_link; }
    // Replaces the selection at the caret with the text (the row is put into
    // edit first); false when the set refuses.
    bool insertAtCaret(const QString &text);

private:
    FieldLink *m_link;
};

// Drop-down field whose list is a category's values (fill_item_values);
// any text may also be typed.
class FieldComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit FieldComboBox(QWidget *parent = nullptr);
    void bind(RecordSet *records, const QString &field) { m_link->bind(records, field); }
    FieldLink *link() const { return m_link; }
    // Replaces the list, keeping the shown value.
    void setItems(const QStringList &items);
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }
    void showPopup() override;

private:
    FieldLink *m_link;
    bool m_readOnly = false;
};

// Check box stored as "T" / "F" (other values configurable).
class FieldCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit FieldCheckBox(QWidget *parent = nullptr);
    FieldCheckBox(const QString &text, QWidget *parent = nullptr);
    void bind(RecordSet *records, const QString &field) { m_link->bind(records, field); }
    FieldLink *link() const { return m_link; }
    void setValues(const QString &checked, const QString &unchecked);
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }

protected:
    void nextCheckState() override;

private:
    FieldLink *m_link;
    QString m_checked = QStringLiteral("T");
    QString m_unchecked = QStringLiteral("F");
    bool m_readOnly = false;
};

// A group of radio buttons whose index stands for one of its values.
class FieldRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit FieldRadioGroup(QWidget *parent = nullptr);
    // One button per item; the stored values are the items unless given.
    void setItems(const QStringList &items, const QStringList &values = {});
    void bind(RecordSet *records, const QString &field) { m_link->bind(records, field); }
    FieldLink *link() const { return m_link; }
    int currentIndex() const;
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }

private:
    FieldLink *m_link;
    QButtonGroup *m_group;
    QStringList m_values;
    bool m_readOnly = false;
};

// Date field "yyyy-mm-dd" with a button that opens the calendar picker
// (pick_date unless another picker is set). Typed text is stored as typed;
// the picker's choice replaces it.
class FieldDateEdit : public QWidget
{
    Q_OBJECT
public:
    // The picker: gets the current text, returns true with the chosen date.
    using Picker = std::function<bool(QWidget *parent, const QString &initial, QString *result)>;

    explicit FieldDateEdit(QWidget *parent = nullptr);
    void bind(RecordSet *records, const QString &field) { m_link->bind(records, field); }
    FieldLink *link() const { return m_link; }
    void setPicker(Picker picker) { m_picker = std::move(picker); }
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *pickButton() const { return m_button; }
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_edit->isReadOnly(); }
    // Opens the picker as the button does.
    bool pick();

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    FieldLink *m_link;
    Picker m_picker;
};

} // namespace quorvic

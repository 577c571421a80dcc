/*
 * Binds Qt input widgets to one field of a RecordSet through FieldLink. Each control builds its
 * link in its constructor with a callback that puts a value into the widget, and sends the user's
 * edits to the link's write. The link shows the field of the set's current row again whenever the
 * set moves, resets, changes state or changes that row. Its loading flag stops feedback: while it
 * shows or writes, the widget's own change signals and the set's notices are ignored. Read-only is
 * kept by each control, which then refuses or undoes the user's input.
 */
#include "widgets/field_editors.h"

#include "widgets/calendar_dialog.h"
#include "widgets/dialogs.h"
#include "data/record_set.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// An invalid or null value shows as empty text.
QString text_of(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

} // namespace

// ---------------------------------------------------------------- link

FieldLink::FieldLink(QWidget *control, std::function<void(const QVariant &)> show)
    : QObject(control), m_control(control), m_show(std::move(show))
{
}

// The previous set's connections are dropped first, so a rebound link stops following the old set.
// A null set leaves the link unbound and shows an empty value.
void FieldLink::bind(RecordSet *records, const QString &field)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_records = records;
    m_field = field;
    if (records) {
        m_connections << connect(records, &RecordSet::currentRowChanged, this, &FieldLink::reload)
                      << connect(records, &RecordSet::resetDone, this, &FieldLink::reload)
                      << connect(records, &RecordSet::stateChanged, this, &FieldLink::reload)
                      << connect(records, &RecordSet::rowChanged, this, [this](int row) {
                             // Changes to other rows leave the control as it is; only a change to
                             // the current row reloads it.
                             if (m_records && row == m_records->currentRow())
                                 reload();
                         });
    }
    reload();
}

QVariant FieldLink::value() const
{
    return m_records ? m_records->value(m_field) : QVariant();
}

void FieldLink::reload()
{
    // Without this guard, a show callback that makes the widget emit its change signal would start
    // a nested reload.
    if (m_loading)
        return;
    m_loading = true;
    m_show(value());
    m_loading = false;
}

bool FieldLink::write(const QVariant &v)
{
    // A write made while the value is being shown comes from the control itself, not the user, so
    // nothing is written and it counts as done.
    if (m_loading)
        return true;
    // With no set, or no such field, the control goes back to showing the stored value, and the
    // call fails without a message.
    if (!m_records || m_records->fieldIndex(m_field) < 0) {
        reload();
        return false;
    }
    // The set's notices while it goes into edit and takes the value must not
    // put the old text back under the user's caret.
    m_loading = true;
    // When the set is not already in edit, a new row is appended if there is no current row (row
    // -1); otherwise the current row is put into edit.
    bool ok = m_records->isEditing()
              || (m_records->currentRow() < 0 ? m_records->append() : m_records->edit());
    if (ok)
        ok = m_records->setValue(m_field, v);
    m_loading = false;
    if (!ok) {
        reload();
        // What the user typed is undone, never silently: a row that could
        // not be read, one another user deleted, a right he lacks.
        show_notice(m_control->window(), QStringLiteral("msgTypingRefused"), m_records->lastError());
    }
    return ok;
}

// ---------------------------------------------------------------- controls

FieldLineEdit::FieldLineEdit(QWidget *parent)
    : QLineEdit(parent), m_link(new FieldLink(this, [this](const QVariant &v) { setText(text_of(v)); }))
{
    connect(this, &QLineEdit::textEdited, this, [this](const QString &t) { m_link->write(t); });
}

FieldMemo::FieldMemo(QWidget *parent)
    : QPlainTextEdit(parent), m_link(new FieldLink(this, [this](const QVariant &v) {
          // Resetting the text only when it differs keeps the caret where it is when the field
          // already holds what was typed.
          if (toPlainText() != text_of(v))
              setPlainText(text_of(v));
      }))
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires for text set by the link, so only the user's changes reach write.
        if (!m_link->isLoading() && !isReadOnly())
            m_link->write(toPlainText());
    });
}

bool FieldMemo::insertAtCaret(const QString &text)
{
    if (isReadOnly() || !m_link->recordSet())
        return false;
    RecordSet *rs = m_link->recordSet();
    // The set goes into edit before the text goes in, so the write from textChanged lands on a row
    // in edit. The result is false when that write was refused and the set left edit.
    if (!rs->isEditing() && !(rs->currentRow() < 0 ? rs->append() : rs->edit()))
        return false;
    insertPlainText(text);
    return rs->isEditing();
}

FieldComboBox::FieldComboBox(QWidget *parent)
    : QComboBox(parent), m_link(new FieldLink(this, [this](const QVariant &v) { setCurrentText(text_of(v)); }))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        // Comparing with the stored value means that showing the same text does not start an edit.
        if (!m_link->isLoading() && !m_readOnly && t != text_of(m_link->value()))
            m_link->write(t);
    });
}

void FieldComboBox::setItems(const QStringList &items)
{
    const QString shown = text_of(m_link->value());
    // Signals are blocked so that clear() does not write an empty text. The field's text is shown
    // again after the items change.
    const bool wasLoading = blockSignals(true);
    clear();
    addItems(items);
    setCurrentText(shown);
    blockSignals(wasLoading);
}

void FieldComboBox::setReadOnly(bool on)
{
    m_readOnly = on;
    if (lineEdit())
        lineEdit()->setReadOnly(on);
}

void FieldComboBox::showPopup()
{
    if (!m_readOnly)
        QComboBox::showPopup();
}

FieldCheckBox::FieldCheckBox(QWidget *parent) : FieldCheckBox(QString(), parent) {}

FieldCheckBox::FieldCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent),
      m_link(new FieldLink(this, [this](const QVariant &v) { setChecked(text_of(v) == m_checked); }))
{
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_link->isLoading())
            m_link->write(on ? m_checked : m_unchecked);
    });
}

void FieldCheckBox::setValues(const QString &checked, const QString &unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    m_link->reload();
}

void FieldCheckBox::setReadOnly(bool on)
{
    m_readOnly = on;
}

void FieldCheckBox::nextCheckState()
{
    if (!m_readOnly)
        QCheckBox::nextCheckState();
}

FieldRadioGroup::FieldRadioGroup(QWidget *parent)
    : QGroupBox(parent), m_link(new FieldLink(this, [this](const QVariant &v) {
          // A value not among m_values gives -1, so no button is checked. Exclusivity is off
          // meanwhile because an exclusive group cannot uncheck its checked button.
          const int i = m_values.indexOf(text_of(v));
          m_group->setExclusive(false);
          for (QAbstractButton *b : m_group->buttons())
              b->setChecked(m_group->id(b) == i);
          m_group->setExclusive(true);
      })),
      m_group(new QButtonGroup(this))
{
    new QVBoxLayout(this);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // The group has already checked the clicked button, so a reload puts the field's button
        // back.
        if (m_readOnly) {
            m_link->reload();
            return;
        }
        // When there are fewer values than items, clicking one of the extra buttons writes
        // nothing.
        if (id >= 0 && id < m_values.size())
            m_link->write(m_values.at(id));
    });
}

void FieldRadioGroup::setItems(const QStringList &items, const QStringList &values)
{
    for (QAbstractButton *b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    // Button id i indexes m_values; when no values are given, the item texts themselves are
    // stored.
    m_values = values.isEmpty() ? items : values;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), this);
        layout()->addWidget(b);
        m_group->addButton(b, i);
    }
    m_link->reload();
}

int FieldRadioGroup::currentIndex() const
{
    return m_group->checkedId();
}

void FieldRadioGroup::setReadOnly(bool on)
{
    m_readOnly = on;
}

FieldDateEdit::FieldDateEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this)),
      m_link(new FieldLink(this, [this](const QVariant &v) { m_edit->setText(text_of(v)); })), m_picker(&pick_date)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    m_edit->setMaxLength(10);
    m_button->setText(QStringLiteral("…"));
    m_button->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &t) { m_link->write(t); });
    connect(m_button, &QToolButton::clicked, this, [this] { pick(); });
}

void FieldDateEdit::setReadOnly(bool on)
{
    m_edit->setReadOnly(on);
    m_button->setEnabled(!on);
}

bool FieldDateEdit::pick()
{
    if (isReadOnly() || !m_picker)
        return false;
    QString chosen;
    // When the picker is cancelled or returns an empty text, nothing is written.
    if (!m_picker(this, m_edit->text(), &chosen) || chosen.isEmpty())
        return false;
    // The edit shows the chosen date only when the set took it; on a refusal, write has already
    // shown the stored value again.
    if (!m_link->write(chosen))
        return false;
    m_edit->setText(chosen);
    return true;
}

} // namespace quorvic

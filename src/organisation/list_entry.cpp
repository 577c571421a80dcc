/*
 * Shared pieces of the organisation list windows. SearchTerms gathers bound WHERE terms for a list
 * statement. focus_next_control walks the tab chain. ListEntry ties one RecordSet to its four
 * command buttons, the user's rights and the Enter and Escape keys of its entry controls. Its
 * commands wrap append, post, finish and remove, and show any database refusal through showError.
 * The category helpers refill a category's combos from the data module's item values.
 */
#include "organisation/list_entry.h"

#include "admin/category_editor.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "settings/session_user.h"
#include "widgets/dialogs.h"
#include "widgets/edit_end.h"
#include "widgets/field_editors.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace quorvic {

// ---------------------------------------------------------------- search terms

void SearchTerms::addContains(const QString &column, const QString &text)
{
    // The text is turned into a contains pattern and bound, never spliced into the statement. The
    // ESCAPE clause comes from like_escape_clause.
    addTerm(QStringLiteral(" %1 LIKE ?%2 ").arg(column, like_escape_clause()), {like_contains_pattern(text)});
}

void SearchTerms::addEquals(const QString &column, const QString &value)
{
    // The join depends on whether any term exists yet. For example, addEquals("A", "1") then
    // addEquals("B", "2") gives "  A = ?  AND  B = ?" with binds [1, 2].
    addTerm(QStringLiteral(" %1 %2 = ?").arg(isEmpty() ? QString() : QStringLiteral(" AND "), column), {value});
}

void SearchTerms::addTerm(const QString &term, const QVariantList &binds)
{
    // Text and binds grow together, keeping each placeholder in the same position as its value.
    m_condition.text += term;
    m_condition.binds += binds;
}

SqlCondition SearchTerms::where() const
{
    // With no terms, the result is an empty condition with no "WHERE".
    if (isEmpty())
        return {};
    return {QStringLiteral("WHERE ") + m_condition.text, m_condition.binds};
}

// ---------------------------------------------------------------- focus

void focus_next_control(QWidget *from)
{
    if (!from)
        return;
    QWidget *w = from;
    // The focus chain is a ring: stop when it comes round.
    for (int guard = 0; guard < 1000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == from)
            return;
        // Widgets of other windows in the chain are passed over.
        if (w->window() != from->window())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isEnabled() || !w->isVisibleTo(from->window()))
            continue;
        // A widget with a focus proxy is passed over, so the focus lands on a widget that takes it
        // itself.
        if (w->focusProxy())
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

// ---------------------------------------------------------------- list entry

ListEntry::ListEntry(RecordSet *records, QWidget *window) : QObject(window), m_records(records), m_window(window)
{
    // Every state change of the set refreshes the buttons and is passed on to the window.
    connect(records, &RecordSet::stateChanged, this, [this](RecordState s) {
        updateButtons();
        emit stateChanged(s);
    });
}

void ListEntry::setButtons(QAbstractButton *append, QAbstractButton *remove, QAbstractButton *save,
                           QAbstractButton *cancel)
{
    m_append = append;
    m_remove = remove;
    m_save = save;
    m_cancel = cancel;
    updateButtons();
}

void ListEntry::setRights(const SessionUser &user, DataScope scope)
{
    // set_update_options decides what the set allows, and the two rights are read back from the
    // set. The buttons therefore follow the set's own insert and delete allowances.
    set_update_options(m_records, user, scope);
    m_write = m_records->insertAllowed();
    m_delete = m_records->deleteAllowed();
    updateButtons();
}

void ListEntry::updateButtons()
{
    // While the set is editing, append and remove are off and save and cancel are on. While it
    // browses, the opposite holds.
    const bool editing = m_records->isEditing();
    if (m_append)
        m_append->setEnabled(!editing && m_write);
    if (m_remove)
        m_remove->setEnabled(!editing && m_delete);
    if (m_save)
        m_save->setEnabled(editing);
    if (m_cancel)
        m_cancel->setEnabled(editing);
}

void ListEntry::addEntryControl(QWidget *control)
{
    if (!control)
        return;
    // Each control maps to itself. An editable combo's line edit also maps to the combo, since it
    // is the line edit that receives the keys.
    m_controls.insert(control, control);
    control->installEventFilter(this);
    if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit()) {
        m_controls.insert(combo->lineEdit(), control);
        combo->lineEdit()->installEventFilter(this);
    }
    // When the control is destroyed, every entry naming it (as key or value) and its Enter handler
    // are dropped. This means controlOf never returns a destroyed widget.
    connect(control, &QObject::destroyed, this, [this, control] {
        for (auto it = m_controls.begin(); it != m_controls.end();) {
            if (it.value() == control || it.key() == control)
                it = m_controls.erase(it);
            else
                ++it;
        }
        m_enterHandlers.remove(control);
    });
}

void ListEntry::setEnterHandler(QWidget *control, std::function<void()> handler)
{
    addEntryControl(control);
    m_enterHandlers.insert(control, std::move(handler));
}

QWidget *ListEntry::controlOf(QObject *watched) const
{
    return m_controls.value(watched, nullptr);
}

bool ListEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    QWidget *control = controlOf(watched);
    if (!control)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter is left alone while the combo's drop-down is open, so it picks the highlighted
        // item there.
        if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->view() && combo->view()->isVisible())
            return QObject::eventFilter(watched, event); // Enter chooses in an open drop-down
        const auto handler = m_enterHandlers.value(control);
        if (handler)
            handler();
        else
            focus_next_control(control);
        // Enter is consumed whether a handler ran or the focus moved, so neither the control nor
        // its window also acts on it.
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (m_escape == EscapeKey::CancelEdit && m_records->isEditing())
            cancel();
        // Escape is consumed even with Swallow, so the window never acts on it, for example a
        // dialog closing.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool ListEntry::append(QWidget *focus)
{
    // Without the write right, nothing happens and no message is shown.
    if (!m_write)
        return false;
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    if (!m_records->append()) {
        showError(m_records->lastError());
        return false;
    }
    return true;
}

bool ListEntry::save()
{
    if (!m_records->isEditing())
        return true;
    // Without the write right, the pending edit is ended through end_edit and nothing is stored.
    if (!m_write) {
        end_edit(m_window, m_records);
        return false;
    }
    if (!m_records->post()) {
        showError(m_records->lastError());
        return false;
    }
    return true;
}

bool ListEntry::settle()
{
    if (!m_records->isEditing())
        return true;
    // An untouched row is only ended, never posted.
    if (!m_records->isModified())
        return end_edit(m_window, m_records);
    if (!m_write) {
        end_edit(m_window, m_records);
        return false;
    }
    // A changed row is stored; one the user gave up (a cancel that could
    // not settle its save) is settled as that cancel, never written.
    if (m_records->finishEdit())
        return true;
    showError(m_records->lastError());
    return false;
}

bool ListEntry::cancel()
{
    // A save not confirmed is settled first: kept as it was written, or
    // still to be told; either is said.
    return end_edit(m_window, m_records);
}

bool ListEntry::removeCurrent(const QString &question, const QString &title)
{
    // The delete right, an open non-empty set and a current row are all required before the
    // question is even asked.
    if (!m_delete || !m_records->isOpen() || m_records->isEmpty() || m_records->currentRow() < 0)
        return false;
    if (!ask_yes_no(m_window, question, title))
        return false;
    if (!m_records->remove()) {
        showError(m_records->lastError());
        return false;
    }
    return true;
}

void ListEntry::showError(const QString &text)
{
    m_lastError = text;
    // The text is recorded even when empty, which clears lastError, but only a non-empty text is
    // shown.
    if (!text.isEmpty())
        show_message(m_window, text, {}, QMessageBox::Ok, QMessageBox::Warning);
}

// ---------------------------------------------------------------- categories

bool fill_category_lists(int category, FieldComboBox *edit, QComboBox *search, QString *error)
{
    DataModule *dm = DataModule::instance();
    // Without a data module, the result is false and *error is left untouched.
    if (!dm)
        return false;
    QStringList values;
    if (!fill_item_values(dm->db(), values, category, QString(), error))
        return false;
    if (edit)
        edit->setItems(values);
    if (search) {
        // The shown text is kept across the refill. The blocker stops the clear and refill from
        // reporting text changes to the search combo's listeners.
        const QString shown = search->currentText();
        const QSignalBlocker block(search);
        search->clear();
        search->addItems(values);
        search->setCurrentText(shown);
    }
    return true;
}

void open_category_label(int category, FieldComboBox *edit, QComboBox *search, QWidget *parent)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    // The category's slot in the data module's table is reset before the editor opens on it. The
    // lists are refilled whatever the editor returns.
    ItemCategory &slot = dm->itemCategories()[category];
    init_item_category(slot, category);
    pick_item_value(slot, 0, parent);
    fill_category_lists(category, edit, search);
}

} // namespace quorvic

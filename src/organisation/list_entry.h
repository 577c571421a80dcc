#pragma once

#include "data/like_pattern.h"
#include "data/record_set.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>

class QAbstractButton;
class QComboBox;
class QWidget;

namespace quorvic {

class FieldComboBox;

// A condition of a list statement: its text with '?' placeholders and the
// values bound to them, in order. Conditions travel between a search and the
// list's later reloads (a sort keeps the last search) as such a pair.
struct SqlCondition
{
    QString text;
    QVariantList binds;

    bool isEmpty() const { return text.trimmed().isEmpty(); }
};

// Search terms of a list window, joined by " AND " and placed after "WHERE ".
// Every typed value is bound: quotes and backslashes never reach the text.
class SearchTerms
{
public:
    // " <column> LIKE ? ESCAPE ... " with "%text%" (like_contains_pattern):
    // '%' and '_' typed by the user keep their meaning.
    void addContains(const QString &column, const QString &text);
    // "<join> <column> = ?" with the value, the join " AND " after a term.
    void addEquals(const QString &column, const QString &value);
    // A term of the window's own (program text with placeholders).
    void addTerm(const QString &term, const QVariantList &binds = {});

    bool isEmpty() const { return m_condition.text.isEmpty(); }
    // The terms alone (" office LIKE ?   AND  yoohung = ?").
    SqlCondition condition() const { return m_condition; }
    // "WHERE " and the terms; empty when there is none.
    SqlCondition where() const;

private:
    SqlCondition m_condition;
};

// How Escape acts in the entry controls of a list-and-entry window.
enum class EscapeKey {
    Swallow,    // nothing happens
    CancelEdit, // the pending insert or edit is cancelled
};

// Moves the focus from `from` to the next control in tab order that takes
// the focus by Tab (skipping hidden, disabled and click-only controls).
void focus_next_control(QWidget *from);

// The shared behaviour of the list-and-entry windows, one per record set:
// - its four commands: "추가" and "삭제" enabled while the set browses,
//   "저장" and "취소" while a row is inserted or edited;
// - the user's rights: adding, editing and saving need the write right
//   (WRITEOK), deleting the delete right (DELETEOK); without them the
//   commands are disabled and do nothing;
// - Enter in an entry control moves to the next control, Escape as the
//   window says;
// - a store or delete that the database refuses shows its reason, and the
//   row stays as it was (in edit for a store).
class ListEntry : public QObject
{
    Q_OBJECT
public:
    ListEntry(RecordSet *records, QWidget *window);

    RecordSet *records() const { return m_records; }

    // The command buttons; any may be null.
    void setButtons(QAbstractButton *append, QAbstractButton *remove, QAbstractButton *save,
                    QAbstractButton *cancel);
    // The user's rights (WRITEOK, DELETEOK) and, with DataScope::User, his
    // data scope on the set: set_update_options, which the buttons follow.
    void setRights(const SessionUser &user, DataScope scope);
    bool canWrite() const { return m_write; }
    bool canDelete() const { return m_delete; }

    // Enter moves on from the control (for an editable combo box its line
    // edit too), unless an Enter handler is set for it.
    void addEntryControl(QWidget *control);
    void setEnterHandler(QWidget *control, std::function<void()> handler);
    void setEscapeKey(EscapeKey key) { m_escape = key; }
    EscapeKey escapeKey() const { return m_escape; }

    // "추가": a new row (the set's new-row handler fills it), the focus on
    // `focus`. False without the write right or when the set refuses.
    bool append(QWidget *focus = nullptr);
    // "저장": stores a pending insert or edit; true when nothing was pending.
    // A store the database refuses shows its reason; the row stays in edit.
    bool save();
    // "취소": ends the edit, telling what a save of it whose answer was lost
    // turned out to be; false while that can't be known (the edit stays).
    bool cancel();
    // Before the list is reloaded or its window closed: a changed row is
    // stored, an untouched one dropped. False, with the reason shown and the
    // row still in edit, when the store failed.
    bool settle();
    // "삭제": with the delete right and a current row, asks the question
    // (Yes/No, titled `title`) and deletes the row. True when it was deleted.
    bool removeCurrent(const QString &question, const QString &title = QStringLiteral("확인"));

    // Sets the buttons from the set's state and the rights.
    void updateButtons();
    // The last error shown (for tests and callers).
    QString lastError() const { return m_lastError; }
    void showError(const QString &text);

signals:
    void stateChanged(quorvic::RecordState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *controlOf(QObject *watched) const;

    RecordSet *m_records;
    QWidget *m_window;
    QPointer<QAbstractButton> m_append;
    QPointer<QAbstractButton> m_remove;
    QPointer<QAbstractButton> m_save;
    QPointer<QAbstractButton> m_cancel;
    bool m_write = true;
    bool m_delete = true;
    EscapeKey m_escape = EscapeKey::Swallow;
    QHash<QObject *, QWidget *> m_controls; // watched object -> entry control
    QHash<QWidget *, std::function<void()>> m_enterHandlers;
    QString m_lastError;
};

// Refills a category's lists: the edit combo with the category's values
// after an empty first item, and the search combo (when given) with the same
// list, both keeping the text they show. False with *error on a database error.
bool fill_category_lists(int category, FieldComboBox *edit, QComboBox *search, QString *error = nullptr);

// What a category label does when clicked: resets the category's slot of the
// data module's table, opens the value editor on it, and whatever the editor
// returned refills the lists.
void open_category_label(int category, FieldComboBox *edit, QComboBox *search, QWidget *parent);

} // namespace quorvic

/*
 * Enforces the memo's byte limit on the three ways the user puts text in: key presses,
 * input-method commits, and pastes or drops. Each one is compared against room(), the limit minus
 * the bytes that remain once the current selection is replaced. A key that does not fit is refused
 * with a beep; a commit or paste is cut by message_left to what fits.
 */
#include "messaging/windows/byte_limited_memo.h"

#include "messaging/composer_rules.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <climits>

namespace quorvic {

namespace {

// A selection's text with its paragraph separators as line breaks.
QString selected_text(const QTextCursor &cursor)
{
    QString s = cursor.selectedText();
    // QTextCursor::selectedText() marks line breaks with U+2029; turning them back into "\n" lets
    // message_length count them the same way as in toPlainText().
    s.replace(QChar(0x2029), QLatin1Char('\n'));
    return s;
}

} // namespace

ByteLimitedMemo::ByteLimitedMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab moves on to the next control, as in a one-page form.
    setTabChangesFocus(true);
}

int ByteLimitedMemo::byteLength() const
{
    return message_length(toPlainText());
}

int ByteLimitedMemo::room() const
{
    if (m_maxBytes <= 0)
        return INT_MAX;
    // Example: with a limit of 1000, a text of 990 bytes and 4 of them selected, room is 1000 -
    // (990 - 4) = 14. Room can be negative when the program set a longer text.
    return m_maxBytes - (byteLength() - message_length(selected_text(textCursor())));
}

void ByteLimitedMemo::keyPressEvent(QKeyEvent *event)
{
    if (m_maxBytes > 0 && !isReadOnly()) {
        QString typed;
        // Enter counts as "\n", so it is refused when the room is smaller than one line break.
        // Ctrl and Meta chords are left alone, so shortcuts such as paste reach the base class and
        // pastes arrive through insertFromMimeData.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            typed = QStringLiteral("\n");
        else if (!event->text().isEmpty() && event->text().at(0).isPrint()
                 && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
            typed = event->text();
        if (!typed.isEmpty() && message_length(typed) > room()) {
            event->accept();
            QApplication::beep();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ByteLimitedMemo::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_maxBytes > 0 && !event->commitString().isEmpty() && message_length(event->commitString()) > room()) {
        // Keeps the preedit and its attributes and cuts only the committed text. qMax(0, …) covers
        // a negative room.
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(message_left(event->commitString(), qMax(0, room())), event->replacementStart(),
                            event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&cut);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void ByteLimitedMemo::insertFromMimeData(const QMimeData *source)
{
    if (m_maxBytes <= 0 || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString fits = message_left(source->text(), qMax(0, room()));
    // Beeps and inserts nothing when none of a non-empty paste fits. Otherwise the text goes in as
    // plain text, so any formatting from the source is dropped.
    if (fits.isEmpty() && !source->text().isEmpty()) {
        QApplication::beep();
        return;
    }
    insertPlainText(fits);
}

} // namespace quorvic

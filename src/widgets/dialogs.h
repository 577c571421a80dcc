#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace quorvic {

// Message boxes and file pickers of the program. Every window asks through
// these, so that a test can queue the answer beforehand and no modal dialog
// ever waits for a hand that isn't there.
//
// When an answer is queued (dialogs::setNextAnswer / setNextFile) it is taken
// and no dialog is shown. Otherwise the real QMessageBox / QFileDialog runs,
// except on the offscreen and minimal platforms (tests), where nobody could
// answer: there the wrappers warn and answer as Escape would (the escape
// button, or no file).

// Shows a message box; returns the button pressed. An empty title takes the
// application's display name. A box that goes with its parent while it
// waits (the window closed meanwhile) answers as Escape would.
QMessageBox::StandardButton show_message(QWidget *parent, const QString &text, const QString &title = {},
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::Icon icon = QMessageBox::Information,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// While a MessageOwner lives, the message boxes asked on the window's thread
// (show_message, ask_yes_no) open over `window`, whatever parent their
// caller names. A window that stays above the others (a caller pop-up) sets
// one while its buttons act through other windows: their boxes would open
// under it, out of sight, and hold the program until it closed. A box asked
// while another one waits for its answer (an event handled meanwhile) opens
// over its own parent. Notices keep theirs: they outlive the action, and
// are found again there by their name.
class MessageOwner
{
public:
    explicit MessageOwner(QWidget *window);
    ~MessageOwner();
    MessageOwner(const MessageOwner &) = delete;
    MessageOwner &operator=(const MessageOwner &) = delete;

private:
    QPointer<QWidget> m_before;
};

// A notice that waits for no one: a message box shown without blocking, for
// what the user must learn while the program goes on (a call that could not
// be logged). A notice of the same name that is still open takes the new
// text instead of a second box opening. Recorded like a message box.
void show_notice(QWidget *parent, const QString &name, const QString &text, const QString &title = {});

// What the desktop's opener could not open (a file, a folder, an address
// handed to it: no program for it, or the program failed), told once it has
// ended, in a notice of the window the user is in, with what it was. The
// program's start sets this for every opening whose caller tells nothing of
// its own.
void tell_open_failures();

// A Yes/No question; true for Yes.
bool ask_yes_no(QWidget *parent, const QString &text, const QString &title = {},
                QMessageBox::Icon icon = QMessageBox::Question, bool defaultYes = true);

// File pickers; an empty result means cancelled.
QString pick_open_file(QWidget *parent, const QString &caption = {}, const QString &folder = {},
                       const QString &filter = {});
QString pick_save_file(QWidget *parent, const QString &caption = {}, const QString &folder = {},
                       const QString &filter = {});
QString pick_folder(QWidget *parent, const QString &caption = {}, const QString &folder = {});

namespace dialogs {

// Queues the answer of the next message box (answers are taken in order).
void set_next_answer(QMessageBox::StandardButton answer);
// Queues the result of the next file or folder picker; an empty text = cancelled.
void set_next_file(const QString &path);
// Drops every queued answer and file and forgets the recorded messages.
void reset();
// Number of answers / files still queued.
int pending_answers();
int pending_files();

// What the last message box said (also when answered from the queue).
QString last_message();
QString last_title();
QMessageBox::Icon last_icon();
// The window the last message box opened over (its parent's window, or
// the MessageOwner's); null for a box without one.
QWidget *last_message_window();
// Every message text shown since the last reset, oldest first.
QStringList messages();
// Captions of the pickers shown since the last reset, oldest first.
QStringList picker_captions();
// The folders those pickers started in, in the same order.
QStringList picker_folders();

} // namespace dialogs
} // namespace quorvic

/*
 * Routes every message box and file picker through one process-wide State, guarded by a mutex,
 * that records what was asked and hands out queued answers. show_message and the pickers first
 * record the text or caption, then take a queued answer or file when there is one. Only when the
 * queue is empty do they check nobody_can_answer: on a headless platform they return the Escape
 * answer or an empty path instead of blocking. MessageOwner swaps a global owner window in and out
 * so boxes open over it, and show_message clears that owner while its own box runs. The dialogs
 * namespace queues answers and reads the record back.
 */
#include "widgets/dialogs.h"

#include "base/version.h"
#include "platform/close_on_exec.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QQueue>

#include <utility>

namespace quorvic {

namespace {

// Shared by every function here; each read or write of its members locks mutex first.
struct State
{
    QMutex mutex;
    // First in, first out: set_next_answer enqueues and each show_message call takes at most one.
    QQueue<QMessageBox::StandardButton> answers;
    QQueue<QString> files;
    QStringList messages;
    QString lastTitle;
    // NoIcon until a box or notice is recorded, and again after reset.
    QMessageBox::Icon lastIcon = QMessageBox::NoIcon;
    QStringList pickerCaptions;
    QStringList pickerFolders;
    // A QPointer, so a window freed after its box was recorded reads back as null rather than
    // dangling.
    QPointer<QWidget> lastWindow;
};

State &state()
{
    // Function-local static: built on first use, one instance for the whole process.
    static State s;
    return s;
}

// The window the boxes asked now open over (MessageOwner); the window's
// thread alone asks for boxes.
QPointer<QWidget> &message_owner()
{
    // A QPointer, so an owner window destroyed while it is set reads as null and show_message then
    // keeps the caller's parent.
    static QPointer<QWidget> owner;
    return owner;
}

bool nobody_can_answer()
{
    // These Qt platforms show no windows to a user, so a modal box there would wait forever.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QString title_or(const QString &title)
{
    // A non-empty title is used as given; an empty one falls back to kApplicationTitle.
    if (!title.isEmpty())
        return title;
    return QString::fromUtf8(kApplicationTitle);
}

// The button that Escape would give for these buttons.
QMessageBox::StandardButton escape_answer(QMessageBox::StandardButtons buttons)
{
    // The list order is the priority: for Ok|Cancel it is Cancel, for Yes|No it is No, and for Yes
    // alone nothing matches and NoButton is returned.
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort,
                                          QMessageBox::Close, QMessageBox::Ignore, QMessageBox::Ok}) {
        if (buttons.testFlag(b))
            return b;
    }
    return QMessageBox::NoButton;
}

bool take_file(const QString &caption, const QString &folder, QString *path)
{
    State &s = state();
    // The caption and folder are recorded even when no file is queued, so picker_captions also
    // counts pickers that really ran.
    QMutexLocker lock(&s.mutex);
    s.pickerCaptions << caption;
    s.pickerFolders << folder;
    if (s.files.isEmpty())
        return false;
    *path = s.files.dequeue();
    return true;
}

} // namespace

QMessageBox::StandardButton show_message(QWidget *parent, const QString &text, const QString &title,
                                         QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                         QMessageBox::StandardButton defaultButton)
{
    // A live MessageOwner overrides whatever parent the caller passed; with no owner the caller's
    // parent stays.
    if (QWidget *owner = message_owner())
        parent = owner;
    State &s = state();
    {
        QMutexLocker lock(&s.mutex);
        s.messages << text;
        s.lastTitle = title;
        s.lastIcon = icon;
        // Records the parent's top-level window, not the widget itself, before the queue check, so
        // a queued answer is recorded the same way as a shown box.
        s.lastWindow = parent ? parent->window() : nullptr;
        if (!s.answers.isEmpty())
            return s.answers.dequeue();
    }
    // Checked only after the queue, so a headless test with a queued answer gets no warning.
    if (nobody_can_answer()) {
        qWarning("quorvic: message box without a queued answer: %s", qPrintable(text));
        return escape_answer(buttons);
    }
    // Made apart from this frame: a parent closed and freed while the box
    // waits (a caller pop-up that the next ring replaces) takes it along.
    QPointer<QMessageBox> box = new QMessageBox(icon, title_or(title), text, buttons, parent);
    // Texts from outside (database errors, a service's answers) are shown as
    // they are, never read as markup.
    box->setTextFormat(Qt::PlainText);
    // With NoButton, QMessageBox picks its own default.
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    // The owner was for this box: one asked while it waits is another's.
    const QPointer<QWidget> owner = std::exchange(message_owner(), nullptr);
    // exec runs a nested event loop; boxes asked by handlers during it find the owner cleared and
    // open over their own parents.
    const int answer = box->exec();
    // Puts back the owner taken before exec, so boxes asked after this one open over it again.
    message_owner() = owner;
    // Null when the parent's destruction deleted the box during exec; the exec result is then
    // ignored.
    if (!box)
        return escape_answer(buttons);
    // Deleted here rather than left to the parent, so answered boxes don't pile up as its
    // children.
    delete box.data();
    return static_cast<QMessageBox::StandardButton>(answer);
}

// Keeps the previous owner, so owners nest like a stack; they must end in reverse order of
// creation for the right one to come back.
MessageOwner::MessageOwner(QWidget *window)
    : m_before(std::exchange(message_owner(), window))
{
}

MessageOwner::~MessageOwner()
{
    message_owner() = m_before;
}

// Recorded like show_message but never takes a queued answer and never blocks; lastWindow is left
// unchanged.
void show_notice(QWidget *parent, const QString &name, const QString &text, const QString &title)
{
    State &s = state();
    {
        QMutexLocker lock(&s.mutex);
        s.messages << text;
        s.lastTitle = title;
        s.lastIcon = QMessageBox::Warning;
    }
    // Only a direct child of parent with this object name is reused; a null parent always gets a
    // new box.
    QMessageBox *box = parent ? parent->findChild<QMessageBox *>(name, Qt::FindDirectChildrenOnly) : nullptr;
    if (!box) {
        box = new QMessageBox(QMessageBox::Warning, title_or(title), QString(), QMessageBox::Ok, parent);
        box->setObjectName(name);
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::NonModal);
        // The box is destroyed when dismissed, so a later notice of the same name builds a fresh
        // one.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    box->setText(text);
    box->show();
}

void tell_open_failures()
{
    // Each failure becomes a notice named msgNotOpened over whichever window is active at that
    // moment; a second failure while it is open replaces its text.
    set_open_failure_teller([](const QString &target, const QString &why) {
        show_notice(QApplication::activeWindow(), QStringLiteral("msgNotOpened"),
                    QStringLiteral("다음을 열지 못했습니다.\n%1\n\n%2").arg(target, why), QStringLiteral("열기"));
    });
}

bool ask_yes_no(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon,
                bool defaultYes)
{
    // Anything but Yes counts as false, including the Escape answer No on headless platforms and a
    // box whose parent went away.
    return show_message(parent, text, title, QMessageBox::Yes | QMessageBox::No, icon,
                        defaultYes ? QMessageBox::Yes : QMessageBox::No)
           == QMessageBox::Yes;
}

namespace {
// A queued answer first; with nobody to ask, nothing; else the real picker.
template<typename Picker>
QString pick_path(const QString &caption, const QString &folder, const char *what, Picker real)
{
    QString path;
    if (take_file(caption, folder, &path))
        return path;
    // Headless with nothing queued gives an empty path, which callers read as cancelled.
    if (nobody_can_answer()) {
        qWarning("quorvic: %s picker without a queued answer: %s", what, qPrintable(caption));
        return {};
    }
    // real runs only here, so no QFileDialog is built when a file was queued.
    return real();
}
} // namespace

QString pick_open_file(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    // The lambda captures by reference; that is sound because pick_path calls it before returning.
    return pick_path(caption, folder, "file", [&] { return QFileDialog::getOpenFileName(parent, caption, folder, filter); });
}

QString pick_save_file(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    return pick_path(caption, folder, "file", [&] { return QFileDialog::getSaveFileName(parent, caption, folder, filter); });
}

QString pick_folder(QWidget *parent, const QString &caption, const QString &folder)
{
    return pick_path(caption, folder, "folder", [&] { return QFileDialog::getExistingDirectory(parent, caption, folder); });
}

namespace dialogs {

void set_next_answer(QMessageBox::StandardButton answer)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.answers.enqueue(answer);
}

void set_next_file(const QString &path)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.files.enqueue(path);
}

// Clears the queues and every record; message_owner is left as it is.
void reset()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.answers.clear();
    s.files.clear();
    s.messages.clear();
    s.lastTitle.clear();
    s.lastIcon = QMessageBox::NoIcon;
    s.lastWindow = nullptr;
    s.pickerCaptions.clear();
    s.pickerFolders.clear();
}

int pending_answers()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return int(s.answers.size());
}

int pending_files()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return int(s.files.size());
}

QString last_message()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // An empty QString when nothing has been recorded since the last reset.
    return s.messages.isEmpty() ? QString() : s.messages.last();
}

QString last_title()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.lastTitle;
}

QMessageBox::Icon last_icon()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.lastIcon;
}

QWidget *last_message_window()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.lastWindow;
}

QStringList messages()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.messages;
}

QStringList picker_captions()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.pickerCaptions;
}

QStringList picker_folders()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.pickerFolders;
}

} // namespace dialogs
} // namespace quorvic

#pragma once

#include <QString>

namespace quorvic {

// A folder that only the current user can reach, for the instance lock and the
// local sockets between this program's instances and its sibling programs:
// "$XDG_RUNTIME_DIR/quorvic" when the session has a runtime folder, else
// "~/.cache/quorvic-run" (never a shared folder such as /tmp). It is created
// with mode 0700 and refused (empty result, the reason in the user's words
// in *error) when it exists but belongs to someone else, is a link, or can be
// reached by other users.
QString user_runtime_folder(QString *error = nullptr);

// The single-instance guard: an exclusive advisory record lock (fcntl) on
// "<runtime folder>/<name>.lock". The lock lives as long as the object or, at
// the latest, the process, and belongs to that process alone: neither a
// crashed first instance nor a child it forked (that lives on, or hangs
// before its exec) keeps the next start out. One object of a process holds
// it: a second one of the same process is refused as another instance is.
class InstanceLock
{
public:
    explicit InstanceLock(const QString &name = QStringLiteral("Quorvic"));
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    enum class Result { Acquired, HeldElsewhere, Failed };

    // Takes the lock without waiting. HeldElsewhere: another instance of this
    // user holds it. Failed: the folder or file could not be used.
    Result tryLock();
    bool isLocked() const { return m_fd >= 0; }
    void unlock();

    // The lock held by this process says that its program is closing: a
    // second start then waits for the end instead of handing the restore
    // message to a window that is about to go. Nothing when none is held.
    static void markHeldClosing();
    // The holder (another process) has said so.
    bool holderIsClosing() const;
    // The lock held by this process says that its program's main window is
    // up and takes the messages of a second start; until then the program
    // is starting (its login, a connection's question). Nothing when none
    // is held.
    static void markHeldRunning();
    // The holder (another process) has said so, and not that it closes.
    bool holderIsRunning() const;

    QString lockFilePath() const;
    QString errorString() const { return m_error; }
    // The file whose lock this object holds (empty when none) and its
    // descriptor, the only one this process keeps of it.
    QString heldPath() const { return m_path; }
    int heldDescriptor() const { return m_fd; }

private:
    QString m_name;
    QString m_error;
    QString m_path;
    int m_fd = -1;
};

} // namespace quorvic

#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qtest {

// Watches the folder of a file for what happens to the file's name while a
// write runs: whether it appeared (made, or renamed into place) and whether
// its mode changed afterwards. A file made with more rights and narrowed
// later shows the change; one made owner-only shows none. The folder must
// exist.
class FileModeWatch
{
public:
    explicit FileModeWatch(const QString &file)
        : m_name(QFile::encodeName(QFileInfo(file).fileName()))
        , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_ok = m_fd >= 0
               && ::inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                                      IN_CREATE | IN_MOVED_TO | IN_ATTRIB)
                      >= 0;
    }
    ~FileModeWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileModeWatch(const FileModeWatch &) = delete;
    FileModeWatch &operator=(const FileModeWatch &) = delete;

    bool ok() const { return m_ok; }
    // Reads what happened so far.
    void collect()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *ev = reinterpret_cast<const inotify_event *>(p);
                if (ev->len && m_name == ev->name) {
                    m_appeared |= (ev->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
                    m_modeChanged |= (ev->mask & IN_ATTRIB) != 0;
                }
                p += sizeof(inotify_event) + ev->len;
            }
        }
    }
    bool appeared() const { return m_appeared; }
    bool modeChanged() const { return m_modeChanged; }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_ok = false;
    bool m_appeared = false;
    bool m_modeChanged = false;
};

// The permission bits of a file; -1 when it is not there.
inline int file_mode(const QString &file)
{
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Sets the process's umask for as long as the object lives.
class UmaskScope
{
public:
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_old); }
    UmaskScope(const UmaskScope &) = delete;
    UmaskScope &operator=(const UmaskScope &) = delete;

private:
    mode_t m_old;
};

} // namespace qtest

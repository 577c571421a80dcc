#pragma once

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>

#include <mutex>

namespace quorvic {

// A messaging service's client library, loaded at run time by its full path
// in the program folder. It is loaded on first use and then stays loaded for
// the life of the process: a library may run threads of its own (the Xroshot
// library answers from one) that must never find their code unmapped. A
// library that was missing is looked for again at the next use, so one
// installed while the program runs is taken up.
class ClientLibrary
{
public:
    // The one object for "<program folder>/<fileName>" (the program folder
    // as it is now; names are matched without regard to case).
    static ClientLibrary &inProgramFolder(const QString &fileName);

    ClientLibrary(const ClientLibrary &) = delete;
    ClientLibrary &operator=(const ClientLibrary &) = delete;

    QString path() const { return m_path; }
    // The file's name, without its folder.
    QString fileName() const;

    // Loads the library when needed; false when it can't be used, with the
    // reason in errorString() (a missing file named with the folder it goes
    // into).
    bool usable();

    // The entry point, or null when the library or the entry point is
    // missing (errorString() then says which). Loads the library when needed.
    QFunctionPointer resolve(const char *symbol);

    template<typename F>
    F entry(const char *symbol)
    {
        return reinterpret_cast<F>(resolve(symbol));
    }

    // Why the last resolve() failed.
    QString errorString() const;

    // Held around every call into the library: calls into one library never
    // overlap, whichever threads make them.
    std::mutex &callLock() { return m_callLock; }

private:
    explicit ClientLibrary(const QString &path);
    bool loadLocked(); // m_stateLock held

    const QString m_path;
    QLibrary m_library;
    mutable std::mutex m_stateLock; // guards m_library's loading and m_error
    QString m_error;
    std::mutex m_callLock;
};

// What the user is told when a service's library is not in the program
// folder: its name and the folder it goes into. None ships with the program.
QString missing_library_text(const QString &fileName);

} // namespace quorvic

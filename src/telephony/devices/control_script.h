#pragma once

#include "platform/program_folder.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QTimer;

namespace quorvic {

// The player behind the simulated vendor controls: it reads the control's
// events from a script and logs every method the program calls on it.
//
// A script has one entry a line; blank lines and lines starting with '#'
// are skipped:
//   NAME MESSAGE        raise the event NAME with the message (the rest of
//                       the line; "\xHH" is the byte HH, "\\" a backslash;
//                       other text is taken in the Korean code page)
//   wait MS             pause MS milliseconds
//   after METHOD        pause until the program has called METHOD (a call
//                       made before this line was reached counts, once)
//   answer METHOD [ARG] VALUE
//                       what METHOD (called with ARG as its first argument,
//                       or with any) answers from now on: a number, or
//                       "error" when the control raises an error
// Events are raised one at a time from the event loop, never from inside a
// method call. Answers next in line (no wait or after before them) hold at once.
//
// The log has one line per method call, "Name(\"arg\", ...)"; arguments
// marked secret are written as "***".
class ControlScript : public QObject
{
    Q_OBJECT
public:
    explicit ControlScript(QObject *parent = nullptr);

    // Loads a script file (a missing file is an empty script) and the log
    // file the calls are appended to (empty: the calls are only kept).
    void load(const QString &scriptPath, const QString &logPath = {});
    // Appends script lines and plays on when the player was idle.
    void append(const QString &text);

    // Logs one call; secret holds the indexes of arguments never written.
    void called(const QString &method, const QStringList &args, const QList<int> &secret = {});
    // The answer for a call, nullopt when none was scripted.
    std::optional<QString> answer(const QString &method, const QString &firstArg = {}) const;

    QStringList log() const { return m_log; }
    // Forgets the calls made so far, for the log and for "after" lines.
    void clearLog()
    {
        m_log.clear();
        m_pendingCalls.clear();
    }
    // Every line has been played.
    bool finished() const { return m_pos >= m_lines.size() && !m_busy; }

    // "\xHH" and "\\" turned into bytes, the rest into code-page bytes.
    static QByteArray unescape(const QString &text);

signals:
    void event(const QString &name, const QByteArray &message);

private:
    void play();
    void schedule(int ms);
    void applyHeadAnswers();
    bool applyAnswer(const QString &rest);

    QStringList m_lines;
    int m_pos = 0;
    bool m_busy = false;     // a step is scheduled
    bool m_sleeping = false; // that step ends a "wait"
    QString m_waitingFor;
    QHash<QString, int> m_pendingCalls;
    QHash<QString, QString> m_answers;
    QStringList m_log;
    QString m_logPath;
    QTimer *m_timer = nullptr;
};

// A maker's control named `name`: the one the registered factory makes, else
// the simulated control playing "System/<name>.script" and logging every
// call into "System/<name>.log". The control carries the name.
template<typename Control, typename Simulated, typename Factory>
Control *make_named_control(const Factory &factory, const QString &name, QObject *parent)
{
    Control *c = nullptr;
    if (factory) {
        c = factory(name, parent);
    } else {
        auto *sim = new Simulated(parent);
        sim->script().load(system_path(name + QStringLiteral(".script")), system_path(name + QStringLiteral(".log")));
        c = sim;
    }
    if (c)
        c->setObjectName(name);
    return c;
}

} // namespace quorvic

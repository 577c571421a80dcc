/*
 * Identifies a run of the program by its machine, boot, process id, process start tick and
 * canonical program folder, and stores that identity as JSON. Later it decides whether a stored
 * identity is this process, an ended run on the same machine and folder, or something else. The
 * start tick read from /proc tells a live process apart from a later one that reused its id.
 */
#include "platform/program_run.h"

#include "platform/program_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <unistd.h>

namespace quorvic {

namespace {

QString this_machine()
{
    const QByteArray id = QSysInfo::machineUniqueId();
    // Without a machine id, the host name stands in, with a prefix to keep it apart from an id
    // text.
    return id.isEmpty() ? QStringLiteral("host:") + QSysInfo::machineHostName() : QString::fromLatin1(id);
}

QString this_boot()
{
    return QString::fromLatin1(QSysInfo::bootUniqueId());
}

QString this_folder()
{
    const QFileInfo folder(program_folder());
    const QString canonical = folder.canonicalFilePath();
    // The canonical path makes two spellings of one folder compare equal. It is empty when the
    // folder does not exist, and the absolute path is used then.
    return canonical.isEmpty() ? folder.absoluteFilePath() : canonical;
}

// The start of process `pid` in clock ticks since the boot (field 22 of its
// stat line, after the name in parentheses, which may hold blanks); 0 when
// there is no such process.
qint64 process_start(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    // Starting after the last ")" and its blank keeps a name that itself holds ")" or blanks from
    // shifting the fields.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is field 3 (the state).
    return fields.size() > 19 ? fields.at(19).toLongLong() : 0;
}

} // namespace

QJsonObject ProgramRun::toJson() const
{
    return QJsonObject{{QStringLiteral("machine"), machine},
                       {QStringLiteral("boot"), boot},
                       {QStringLiteral("pid"), double(pid)},
                       {QStringLiteral("started"), double(started)},
                       {QStringLiteral("folder"), folder}};
}

ProgramRun ProgramRun::fromJson(const QJsonObject &o)
{
    ProgramRun run;
    run.machine = o.value(QStringLiteral("machine")).toString();
    run.boot = o.value(QStringLiteral("boot")).toString();
    run.pid = qint64(o.value(QStringLiteral("pid")).toDouble());
    run.started = qint64(o.value(QStringLiteral("started")).toDouble());
    run.folder = o.value(QStringLiteral("folder")).toString();
    return run;
}

ProgramRun program_run_of(qint64 pid)
{
    ProgramRun run;
    run.started = process_start(pid);
    if (run.started <= 0)
        return {};
    run.machine = this_machine();
    run.boot = this_boot();
    run.pid = pid;
    run.folder = this_folder();
    return run;
}

ProgramRun this_program_run()
{
    return program_run_of(::getpid());
}

RunOwner run_owner(const ProgramRun &run)
{
    if (!run.isValid() || run.machine != this_machine() || run.folder != this_folder())
        return RunOwner::Other;
    // Every process of an earlier boot has ended.
    if (run.boot != this_boot())
        return RunOwner::EndedHere;
    if (run.pid == ::getpid() && run.started == process_start(run.pid))
        return RunOwner::This;
    // For another pid: if a process with that id still shows the recorded start tick, the run goes
    // on. A different tick, or no process (0), means the run ended and the id may have been
    // reused.
    return process_start(run.pid) == run.started ? RunOwner::Other : RunOwner::EndedHere;
}

} // namespace quorvic

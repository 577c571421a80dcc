#pragma once

#include <QJsonObject>
#include <QString>

namespace quorvic {

// One run of the program: the machine and its boot, the process and the
// moment it started (the kernel's clock ticks since the boot, so that a
// process id used again by a later process is not taken for it), and the
// program folder it ran on. What the program leaves in its folder for a
// later run (a write of the call log whose answer was lost) names the run
// that left it, so that a later run can tell whether it is its own.
struct ProgramRun
{
    QString machine;
    QString boot;
    qint64 pid = 0;
    qint64 started = 0;
    QString folder;

    bool isValid() const { return pid > 0 && !machine.isEmpty() && !boot.isEmpty(); }
    bool operator==(const ProgramRun &other) const = default;

    QJsonObject toJson() const;
    // An invalid run when the object names none.
    static ProgramRun fromJson(const QJsonObject &o);
};

// This process's run, on the program folder of now.
ProgramRun this_program_run();
// The run of the process `pid` of this machine on the program folder of now
// (an invalid run when no such process exists).
ProgramRun program_run_of(qint64 pid);

// Whose a run is, seen from this process.
enum class RunOwner {
    This,        // this very run
    EndedHere,   // an earlier run on this machine and this program folder that has ended
    Other,       // a run that still goes on, another machine's or another folder's, or none named
};
RunOwner run_owner(const ProgramRun &run);

} // namespace quorvic

/*
 * Keeps one process-wide record, behind a mutex, of when the program's end began, so that every
 * wait of the end, from any thread, measures against one bound started by whichever call comes
 * first. begin_program_end and program_end_deadline start it; program_end_grace only reads it.
 */
#include "platform/program_end.h"

#include <mutex>

namespace quorvic {

namespace {

struct ProgramEnd
{
    std::mutex mutex;
    bool began = false;
    QDeadlineTimer deadline;
};

ProgramEnd &program_end()
{
    // Never destroyed: a thread left to the process's end may still ask.
    static ProgramEnd *end = new ProgramEnd;
    return *end;
}

} // namespace

void begin_program_end()
{
    program_end_deadline();
}

bool program_end_began()
{
    ProgramEnd &end = program_end();
    const std::lock_guard lock(end.mutex);
    return end.began;
}

QDeadlineTimer program_end_deadline()
{
    ProgramEnd &end = program_end();
    const std::lock_guard lock(end.mutex);
    if (!end.began) {
        end.began = true;
        end.deadline = QDeadlineTimer(kProgramEndWaitMs);
    }
    return end.deadline;
}

QDeadlineTimer program_end_grace(qint64 graceMs)
{
    ProgramEnd &end = program_end();
    const std::lock_guard lock(end.mutex);
    if (!end.began)
        return QDeadlineTimer(graceMs);
    if (graceMs >= kProgramEndWaitMs)
        return end.deadline;
    QDeadlineTimer grace = end.deadline;
    // Counts the grace from the end's beginning. With a 1000 ms grace, the 2500 ms deadline is
    // moved 1500 ms earlier, so it expires 1000 ms after the end began, however late this is
    // asked.
    grace -= kProgramEndWaitMs - graceMs;
    return grace;
}

} // namespace quorvic

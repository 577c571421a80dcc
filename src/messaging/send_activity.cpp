#include "messaging/send_activity.h"

namespace quorvic {

SendActivity &SendActivity::instance()
{
    // Never freed: windows may still disconnect from it while the process ends.
    static auto *activity = new SendActivity;
    return *activity;
}

void SendActivity::stopAll(bool quiet)
{
    SendActivity &a = instance();
    if (a.m_runs == 0)
        return;
    a.m_stopAsked = true;
    a.m_quiet = a.m_quiet || quiet;
    emit a.stopRequested();
}

SendActivity::Hold::Hold()
{
    SendActivity &a = instance();
    if (++a.m_holds == 1)
        emit a.sendingChanged(true);
}

SendActivity::Hold::~Hold()
{
    SendActivity &a = instance();
    if (--a.m_holds == 0)
        emit a.sendingChanged(false);
}

SendActivity::Run::Run()
{
    SendActivity &a = instance();
    if (++a.m_runs == 1)
        emit a.runningChanged(true);
}

SendActivity::Run::~Run()
{
    SendActivity &a = instance();
    if (--a.m_runs > 0)
        return;
    // The next send starts without the stop of this one.
    a.m_stopAsked = false;
    a.m_quiet = false;
    emit a.runningChanged(false);
}

} // namespace quorvic

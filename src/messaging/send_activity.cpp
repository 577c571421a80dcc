#include "messaging/send_activity.h"

namespace quorvic {

SendActivity &SendActivity::instance()
{
    // Never freed: windows may still disconnect from it while the process ends.
    static auto *activity = new SendActivity;
    return *activity;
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

} // namespace quorvic

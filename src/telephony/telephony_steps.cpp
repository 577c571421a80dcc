#include "telephony/telephony_steps.h"

#include "data/data_module.h"
#include "shell/main_window.h"
#include "telephony/telephony_state.h"

namespace quorvic {

void register_telephony_steps()
{
    register_main_window_step(FirstShowTelephonySettings, [](MainWindow &w) {
        DataModule *dm = DataModule::instance();
        if (!dm)
            return;
        TelephonyState &state = telephony_state(*dm);
        QString error;
        // A file or table that can't be read leaves the defaults; the first
        // showing goes on.
        if (!load_cti_settings(state.cti, state.outsideLines, dm->db(), dm->settings().user, w.pos(), &error)
            && dm->db().isOpen())
            qWarning("telephony settings: %s", qPrintable(error));
    });
}

} // namespace quorvic

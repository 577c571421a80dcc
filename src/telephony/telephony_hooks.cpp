/*
 * Keeps a table of replaceable main-window telephony operations, keyed by the hook's number, and a
 * single network-telephone search opener, both as function-local statics filled by registration.
 * run_telephony_hook calls whatever is registered for a hook. With nothing registered,
 * StartTelephony reloads the settings and every other hook does nothing.
 */
#include "telephony/telephony_hooks.h"

#include "data/data_module.h"
#include "shell/main_window.h"
#include "telephony/telephony_state.h"

#include <QHash>

namespace quorvic {

namespace {

QHash<int, TelephonyHookFunction> &hooks()
{
    static QHash<int, TelephonyHookFunction> table;
    return table;
}

PhoneDiscoveryOpener &discovery()
{
    static PhoneDiscoveryOpener opener;
    return opener;
}

void reload_cti_settings(MainWindow &window)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    TelephonyState &state = telephony_state(*dm);
    QString error;
    // A failed load is warned about only while the database is open; otherwise the defaults stay
    // without a message.
    if (!load_cti_settings(state.cti, state.outsideLines, dm->db(), dm->settings().user, window.pos(), &error)
        && dm->db().isOpen())
        qWarning("telephony settings: %s", qPrintable(error));
}

} // namespace

void register_telephony_hook(TelephonyHook hook, TelephonyHookFunction function)
{
    if (function)
        hooks().insert(static_cast<int>(hook), std::move(function));
    else
        hooks().remove(static_cast<int>(hook));
}

void run_telephony_hook(TelephonyHook hook, MainWindow &window)
{
    // value() gives an empty function for a hook never registered or removed, which sends control
    // to the default below.
    const TelephonyHookFunction f = hooks().value(static_cast<int>(hook));
    if (f) {
        f(window);
        return;
    }
    if (hook == TelephonyHook::StartTelephony)
        reload_cti_settings(window);
}

void register_phone_discovery(PhoneDiscoveryOpener opener)
{
    discovery() = std::move(opener);
}

bool has_phone_discovery()
{
    return bool(discovery());
}

std::optional<FoundPhone> open_phone_discovery(QWidget *owner, const QString &port)
{
    // Without a registered opener the answer is nothing, rather than a call on an empty function.
    if (!discovery())
        return std::nullopt;
    return discovery()(owner, port);
}

} // namespace quorvic

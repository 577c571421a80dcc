#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quorvic {

class MainWindow;

// The main window's telephony operations around the settings dialog. The
// links and the caller panel fill them in when they are built; until then
// StopTelephony, LayoutCallerPanel and AfterStartTelephony do nothing, and
// StartTelephony reloads the telephony settings into the data module (so a
// cancelled dialog leaves nothing of what it changed in memory).
enum class TelephonyHook {
    StopTelephony,       // stop every link and close the box ports
    LayoutCallerPanel,   // lay the caller panel out for the device kind
    StartTelephony,      // reload the settings and start the links
    AfterStartTelephony,
};
using TelephonyHookFunction = std::function<void(MainWindow &)>;
// An empty function restores the default.
void register_telephony_hook(TelephonyHook hook, TelephonyHookFunction function);
void run_telephony_hook(TelephonyHook hook, MainWindow &window);

// The network telephone search window: opened with the control port text to
// search on; answers the address and number of the telephone the user
// applied, or nothing. Registered by the network telephone's discovery.
struct FoundPhone
{
    QString address;
    QString number;
};
using PhoneDiscoveryOpener = std::function<std::optional<FoundPhone>(QWidget *owner, const QString &port)>;
void register_phone_discovery(PhoneDiscoveryOpener opener);
bool has_phone_discovery();
std::optional<FoundPhone> open_phone_discovery(QWidget *owner, const QString &port);

} // namespace quorvic

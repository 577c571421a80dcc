#pragma once

#include "telephony/call_record.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quorvic {

class DataModule;
class IncomingCallView;
class MainWindow;
class TelephonyState;
struct CtiSettings;
struct ExchangeCallEvent;

// What a number becomes on its way out: the string the device dials and the
// number the call is logged with.
struct DialString
{
    QString dial;   // empty: nothing dialable, nothing is dialled or logged
    QString logged; // the digits as they are looked up and logged
};

// The dial string of a number for a device kind. Only digits, '*' and '#'
// count. An extension (fewer than 7 characters) gets intel_head and
// intel_tail around it, and on the USB box (kinds 11, 12) a leading '&'
// when intel_head is not empty. A longer number loses a leading own area
// code (cti_ddd) and gets the outside-line prefix (cti_prenum) in front.
DialString build_dial_string(const QString &number, const CtiSettings &cti);

// The number of an outgoing call without the outside-line prefix that was
// dialled in front of it: the whole prefix when the number begins with it,
// else one character when only the first characters agree. Numbers shorter
// than 7 characters keep everything.
QString strip_outside_prefix(const QString &number, const QString &prenum);

// The number unchanged: the place where a site may rewrite a number before
// it is dialled or logged.
inline QString dial_number_as_is(const QString &number) { return number; }
// Whether the settings dialog may select the stored port in its list.
inline bool port_preselect_allowed() { return true; }
// A status character of a box's line-status frame: nothing is done with it.
inline void line_status_hook(char) {}

// Records an outgoing call: a new "걸기" record, the number looked up among
// the members (bound LIKE over the five telephone columns, no data scope;
// an extension is named "내선" without a lookup), a recent-call line of kind
// 3, the row inserted into the call log (always), the record shown on the
// caller panel and made the current call. With an IP exchange event its
// numbers, call ids and (kind 16) channels fill the record. False when the
// lookup or the insert failed (the reason in *error); the current call then
// stays as it was.
bool start_outgoing_call(DataModule &dm, TelephonyState &state, IncomingCallView &view, const QString &number,
                         const ExchangeCallEvent *event, QString *error = nullptr);

// The outgoing-call logger of the network telephone and the centrex: the
// dialled number's digits normalised, an extension (fewer than 5 digits)
// named "내선", else the member found by the dial target's key (when the
// number was dialled from that member's record) or by the telephone
// columns; then the recent-call line, the call-log row, the caller panel and
// the current call. False when the lookup or the insert failed.
bool log_outgoing_call(DataModule &dm, TelephonyState &state, IncomingCallView &view, const QString &number,
                       CallRecord record, QString *error = nullptr);

// The model name of a USB caller-ID box code (0 and unknown codes: empty).
QString multicid_model_name(int code);
// Asks the four ports of the USB control for their model (dialerType answers
// the code of a port, nullopt when the control raised an error, which ends
// the search with false). A later port's model replaces an earlier one's.
bool detect_multicid_model(const std::function<std::optional<int>(int port)> &dialerType, QString &modelName);

// The dial entries of device links that are built with those links: the USB
// control's phoneCall, the exchange's originate action and the central
// server's dial request (own extension and number). An unregistered route
// answers false, and the caller says on the state line that the device is
// not available.
enum class DialRoute { UsbPhoneCall, ExchangeOriginate, CtiServerDial };
using DialRouteFunction = std::function<bool(MainWindow &window, const QString &own, const QString &number)>;
void register_dial_route(DialRoute route, DialRouteFunction function);
bool has_dial_route(DialRoute route);
bool run_dial_route(DialRoute route, MainWindow &window, const QString &own, const QString &number);

// The carrier centrex control as the dial window uses it: the line state,
// click-to-call and hang-up on the own line, and a second control instance
// for remote calls from the user's outside lines.
class CentrexDialer
{
public:
    virtual ~CentrexDialer() = default;
    // The line rings or is in a call (nothing may be dialled).
    virtual bool lineBusy() const = 0;
    virtual void clickToCall(const QString &number) = 0;
    virtual void hangUp() = 0;
    // The remote control's login; its result (0: refused). nullopt when the
    // control raised an error.
    virtual std::optional<int> remoteLogin(const QString &id, const QString &password, const QString &domain) = 0;
    // The remote call; false when the control raised an error.
    virtual bool remoteCall(const QString &first, const QString &mode, const QString &extra,
                            const QString &second) = 0;
    // Marks the centrex state as a remote call to the target.
    virtual void markRemoteCall(const QString &target) = 0;
};
using CentrexDialerFactory = std::function<CentrexDialer *(MainWindow *window)>;
void register_centrex_dialer(CentrexDialerFactory factory);
// The centrex of the main window, or null while the link is not built.
CentrexDialer *centrex_dialer(MainWindow *window);

// The state line text of a device whose link is not available yet.
inline const QString kDeviceNotAvailableText = QStringLiteral("이 장치로는 아직 전화를 걸 수 없습니다.");

} // namespace quorvic

/*
 * Turns the events of a ControlScript into UsbCallerIdControl signals and answers the control's
 * queries from the same script. It also keeps the factory that make_usb_callerid_control uses,
 * held in one function-local static and replaced by registration.
 */
#include "telephony/devices/usb_callerid_control.h"

#include "telephony/devices/control_script.h"

namespace quorvic {

namespace {

UsbCallerIdControlFactory &factory()
{
    // A function-local static is built on first use, so registering before other static objects
    // are initialised still works.
    static UsbCallerIdControlFactory f;
    return f;
}

} // namespace

SimulatedUsbCallerIdControl::SimulatedUsbCallerIdControl(QObject *parent)
    : UsbCallerIdControl(parent), m_script(new ControlScript(this))
{
    connect(m_script, &ControlScript::event, this, &SimulatedUsbCallerIdControl::raise);
}

void SimulatedUsbCallerIdControl::raise(const QString &name, const QByteArray &message)
{
    // Names must match exactly, and unknown names are dropped. The three message signals always
    // carry block number 0.
    if (name == QLatin1String("OnCidMsgRx"))
        emit cidMsgRx(message, 0);
    else if (name == QLatin1String("OnHookStateChange"))
        emit hookStateChange(message, 0);
    else if (name == QLatin1String("OnDtmfDetect"))
        emit dtmfDetect(message, 0);
    else if (name == QLatin1String("OnRingEvent"))
        emit ringEvent();
    else if (name == QLatin1String("OnDialReady"))
        emit dialReady();
    else if (name == QLatin1String("OnDeviceChange"))
        emit deviceChange();
    else if (name == QLatin1String("OnHookOffWaitTimeOut"))
        emit hookOffWaitTimeOut();
}

std::optional<int> SimulatedUsbCallerIdControl::getDialerType(int port)
{
    const QString p = QString::number(port);
    // The call is logged before its answer is looked up, so a query appears in the log even when
    // it fails.
    m_script->called(QStringLiteral("GetDialerType"), {p});
    // An unscripted port answers "0". A non-numeric answer other than "error" also converts to 0
    // through toInt.
    const QString a = m_script->answer(QStringLiteral("GetDialerType"), p).value_or(QStringLiteral("0"));
    if (a == QLatin1String("error"))
        return std::nullopt;
    return a.toInt();
}

void SimulatedUsbCallerIdControl::phoneCall(const QString &number)
{
    m_script->called(QStringLiteral("phoneCall"), {number});
}

void register_usb_callerid_control_factory(UsbCallerIdControlFactory f)
{
    factory() = std::move(f);
}

UsbCallerIdControl *make_usb_callerid_control(const QString &name, QObject *parent)
{
    return make_named_control<UsbCallerIdControl, SimulatedUsbCallerIdControl>(factory(), name, parent);
}

} // namespace quorvic

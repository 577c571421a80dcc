#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorvic {

class ControlScript;

// The USB caller-ID box's control as the program uses it: the model query
// of a port, dialling, and the box's events. Messages are the control's
// texts in the Korean code page (positions are bytes: port digit, kind,
// 0x02, a length byte, the number ...). The vendor's control does not exist
// on this platform; the factory makes the simulator below.
class UsbCallerIdControl : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // GetDialerType: the model code of a port 0..3, 0 or less without a box
    // there; nullopt when the control raised an error.
    virtual std::optional<int> getDialerType(int port) = 0;
    // phoneCall: the box dials the text.
    virtual void phoneCall(const QString &number) = 0;

signals:
    void cidMsgRx(const QByteArray &message, int block);
    void hookStateChange(const QByteArray &message, int block);
    void dtmfDetect(const QByteArray &message, int block);
    void ringEvent();
    void dialReady();
    void deviceChange();
    void hookOffWaitTimeOut();
};

// The simulated control: events from a script (see ControlScript) named as
// the control names them: OnCidMsgRx, OnHookStateChange, OnDtmfDetect (with
// their message; block number 0), OnRingEvent, OnDialReady, OnDeviceChange,
// OnHookOffWaitTimeOut. GetDialerType answers "answer GetDialerType PORT
// CODE" (or "error"), 0 when not scripted. Every call is logged.
class SimulatedUsbCallerIdControl : public UsbCallerIdControl
{
    Q_OBJECT
public:
    explicit SimulatedUsbCallerIdControl(QObject *parent = nullptr);

    ControlScript &script() const { return *m_script; }

    std::optional<int> getDialerType(int port) override;
    void phoneCall(const QString &number) override;

private:
    void raise(const QString &name, const QByteArray &message);

    ControlScript *m_script = nullptr;
};

// Makes the USB box control of that name ("mcidPort"). The default makes the
// simulator, which plays "<name>.script" from the program's system folder
// and appends its calls to "<name>.log" there.
using UsbCallerIdControlFactory = std::function<UsbCallerIdControl *(const QString &name, QObject *parent)>;
void register_usb_callerid_control_factory(UsbCallerIdControlFactory factory); // empty: the default
UsbCallerIdControl *make_usb_callerid_control(const QString &name, QObject *parent);

} // namespace quorvic

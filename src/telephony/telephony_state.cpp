/*
 * Builds the session's shared telephony state as a direct child of the data module, with two
 * caller-ID box serial ports set to 19200 baud, 8 data bits, no parity, one stop bit and no flow
 * control.
 */
#include "telephony/telephony_state.h"

#include "data/data_module.h"

#include <QSerialPort>

namespace quorvic {

namespace {

// The serial ports are named as the telephony settings name them; until then
// the first and seventh serial device.
void setup_serial_port(QSerialPort *port, const QString &deviceName)
{
    port->setPortName(deviceName);
    port->setBaudRate(QSerialPort::Baud19200);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
}

} // namespace

TelephonyState::TelephonyState(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("telephonyState"));
    comPort = new QSerialPort(this);
    comPort->setObjectName(QStringLiteral("comPort"));
    setup_serial_port(comPort, QStringLiteral("/dev/ttyS0"));
    comPort_out = new QSerialPort(this);
    comPort_out->setObjectName(QStringLiteral("comPort_out"));
    setup_serial_port(comPort_out, QStringLiteral("/dev/ttyS6"));
}

TelephonyState::~TelephonyState()
{
    // Only ports still open are handled; their signals to this object are disconnected before
    // closing, so nothing from the close reaches it mid-destruction.
    for (QSerialPort *port : {comPort, comPort_out}) {
        if (port && port->isOpen()) {
            port->disconnect(this);
            port->close();
        }
    }
}

TelephonyState &telephony_state(DataModule &dm)
{
    // Only direct children are searched: the first call creates the state and later calls find
    // that same one.
    auto *state = dm.findChild<TelephonyState *>(QString(), Qt::FindDirectChildrenOnly);
    if (!state)
        state = new TelephonyState(&dm);
    return *state;
}

} // namespace quorvic

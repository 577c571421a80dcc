/*
 * Turns a configured port name into a device path and drives one caller-ID box port over a
 * QSerialPort. open sets 19200 8N1 and lowers DTR and RTS. write sends the bytes and flushes. Each
 * readyRead calls readPending, which passes the bytes through m_cutter and emits frameReceived
 * once per frame it returns. A read gate can hold bytes unread in the port. Only resource, read,
 * write, device-not-found and permission errors become portError.
 */
#include "telephony/devices/callerid_serial.h"

#include <QRegularExpression>

namespace quorvic {

QString serial_device_path(const QString &name)
{
    const QString n = name.trimmed();
    if (n.contains(QLatin1Char('/')))
        return n;
    // "com4" gives number 4 and /dev/ttyS3; "COM0" fails the number check and falls through to
    // /dev/COM0.
    static const QRegularExpression com(QStringLiteral("^COM(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(n);
    if (m.hasMatch()) {
        const int number = m.captured(1).toInt();
        if (number >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(number - 1);
    }
    // An empty name stays empty rather than becoming "/dev/"; "ttyUSB0" becomes "/dev/ttyUSB0".
    return n.isEmpty() ? n : QStringLiteral("/dev/") + n;
}

// A port created here is a child of the reader; a port passed in keeps its owner. m_port is a
// QPointer, so it reads null once that port is deleted, and the methods check for this.
CallerIdSerialPort::CallerIdSerialPort(QSerialPort *port, QObject *parent)
    : QObject(parent), m_port(port ? port : new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &CallerIdSerialPort::readPending);
    connect(m_port, &QSerialPort::errorOccurred, this, &CallerIdSerialPort::onError);
}

void CallerIdSerialPort::setPortName(const QString &name)
{
    m_name = name;
    // An open port keeps its device; the new name takes effect at the next open, which applies
    // m_name again.
    if (m_port && !m_port->isOpen())
        m_port->setPortName(serial_device_path(name));
}

bool CallerIdSerialPort::open(QString *error)
{
    if (!m_port)
        return false;
    if (m_port->isOpen())
        return true;
    m_port->setPortName(serial_device_path(m_name));
    m_port->setBaudRate(QSerialPort::Baud19200);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        if (error)
            *error = m_port->errorString();
        return false;
    }
    // The boxes expect DTR and RTS low once the port is open. A pty refuses
    // the calls ("Inappropriate ioctl"); that is harmless and not reported.
    m_port->setDataTerminalReady(false);
    m_port->setRequestToSend(false);
    m_port->clearError();
    return true;
}

void CallerIdSerialPort::close()
{
    if (m_port && m_port->isOpen())
        m_port->close();
}

bool CallerIdSerialPort::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool CallerIdSerialPort::write(const QByteArray &bytes, QString *error)
{
    if (!isOpen()) {
        if (error)
            *error = QStringLiteral("port closed");
        return false;
    }
    // A partial write counts as a failure.
    if (m_port->write(bytes) != bytes.size()) {
        if (error)
            *error = m_port->errorString();
        return false;
    }
    m_port->flush();
    return true;
}

void CallerIdSerialPort::readPending()
{
    // Returning before readAll leaves the bytes buffered in the port, to be read by a later
    // readPending call.
    if (!isOpen() || (m_gate && !m_gate()))
        return;
    const QByteArray bytes = m_port->readAll();
    if (bytes.isEmpty())
        return;
    // One read can complete zero, one or several frames.
    for (const QByteArray &frame : m_cutter.feed(bytes))
        emit frameReceived(frame);
}

void CallerIdSerialPort::onError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
        emit portError(m_port ? m_port->errorString() : QString());
        break;
    default:
        // Settings a pty refuses (DTR/RTS ioctls) and the like.
        break;
    }
}

} // namespace quorvic

#pragma once

#include "telephony/devices/device_frames.h"

#include <QObject>
#include <QPointer>
#include <QSerialPort>

#include <functional>

namespace quorvic {

// The device path of a configured port name: a path is used as it stands,
// "COMn" (any case) becomes /dev/ttyS(n-1), anything else is taken as a
// name under /dev.
QString serial_device_path(const QString &name);

// The reader of one caller-ID box port: 19200 baud, 8N1. It takes the bytes
// as they come, cuts the STX ... ETX frames (a frame split across reads is
// joined; several in one read are all handed on, in order) and reports each
// cut frame once. The QSerialPort may belong to someone else (the data
// module); the reader only listens to it and writes to it.
class CallerIdSerialPort : public QObject
{
Q_OBJECT
public:
    explicit CallerIdSerialPort(QSerialPort *port = nullptr, QObject *parent = nullptr);

    QSerialPort *port() const { return m_port; }

    // The configured name ("COM3", "/dev/ttyUSB0", a pty link).
    void setPortName(const QString &name);
    QString configuredName() const { return m_name; }

    // Opens the port at 19200 8N1. Setting DTR/RTS fails on a pty
    // ("Inappropriate ioctl"); that is not an error here.
    bool open(QString *error = nullptr);
    void close();
    bool isOpen() const;
    // Writes the bytes; false when the port is closed or the write failed.
    bool write(const QByteArray &bytes, QString *error = nullptr);

    // While the gate says no, received bytes stay unread in the port.
    void setReadGate(std::function<bool()> gate) { m_gate = std::move(gate); }
    // Reads and cuts what is pending (also called on every readyRead).
    void readPending();

    const FrameCutter &cutter() const { return m_cutter; }

signals:
    void frameReceived(const QByteArray &cutFrame);
    // Resource and read/write errors of the port (not the ioctl kind).
    void portError(const QString &text);

private:
    void onError(QSerialPort::SerialPortError error);

    QPointer<QSerialPort> m_port;
    QString m_name;
    FrameCutter m_cutter;
    std::function<bool()> m_gate;
};

} // namespace quorvic

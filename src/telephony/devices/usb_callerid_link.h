#pragma once

#include "telephony/devices/device_frames.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>

#include <optional>

namespace quorvic {

class MainTelephony;
class MainWindow;
class TelephonyState;
class UsbCallerIdControl;

// The event frames of the USB box's messages (bytes in the Korean code
// page), stamped with the time "MMddhhmm":
// - caller ID: port digit, '0' (any other kind: nullopt), then 0x02, a
//   length byte and the number (the number read only within the message and
//   cut to the 18-character field), or without 0x02 the withheld mark 'P';
//   line = port digit + 1, letter 'I';
// - hook state: pairs of a line character and a state character for lines
//   1 to 4; line '1', letter 'Z', data positions 10 to 13 '1' off hook, '0'
//   on hook, '-' for a line the message leaves out;
// - DTMF: port digit and a digit code (10 '0', 11 '*', 12 '#', n '0' + n);
//   line = port digit + 1, letter 'D', the digit first in the data (nullopt
//   for a message shorter than two bytes).
std::optional<DeviceEventFrame> usb_caller_id_frame(const QByteArray &message, const QDateTime &now);
DeviceEventFrame usb_hook_state_frame(const QByteArray &message, const QDateTime &now);
std::optional<DeviceEventFrame> usb_dtmf_frame(const QByteArray &message, const QDateTime &now);

// The main window's USB caller-ID box (mcidPort): its events into the
// device dispatch like a serial box's frames, the model search, dialling
// and the pending number dialled when the box reports readiness.
class UsbCallerIdLink : public QObject
{
    Q_OBJECT
public:
    UsbCallerIdLink(MainTelephony &telephony, TelephonyState &state);

    UsbCallerIdControl *mcidPort() const { return m_mcidPort; }

    // detect_multicid_model on the control: the model name stored in
    // cti_device_in_model (empty when none was found); true for a known model.
    bool detectModel();

    void mcidPortCidMsgRx(const QByteArray &message, int block);
    void mcidPortHookStateChange(const QByteArray &message, int block);
    void mcidPortDtmfDetect(const QByteArray &message, int block);
    void mcidPortDialReady();
    void mcidPortDeviceChange();
    void mcidPortHookOffWaitTimeOut();

private:
    MainTelephony &m_tel;
    TelephonyState &m_state;
    UsbCallerIdControl *m_mcidPort = nullptr;
};

// The main window's USB box link, made on first use.
UsbCallerIdLink &usb_callerid_link(MainWindow &window);
UsbCallerIdLink *find_usb_callerid_link(MainWindow &window);

inline const QString kHandsetTimeoutText = QStringLiteral("수화기를 7.5초 내에 들지 않았습니다");

// The USB box's places in the connect step (its model search) and in
// dialling (phoneCall).
void register_usb_callerid_link();

} // namespace quorvic

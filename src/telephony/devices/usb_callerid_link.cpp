/*
 * Connects the USB caller-ID control's events to the telephony dispatcher. Each event message is
 * rewritten into a DeviceEventFrame (a line, a letter, the MMddhhmm time and a data field), handed
 * to handleDeviceFrame, and cti_is_memory is set to 1. The link is a direct child of MainTelephony
 * named "usbCallerIdLink"; usb_callerid_link creates it on first use and finds it again by that
 * name. register_usb_callerid_link hooks the model detector and the UsbPhoneCall dial route to it.
 */
#include "telephony/devices/usb_callerid_link.h"

#include "base/clock.h"
#include "shell/main_window.h"
#include "telephony/devices/device_dispatch.h"
#include "telephony/devices/usb_callerid_control.h"
#include "telephony/main_telephony.h"
#include "telephony/outgoing_call.h"
#include "telephony/telephony_state.h"
#include "widgets/dialogs.h"

namespace quorvic {

namespace {

DeviceEventFrame header(char line, char letter, const QDateTime &now)
{
    DeviceEventFrame f;
    f.setLine(line);
    f.setLetter(letter);
    f.setField(DeviceEventFrame::TimeOffset, DeviceEventFrame::TimeWidth,
               now.toString(QStringLiteral("MMddhhmm")).toLatin1());
    return f;
}

char port_line(char portDigit)
{
    // Maps the port digit to its line character by adding 1 to its code: '0' becomes '1', and '3'
    // becomes '4'.
    return char(portDigit + 1);
}

} // namespace

std::optional<DeviceEventFrame> usb_caller_id_frame(const QByteArray &message, const QDateTime &now)
{
    // Only messages whose second byte is '0' become caller-ID frames; any other kind, or a message
    // too short to have one, gives no frame.
    if (message.size() < 2 || message.at(1) != '0')
        return std::nullopt;
    DeviceEventFrame f = header(port_line(message.at(0)), 'I', now);
    // Without an STX at byte 2, the number field carries just "P".
    QByteArray number("P");
    if (message.size() > 2 && message.at(2) == kStx) {
        // The length byte is read unsigned, and a missing length byte gives an empty number. For
        // "00", STX, 0x03, "123", the line is '1' and the number is "123".
        const int length = message.size() > 3 ? int(quint8(message.at(3))) : 0;
        // The length byte is the box's word; the message is what arrived.
        number = message.mid(4, qMin(length, int(DeviceEventFrame::NumberWidth)));
    }
    f.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, number);
    return f;
}

DeviceEventFrame usb_hook_state_frame(const QByteArray &message, const QDateTime &now)
{
    DeviceEventFrame f = header('1', 'Z', now);
    QByteArray data(DeviceEventFrame::NumberWidth, ' ');
    for (int line = 0; line < 4; ++line) {
        // Line n's state is read at byte 2n+1 and written to position 10+n of the field. '1' stays
        // '1', any other byte becomes '0', and a byte past the end becomes '-'. So "0100" gives
        // "10--".
        const int at = line * 2 + 1;
        data[10 + line] = at < message.size() ? (message.at(at) == '1' ? '1' : '0') : '-';
    }
    f.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, data);
    return f;
}

std::optional<DeviceEventFrame> usb_dtmf_frame(const QByteArray &message, const QDateTime &now)
{
    if (message.size() < 2)
        return std::nullopt;
    DeviceEventFrame f = header(port_line(message.at(0)), 'D', now);
    const int code = quint8(message.at(1));
    // Codes 10, 11 and 12 stand for '0', '*' and '#'. Any other code is added to '0', so code 5
    // gives '5'.
    const char digit = code == 10 ? '0' : code == 11 ? '*' : code == 12 ? '#' : char('0' + code);
    f.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, QByteArray(1, digit));
    return f;
}

UsbCallerIdLink::UsbCallerIdLink(MainTelephony &telephony, TelephonyState &state)
    : QObject(&telephony), m_tel(telephony), m_state(state)
{
    setObjectName(QStringLiteral("usbCallerIdLink"));
    m_mcidPort = make_usb_callerid_control(QStringLiteral("mcidPort"), this);
    connect(m_mcidPort, &UsbCallerIdControl::cidMsgRx, this, &UsbCallerIdLink::mcidPortCidMsgRx);
    connect(m_mcidPort, &UsbCallerIdControl::hookStateChange, this, &UsbCallerIdLink::mcidPortHookStateChange);
    connect(m_mcidPort, &UsbCallerIdControl::dtmfDetect, this, &UsbCallerIdLink::mcidPortDtmfDetect);
    connect(m_mcidPort, &UsbCallerIdControl::dialReady, this, &UsbCallerIdLink::mcidPortDialReady);
    connect(m_mcidPort, &UsbCallerIdControl::deviceChange, this, &UsbCallerIdLink::mcidPortDeviceChange);
    connect(m_mcidPort, &UsbCallerIdControl::hookOffWaitTimeOut, this,
            &UsbCallerIdLink::mcidPortHookOffWaitTimeOut);
    // A ring shows nothing.
}

bool UsbCallerIdLink::detectModel()
{
    QString name;
    const bool found = detect_multicid_model([this](int port) { return m_mcidPort->getDialerType(port); }, name);
    // The detected name is stored even when no box is found.
    m_state.cti.cti_device_in_model = name;
    return found;
}

void UsbCallerIdLink::mcidPortCidMsgRx(const QByteArray &message, int)
{
    // With device_offset 0, caller-ID messages are dropped; hook and DTMF messages are not checked
    // against it.
    if (m_state.cti.device_offset == 0)
        return;
    const std::optional<DeviceEventFrame> frame = usb_caller_id_frame(message, Clock::now());
    if (!frame)
        return;
    // The flag is set only when a frame was actually made.
    m_state.cti.cti_is_memory = 1;
    m_tel.dispatcher()->handleDeviceFrame(*frame);
}

void UsbCallerIdLink::mcidPortHookStateChange(const QByteArray &message, int)
{
    m_state.cti.cti_is_memory = 1;
    m_tel.dispatcher()->handleDeviceFrame(usb_hook_state_frame(message, Clock::now()));
}

void UsbCallerIdLink::mcidPortDtmfDetect(const QByteArray &message, int)
{
    const std::optional<DeviceEventFrame> frame = usb_dtmf_frame(message, Clock::now());
    if (!frame)
        return;
    m_state.cti.cti_is_memory = 1;
    m_tel.dispatcher()->handleDeviceFrame(*frame);
}

void UsbCallerIdLink::mcidPortDialReady()
{
    const QString pending = m_tel.ringNumber();
    if (pending.isEmpty())
        return;
    // On any other model, the number stays pending and the ring number is not cleared.
    if (m_state.cti.cti_device_in_model.contains(QLatin1String("SPCID-M1"))) {
        m_mcidPort->phoneCall(pending);
        m_tel.clearRingNumber();
    }
}

void UsbCallerIdLink::mcidPortDeviceChange()
{
    // The detection result is ignored; whatever model name it stored is shown in white.
    detectModel();
    m_tel.setStateText(m_state.cti.cti_device_in_model, Qt::white);
}

void UsbCallerIdLink::mcidPortHookOffWaitTimeOut()
{
    show_message(&m_tel.window(), kHandsetTimeoutText, QStringLiteral("확인"));
}

UsbCallerIdLink *find_usb_callerid_link(MainWindow &window)
{
    MainTelephony *t = find_main_telephony(window);
    // Only a direct child with that exact object name is found, which is why the constructor sets
    // the name.
    return t ? t->findChild<UsbCallerIdLink *>(QStringLiteral("usbCallerIdLink"), Qt::FindDirectChildrenOnly)
             : nullptr;
}

UsbCallerIdLink &usb_callerid_link(MainWindow &window)
{
    if (UsbCallerIdLink *l = find_usb_callerid_link(window))
        return *l;
    MainTelephony &t = main_telephony(window);
    // Being parented to t, the new link is found by the next call instead of being created again.
    return *new UsbCallerIdLink(t, t.state());
}

void register_usb_callerid_link()
{
    // The detector creates the link on demand, so detection works before any other use of it.
    register_usb_box_detector([](MainWindow &w, TelephonyState &) { return usb_callerid_link(w).detectModel(); });
    // The route ignores its second text and always reports success, whatever phoneCall does.
    register_dial_route(DialRoute::UsbPhoneCall, [](MainWindow &w, const QString &, const QString &number) {
        usb_callerid_link(w).mcidPort()->phoneCall(number);
        return true;
    });
}

} // namespace quorvic

/*
 * Rules of the telephony settings dialog that depend only on values passed in; nothing here reads
 * settings or the screen. They decide which pages and boxes a device kind shows and which kinds
 * get a device button. They also build the port list's items, read a number from the start of a
 * text, and pick the single warning a save shows along with its words.
 */
#include "telephony/cti_config.h"

namespace quorvic {

DeviceTabs device_tabs(int kind, bool ctiIpAuto, int serverKind)
{
    DeviceTabs t;
    switch (kind) {
    case 1:
    case 2:
        // Kinds 1 and 2 share the LG page; kinds 13 and 16 differ from them only in their own
        // page.
        t.lg = t.recording = t.in2inSkip = t.checkAutorun = t.checkSavectiinfo = true;
        break;
    case 13:
        t.moimstone = t.recording = t.in2inSkip = t.checkAutorun = t.checkSavectiinfo = true;
        break;
    case 16:
        t.mypbx = t.recording = t.in2inSkip = t.checkAutorun = t.checkSavectiinfo = true;
        break;
    case 3:
    case 4:
        t.portGroup = t.checkAutorun = true;
        break;
    case 7:
        t.recording = t.portGroup = t.checkAutorun = true;
        break;
    case 11:
        t.recording = t.checkAutorun = true;
        break;
    case 12:
        t.checkAutorun = true;
        break;
    default: {
        // Without a device of its own the workstation takes the calls of the
        // central server's device: the recording and the telephone list
        // matter only for the kinds that report channels.
        const bool serverHasLines = serverKind == 16 || serverKind == 13 || serverKind == 1 || serverKind == 2;
        t.recording = serverHasLines;
        t.phoneList = serverHasLines;
        break;
    }
    }
    // Applied after the switch, so it also overrides the default case: kind 0 with serverKind 0
    // and ctiIpAuto on still shows the recording page, but not the phone list.
    if (ctiIpAuto)
        t.recording = true;
    return t;
}

bool device_kind_has_button(int kind)
{
    switch (kind) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 11:
    case 12:
    case 13:
    case 16:
        return true;
    default:
        return false;
    }
}

QStringList cti_port_items(const QStringList &systemPorts, const QString &storedPort)
{
    // The empty first item lets no port be chosen.
    QStringList items{QString()};
    for (int n = 1; n <= 40; ++n)
        items << QStringLiteral("COM%1").arg(n);
    for (const QString &p : systemPorts)
        if (!p.isEmpty() && !items.contains(p))
            items << p;
    if (!storedPort.isEmpty() && !items.contains(storedPort))
        items << storedPort;
    return items;
}

int leading_number(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    // One leading sign is allowed and stays in the text given to toInt.
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    const int digitsFrom = i;
    // At most nine digits are read, so the value stays within int: "1234567890" gives 123456789,
    // "-5x" gives -5, and "abc" gives 0.
    while (i < t.size() && t[i].isDigit() && i - digitsFrom < 9)
        ++i;
    if (i == digitsFrom)
        return 0;
    return t.left(i).toInt();
}

CtiSaveWarning cti_save_warning(const CtiSaveInputs &in)
{
    // The checks run in this order, and the first that applies is the only warning; with autorun
    // off there is none.
    if (!in.autorun)
        return CtiSaveWarning::None;
    // The LG, network-phone and central-server checks use the kind the dialog opened with, while
    // the IP-PBX and serial checks use the chosen kind. So loaded kind 1 with an empty password
    // warns Centrex even when kind 3 without a port is chosen.
    if ((in.loadedKind == 1 || in.loadedKind == 2)
        && (in.lgPwd.isEmpty() || (in.lg070id.isEmpty() && in.lgId.isEmpty())))
        return CtiSaveWarning::Centrex;
    if (in.chosenKind == 16
        && (in.mypbxIp.isEmpty() || in.mypbxPort.isEmpty() || in.mypbxId.isEmpty() || in.mypbxPassword.isEmpty()))
        return CtiSaveWarning::IpPbx;
    if (in.loadedKind == 13 && (in.voipIp.isEmpty() || in.voipPort.isEmpty() || in.voipPassword.isEmpty()))
        return CtiSaveWarning::NetworkPhone;
    if (in.loadedKind == 17 && (in.mainIp.isEmpty() || in.mainPort.isEmpty()))
        return CtiSaveWarning::CentralServer;
    // The telephony restarts with the saved settings at once: a serial box
    // without a port would only fail there.
    if ((in.chosenKind == 3 || in.chosenKind == 4 || in.chosenKind == 7) && in.comPort.trimmed().isEmpty())
        return CtiSaveWarning::SerialPort;
    return CtiSaveWarning::None;
}

QString cti_save_warning_text(CtiSaveWarning warning)
{
    switch (warning) {
    case CtiSaveWarning::Centrex:
        return QStringLiteral("LG 인터넷전화를 위한 환경 설정이 되어 있지 않습니다.");
    case CtiSaveWarning::IpPbx:
        return QStringLiteral("MyPBX IP-PBX 연결을 위한 환경 설정이 되어 있지 않습니다.");
    case CtiSaveWarning::NetworkPhone:
        return QStringLiteral("모임스톤 PHONE 연결을 위한 환경 설정이 되어 있지 않습니다.");
    case CtiSaveWarning::CentralServer:
        return QStringLiteral("CTI-SERVER 와의 연결을 위한 환경 설정이 되어 있지 않습니다.");
    case CtiSaveWarning::SerialPort:
        return kNoComPortText + QStringLiteral("\n[COM 포트] 의 [자동찾기]로 장치가 연결된 포트를 찾아 주세요.");
    case CtiSaveWarning::None:
        break;
    }
    // None, or any value not listed, gives an empty text.
    return {};
}

} // namespace quorvic

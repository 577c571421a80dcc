#pragma once

#include <QString>
#include <QStringList>

namespace quorvic {

// What the telephony settings dialog shows for a device kind: which pages,
// whether the port group and the extension-call box are shown, and which
// boxes the kind checks. The page "폰리스트" is shown unless `phoneList` is
// false; "통화녹음" is always shown while the automatic central-server
// connection (cbCtiipauto) is on. `serverKind` is the device kind that the
// central telephony server last reported (0 before any report).
struct DeviceTabs
{
    bool lg = false;          // "LG U+"
    bool moimstone = false;   // "모임스톤"
    bool mypbx = false;       // "IP-PBX"
    bool recording = false;   // "통화녹음"
    bool phoneList = true;    // "폰리스트"
    bool portGroup = false;   // group "포트"
    bool in2inSkip = false;   // cbIn2inskip
    bool checkAutorun = false;
    bool checkSavectiinfo = false;

    bool operator==(const DeviceTabs &) const = default;
};
DeviceTabs device_tabs(int kind, bool ctiIpAuto, int serverKind);

// The device kinds that have a button on the device page.
bool device_kind_has_button(int kind);

// The items of the port list: an empty item, "COM1" to "COM40", then the
// ports the system reports and the stored port, each once.
QStringList cti_port_items(const QStringList &systemPorts, const QString &storedPort);

// The number at the start of a text ("12 초" -> 12), 0 when it has none.
int leading_number(const QString &text);

// The warning the save shows (at most one, and only while the link is to
// start with the program). None of them stops the save.
enum class CtiSaveWarning { None, Centrex, IpPbx, NetworkPhone, CentralServer, SerialPort };
struct CtiSaveInputs
{
    bool autorun = false;
    int loadedKind = 0;   // device_offset as the dialog opened with it
    int chosenKind = 0;
    QString lgPwd, lg070id, lgId;
    QString mypbxIp, mypbxPort, mypbxId, mypbxPassword;
    QString voipIp, voipPort, voipPassword;
    QString mainIp, mainPort;
    QString comPort; // the serial boxes' port
};
CtiSaveWarning cti_save_warning(const CtiSaveInputs &in);
// What the settings dialog says after a save: the telephony restarts with
// the new settings at once.
inline const QString kCtiSavedText =
    QStringLiteral("새로운 환경을 저장했습니다.\n발신자 표시 (녹취) 장치를 새 환경으로 다시 시작합니다.");
// A serial box with no port chosen (the save's warning, the connect step's
// state line).
inline const QString kNoComPortText = QStringLiteral("발신자 표시 장치의 통신 포트가 선택되어 있지 않습니다.");
QString cti_save_warning_text(CtiSaveWarning warning);

} // namespace quorvic

#pragma once

#include "telephony/call_record.h"
#include "telephony/cti_settings.h"
#include "telephony/devices/lg_event.h"
#include "telephony/line_status.h"
#include "telephony/netphone/phone_session.h"
#include "telephony/outside_lines.h"
#include "telephony/phone_list.h"

#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class QSerialPort;

namespace quorvic {

class DataModule;

// The member row that the member list appended for a caller who was not yet
// a member: its key and the caller's number.
struct PendingCaller
{
    QString OID;
    QString TELNO;
};

// One message or found telephone of the network-telephone link (mtUTP).
struct UtpMessageRow
{
    int mfNO = 0;
    QString mfIP;         // 30
    QString mfPORT;       // 10
    QString mfCOMMAND;    // 20
    QString mfSUBCOMMAND; // 20
    QString mfREPLY;      // 20
    QString mfERROR;      // 40
    QString mfDIAL;       // 60
    QString mfDISPLAY;    // 60
    QString mfCALLID;     // 100
    QString mfSMSMESSAGE; // 100
    QString mfSMSSENDNUM; // 60
};

// What every telephony window shares for the whole session: the telephony
// settings and outside lines, the call in progress and the one being dialled,
// the hook states, the serial ports of the caller-ID boxes and the network
// telephone's messages. One lives as a child of the data module.
class TelephonyState : public QObject
{
    Q_OBJECT
public:
    explicit TelephonyState(QObject *parent = nullptr);
    ~TelephonyState() override;

    QSerialPort *comPort = nullptr;
    QSerialPort *comPort_out = nullptr;
    std::vector<UtpMessageRow> mtUTP;
    // mtUTP is closed at program start and opened by the first reset of the
    // network-telephone link; the telephone's requests are answered only
    // while it is open.
    bool mtUTPOpen = false;
    PhoneSession phoneSession;  // the network telephone link's whole state
    LgEvent lgEvent;            // the carrier centrex line's state
    quint8 discoveryFlag = 1;   // a telephone discovery is under way
    bool discoveryWindowOpen = false; // the search window lists answers
    QString discoveryAddress;   // its target (text 40), empty: the subnet's broadcast
    CallRecord currentCall;  // the call in progress
    CallRecord dialTarget;   // the call being dialled
    LineMonitor lineStatus;  // hook states reported by the caller-ID boxes
    CtiSettings cti;
    OutsideLines outsideLines; // the user's outside lines, by slot number
    PendingCaller pendingCaller;
    QList<PhoneListEntry> phoneList; // the main window's telephone list (first 100 rows)
    int serverDeviceKind = 0;        // device kind last reported by the central server, 0 before
};

// The data module's telephony state, made on first use.
TelephonyState &telephony_state(DataModule &dm);

} // namespace quorvic

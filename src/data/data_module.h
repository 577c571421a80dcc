#pragma once

#include "settings/browser_links.h"
#include "settings/database_location.h"
#include "data/item_categories.h"
#include "data/member_summary.h"
#include "settings/print_setup.h"
#include "settings/program_settings.h"
#include "telephony/call_record.h"
#include "telephony/cti_settings.h"
#include "telephony/line_status.h"
#include "telephony/outside_lines.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QSerialPort;

namespace quorvic {

// The windows that find each other through the data module. Each registers
// itself when it is created; QPointer clears the slot when it is destroyed.
struct OpenFormRegistry
{
    QPointer<QWidget> frmListdata;          // member list
    QPointer<QWidget> frmEditdata;          // record editor
    QPointer<QWidget> frmCtiHangup;         // dial window
    QPointer<QWidget> frmCtiHangup_ring;    // ring window
    QPointer<QWidget> frmCtiNew;            // unregistered-number dialog
    QPointer<QWidget> frmCtiViewManinfo;    // known-caller pop-up
    QPointer<QWidget> frmCtiViewNoManinfo;  // unknown-caller pop-up
};

// What the data module hands to the open member list; the member list
// window implements it, so that the caller pop-ups can reach it.
class MemberListSink
{
public:
    virtual ~MemberListSink() = default;
    virtual void OpenMemberBySummary(const MemberSummary &summary) = 0;
    virtual void AppendUnknownCaller(const CallRecord &call, const MemberSummary &summary) = 0;
};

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

// The connection parameters, one Name=Value pair each, in order.
using ConnectionParameters = QList<QPair<QString, QString>>;

// The parameters built from the database location and the program's
// database account: Server (a host name that begins with a letter resolved to
// its first IPv4 address), Port, Database (up to its first '.'), User_Name,
// Password, CharacterSet=utf8, DriverID=MySQL, Secure_auth=0.
ConnectionParameters build_connection_parameters(const DatabaseLocation &location, const QString &dbUser,
                                                 const QString &dbPassword);
// The override file's Name=Value lines ("__MYSQL_CONNECT.inf"); nullopt-like
// empty result with *exists false when there is no such file.
ConnectionParameters read_connection_override(const QString &path, bool *exists);
// Sets host, port, database, user and password of `db` from the parameters
// alone (Server, Port, Database, User_Name, Password; names without regard to
// case); every one the list lacks is left unset. The driver always talks
// utf8mb4, so CharacterSet, DriverID and Secure_auth need nothing.
void apply_connection_parameters(const ConnectionParameters &params, QSqlDatabase &db);

// The single data module: the MySQL connection through which every query of
// the program runs, the serial ports of the caller-ID boxes, the shared
// settings and session records and the registry of open windows. Created by
// the start-up before any window; lives until the program ends.
class DataModule : public QObject
{
    Q_OBJECT
public:
    explicit DataModule(QObject *parent = nullptr);
    ~DataModule() override;

    // The one data module, or null before it is created.
    static DataModule *instance();

    // Opens fDb unless it is open. Every connect reloads the database location
    // and builds the parameters again, or takes them all from the override
    // file system/__MYSQL_CONNECT.inf when that exists. On failure: the
    // connection-error dialog when showError, and the marker "restruct.rbd"
    // in the program folder; the driver's error text is kept in
    // lastConnectError() and never shown.
    bool Connect(bool showError);
    void Disconnect();
    // Tells the user that the database could not be reached. The shell installs
    // the dialog that does it; without one nothing is shown.
    void ShowConnectError();
    void setConnectErrorHandler(std::function<void()> handler) { m_connectErrorHandler = std::move(handler); }
    QString lastConnectError() const { return m_lastError; }
    // The parameters the last Connect used (for tests and diagnostics; holds
    // the password).
    ConnectionParameters lastConnectionParameters() const { return m_lastParams; }

    // Hand a caller to the open member list (nothing when it is closed, or
    // when the window in slot 1 is no MemberListSink).
    void OpenMemberInList(const MemberSummary &summary);
    void AppendCallerToList(const CallRecord &call, const MemberSummary &summary);

    QSqlDatabase fDb;
    QSerialPort *comPort = nullptr;
    QSerialPort *comPort_out = nullptr;
    std::vector<UtpMessageRow> mtUTP;
    CallRecord currentCall;  // the call in progress
    CallRecord dialTarget;   // the call being dialled
    LineMonitor lineStatus;  // hook states reported by the caller-ID boxes

    OpenFormRegistry forms;
    ProgramSettings settings;
    BrowserLinks browserLinks;
    CtiSettings cti;
    PendingCaller pendingCaller;
    DatabaseLocation location;
    PrintTitles printTitles;
    ItemCategoryTable itemCategories; // pick-list categories by number
    OutsideLines outsideLines; // the user's outside lines, by slot number

private:
    void DataModuleDestroy();

    QString m_connectionName;
    QString m_lastError;
    ConnectionParameters m_lastParams;
    std::function<void()> m_connectErrorHandler;
};

// The restructure marker in the program folder.
QString restructure_marker_path();

} // namespace quorvic

#pragma once

#include "settings/browser_links.h"
#include "settings/database_location.h"
#include "data/db_link.h"
#include "data/item_categories.h"
#include "data/member_summary.h"
#include "settings/print_setup.h"
#include "settings/program_settings.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>

#include <functional>


namespace quorvic {

struct CallRecord;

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
    // Lists the members any of whose numbers holds `number` (no data scope)
    // and opens the editor on the first; none: the unregistered-number dialog.
    virtual void findByPhone(const QString &number) { (void)number; }
    // Lists the member of that key (no data scope); the editor opens on it
    // once the current event has been handled. False when the member is not
    // there or could not be read (the user was told why), or the list's
    // own edit was not settled.
    virtual bool openMemberBySummary(const MemberSummary &summary) = 0;
    virtual void openMemberByOid(const QString &oid)
    {
        MemberSummary summary;
        summary.OID = oid;
        openMemberBySummary(summary);
    }
    // A new member row for a caller: named "미확인_nnnn", the summary's
    // mobile number and its third telephone as TEL2; the editor opens on it.
    virtual void appendUnknownCaller(const CallRecord &call, const MemberSummary &summary) = 0;
    // True while the list's member rows are being edited or added: opening
    // the list again would throw the edit away.
    virtual bool membersEditing() const { return false; }
    // The same with the call's number in HPHONE ("01...") or TEL2.
    virtual void appendCallerNumber(const CallRecord &call) { (void)call; }
};

// The connection parameters, one Name=Value pair each, in order.
using ConnectionParameters = QList<QPair<QString, QString>>;

// The parameters built from the database location and the program's
// database account: Server (a host name that begins with a letter resolved to
// its first IPv4 address), Port, Database (up to its first '.'), User_Name,
// Password, CharacterSet=utf8, DriverID=MySQL, Secure_auth=0.
ConnectionParameters build_connection_parameters(const DatabaseLocation &location, const QString &dbUser,
                                                 const QString &dbPassword);
// The parameters a connect uses now: `location` reloaded, and the
// parameters built from it, or all taken from the override file
// system/__MYSQL_CONNECT.inf when that exists.
ConnectionParameters current_connection_parameters(DatabaseLocation &location);
// The override file's Name=Value lines ("__MYSQL_CONNECT.inf"); nullopt-like
// empty result with *exists false when there is no such file.
ConnectionParameters read_connection_override(const QString &path, bool *exists);
// Sets host, port, database, user and password of `db` from the parameters
// alone (Server, Port, Database, User_Name, Password; names without regard to
// case); every one the list lacks is left unset. The driver always talks
// utf8mb4, so CharacterSet, DriverID and Secure_auth need nothing.
void apply_connection_parameters(const ConnectionParameters &params, QSqlDatabase &db);

// The single data module: the MySQL connection through which every query of
// the program runs, the shared settings and session records and the registry
// of open windows. Created by the start-up before any window; lives until the
// program ends. Subsystems keep their own shared state in child objects of it
// (telephony: telephony_state()).
class DataModule : public QObject
{
    Q_OBJECT
public:
    explicit DataModule(QObject *parent = nullptr);
    ~DataModule() override;

    // The one data module, or null before it is created.
    static DataModule *instance();

    // Opens db() unless it is open. Every connect reloads the database location
    // and builds the parameters again, or takes them all from the override
    // file system/__MYSQL_CONNECT.inf when that exists. On failure: the
    // connection-error dialog when showError, and the marker "restruct.rbd"
    // in the program folder; the driver's error text is kept in
    // lastConnectError() and never shown.
    // An open connection that the server closed (it restarted) is closed and
    // made again; the check never waits for the server.
    bool connectDatabase(bool showError);
    // The parameters the next connect uses (the database location is
    // reloaded), without connecting.
    ConnectionParameters connectionParameters();
    void disconnectDatabase();
    // Seconds a statement may wait for the server (read and write timeouts,
    // kDefaultQueryTimeout unless set); takes effect at the next connect.
    void setQueryTimeout(int seconds) { m_queryTimeout = seconds; }
    int queryTimeout() const { return m_queryTimeout; }
    // Tells the user that the database could not be reached. The shell installs
    // the dialog that does it; without one nothing is shown.
    void showConnectError();
    void setConnectErrorHandler(std::function<void()> handler) { m_connectErrorHandler = std::move(handler); }
    QString lastConnectError() const { return m_lastError; }
    // The parameters the last Connect used (for tests and diagnostics; holds
    // the password).
    ConnectionParameters lastConnectionParameters() const { return m_lastParams; }

    // Hand a caller to the open member list (nothing when it is closed, or
    // when the window in slot 1 is no MemberListSink): true when the list
    // opens the member.
    bool openMemberInList(const MemberSummary &summary);
    void appendCallerToList(const CallRecord &call, const MemberSummary &summary);
    // The open member list as the telephony side reaches it, or null.
    MemberListSink *memberList() const;

    // Whether the connection is known down (its statements fail at once
    // until the link monitor finds the server again).
    bool linkDown() const;

signals:
    // The connection went down (`text`: the program's sentence, then the
    // driver's detail) or is up again (`up` true, text empty).
    void linkStateChanged(bool up, const QString &text);

public:

    // The connection every query of the program runs on.
    QSqlDatabase &db() { return m_db; }
    const QSqlDatabase &db() const { return m_db; }
    ProgramSettings &settings() { return m_settings; }
    const ProgramSettings &settings() const { return m_settings; }
    BrowserLinks &browserLinks() { return m_browserLinks; }
    const BrowserLinks &browserLinks() const { return m_browserLinks; }
    DatabaseLocation &location() { return m_location; }
    const DatabaseLocation &location() const { return m_location; }
    PrintTitles &printTitles() { return m_printTitles; }
    const PrintTitles &printTitles() const { return m_printTitles; }
    ItemCategoryTable &itemCategories() { return m_itemCategories; }
    const ItemCategoryTable &itemCategories() const { return m_itemCategories; } // pick-list categories by number
    OpenFormRegistry &forms() { return m_forms; }
    const OpenFormRegistry &forms() const { return m_forms; }

private:
    QSqlDatabase m_db;
    ProgramSettings m_settings;
    BrowserLinks m_browserLinks;
    DatabaseLocation m_location;
    PrintTitles m_printTitles;
    ItemCategoryTable m_itemCategories;
    OpenFormRegistry m_forms;

    QString m_connectionName;
    int m_queryTimeout = kDefaultQueryTimeout;
    QString m_lastError;
    ConnectionParameters m_lastParams;
    std::function<void()> m_connectErrorHandler;
};

// The restructure marker in the program folder.
QString restructure_marker_path();

} // namespace quorvic

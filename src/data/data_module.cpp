#include "data/data_module.h"

#include "base/codepage.h"
#include "base/private_file.h"
#include "data/db_link.h"
#include "data/link_text.h"
#include "platform/host_info.h"
#include "platform/program_folder.h"

#include <QGuiApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace quorvic {

namespace {

DataModule *g_instance = nullptr;
int g_connectionCounter = 0;

} // namespace

QString restructure_marker_path()
{
    return program_path(QStringLiteral("restruct.rbd"));
}

ConnectionParameters build_connection_parameters(const DatabaseLocation &location, const QString &dbUser,
                                                 const QString &dbPassword)
{
    const QString dbName = location.database_name.section(QLatin1Char('.'), 0, 0);
    return {
        {QStringLiteral("Server"), resolve_host(location.database_server_domain, 42)},
        {QStringLiteral("Port"), QString::number(location.database_server_port)},
        {QStringLiteral("Database"), dbName},
        {QStringLiteral("User_Name"), dbUser},
        {QStringLiteral("Password"), dbPassword},
        {QStringLiteral("CharacterSet"), QStringLiteral("utf8")},
        {QStringLiteral("DriverID"), QStringLiteral("MySQL")},
        {QStringLiteral("Secure_auth"), QStringLiteral("0")},
    };
}

ConnectionParameters read_connection_override(const QString &path, bool *exists)
{
    ConnectionParameters params;
    // It holds the database account's password: its owner's alone, also
    // when an office wrote it by hand.
    make_owner_only(path);
    QFile f(path);
    if (exists)
        *exists = f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return params;
    const QByteArray content = f.readAll();
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QString text = decode_utf8_or_cp949(line);
        const int eq = text.indexOf(QLatin1Char('='));
        if (eq < 0)
            params.append({text.trimmed(), QString()});
        else
            params.append({text.left(eq).trimmed(), text.mid(eq + 1)});
    }
    return params;
}

void apply_connection_parameters(const ConnectionParameters &params, QSqlDatabase &db)
{
    db.setHostName(QString());
    db.setPort(-1);
    db.setDatabaseName(QString());
    db.setUserName(QString());
    db.setPassword(QString());
    for (const auto &[name, value] : params) {
        if (name.compare(QLatin1String("Server"), Qt::CaseInsensitive) == 0) {
            db.setHostName(value.trimmed());
        } else if (name.compare(QLatin1String("Port"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int port = value.trimmed().toInt(&ok);
            db.setPort(ok && port > 0 && port < 65536 ? port : -1);
        } else if (name.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0) {
            db.setDatabaseName(value.trimmed());
        } else if (name.compare(QLatin1String("User_Name"), Qt::CaseInsensitive) == 0) {
            db.setUserName(value);
        } else if (name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0) {
            db.setPassword(value);
        }
    }
}

DataModule::DataModule(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Dm"));
    m_connectionName = QStringLiteral("quorvic_dm_%1").arg(++g_connectionCounter);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connectionName);

    init_item_categories(m_itemCategories);

    // The program's link is kept for its whole run: found down, it is
    // watched until the server answers again, and the windows are told.
    watch_link(m_db);
    connect(LinkMonitor::instance(), &LinkMonitor::linkChanged, this,
            [this](const QString &connection, bool up, const QString &text) {
                if (connection != m_connectionName)
                    return;
                // Up again: the reason of a connect that failed before is past.
                if (up)
                    m_lastError.clear();
                emit linkStateChanged(up, text);
            });

    if (!g_instance)
        g_instance = this;
}

DataModule::~DataModule()
{
    disconnectDatabase();
    unwatch_link(m_db);
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    if (g_instance == this)
        g_instance = nullptr;
}

DataModule *DataModule::instance()
{
    return g_instance;
}

ConnectionParameters DataModule::connectionParameters()
{
    return current_connection_parameters(m_location);
}

ConnectionParameters current_connection_parameters(DatabaseLocation &location)
{
    load_database_location(location);
    bool overridden = false;
    ConnectionParameters params = read_connection_override(system_path(QStringLiteral("__MYSQL_CONNECT.inf")),
                                                           &overridden);
    if (!overridden)
        params = build_connection_parameters(location, database_account_user(), database_account_password());
    return params;
}

bool DataModule::connectDatabase(bool showError)
{
    if (m_db.isOpen()) {
        // Open is not alive: a link that the server dropped (a restart, an
        // idle timeout) is found here, on its socket without waiting for the
        // server, and the connection made again. A frozen server looks
        // alive: the statement that follows finds it within its timeout.
        if (!link_closed_by_server(m_db))
            return true;
        m_db.close();
    }

    const ConnectionParameters params = connectionParameters();
    bool ok = false;
    if (link_known_down(m_db) && params == m_lastParams) {
        // Known down: the link monitor makes it again as soon as the server
        // answers; nobody waits for a connect to it meanwhile. The reason
        // stays that of this module's connect that failed (a start that
        // ends after it must not promise a reconnection); a link lost under
        // a statement since the last connect has only the link's sentence.
        if (m_lastError.isEmpty())
            m_lastError = link_down_text();
    } else {
        // Other parameters (another server) are tried at once.
        if (link_known_down(m_db))
            close_link(m_db);
        m_lastParams = params;
        apply_connection_parameters(params, m_db);
        // An unreachable server must not hang the start for minutes, nor a
        // stalled one a window: every statement waits at most the query
        // timeout.
        m_db.setConnectOptions(link_options(m_queryTimeout));

        const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
        if (cursor)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // In place, within the connect timeout.
        QSqlError refused;
        ok = open_link(m_db, &refused);
        if (cursor)
            QGuiApplication::restoreOverrideCursor();
        if (ok) {
            m_lastError.clear();
            return true;
        }
        m_lastError = refused.isValid() ? refused.text() : m_db.lastError().text();
    }

    if (showError)
        showConnectError();
    // Ask for a restructuring at the next start.
    const QString marker = restructure_marker_path();
    QFile::remove(marker);
    QFile f(marker);
    if (f.open(QIODevice::WriteOnly))
        f.close();
    return false;
}

void DataModule::disconnectDatabase()
{
    close_link(m_db);
}

void DataModule::showConnectError()
{
    if (m_connectErrorHandler)
        m_connectErrorHandler();
}

bool DataModule::linkDown() const
{
    return link_known_down(m_db);
}

MemberListSink *DataModule::memberList() const
{
    return dynamic_cast<MemberListSink *>(m_forms.frmListdata.data());
}

bool DataModule::openMemberInList(const MemberSummary &summary)
{
    MemberListSink *list = memberList();
    return list && list->openMemberBySummary(summary);
}

void DataModule::appendCallerToList(const CallRecord &call, const MemberSummary &summary)
{
    if (MemberListSink *list = memberList())
        list->appendUnknownCaller(call, summary);
}

} // namespace quorvic

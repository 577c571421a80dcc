#include "data/server_connections.h"

#include <QAtomicInt>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace quorvic {

namespace {

// The native code of the errors made here, which callers treat as a lost
// link (the server could not be asked, or did not end a connection in time).
const QString kGoneCode = QStringLiteral("2006");

// Who the server is: host name, port, data folder, server id and, on a node
// of a cluster, the node's name (left out where the server has none).
const QString kServerName = QStringLiteral(
    "CONCAT_WS(' ', @@hostname, @@port, @@datadir, @@server_id, (SELECT VARIABLE_VALUE FROM "
    "information_schema.GLOBAL_VARIABLES WHERE VARIABLE_NAME = 'WSREP_NODE_NAME' AND VARIABLE_VALUE <> ''))");

// The client of this connection as the process list shows it.
const QString kClient =
    QStringLiteral("(SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID())");

// The address the server gives its clients as its own, where it names one
// (a node of a cluster: the other nodes' clients reach this very node
// there), and its port (for an address named without one).
const QString kOwnAddress = QStringLiteral(
    "(SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_VARIABLES WHERE VARIABLE_NAME = "
    "'WSREP_NODE_INCOMING_ADDRESS' AND VARIABLE_VALUE NOT IN ('', 'AUTO')), @@port");

// The port of a process list's host text ("127.0.0.1:53422"), empty for one
// without (a connection through the socket).
QString port_of(const QString &host)
{
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : host.mid(colon + 1);
}

// Whether the process list's host text of a connection shows the client
// noted: the same port over TCP (a connection running in a definer's name is
// shown with the definer's host and its own port), the same text otherwise.
bool client_matches(const QString &listed, const QString &noted)
{
    const QString port = port_of(noted);
    if (!port.isEmpty())
        return port_of(listed) == port;
    return listed == noted;
}

// Why a server other than the link's could not be asked: never the link's
// own loss (no code of a lost link), whatever the other server's link said.
QSqlError unasked_error(const QString &text, const QString &detail)
{
    return QSqlError(text, detail, QSqlError::ConnectionError);
}

// The socket states of /proc/net/tcp that no client holds as such.
constexpr int kListen = 0x0A;

// The process list's row of `id` on the server of `db`: found, its client
// and its command ("Sleep" while it runs nothing). False when the server
// could not be asked (*error set).
bool listed(const QSqlDatabase &db, qint64 id, bool *found, QString *host, QString *command, QSqlError *error)
{
    const QString sql = QStringLiteral("SELECT HOST, COMMAND FROM information_schema.PROCESSLIST WHERE ID = :id");
    QSqlQuery q(db);
    // Through the statement path also on a link of its own to another
    // server: a result cut off as it arrives must fail here, never read as
    // "not listed", which would let the kept call be written beside a write
    // that can still land.
    const bool ok = run_statement(
        db, q, sql, StatementKind::Read, [id](QSqlQuery &query) { query.bindValue(QStringLiteral(":id"), id); },
        error);
    if (!ok)
        return false;
    *found = q.next();
    if (*found) {
        *host = q.value(0).toString();
        *command = q.value(1).toString();
    }
    return true;
}

// Sorts `c`, noted on the server whose own connection is `self`, asked on
// `db`: false when the server could not be asked.
bool sort_left(const QSqlDatabase &db, const ServerConnection &self, const ServerConnection &c, bool inPlace,
               LeftConnections &out)
{
    // The server started again since: the connection went with that run.
    if (c.serverStart > 0 && qAbs(c.serverStart - self.serverStart) > 1) {
        out.over.append(c);
        return true;
    }
    bool found = false;
    QString host, command;
    QSqlError e;
    if (!listed(db, c.id, &found, &host, &command, &e)) {
        out.unasked.append(c);
        if (!out.error.isValid())
            out.error = inPlace ? e
                                : unasked_error(QStringLiteral("통화 기록을 보낸 데이터베이스 서버에 물어보지 못했습니다."),
                                                e.text());
        return false;
    }
    // An id is one connection's on a run of a server: listed with another
    // client, it is not the one noted, which is gone then. One that runs
    // nothing has ended what was sent on it (a call's write is a statement
    // of its own).
    if (!found || (!port_of(c.client).isEmpty() && port_of(host) != port_of(c.client))
        || command.compare(QLatin1String("Sleep"), Qt::CaseInsensitive) == 0)
        out.over.append(c);
    else
        out.running.append(c);
    return true;
}

} // namespace

QString address_text(const QString &host, int port)
{
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return port > 0 ? h + QLatin1Char(':') + QString::number(port) : h;
}

bool split_address(const QString &address, QString *host, int *port)
{
    const QString a = address.trimmed();
    qsizetype colon = -1;
    if (a.startsWith(QLatin1Char('['))) {
        const qsizetype close = a.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        *host = a.mid(1, close - 1);
        colon = a.indexOf(QLatin1Char(':'), close);
    } else {
        colon = a.lastIndexOf(QLatin1Char(':'));
        if (colon < 0 || a.indexOf(QLatin1Char(':')) != colon)
            return false;
        *host = a.left(colon);
    }
    bool ok = false;
    *port = colon < 0 ? 0 : a.mid(colon + 1).toInt(&ok);
    return ok && *port > 0 && *port < 65536 && !host->isEmpty();
}

bool client_port_held_here(quint16 port)
{
    bool readAny = false;
    for (const char *list : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(list));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        readAny = true;
        // "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...",
        // the addresses as hex "ADDRESS:PORT".
        f.readLine();
        for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 10)
                continue;
            const QByteArray &local = fields.at(1);
            const qsizetype colon = local.lastIndexOf(':');
            bool ok = false;
            if (colon < 0 || local.mid(colon + 1).toUInt(&ok, 16) != port || !ok)
                continue;
            const int state = int(fields.at(3).toUInt(nullptr, 16));
            // Inode 0: no process holds the socket any more.
            if (state != kListen && fields.at(9) != "0")
                return true;
        }
    }
    return !readAny;
}

QString server_start_sql()
{
    return QStringLiteral("CAST(UNIX_TIMESTAMP() AS SIGNED) - CAST(CAST((SELECT VARIABLE_VALUE FROM "
                          "information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME') AS UNSIGNED) AS SIGNED)");
}

QString connection_columns_sql()
{
    return QStringLiteral("CONNECTION_ID(), ") + server_start_sql() + QStringLiteral(", ") + kServerName
           + QStringLiteral(", ") + kClient + QStringLiteral(", ") + kOwnAddress;
}

ServerConnection connection_of_row(const QSqlQuery &q, int first)
{
    ServerConnection c;
    c.id = q.value(first).toLongLong();
    c.serverStart = qMax<qint64>(0, q.value(first + 1).toLongLong());
    c.server = q.value(first + 2).toString();
    c.client = q.value(first + 3).toString();
    // An address named without its port is at the server's own.
    const QString own = q.value(first + 4).toString().trimmed();
    QString host;
    int port = 0;
    if (!own.isEmpty())
        c.address = split_address(own, &host, &port) ? own : address_text(own, q.value(first + 5).toInt());
    return c;
}

ServerConnection read_server_connection(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery q(db);
    QSqlError e;
    if (!run_statement(db, q, QStringLiteral("SELECT ") + connection_columns_sql(), StatementKind::Read, {}, &e)
        || !q.next()) {
        if (error)
            *error = e.isValid() ? e : q.lastError();
        return {};
    }
    const ServerConnection c = connection_of_row(q);
    if (c.serverStart <= 0 || c.server.isEmpty()) {
        if (error)
            *error = QSqlError(QStringLiteral("데이터베이스 서버가 언제 시작했는지, 어느 서버인지 읽지 못했습니다."),
                               QStringLiteral("server start %1").arg(q.value(1).toString()),
                               QSqlError::StatementError);
        return {};
    }
    return c;
}

bool same_server_run(const ServerConnection &a, const ServerConnection &b)
{
    return !a.server.isEmpty() && a.server == b.server && a.serverStart > 0 && b.serverStart > 0
           && qAbs(a.serverStart - b.serverStart) <= 1;
}

EndedConnections end_server_connections(const QSqlDatabase &db, const QList<ServerConnection> &connections,
                                        const QDeadlineTimer &deadline)
{
    EndedConnections out;
    QList<ServerConnection> asked;
    for (const ServerConnection &c : connections)
        if (c.id > 0 && !asked.contains(c))
            asked.append(c);
    if (asked.isEmpty()) {
        out.asked = true;
        return out;
    }
    const ServerConnection own = read_server_connection(db, &out.error);
    if (own.id <= 0) {
        if (!out.error.isValid())
            out.error = QSqlError(QStringLiteral("데이터베이스 서버에 연결을 물어보지 못했습니다."), QString(),
                                  QSqlError::ConnectionError, kGoneCode);
        return out;
    }
    out.asked = true;
    QList<ServerConnection> left;
    for (const ServerConnection &c : std::as_const(asked)) {
        // Noted without who it is, or on another server: nothing here is it.
        if (c.server.isEmpty() || c.client.isEmpty() || c.server != own.server)
            out.leftAlone.append(c);
        // The server started again since: the connection went with that run.
        else if (!same_server_run(c, own))
            out.ended.append(c);
        else if (c.id != own.id)
            left.append(c);
    }

    // KILL only asks: a connection is gone once the server no longer knows
    // its id (1094). The same KILL asks again and looks: the process list
    // hides a connection from this account while it runs a trigger or
    // routine in its definer's name, and the server refuses to end it then
    // (1095); it ends with that statement, its client being gone.
    QSqlQuery q(db);
    QSqlError e;
    const auto bindId = [](qint64 id) {
        return [id](QSqlQuery &query) { query.bindValue(QStringLiteral(":id"), id); };
    };
    while (!left.isEmpty()) {
        QList<ServerConnection> still;
        for (qsizetype i = 0; i < left.size(); ++i) {
            const ServerConnection &c = left.at(i);
            const bool looked = run_statement(
                db, q, QStringLiteral("SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = :id"),
                StatementKind::Read, bindId(c.id), &e);
            // Listed with another client, or with the client noted while a
            // live socket of this machine holds its port (the client that
            // sent the write would be gone: this is another's, or it lives).
            if (looked && q.next()
                && (!client_matches(q.value(0).toString(), c.client)
                    || (!port_of(c.client).isEmpty() && client_port_held_here(quint16(port_of(c.client).toUInt()))))) {
                out.leftAlone.append(c);
                continue;
            }
            if (looked
                && (run_statement(db, q, QStringLiteral("KILL CONNECTION :id"), StatementKind::Write, bindId(c.id), &e)
                    || e.nativeErrorCode() == QLatin1String("1095"))) {
                still.append(c);
                continue;
            }
            if (!looked || e.nativeErrorCode() != QLatin1String("1094")) {
                out.error = e;
                out.running = still + left.mid(i);
                return out;
            }
            out.ended.append(c);
        }
        left = still;
        if (left.isEmpty() || deadline.hasExpired())
            break;
        QThread::msleep(10);
    }
    out.running = left;
    return out;
}

LeftConnections look_at_left_connections(const QSqlDatabase &db, const QList<ServerConnection> &left, int seconds)
{
    LeftConnections out;
    if (left.isEmpty())
        return out;
    QSqlError e;
    const ServerConnection own = read_server_connection(db, &e);
    if (own.id <= 0) {
        out.unasked = left;
        out.error = e.isValid() ? e : unasked_error(QStringLiteral("데이터베이스 서버에 연결을 물어보지 못했습니다."), {});
        return out;
    }
    // Those of other servers, by the address each was noted with.
    QMap<QString, QList<ServerConnection>> elsewhere;
    for (const ServerConnection &c : left) {
        // Noted without its server (an earlier version): only the noted
        // start tells whether this server is the one.
        if (c.server.isEmpty() || c.server == own.server) {
            sort_left(db, own, c, true, out);
        } else if (c.address.isEmpty()) {
            out.unasked.append(c);
            if (!out.error.isValid())
                out.error = unasked_error(
                    QStringLiteral("통화 기록을 보낸 데이터베이스 서버의 주소가 남아 있지 않아 그 서버에 물어볼 수 "
                                   "없습니다."),
                    c.server);
        } else {
            elsewhere[c.address].append(c);
        }
    }
    static QAtomicInt counter;
    for (auto it = elsewhere.cbegin(); it != elsewhere.cend(); ++it) {
        LinkParams params = link_params(db);
        QString host;
        int port = 0;
        if (!split_address(it.key(), &host, &port)) {
            out.unasked.append(it.value());
            if (!out.error.isValid())
                out.error = unasked_error(QStringLiteral("통화 기록을 보낸 데이터베이스 서버의 주소 %1 을(를) 알 수 "
                                                         "없습니다.")
                                              .arg(it.key()),
                                          {});
            continue;
        }
        params.host = host;
        params.port = port;
        const QString name = QStringLiteral("quorvic_ask_%1").arg(counter.fetchAndAddRelaxed(1));
        {
            QSqlDatabase k = add_link(name, params, link_options(seconds, seconds));
            QSqlQuery q(k);
            const QString reached = QStringLiteral("%1 (%2)").arg(it.key(), it.value().first().server);
            if (QSqlError opened; !open_session(k, &opened)) {
                out.unasked.append(it.value());
                if (!out.error.isValid())
                    out.error = unasked_error(
                        QStringLiteral("통화 기록을 보낸 데이터베이스 서버 %1 에 연결하지 못했습니다.").arg(reached),
                        opened.text());
            } else if (QSqlError asked;
                       !run_statement(k, q, QStringLiteral("SELECT ") + connection_columns_sql(), StatementKind::Read,
                                      {}, &asked)
                       || !q.next()) {
                out.unasked.append(it.value());
                if (!out.error.isValid())
                    out.error = unasked_error(
                        QStringLiteral("통화 기록을 보낸 데이터베이스 서버 %1 에 물어보지 못했습니다.").arg(reached),
                        q.lastError().text());
            } else {
                const ServerConnection there = connection_of_row(q);
                q = QSqlQuery();
                for (const ServerConnection &c : it.value()) {
                    // The address reaches another server now (an address
                    // that moved): the one noted is not asked there.
                    if (there.server != c.server) {
                        out.unasked.append(c);
                        if (!out.error.isValid())
                            out.error = unasked_error(
                                QStringLiteral("통화 기록을 보낸 데이터베이스 서버 %1 의 주소에 지금은 다른 서버가 "
                                               "있습니다.")
                                    .arg(reached),
                                there.server);
                        continue;
                    }
                    sort_left(k, there, c, false, out);
                }
            }
            q = QSqlQuery();
            k.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    return out;
}

} // namespace quorvic

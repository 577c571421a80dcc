#include "left_statements.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <unistd.h>

namespace bench {

namespace {

// One line of /proc/net/tcp or tcp6.
struct TcpLine
{
    QByteArray localAddress, remoteAddress;
    int localPort = 0, remotePort = 0;
    bool established = false;
    QByteArray inode;
};

// Returns an empty list when the table can't be opened. A row is skipped when it has fewer than
// ten fields, when its first field doesn't end in a colon (the header row), when an address lacks
// exactly one colon, or when either hex port fails to parse.
QList<TcpLine> tcp_lines(const char *table)
{
    QList<TcpLine> lines;
    QFile f(QString::fromLatin1(table));
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ..."
    for (const QByteArray &row : f.readAll().split('\n')) {
        const QList<QByteArray> c = row.simplified().split(' ');
        if (c.size() < 10 || !c.at(0).endsWith(':'))
            continue;
        const QList<QByteArray> local = c.at(1).split(':');
        const QList<QByteArray> remote = c.at(2).split(':');
        if (local.size() != 2 || remote.size() != 2)
            continue;
        TcpLine line;
        bool localOk = false, remoteOk = false;
        line.localAddress = local.at(0);
        // Ports are hexadecimal in the table, so "1F90" parses to 8080.
        line.localPort = local.at(1).toInt(&localOk, 16);
        line.remoteAddress = remote.at(0);
        line.remotePort = remote.at(1).toInt(&remoteOk, 16);
        // 01 is the kernel's code for an established connection; any other state leaves
        // established false.
        line.established = c.at(3) == "01";
        line.inode = c.at(9);
        if (localOk && remoteOk)
            lines << line;
    }
    return lines;
}

// An address of the loopback as the tables give it: 127.0.0.0/8 (the
// first byte last in the table's order), ::ffff:127.x.y.z, ::1.
bool loopback_address(const QByteArray &hex)
{
    if (hex.size() == 8)
        return hex.endsWith("7F");
    // Thirty-two digits are IPv6. This accepts the IPv4-mapped prefix followed by a 127/8 address,
    // or exactly the table's form of ::1.
    if (hex.size() == 32)
        return (hex.startsWith("0000000000000000FFFF0000") && hex.endsWith("7F"))
               || hex == "00000000000000000000000001000000";
    return false;
}

} // namespace

QList<ClientSocket> client_sockets_of(qint64 pid, int serverPort)
{
    QSet<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // Each entry is a symlink. One whose link can't be read (process gone, no permission) gives an
    // empty link below and is skipped.
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64];
        const QByteArray path = QFile::encodeName(fds + QLatin1Char('/') + fd);
        // readlink writes no terminating zero and returns -1 on failure, so n alone sets the
        // length, and a failure yields an empty array.
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        // A socket's link reads "socket:[inode]".
        const QByteArray link(target, n > 0 ? int(n) : 0);
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes.insert(link.mid(8, link.size() - 9));
    }
    QList<ClientSocket> sockets;
    // With no socket inodes, the tables are never read.
    if (inodes.isEmpty())
        return sockets;
    for (const bool ipv6 : {false, true}) {
        for (const TcpLine &line : tcp_lines(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp")) {
            // A row counts when its inode is one of the process's, its remote end is the server
            // port on the loopback, and its local port is the client side recorded.
            if (inodes.contains(line.inode) && line.remotePort == serverPort
                && loopback_address(line.remoteAddress))
                sockets << ClientSocket{line.localPort, ipv6};
        }
    }
    return sockets;
}

QSet<int> client_ports_of(qint64 pid, int serverPort)
{
    QSet<int> ports;
    for (const ClientSocket &s : client_sockets_of(pid, serverPort))
        ports.insert(s.localPort);
    return ports;
}

bool loopback_port_in_use(int port)
{
    if (!QFile::exists(QStringLiteral("/proc/net/tcp")))
        return true; // can't tell: taken as live
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        for (const TcpLine &line : tcp_lines(table)) {
            // Only established rows count; a port held by a socket in any other state is reported
            // free.
            if (line.established && line.localPort == port && loopback_address(line.localAddress))
                return true;
        }
    }
    return false;
}

QSet<QString> connections_on(const Server &server)
{
    // GROUP_CONCAT yields NULL when no rows match, which IFNULL turns into an empty string. The
    // querying connection itself is excluded.
    const QString ids = client_value(
        server, server.database,
        QStringLiteral("SELECT IFNULL(GROUP_CONCAT(ID), '') FROM information_schema.PROCESSLIST WHERE DB = '%1' "
                       "AND ID <> CONNECTION_ID()")
            .arg(server.database));
    // SkipEmptyParts makes an empty result an empty set.
    const QStringList list = ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return QSet<QString>(list.cbegin(), list.cend());
}

int end_left_statements(const Server &server, const QSet<QString> &before, const QSet<int> &programPorts,
                        int graceMs)
{
    const QString running =
        QStringLiteral("SELECT IFNULL(GROUP_CONCAT(CONCAT(ID, '@', HOST)), '') FROM information_schema.PROCESSLIST "
                       "WHERE DB = '%1' AND COMMAND = 'Query' AND ID <> CONNECTION_ID()")
            .arg(server.database);
    QElapsedTimer waited;
    waited.start();
    QStringList left;
    for (;;) {
        left.clear();
        // With no program ports, no connection can be shown to be the program's, so the loop ends
        // with nothing to kill.
        if (programPorts.isEmpty())
            break;
        for (const QString &entry :
             client_value(server, server.database, running).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString id = entry.section(QLatin1Char('@'), 0, 0);
            const QString host = entry.section(QLatin1Char('@'), 1);
            bool portRead = false;
            const int port = host.section(QLatin1Char(':'), 1).toInt(&portRead);
            if (before.contains(id) || !host.startsWith(QLatin1String("127.0.0.1:")) || !portRead
                || !programPorts.contains(port) || loopback_port_in_use(port))
                continue;
            left << id;
        }
        // The list is rebuilt on each pass, so a statement that ends within the grace time drops
        // out. With graceMs 2000, that is about twenty polls 100 ms apart.
        if (left.isEmpty() || waited.elapsed() >= graceMs)
            break;
        QThread::msleep(100);
    }
    int ended = 0;
    // Only ids that parse as numbers are killed and counted. The KILL result isn't checked, so the
    // count is of statements sent.
    for (const QString &id : std::as_const(left)) {
        bool number = false;
        const qlonglong n = id.toLongLong(&number);
        if (number) {
            client_value(server, server.database, QStringLiteral("KILL CONNECTION %1").arg(n));
            ++ended;
        }
    }
    return ended;
}

} // namespace bench

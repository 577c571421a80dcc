#pragma once

// Which statements running on the bench's database an ended start of the
// program left behind, and their end. A connection is taken for the ended
// program's only when it is shown to be: its client port was one of the
// program's own sockets to the server, read before the program ended, and
// no socket of this machine holds that port any more. Another client's
// connection (IPv4 or IPv6, on this machine or not) is never ended.

#include "bench_server.h"

#include <QList>
#include <QSet>
#include <QString>

namespace bench {

// A TCP socket of a process connected to the server's port on the loopback.
struct ClientSocket
{
    int localPort = 0;
    bool ipv6 = false; // listed in /proc/net/tcp6 (::1, or ::ffff:127.x.y.z)
};

// The sockets of process `pid` connected to `serverPort` on the loopback
// (its /proc/<pid>/fd matched in /proc/net/tcp and tcp6). Empty when the
// process is gone or its sockets can't be read.
QList<ClientSocket> client_sockets_of(qint64 pid, int serverPort);

// Their client ports.
QSet<int> client_ports_of(qint64 pid, int serverPort);

// Whether an established socket of this machine, IPv4 or IPv6, holds
// `port` as its own on the loopback (a live client of that port). True when
// it can't be told.
bool loopback_port_in_use(int port);

// The connections on the bench's database now, by id.
QSet<QString> connections_on(const Server &server);

// The statements a start left running on the server once its process had
// ended. They get `graceMs` to end there (the server ends a statement at
// its next write to a link that is gone); those still running then are
// ended with their connections and counted, so that the next start meets a
// quiet server without waiting out the server's write timeout (a minute).
// Only a connection opened during the start (not among `before`) from a
// client port of `programPorts` (the program's own, read before it ended)
// that no live socket here holds any more is taken: anyone else's is left.
int end_left_statements(const Server &server, const QSet<QString> &before, const QSet<int> &programPorts,
                        int graceMs);

} // namespace bench

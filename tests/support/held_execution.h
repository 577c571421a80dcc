#pragma once

#include "support/statement_relay.h"

#include <QByteArray>
#include <QList>

#include <atomic>

namespace qtest {

// A relay between a desk and its server that holds back the execution of a
// prepared statement whose text contains `marker` (the packet that runs it,
// COM_STMT_EXECUTE), or a text of statements that contains it (COM_QUERY),
// as a link that flaps holds a write the kernel is still
// sending: the desk's end is cut at once (it sees its link lost, the answer
// unknown), and the server's end stays open and idle until release() passes
// the held packet on, waits for the server's answer and closes that end.
//
// It holds the first `holds` such executions, each after the statement is
// prepared or sent again (a desk that sends the write once more on a new
// link). With
// `landsAtOnce`, each held packet reaches the server at once and is answered
// before the desk's end is cut: the write lands, its answer is lost; release()
// then only closes the server's ends. With `atCommit`, what is held is the
// COMMIT that the desk sends after that execution (a write that runs in a
// transaction of its own ends there), or a text that holds the marker and
// its own COMMIT (a transaction sent whole). drop() closes the server's ends
// without passing the held packets on: they never land.
class HeldExecution
{
public:
    explicit HeldExecution(QByteArray marker, int holds = 1, bool landsAtOnce = false, bool atCommit = false)
        : m_marker(std::move(marker))
        , m_holds(holds)
        , m_landsAtOnce(landsAtOnce)
        , m_atCommit(atCommit)
    {
    }
    ~HeldExecution()
    {
        m_relay.run([this] {
            for (const Held &h : std::as_const(m_held))
                delete h.server;
        });
    }
    quint16 listen(const QString &host, quint16 port) { return m_relay.listen(host, port); }
    bool held() const { return m_heldCount.load() > 0; }
    int heldCount() const { return m_heldCount.load(); }
    // The held packets reach the server in the order they were held, each
    // run before the next goes; then the server's ends of the cut links close.
    void release()
    {
        m_relay.run([this] {
            for (Held &h : m_held) {
                if (!h.server)
                    continue;
                if (!h.landed && h.server->state() == QAbstractSocket::ConnectedState) {
                    h.server->write(h.bytes);
                    h.server->flush();
                    h.server->waitForReadyRead(20000);
                }
                h.server->abort();
                delete h.server;
                h.server = nullptr;
            }
        });
    }

    void drop()
    {
        m_relay.run([this] {
            for (Held &h : m_held) {
                if (!h.server)
                    continue;
                h.server->abort();
                delete h.server;
                h.server = nullptr;
            }
        });
    }

private:
    struct Held
    {
        QTcpSocket *server = nullptr;
        QByteArray bytes;
        bool landed = false;
    };

    // The last whole packet of a piece (3 bytes of length, 1 of sequence,
    // the payload), or the piece itself when it holds none whole.
    static QByteArray lastPacket(const QByteArray &bytes)
    {
        QByteArray last = bytes;
        for (qsizetype at = 0; at + 4 <= bytes.size();) {
            const qsizetype length = qsizetype(quint8(bytes.at(at))) | qsizetype(quint8(bytes.at(at + 1))) << 8
                                     | qsizetype(quint8(bytes.at(at + 2))) << 16;
            if (at + 4 + length > bytes.size())
                break;
            last = bytes.mid(at, 4 + length);
            at += 4 + length;
        }
        return last;
    }

    bool pass(QTcpSocket *client, QTcpSocket *server, const QByteArray &bytes)
    {
        if (m_heldCount.load() >= m_holds)
            return true;
        // The command: the fifth byte of the piece's last packet (a client
        // library sends the close of a statement, which has no answer, in
        // front of its next command). A statement sent as text (COM_QUERY)
        // is held itself; a prepared one at its execution (COM_STMT_EXECUTE).
        const QByteArray packet = lastPacket(bytes);
        const bool text = packet.size() >= 5 && quint8(packet.at(4)) == 0x03;
        const bool whole = m_atCommit && text && packet.contains(m_marker) && packet.contains("COMMIT");
        if (!whole && packet.contains(m_marker) && (m_atCommit || !text)) {
            m_armed = client;
            return true;
        }
        // With atCommit, a whole transaction, or the COMMIT (COM_QUERY) the
        // armed desk sends next; else a text holding the marker, or the armed
        // desk's COM_STMT_EXECUTE.
        const bool ends = whole        ? true
                          : m_atCommit ? m_armed == client && text && packet.mid(5).trimmed().toUpper() == "COMMIT"
                          : text       ? packet.contains(m_marker)
                                       : m_armed == client && packet.size() >= 5 && quint8(packet.at(4)) == 0x17;
        if (!ends)
            return true;
        m_armed = nullptr;
        // The server's end outlives the desk's.
        QObject::disconnect(server, nullptr, client, nullptr);
        server->setParent(nullptr);
        Held h{server, bytes, false};
        if (m_landsAtOnce && server->state() == QAbstractSocket::ConnectedState) {
            server->write(bytes);
            server->flush();
            h.landed = server->waitForReadyRead(20000);
            server->readAll();
        }
        m_held.append(h);
        ++m_heldCount;
        client->abort();
        return false;
    }

    QByteArray m_marker;
    int m_holds = 1;
    bool m_landsAtOnce = false;
    bool m_atCommit = false;
    QTcpSocket *m_armed = nullptr;
    std::atomic<int> m_heldCount{0};
    QList<Held> m_held;
    // Last: its thread ends before the state above goes.
    StatementRelay m_relay{[](QTcpSocket *, const QByteArray &) {},
                           [](QTcpSocket *client, QTcpSocket *, const QByteArray &bytes) { client->write(bytes); },
                           [](QTcpSocket *) {},
                           [this](QTcpSocket *client, QTcpSocket *server, const QByteArray &bytes) {
                               return pass(client, server, bytes);
                           }};
};

} // namespace qtest

#pragma once

#include "support/statement_relay.h"

#include <QByteArray>
#include <QHash>

#include <atomic>

namespace qtest {

// A relay between a desk and its server that loses the answer to the end of
// one write. The first prepared statement whose text holds `marker` runs on
// the server; when the server ends it on its own (it committed as it ran, or
// refused it), its answer is lost; when it runs inside a transaction, the
// transaction's COMMIT goes to the server and that answer is lost. Losing an
// answer closes both ends, as a link that breaks right after the server did
// the work. With refuseAfterLoss(), every connection that comes after that
// is closed as it logs in until acceptLinks() (a server the desk can't reach
// for a while).
class LostWriteAnswer
{
public:
    explicit LostWriteAnswer(QByteArray marker) : m_marker(std::move(marker)) {}
    quint16 listen(const QString &host, quint16 port) { return m_relay.listen(host, port); }
    void refuseAfterLoss() { m_refuseAfterLoss = true; }
    void acceptLinks() { m_refusing = false; }
    int lost() const { return m_lost.load(); }

private:
    enum class Step { None, Executed, InTransaction, Committing };

    static bool isCommand(const QByteArray &bytes, quint8 command)
    {
        return bytes.size() >= 5 && quint8(bytes.at(4)) == command;
    }

    // The server status of an OK packet says that a transaction is open.
    static bool okInTransaction(const QByteArray &answer)
    {
        if (answer.size() < 5 || quint8(answer.at(4)) != 0x00)
            return false;
        int at = 5;
        for (int field = 0; field < 2; ++field) { // affected rows, last insert id
            if (at >= answer.size())
                return false;
            const quint8 first = quint8(answer.at(at));
            at += first < 0xfb ? 1 : first == 0xfc ? 3 : first == 0xfd ? 4 : 9;
        }
        return at < answer.size() && (quint8(answer.at(at)) & 0x01);
    }

    bool pass(QTcpSocket *client, QTcpSocket *, const QByteArray &bytes)
    {
        const bool fresh = !client->property("qtest_seen").toBool();
        client->setProperty("qtest_seen", true);
        if (fresh && m_refusing.load()) {
            client->abort();
            return false;
        }
        if (m_lost.load() > 0)
            return true;
        Step &step = m_steps[client];
        if (step == Step::None && bytes.contains(m_marker))
            m_armed = client;
        else if (m_armed == client && step == Step::None && isCommand(bytes, 0x17)) // COM_STMT_EXECUTE
            step = Step::Executed;
        else if (step == Step::InTransaction && isCommand(bytes, 0x03)
                 && bytes.mid(5).trimmed().toUpper().startsWith("COMMIT"))
            step = Step::Committing;
        return true;
    }

    void fromServer(QTcpSocket *client, QTcpSocket *server, const QByteArray &bytes)
    {
        Step &step = m_steps[client];
        if (step == Step::Executed && okInTransaction(bytes)) {
            step = Step::InTransaction;
        } else if (step == Step::Executed || step == Step::Committing) {
            // Done on the server; its answer is lost with the link.
            step = Step::None;
            m_armed = nullptr;
            if (m_refuseAfterLoss)
                m_refusing = true;
            ++m_lost;
            server->abort();
            client->abort();
            return;
        }
        client->write(bytes);
    }

    QByteArray m_marker;
    std::atomic<bool> m_refuseAfterLoss{false};
    std::atomic<bool> m_refusing{false};
    std::atomic<int> m_lost{0};
    QTcpSocket *m_armed = nullptr;
    QHash<QTcpSocket *, Step> m_steps;
    // Last: its thread ends before the state above goes.
    StatementRelay m_relay{[](QTcpSocket *, const QByteArray &) {},
                           [this](QTcpSocket *c, QTcpSocket *s, const QByteArray &b) { fromServer(c, s, b); },
                           [this](QTcpSocket *c) { m_steps.remove(c); },
                           [this](QTcpSocket *c, QTcpSocket *s, const QByteArray &b) { return pass(c, s, b); }};
};

} // namespace qtest

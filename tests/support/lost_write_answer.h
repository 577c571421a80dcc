#pragma once

#include "support/statement_relay.h"

#include <QByteArray>
#include <QHash>

#include <atomic>

namespace qtest {

// The end of the server's answer to a text of statements, read from its
// pieces: the answers come one per statement, each an OK, an error or a
// result set, and the last is the one that says no more follow (an error
// always ends the text: the server runs nothing after it).
class AnswerEnd
{
public:
    // `deprecateEof`: the program's link asked for result sets that end in
    // an OK packet rather than an EOF packet (its handshake says).
    explicit AnswerEnd(bool deprecateEof = false) : m_deprecateEof(deprecateEof) {}

    // Takes the next piece; true once the whole answer is in.
    bool take(const QByteArray &bytes)
    {
        m_pending += bytes;
        while (!m_done && m_pending.size() >= 4) {
            const qsizetype length = qsizetype(quint8(m_pending[0])) | (qsizetype(quint8(m_pending[1])) << 8)
                                     | (qsizetype(quint8(m_pending[2])) << 16);
            if (m_pending.size() < 4 + length)
                break;
            packet(m_pending.mid(4, length));
            m_pending.remove(0, 4 + length);
        }
        return m_done;
    }

    // The client's capability bit for result sets that end in an OK packet.
    static constexpr quint32 kDeprecateEof = 1u << 24;

private:
    static constexpr quint16 kMoreResults = 0x0008;

    // A length-encoded number at `at` (moved past it).
    static quint64 lengthEncoded(const QByteArray &p, qsizetype &at)
    {
        const quint8 first = at < p.size() ? quint8(p[at]) : 0;
        const int bytes = first < 0xfb ? 0 : first == 0xfc ? 2 : first == 0xfd ? 3 : 8;
        quint64 v = bytes == 0 ? first : 0;
        for (int i = 0; i < bytes && at + 1 + i < p.size(); ++i)
            v |= quint64(quint8(p[at + 1 + i])) << (8 * i);
        at += 1 + bytes;
        return v;
    }
    // The status of an OK packet (its header byte 0x00, or 0xfe ending rows).
    static quint16 okStatus(const QByteArray &p)
    {
        qsizetype at = 1;
        lengthEncoded(p, at); // affected rows
        lengthEncoded(p, at); // last insert id
        return at + 1 < p.size() ? quint16(quint8(p[at]) | (quint8(p[at + 1]) << 8)) : 0;
    }
    void ended(quint16 status)
    {
        m_state = State::Start;
        m_done = !(status & kMoreResults);
    }

    void packet(const QByteArray &p)
    {
        const quint8 head = p.isEmpty() ? 0 : quint8(p[0]);
        switch (m_state) {
        case State::Start:
            if (head == 0xff) {
                m_done = true;
            } else if (head == 0x00) {
                ended(okStatus(p));
            } else {
                qsizetype at = 0;
                m_columnsLeft = lengthEncoded(p, at);
                m_state = State::Columns;
            }
            return;
        case State::Columns:
            if (--m_columnsLeft == 0)
                m_state = m_deprecateEof ? State::Rows : State::ColumnsEnd;
            return;
        case State::ColumnsEnd:
            m_state = State::Rows;
            return;
        case State::Rows:
            if (head == 0xff)
                m_done = true;
            else if (head == 0xfe && !m_deprecateEof && p.size() < 9) // EOF: warnings, then the status
                ended(p.size() >= 5 ? quint16(quint8(p[3]) | (quint8(p[4]) << 8)) : 0);
            else if (head == 0xfe && m_deprecateEof)
                ended(okStatus(p));
            return;
        }
    }

    enum class State { Start, Columns, ColumnsEnd, Rows };
    bool m_deprecateEof = false;
    State m_state = State::Start;
    quint64 m_columnsLeft = 0;
    bool m_done = false;
    QByteArray m_pending;
};

// A relay between a desk and its server that loses the answer to one write:
// the first text of statements (COM_QUERY) that holds `marker` runs on the
// server, which ends it on its own (it committed, or refused a statement of
// it and ran nothing after), and its answer is lost once the server has
// sent all of it, as a link that breaks right after the server did the
// work: both ends are closed. With refuseAfterLoss(), every connection that
// comes after that is closed as it logs in until acceptLinks() (a server the
// desk can't reach for a while).
class LostWriteAnswer
{
public:
    explicit LostWriteAnswer(QByteArray marker) : m_marker(std::move(marker)) {}
    quint16 listen(const QString &host, quint16 port) { return m_relay.listen(host, port); }
    void refuseAfterLoss() { m_refuseAfterLoss = true; }
    void acceptLinks() { m_refusing = false; }
    int lost() const { return m_lost.load(); }

private:
    struct Link
    {
        bool seen = false;
        bool deprecateEof = false;
        bool losing = false;
        AnswerEnd answer;
    };

    bool pass(QTcpSocket *client, QTcpSocket *, const QByteArray &bytes)
    {
        Link &link = m_links[client];
        if (!link.seen) {
            link.seen = true;
            if (m_refusing.load()) {
                client->abort();
                return false;
            }
            // The handshake's answer: the program's capabilities first.
            if (bytes.size() >= 8)
                link.deprecateEof = quint32(quint8(bytes[4]) | (quint8(bytes[5]) << 8) | (quint8(bytes[6]) << 16)
                                            | (quint8(bytes[7]) << 24))
                                    & AnswerEnd::kDeprecateEof;
            return true;
        }
        if (m_lost.load() == 0 && !link.losing && bytes.size() >= 5 && quint8(bytes[4]) == 0x03
            && bytes.contains(m_marker)) {
            link.losing = true;
            link.answer = AnswerEnd(link.deprecateEof);
        }
        return true;
    }

    void fromServer(QTcpSocket *client, QTcpSocket *server, const QByteArray &bytes)
    {
        Link &link = m_links[client];
        if (!link.losing) {
            client->write(bytes);
            return;
        }
        if (!link.answer.take(bytes))
            return; // held: the server is still at it
        // Done on the server; its answer is lost with the link.
        link.losing = false;
        if (m_refuseAfterLoss)
            m_refusing = true;
        ++m_lost;
        server->abort();
        client->abort();
    }

    QByteArray m_marker;
    std::atomic<bool> m_refuseAfterLoss{false};
    std::atomic<bool> m_refusing{false};
    std::atomic<int> m_lost{0};
    QHash<QTcpSocket *, Link> m_links;
    // Last: its thread ends before the state above goes.
    StatementRelay m_relay{{},
                           [this](QTcpSocket *c, QTcpSocket *s, const QByteArray &b) { fromServer(c, s, b); },
                           [this](QTcpSocket *c) { m_links.remove(c); },
                           [this](QTcpSocket *c, QTcpSocket *s, const QByteArray &b) { return pass(c, s, b); }};
};

} // namespace qtest

#pragma once

// The simulated central telephony server (tests/peers/cti_server.py) on
// 127.0.0.1 and a free port: the lines the program sends come back as the
// server received them; commands make it send frames, texts and junk, close
// its clients or restart. Every wait is bounded.

#include "support/python_peer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QtTest>

namespace qtest {

class CtiServerPeer : public PythonPeer
{
public:
    CtiServerPeer() : PythonPeer(QStringLiteral("cti_server.py"), {}) {}
    // The lines the server received, in order.
    QStringList received()
    {
        pump();
        QStringList out;
        for (const QString &l : std::as_const(m_lines))
            if (l.startsWith(QLatin1String("RX ")))
                out << QUrl::fromPercentEncoding(l.mid(3).toLatin1());
        return out;
    }
    bool waitForReceived(int n, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return received().size() >= n; }, timeoutMs);
    }
    int connects()
    {
        pump();
        return count(QStringLiteral("CONNECT"));
    }
    bool waitForConnects(int n, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return connects() >= n; }, timeoutMs);
    }
};

} // namespace qtest

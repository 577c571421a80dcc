#pragma once

// The simulated manager interface of an IP exchange (tests/peers/ami_server.py)
// on 127.0.0.1 and a free port: the actions the program sends come back as
// the exchange received them; commands make it send events, raw bytes and
// split or batched writes, or close its clients. Every wait is bounded.

#include "support/python_peer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QtTest>

namespace qtest {

class AmiServerPeer : public PythonPeer
{
public:
    AmiServerPeer(const QString &user, const QString &secret)
        : PythonPeer(QStringLiteral("ami_server.py"), {QStringLiteral("--user"), user, QStringLiteral("--secret"), secret})
    {
    }
    // The actions the exchange received, bytes as sent, in order.
    QList<QByteArray> actions()
    {
        pump();
        QList<QByteArray> out;
        for (const QString &l : std::as_const(m_lines))
            if (l.startsWith(QLatin1String("ACTION ")))
                out << QByteArray::fromPercentEncoding(l.mid(7).toLatin1());
        return out;
    }
    bool waitForActions(int n, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return actions().size() >= n; }, timeoutMs);
    }
    int connects()
    {
        pump();
        return count(QStringLiteral("CONNECT"));
    }
};

} // namespace qtest

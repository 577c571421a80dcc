#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace qtest {

// A pty pair made by socat, as the serial port of a device: the program
// opens one end, the test or a simulated device the other. Every wait is
// bounded; socat ends with the object.
class PtyPair
{
public:
    PtyPair() = default;
    ~PtyPair()
    {
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.terminate();
            if (!m_socat.waitForFinished(2000)) {
                m_socat.kill();
                m_socat.waitForFinished(2000);
            }
        }
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    // Starts socat and waits until both ends are there.
    bool open()
    {
        if (!m_dir.isValid())
            return false;
        m_programEnd = m_dir.filePath(QStringLiteral("host"));
        m_deviceEnd = m_dir.filePath(QStringLiteral("box"));
        m_socat.start(QStringLiteral("socat"),
                      {QStringLiteral("-d"), QStringLiteral("-d"),
                       QStringLiteral("pty,raw,echo=0,link=%1").arg(m_programEnd),
                       QStringLiteral("pty,raw,echo=0,link=%1").arg(m_deviceEnd)});
        if (!m_socat.waitForStarted(30000))
            return false;
        return QTest::qWaitFor([&] { return QFileInfo::exists(m_programEnd) && QFileInfo::exists(m_deviceEnd); },
                               60000);
    }

    // The end the program opens, and the device's (absolute paths).
    QString programEnd() const { return m_programEnd; }
    QString deviceEnd() const { return m_deviceEnd; }
    // A folder of the pair's own, for the device's files.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_programEnd;
    QString m_deviceEnd;
    QProcess m_socat;
};

} // namespace qtest

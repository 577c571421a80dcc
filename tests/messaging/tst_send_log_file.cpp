// The send log holds the names and numbers of recipients: the file is its
// user's alone from its creation, an older file readable by others is
// narrowed at the next block, and the log is kept from growing without end
// (one older log kept, owner-only as well).
#include "support/file_mode_watch.h"
#include "support/temp_program_folder.h"

#include "messaging/send_log_file.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QtTest>

using namespace quorvic;

namespace {

// The bound the messaging page gives (docs/messaging.md): past 1 MiB the log
// becomes the older log.
constexpr qsizetype kBound = 1024 * 1024;

QString old_log_path()
{
    return program_path(QStringLiteral("Log/send_log.old.txt"));
}

} // namespace

class TestSendLogFile : public QObject
{
    Q_OBJECT

private slots:
    void ownerOnly_data()
    {
        QTest::addColumn<QByteArray>("before"); // the log before the block; empty: no file
        QTest::newRow("new log") << QByteArray();
        QTest::newRow("log an older version left readable") << QByteArray("[2026-12-01 10:00:00] 예전 기록\n\n");
    }
    void ownerOnly()
    {
        QFETCH(QByteArray, before);
        qtest::TempProgramFolder home;
        const QString log = send_log_path();
        QVERIFY(QDir().mkpath(QFileInfo(log).absolutePath()));
        if (!before.isEmpty()) {
            QVERIFY(home.writeFile(QStringLiteral("Log/send_log.txt"), before));
            QVERIFY(QFile::setPermissions(log, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                   | QFile::ReadOther));
        }
        qtest::FileModeWatch watch(log);
        QVERIFY(watch.ok());
        {
            // Without a narrowing umask a file made with wider rights would
            // keep them.
            qtest::UmaskScope umask(0);
            QString error;
            QVERIFY2(append_send_log(QStringLiteral("사용자가 발송 중지"), {QStringLiteral("보내지 않음 (전송실패) : 김'철수 010-1234-5678")},
                                     &error),
                     qPrintable(error));
        }
        QCOMPARE(qtest::file_mode(log), 0600);
        watch.collect();
        if (before.isEmpty()) {
            QVERIFY(watch.appeared());
            QVERIFY2(!watch.modeChanged(), "made with wider rights first, narrowed after");
        }
        const QString text = QString::fromUtf8(home.readFile(QStringLiteral("Log/send_log.txt")));
        QVERIFY(text.startsWith(QString::fromUtf8(before)));
        QVERIFY(text.endsWith(QStringLiteral("사용자가 발송 중지\n보내지 않음 (전송실패) : 김'철수 010-1234-5678\n\n")));
        QVERIFY(!QFileInfo::exists(old_log_path()));
    }

    // Past its bound the log becomes the one older log (replacing an older
    // one); the new block starts a log of its own, whole.
    void keptFromGrowingWithoutEnd()
    {
        qtest::TempProgramFolder home;
        QVERIFY(home.writeFile(QStringLiteral("Log/send_log.old.txt"), "the oldest\n"));
        const QByteArray full = QByteArray(kBound - 1, 'x') + '\n';
        QVERIFY(home.writeFile(QStringLiteral("Log/send_log.txt"), full));
        QVERIFY(QFile::setPermissions(send_log_path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const QStringList lines{QStringLiteral("총 1 명 : 성공 0 / 실패 1")};
        QVERIFY(append_send_log(QStringLiteral("프로그램 종료로 발송 중지"), lines));
        QCOMPARE(home.readFile(QStringLiteral("Log/send_log.old.txt")), full);
        QCOMPARE(qtest::file_mode(old_log_path()), 0600);
        const QString text = QString::fromUtf8(home.readFile(QStringLiteral("Log/send_log.txt")));
        QVERIFY2(text.startsWith(QLatin1Char('[')) && text.endsWith(QStringLiteral("발송 중지\n총 1 명 : 성공 0 / 실패 1\n\n")),
                 qPrintable(text));
        QCOMPARE(qtest::file_mode(send_log_path()), 0600);
        // Under the bound the log grows.
        QVERIFY(append_send_log(QStringLiteral("사용자가 발송 중지"), lines));
        QCOMPARE(QString::fromUtf8(home.readFile(QStringLiteral("Log/send_log.txt"))).count(QLatin1Char('[')), 2);
        QCOMPARE(home.readFile(QStringLiteral("Log/send_log.old.txt")), full);
    }
};

QTEST_GUILESS_MAIN(TestSendLogFile)
#include "tst_send_log_file.moc"

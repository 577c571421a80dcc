// The update and notice check against a real FTP server on 127.0.0.1.
#include "shell/maintenance/update_check.h"

#include "base/version.h"
#include "settings/program_settings.h"
#include "support/ftp_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvic;

namespace {

const QString kVersion = QStringLiteral("Ver:01.00_2015/01/01:0"); // digits 0100201501010
const QString kLastCheck = QStringLiteral("202612031200");           // 3 December 12:00
const QDateTime kNow(QDate(2026, 12, 13), QTime(14, 30));            // 13 December 14:30

// A port on 127.0.0.1 where nothing listens.
int closed_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    void digitsAndHost();
    void outcomes_data();
    void outcomes();
    void unreachableServer();
    void newestWinsWhateverTheOrder();
    void installedVersionAgainstServerNames_data();
    void installedVersionAgainstServerNames();
    void workerDeliversBySignal();
};

void TestUpdateCheck::digitsAndHost()
{
    QCOMPARE(collect_digits(kVersion), QByteArray("0100201501010"));
    QCOMPARE(collect_digits(QStringLiteral("1234567890123456789012345678")).size(), 24);
    QCOMPARE(update_host_part(QStringLiteral("ftp.example.test/pub")), QStringLiteral("ftp.example.test"));
    QCOMPARE(update_host_part(QStringLiteral("10.0.0.5\\share x")), QStringLiteral("10.0.0.5"));
}

void TestUpdateCheck::outcomes_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("notice");

    QTest::newRow("empty folder") << QStringList{} << -1 << QString() << QString();
    QTest::newRow("same version") << QStringList{"last_0100201501010.zip"} << -1 << QString() << QString();
    QTest::newRow("older version") << QStringList{"last_0099201401010.zip"} << -1 << QString() << QString();
    QTest::newRow("newer version") << QStringList{"last_0101201607010.zip", "readme.txt"} << 1
                                   << "0101201607010.zip" << QString();
    QTest::newRow("notice before last check") << QStringList{"notice_202612011000.htm"} << -1 << QString()
                                              << QString();
    QTest::newRow("notice since last check") << QStringList{"notice_202612101000.htm"} << 2 << QString()
                                             << "202612101000";
    QTest::newRow("notice later than now") << QStringList{"notice_202612131431.htm"} << -1 << QString()
                                           << QString();
    QTest::newRow("notice one minute ago") << QStringList{"notice_202612131429.htm"} << 2 << QString()
                                           << "202612131429";
    QTest::newRow("both new") << QStringList{"last_0101201607010.zip", "notice_202612101000.htm"} << 3
                              << "0101201607010.zip" << "202612101000";
    QTest::newRow("Hangul and odd names") << QStringList{"공지사항.txt", "notice_.txt", "last_"} << -1
                                          << QString() << QString();
}

void TestUpdateCheck::outcomes()
{
    QFETCH(QStringList, files);
    QFETCH(int, code);
    QFETCH(QString, version);
    QFETCH(QString, notice);

    qtest::FtpServer server;
    QVERIFY(server.start(files));
    const UpdateCheckResult result = check_update_server(server.account(), kVersion, kLastCheck, kNow);
    QCOMPARE(result.code, code);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    if (result.newVersion())
        QCOMPARE(result.version, version);
    if (result.newNotice())
        QCOMPARE(result.notice, notice);
}

void TestUpdateCheck::unreachableServer()
{
    // Nothing listens.
    UpdateServerAccount account{QStringLiteral("127.0.0.1"), QString::number(closed_port()),
                                QStringLiteral("QuorvicId"), QStringLiteral("Plimbrowet")};
    UpdateCheckResult result = check_update_server(account, kVersion, kLastCheck, kNow);
    QCOMPARE(result.code, -1);
    QVERIFY(!result.error.isEmpty());

    // Login refused, although the folder holds a newer version.
    qtest::FtpServer server;
    QVERIFY(server.start({"last_0101201607010.zip"}));
    result = check_update_server(server.account(QStringLiteral("wrong")), kVersion, kLastCheck, kNow);
    QCOMPARE(result.code, -1);
    QVERIFY(!result.error.contains(QStringLiteral("wrong")));

    // The placeholder of an unconfigured installation is never looked up.
    account.host = QStringLiteral("update.quorvic.example");
    result = check_update_server(account, kVersion, kLastCheck, kNow);
    QCOMPARE(result.code, -1);
    QCOMPARE(result.error, QStringLiteral("update server not configured"));

    // No host at all.
    account.host.clear();
    QCOMPARE(check_update_server(account, kVersion, kLastCheck, kNow).code, -1);
}

void TestUpdateCheck::newestWinsWhateverTheOrder()
{
    // A future notice listed last must not replace the due one, and the
    // newest version is offered even when an older one comes after it.
    const QStringList names{"notice_202612101000.htm", "last_0102201701010.zip", "notice_202612051000.htm",
                            "last_0101201607010.zip", "notice_209901010000.htm"};
    const UpdateCheckResult result = evaluate_update_listing(names, kVersion, kLastCheck, kNow);
    QCOMPARE(result.code, 3);
    QCOMPARE(result.version, QStringLiteral("0102201701010.zip"));
    QCOMPARE(result.notice, QStringLiteral("202612101000"));

    // Listed names become plain text: nothing after a separator survives.
    const UpdateCheckResult odd = evaluate_update_listing({"notice_20261210/../x"}, kVersion, kLastCheck, kNow);
    QCOMPARE(odd.notice, QStringLiteral("20261210"));
}

// The installed version is the build's, in the version text's own form, so
// that a server's "last_" name newer by one digit anywhere in it (the date
// above all) is offered, and one that is not newer is not.
void TestUpdateCheck::installedVersionAgainstServerNames_data()
{
    QTest::addColumn<int>("days");   // the name's date against the installed one
    QTest::addColumn<int>("builds"); // its build number against the installed one
    QTest::addColumn<int>("code");
    QTest::newRow("the same") << 0 << 0 << -1;
    QTest::newRow("a day later") << 1 << 0 << 1;
    QTest::newRow("a day earlier") << -1 << 0 << -1;
    QTest::newRow("the next build") << 0 << 1 << 1;
}

void TestUpdateCheck::installedVersionAgainstServerNames()
{
    QFETCH(int, days);
    QFETCH(int, builds);
    QFETCH(int, code);
    const QString installed = ProgramSettings().version;
    QCOMPARE(installed, QStringLiteral("Ver:") + QString::fromUtf8(program_version()));
    static const QRegularExpression form(
        QStringLiteral("^Ver:(\\d\\d)\\.(\\d\\d)_(\\d{4}/\\d\\d/\\d\\d):(\\d+)$"));
    const QRegularExpressionMatch m = form.match(installed);
    QVERIFY2(m.hasMatch(), qPrintable(installed));
    const QDate date = QDate::fromString(m.captured(3), QStringLiteral("yyyy/MM/dd"));
    QVERIFY(date.isValid());
    // A name as the server lists it: "last_" and the digits of its version text.
    const QString name = QStringLiteral("last_%1%2%3%4.zip")
                             .arg(m.captured(1), m.captured(2), date.addDays(days).toString(QStringLiteral("yyyyMMdd")))
                             .arg(m.captured(4).toInt() + builds);
    const UpdateCheckResult result = evaluate_update_listing({name}, installed, kLastCheck, kNow);
    QCOMPARE(result.code, code);
    if (code == 1)
        QCOMPARE(QStringLiteral("last_") + result.version, name);
}

void TestUpdateCheck::workerDeliversBySignal()
{
    qtest::FtpServer server;
    QVERIFY(server.start({"notice_202612101000.htm"}));
    UpdateChecker checker;
    QSignalSpy spy(&checker, &UpdateChecker::finished);
    checker.start(server.account(), kVersion, kLastCheck, kNow);
    QVERIFY(checker.isRunning());
    QVERIFY(spy.wait(20000));
    const auto result = spy.at(0).at(0).value<UpdateCheckResult>();
    QCOMPARE(result.code, 2);
    QCOMPARE(result.notice, QStringLiteral("202612101000"));
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"

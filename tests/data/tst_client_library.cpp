// The database client library under a name of its own: a copy of the
// system's library and of Qt's MySQL driver whose names (the library's file
// name, its soname and the driver's reference to it) are another, loaded as
// a newer client library would be. The program finds the library's calls
// through the driver all the same, and a read cut off mid-result still fails.
#include "data/client_library.h"
#include "data/db_link.h"
#include "data/row_stream.h"
#include "support/private_server.h"
#include "support/result_breaker.h"

#include <QDateTime>
#include <QDir>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <fcntl.h>

using namespace quorvic;

namespace {

// The same length as the name it stands for: the copies' name tables keep
// their layout.
constexpr char kSystemName[] = "libmariadb.so.3";
constexpr char kOtherName[] = "libquorvic.so.3";
static_assert(sizeof kSystemName == sizeof kOtherName);

// A copy of `from` at `to` with every mention of the client library's name
// replaced by the other one.
bool copy_renamed(const QString &from, const QString &to, QString *error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = from + QStringLiteral(": ") + in.errorString();
        return false;
    }
    QByteArray bytes = in.readAll();
    if (!bytes.contains(kSystemName)) {
        *error = from + QStringLiteral(" does not name ") + QLatin1String(kSystemName);
        return false;
    }
    bytes.replace(kSystemName, kOtherName);
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        *error = to + QStringLiteral(": ") + out.errorString();
        return false;
    }
    return true;
}

} // namespace

class TestClientLibrary : public QObject
{
    Q_OBJECT
    QTemporaryDir m_copies;
    qtest::PrivateServer m_server;
    LinkParams m_params;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORVIC_TEST_DB_HOST"))
            QSKIP("no test database server (run through scripts/test)");
        QVERIFY(m_copies.isValid());
        // Nothing of the database client is loaded yet in this process.
        QVERIFY(!::dlopen(kSystemName, RTLD_LAZY | RTLD_NOLOAD));
        const QString driver =
            QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/sqldrivers/libqsqlmysql.so");
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {driver});
        QVERIFY(ldd.waitForFinished(30000));
        const QRegularExpression line(QStringLiteral("%1 => (\\S+)").arg(QRegularExpression::escape(QLatin1String(kSystemName))));
        const QRegularExpressionMatch found = line.match(QString::fromLocal8Bit(ldd.readAllStandardOutput()));
        QVERIFY2(found.hasMatch(), "the driver does not load the system's client library");

        QString error;
        QVERIFY(QDir().mkpath(m_copies.filePath(QStringLiteral("plugins/sqldrivers"))));
        const QString library = m_copies.filePath(QLatin1String(kOtherName));
        QVERIFY2(copy_renamed(found.captured(1), library, &error), qPrintable(error));
        QVERIFY2(copy_renamed(driver, m_copies.filePath(QStringLiteral("plugins/sqldrivers/libqsqlmysql.so")), &error),
                 qPrintable(error));
        // Loaded first, the library under its other name is the one the
        // driver's copy is bound to when it is loaded; the driver is then
        // taken from the copies only.
        QVERIFY2(::dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL), ::dlerror());
        QCoreApplication::setLibraryPaths({m_copies.filePath(QStringLiteral("plugins"))});

        QVERIFY2(m_server.create(QStringLiteral("qlib"), QStringLiteral("qlib"), QStringLiteral("qlib pw")),
                 qPrintable(m_server.error()));
        m_params = {QStringLiteral("QMYSQL"), QStringLiteral("127.0.0.1"), QStringLiteral("qlib"),
                    QStringLiteral("qlib"), QStringLiteral("qlib pw"), link_options(30), m_server.port().toInt()};
    }

    // Found through the driver, under the other name; no library of the
    // usual names is there to be found by name.
    void foundUnderAnotherName()
    {
        const ClientLibrary &library = client_library();
        QVERIFY(library.found());
        QVERIFY2(library.file.endsWith(QLatin1String(kOtherName)), qPrintable(library.file));
        QVERIFY(!::dlopen(kSystemName, RTLD_LAZY | RTLD_NOLOAD));
        QVERIFY(!::dlopen("libmysqlclient.so.21", RTLD_LAZY | RTLD_NOLOAD));
    }

    // A read whose connection is ended while its rows come fails as a lost
    // link, its result stored by the driver or streamed; and the link's
    // socket, read through the library, is close-on-exec.
    void readCutMidResultFails_data()
    {
        QTest::addColumn<bool>("freeze"); // the server frozen, else the connection ended
        QTest::addColumn<bool>("streamed");
        for (const bool freeze : {true, false})
            for (const bool streamed : {false, true})
                QTest::addRow("%s, %s", freeze ? "frozen" : "killed", streamed ? "streamed" : "stored")
                    << freeze << streamed;
    }
    void readCutMidResultFails()
    {
        QFETCH(bool, freeze);
        QFETCH(bool, streamed);
        const auto thaw = qScopeGuard([this] { m_server.thaw(); });
        const QString marker = QStringLiteral("renamed_cut_%1").arg(QDateTime::currentMSecsSinceEpoch());
        const QString sql =
            QStringLiteral("SELECT seq, REPEAT('x', 3000), SLEEP(0.01), '%1' FROM seq_1_to_2000 WHERE seq > ?")
                .arg(marker);
        const QString name = QStringLiteral("renamed_link");
        int rows = 0;
        bool ok = false;
        bool closeOnExec = false;
        QSqlError error;
        {
            // A frozen server is given up after the read timeout.
            QSqlDatabase db = add_link(name, m_params, link_options(2));
            QVERIFY2(open_link(db), qPrintable(db.lastError().text()));
            const int socket = link_socket(db);
            closeOnExec = socket > 2 && (::fcntl(socket, F_GETFD) & FD_CLOEXEC);
            qtest::ResultBreaker breaker(m_server, marker,
                                         freeze ? qtest::ResultBreaker::How::Freeze : qtest::ResultBreaker::How::Kill);
            if (streamed) {
                ok = stream_rows(db, sql, {0}, [&rows](const StreamedRow &) { return ++rows > 0; }, &error);
            } else {
                QSqlQuery q(db);
                ok = run_statement(db, q, sql, StatementKind::Read, [](QSqlQuery &b) { b.addBindValue(0); }, &error);
                while (q.next())
                    ++rows;
            }
            QVERIFY2(breaker.broken() > 0, qPrintable(error.text()));
            close_link(db);
        }
        QSqlDatabase::removeDatabase(name);
        QVERIFY2(!ok, qPrintable(QStringLiteral("a success with %1 of 2000 rows").arg(rows)));
        QVERIFY2(is_link_lost(error), qPrintable(error.text()));
        QVERIFY(closeOnExec);
    }
};

QTEST_MAIN(TestClientLibrary)
#include "tst_client_library.moc"

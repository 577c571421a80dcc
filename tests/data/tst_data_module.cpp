/*
 * Tests how DataModule reaches its database and what it leaves when it can't. Parameters are built
 * from a DatabaseLocation or address.ini, or taken whole from the __MYSQL_CONNECT.inf override
 * file, which adds none of the built ones. A failed connect leaves the restruct.rbd marker and
 * shows ConnectErrorDialog only when asked to. The same class also checks the dialog's layout, the
 * splash screen's corner, and the forwarding of caller pop-ups to the member list. init clears the
 * override, the marker and address.ini, so each test starts with none of them and writes what it
 * needs under m_home.
 */
#include "support/screenshots.h"
#include "support/dm_fixture.h"
#include "data/data_module.h"
#include "telephony/call_record.h"
#include "shell/connect_error_dialog.h"
#include "shell/splash_screen.h"
#include "settings/database_location.h"

#include <algorithm>

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

// The data module's connection: built parameters, the override file that
// replaces them all, and what a failed connection leaves behind.
class TestDataModule : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    // The program folder under test; the override, the marker and address.ini are read and written
    // relative to it.
    TempProgramFolder m_home;
    // A port that was bound and then released in initTestCase, used wherever a connection is meant
    // to fail.
    quint16 m_closedPort = 0;

    // The override file and the marker both live under m_home, so init can remove them before each
    // test.
    QString overridePath() const { return m_home.filePath(QStringLiteral("system/__MYSQL_CONNECT.inf")); }
    QString markerPath() const { return m_home.filePath(QStringLiteral("restruct.rbd")); }

private slots:
    void initTestCase()
    {
        // Listening on port 0 lets the system pick a free port; closing the server at once leaves
        // a port that no test server holds.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_closedPort = probe.serverPort();
        probe.close();
    }
    void init()
    {
        // Without this, a file written by one test would still steer the connect of the next.
        QFile::remove(overridePath());
        QFile::remove(markerPath());
        QFile::remove(m_home.filePath(QStringLiteral("system/address.ini")));
    }

    // The expected list fixes both the order and the names of the eight pairs. The database name
    // keeps only what precedes its first dot: "qvr.backup.old" gives "qvr".
    void builtParameters()
    {
        DatabaseLocation loc;
        loc.database_server_domain = QStringLiteral("127.0.0.1");
        loc.database_server_port = 3307;
        loc.database_name = QStringLiteral("qvr.backup.old");
        const ConnectionParameters p = build_connection_parameters(loc, QStringLiteral("qvr_db"), QStringLiteral("kov%^&*"));
        const ConnectionParameters expected{
            {QStringLiteral("Server"), QStringLiteral("127.0.0.1")}, {QStringLiteral("Port"), QStringLiteral("3307")},
            {QStringLiteral("Database"), QStringLiteral("qvr")},     {QStringLiteral("User_Name"), QStringLiteral("qvr_db")},
            {QStringLiteral("Password"), QStringLiteral("kov%^&*")}, {QStringLiteral("CharacterSet"), QStringLiteral("utf8")},
            {QStringLiteral("DriverID"), QStringLiteral("MySQL")},   {QStringLiteral("Secure_auth"), QStringLiteral("0")}};
        QCOMPARE(p, expected);
        loc.database_name = QStringLiteral("qvr");
        // Index 2 is the Database pair in the order above; a name without a dot is kept whole,
        // even with an empty user and password.
        QCOMPARE(build_connection_parameters(loc, {}, {}).at(2).second, QStringLiteral("qvr"));
    }

    // Built from address.ini: the file's server, port and database and the
    // configured database account.
    void builtFromTheSettingsFile()
    {
        QTEST_REQUIRE_DB(m_db);
        // The name is written as "<test database>.extra", so the connect succeeds only if the
        // suffix after the dot is dropped.
        QVERIFY(m_home.writeFile(QStringLiteral("system/address.ini"),
                                 QStringLiteral("[DATABASE_PATH]\r\ndatabase_server_domain=%1\r\ndatabase_server_port=%2\r\n"
                                                "database_name=%3.extra\r\ndatabase_user=%4\r\ndatabase_password=%5\r\n")
                                     .arg(m_db.host())
                                     .arg(m_db.port())
                                     .arg(m_db.name(), m_db.user(), m_db.password())
                                     .toUtf8()));
        DataModule dm;
        QVERIFY2(dm.connectDatabase(false), qPrintable(dm.lastConnectError()));
        QCOMPARE(dm.db().databaseName(), m_db.name());
        // A successful connect must leave no marker behind.
        QVERIFY(!QFile::exists(markerPath()));
    }

    // With the override file present, none of the built parameters is used:
    // the address.ini location points nowhere, the file reaches the server.
    void overrideReplacesEveryParameter()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(m_home.writeFile(QStringLiteral("system/address.ini"),
                                 QStringLiteral("[DATABASE_PATH]\r\ndatabase_server_domain=127.0.0.1\r\n"
                                                "database_server_port=%1\r\ndatabase_name=wrong\r\n")
                                     .arg(m_closedPort)
                                     .toUtf8()));
        // The address.ini above names the closed port and a database called "wrong", so reaching
        // the server here proves the override file supplied every parameter.
        QVERIFY(point_at_test_db(m_home, m_db));
        DataModule dm;
        QVERIFY2(dm.connectDatabase(false), qPrintable(dm.lastConnectError()));
        const ConnectionParameters used = dm.lastConnectionParameters();
        QCOMPARE(used.size(), 7); // the file's seven lines, nothing added
        QCOMPARE(used.at(1), qMakePair(QStringLiteral("Port"), QString::number(m_db.port())));
        QCOMPARE(dm.db().port(), m_db.port());
        QCOMPARE(dm.db().databaseName(), m_db.name());
        QSqlQuery q(dm.db());
        // A real query, not just an open handle, proves the link reaches the test schema.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM userinfo")) && q.next());

        // Connected: a changed file is not read again until a new connect.
        QVERIFY(m_home.writeFile(QStringLiteral("system/__MYSQL_CONNECT.inf"), "Server=127.0.0.1\nPort=1\n"));
        // The file now names port 1, yet this connect still succeeds on the open link; only after
        // the disconnect does the new file make the connect fail.
        QVERIFY(dm.connectDatabase(false));
        QVERIFY(dm.db().isOpen());
        dm.disconnectDatabase();
        QVERIFY(!dm.db().isOpen());
        QVERIFY(!dm.connectDatabase(false));
    }

    // A file that lacks a parameter leaves it unset instead of taking the
    // built one (here: no database, no user).
    void overrideNamesThemAll()
    {
        // The keys differ in case, and there is one unknown key and one blank line. A size of 4
        // means the blank line is dropped and the unknown key is kept. "Password=a=b " splits at
        // the first '=' only, and the trailing blank survives once the CR is removed.
        QVERIFY(m_home.writeFile(QStringLiteral("system/__MYSQL_CONNECT.inf"),
                                 "server=10.1.2.3\r\nPORT=4406\r\nunknown=1\r\n\r\nPassword=a=b \r\n"));
        bool exists = false;
        const ConnectionParameters p = read_connection_override(overridePath(), &exists);
        QVERIFY(exists);
        QCOMPARE(p.size(), 4);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("apply_test"));
        db.setDatabaseName(QStringLiteral("before"));
        db.setUserName(QStringLiteral("before"));
        // The database and user were set beforehand; the checks below show that applying the file
        // clears any parameter it lacks rather than keeping it.
        apply_connection_parameters(p, db);
        QCOMPARE(db.hostName(), QStringLiteral("10.1.2.3"));
        QCOMPARE(db.port(), 4406);
        QCOMPARE(db.databaseName(), QString());
        QCOMPARE(db.userName(), QString());
        QCOMPARE(db.password(), QStringLiteral("a=b "));
        // The handle is dropped before removeDatabase, so no copy of the connection is still in
        // use when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("apply_test"));
        // A missing file is reported through exists being false.
        read_connection_override(m_home.filePath(QStringLiteral("system/none.inf")), &exists);
        QVERIFY(!exists);
    }

    // A failed connection with the error flag off shows nothing and leaves
    // the marker; with it on, the dialog shows once.
    void failedConnection()
    {
        QVERIFY(m_home.writeFile(QStringLiteral("system/__MYSQL_CONNECT.inf"),
                                 QStringLiteral("Server=127.0.0.1\nPort=%1\nDatabase=x\nUser_Name=y\nPassword=z\n")
                                     .arg(m_closedPort)
                                     .toUtf8()));
        // The marker starts with content, so its recreation shows up as an empty file.
        QVERIFY(m_home.writeFile(QStringLiteral("restruct.rbd"), "old content"));
        DataModule dm;
        install_connect_error_dialog(dm);
        int dialogs = 0;
        QString said;
        // The answerer records the dialog's text, saves a screenshot and clicks Close. Any other
        // modal window is closed, so no modal loop blocks the test.
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *d = qobject_cast<ConnectErrorDialog *>(w)) {
                ++dialogs;
                said = d->Label1->text() + QLatin1Char('\n') + d->labDetail->text();
                d->grab().save(qtest::shot_path(QStringLiteral("connect_error.png")));
                d->bcmdClose->click();
            } else {
                w->close();
            }
        });
        // With the flag false, no dialog appears, yet the error text and the marker are still
        // produced.
        QVERIFY(!dm.connectDatabase(false));
        QCOMPARE(dialogs, 0);
        QVERIFY(QFile::exists(markerPath()));
        QCOMPARE(m_home.readFile(QStringLiteral("restruct.rbd")), QByteArray()); // made again, empty
        QVERIFY(!dm.lastConnectError().isEmpty());

        // The marker is removed so that the second failure must make it again.
        QFile::remove(markerPath());
        QVERIFY(!dm.connectDatabase(true));
        QCOMPARE(dialogs, 1);
        QVERIFY(QFile::exists(markerPath()));
        // The dialog says it in Korean first, the driver's own text after.
        const QString firstLine = said.section(QLatin1Char('\n'), 0, 0);
        // The first line must hold at least one Hangul syllable, which means a code point from
        // U+AC00 through U+D7A3.
        const bool korean = std::any_of(firstLine.cbegin(), firstLine.cend(), [](QChar c) {
            return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3;
        });
        QVERIFY2(korean, qPrintable(said));
        const QString driver = dm.lastConnectError().trimmed();
        QVERIFY(!driver.isEmpty());
        // A position above 0 means the driver's text is present but does not open the message.
        QVERIFY2(said.indexOf(driver) > 0, qPrintable(said));
    }

    void connectErrorDialogLayout()
    {
        ConnectErrorDialog dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("데이터베이스 연결"));
        QVERIFY(dlg.Label1->text().startsWith(QStringLiteral("DATABASE 연결에 실패했습니다.\n확인 후 다시 시작해 주세요.\n\n")));
        // The program runs on one system: the text sends nobody to another's versions.
        for (const char *other : {"윈도우", "비스타", "Windows", "XP", "Vista"})
            QVERIFY2(!dlg.Label1->text().contains(QString::fromUtf8(other), Qt::CaseInsensitive), other);
        // Without a reason from the driver there is no empty line for it.
        QVERIFY(dlg.labDetail->isHidden());
        QCOMPARE(dlg.bcmdClose->text(), QStringLiteral("닫기"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QRect screen = dlg.screen()->geometry();
        // The frame's top is one full frame height above a vertically centred position. For
        // example, with a 1080-pixel screen and a 200-pixel frame: 540 − 100 − 200 = 240.
        QCOMPARE(dlg.frameGeometry().top(), screen.height() / 2 - dlg.frameGeometry().height() / 2 - dlg.frameGeometry().height());
    }

    void splashAtBottomRight()
    {
        SplashScreen logo;
        logo.show();
        // The corner is taken from the available geometry, so the logo's right and bottom edges
        // meet the work area's, not the full screen's.
        logo.moveToWorkAreaCorner();
        const QRect area = logo.screen()->availableGeometry();
        QCOMPARE(logo.geometry().right(), area.right());
        QCOMPARE(logo.geometry().bottom(), area.bottom());
        // A Space key press dismisses the splash.
        QTest::keyClick(&logo, Qt::Key_Space);
        QVERIFY(!logo.isVisible());
    }

    // The caller pop-ups reach the member list only while it is open.
    void forwardsToTheOpenMemberList()
    {
        // FakeList is a QWidget so it fits the forms' frmListdata slot. Each sink call is recorded
        // as text, so the order of forwarded calls can be compared.
        struct FakeList : QWidget, MemberListSink
        {
            QStringList seen;
            bool openMemberBySummary(const MemberSummary &s) override
            {
                seen << QStringLiteral("open ") + s.OID;
                return true;
            }
            void appendUnknownCaller(const CallRecord &c, const MemberSummary &) override
            {
                seen << QStringLiteral("append ") + c.TELNO;
            }
            void findByPhone(const QString &number) override { seen << QStringLiteral("find ") + number; }
            void openMemberByOid(const QString &oid) override { seen << QStringLiteral("oid ") + oid; }
            void appendCallerNumber(const CallRecord &c) override { seen << QStringLiteral("number ") + c.TELNO; }
        };
        DataModule dm;
        MemberSummary s;
        s.OID = QStringLiteral("m1");
        CallRecord call;
        call.TELNO = QStringLiteral("010-1234-5678");
        // With no list set, the open reports false and the append is dropped; the recorded calls
        // below hold only the two made after the list was set.
        QVERIFY(!dm.openMemberInList(s)); // no member list: nothing happens, and that is told
        dm.appendCallerToList(call, s);
        auto *list = new FakeList;
        dm.forms().frmListdata = list;
        QVERIFY(dm.openMemberInList(s));
        dm.appendCallerToList(call, s);
        QCOMPARE(list->seen, (QStringList{QStringLiteral("open m1"), QStringLiteral("append 010-1234-5678")}));
        QCOMPARE(dm.memberList(), static_cast<MemberListSink *>(list));
        delete list;
        // Deleting the widget empties the slot on its own, so memberList and openMemberInList then
        // behave as if no list had ever been set.
        QVERIFY(dm.forms().frmListdata.isNull()); // a closed window clears its slot
        QVERIFY(!dm.memberList());
        QVERIFY(!dm.openMemberInList(s));
    }
};

// A full application object is used, since these tests show dialogs, the splash screen and
// widgets.
QTEST_MAIN(TestDataModule)
#include "tst_data_module.moc"

/*
 * Tests the postal-code lookup in three layers: the text rules (cutting building names out of road
 * addresses, splitting building names, parsing XML replies), the road-name page against a loopback
 * HTTP server with canned replies, and the old-address page against a Firebird file built at
 * start-up. initTestCase must run first. It points address.ini at the loopback server, creates and
 * fills the zipcode table, and writes the province list. init clears dialog messages and queued
 * replies before each test. Most tests open the modal lookup through runLookup, drive it from a
 * ModalAnswerer callback once it appears, then check the ZipResult and the return code.
 */
#include "support/dm_fixture.h"
#include "support/screenshots.h"

#include "admin/user_settings_dialog.h"
#include "members/postal/zip_lookup.h"
#include "members/windows/member_list.h"
#include "members/windows/postal_code_lookup.h"
#include "organisation/office_edit_panel.h"
#include "organisation/windows/office_list.h"
#include "platform/program_folder.h"
#include "base/profile_file.h"
#include "widgets/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

#include <ibase.h>

#include <functional>
#include <memory>

using namespace quorvic;
using namespace qtest;

namespace {

// A loopback HTTP server that answers each request with the next canned
// reply (status, body) and records the request targets.
class CannedHttpServer : public QObject
{
public:
    // One canned answer. The status defaults to 200, so most entries only supply a body.
    struct Reply
    {
        int status = 200;
        QByteArray body;
    };
    // Listening on port 0 lets the system pick a free port, which host() reads back. Each accepted
    // socket is answered once its request head has fully arrived.
    CannedHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can cover several pending sockets, so the loop drains all
            // of them.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request head may arrive over several reads, so bytes are kept per socket
                    // until the blank line ends the head. Anything after the head is not waited
                    // for; the reply goes out as soon as the head is complete.
                    m_buffers[s] += s->readAll();
                    if (!m_buffers[s].contains("\r\n\r\n"))
                        return;
                    const QByteArray head = m_buffers[s];
                    m_buffers.remove(s);
                    // The second space-separated token of the request line is the target. For
                    // example, "GET /a?b=1 HTTP/1.1" records "/a?b=1".
                    targets << QString::fromLatin1(head.split(' ').value(1));
                    // This takes the text after the first "Content-Type: " up to the end of that
                    // line. Without such a header, an empty string is recorded, so contentTypes
                    // stays one entry per request like targets.
                    contentTypes << QString::fromLatin1(head).section(QStringLiteral("Content-Type: "), 1).section(
                        QStringLiteral("\r\n"), 0, 0);
                    // Once the queue is empty, every further request gets a 404 with an empty
                    // body. roadPages and roadFailures rely on this.
                    const Reply r = replies.isEmpty() ? Reply{404, {}} : replies.takeFirst();
                    // Content-Length and Connection: close let the client find the end of the
                    // body. The socket is closed right after writing.
                    s->write("HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: text/xml\r\n"
                             "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n"
                             + r.body);
                    s->disconnectFromHost();
                });
                // Sockets delete themselves on disconnect; their buffer entry was already removed
                // when the head completed.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // The query of the last request, decoded.
    QUrlQuery lastQuery() const
    {
        // A dummy scheme and host are prefixed so QUrl can parse the relative target. With no
        // request yet, value(-1) gives an empty string and thus an empty query.
        return QUrlQuery(QUrl(QStringLiteral("http://x") + targets.value(targets.size() - 1)).query());
    }
    // Replies are consumed from the front, one per request. init clears replies and targets but
    // not contentTypes, so tests only read its last entry.
    QList<Reply> replies;
    QStringList targets;
    QStringList contentTypes;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Builds a reply body shaped the way parse_road_reply reads it. totalCount is the row count, and
// each row gives zipNo, lnmAdres and rnAdres from entries 0, 1 and 2, so every inner list needs
// three entries. The two address entries are HTML-escaped; the zip is not. replyParsing shows the
// third entry comes back as OLDADDRESS.
QByteArray road_xml(const QList<QStringList> &rows)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NewAddressListResponse><cmmMsgHeader><totalCount>"
                     + QByteArray::number(rows.size()) + "</totalCount></cmmMsgHeader>";
    for (const QStringList &r : rows)
        xml += "<newAddressListAreaCdSearchAll><zipNo>" + r.at(0).toUtf8() + "</zipNo><lnmAdres>"
               + r.at(1).toHtmlEscaped().toUtf8() + "</lnmAdres><rnAdres>" + r.at(2).toHtmlEscaped().toUtf8()
               + "</rnAdres></newAddressListAreaCdSearchAll>";
    // An empty list yields totalCount 0 and no rows, which tests use as a search that found
    // nothing.
    return xml + "</NewAddressListResponse>";
}

// Creates an empty Firebird database file in process, the way the
// installation's file was made (dialect 1), through the client library.
bool create_firebird_file(const QString &path, QString *error)
{
    // The client library is loaded at run time and its two entry points are resolved by name. If
    // either is missing, the loader's error string is returned with false.
    QLibrary fb(QStringLiteral("fbclient"));
    using Execute = ISC_STATUS (*)(ISC_STATUS *, isc_db_handle *, isc_tr_handle *, unsigned short, const ISC_SCHAR *,
                                   unsigned short, const XSQLDA *);
    using Detach = ISC_STATUS (*)(ISC_STATUS *, isc_db_handle *);
    auto execute = reinterpret_cast<Execute>(fb.resolve("isc_dsql_execute_immediate"));
    auto detach = reinterpret_cast<Detach>(fb.resolve("isc_detach_database"));
    if (!execute || !detach) {
        *error = fb.errorString();
        return false;
    }
    // The status vector starts zeroed. Both handles must start at 0 because CREATE DATABASE
    // through execute-immediate fills in the database handle.
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray sql = "CREATE DATABASE '" + path.toUtf8()
                           + "' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8";
    // The zero length means the statement is read up to its terminating null. The dialect argument
    // 1 matches the dialect named above.
    if (execute(status, &db, &tr, 0, sql.constData(), 1, nullptr) != 0) {
        *error = QStringLiteral("CREATE DATABASE failed (%1)").arg(status[1]);
        return false;
    }
    // Detaching releases the new file so the QIBASE connection in initTestCase can open it. The
    // result is not checked.
    detach(status, &db);
    return true;
}

} // namespace

// The postal-code lookup: its text rules, the road-name page against a
// loopback HTTP server, the old-address page on a real Firebird file.
class TestPostalLookup : public QObject
{
    Q_OBJECT
    TempProgramFolder m_home;
    CannedHttpServer m_http;
    bool m_haveZipdb = false;

    // Writes the loopback host and a service key into address.ini so the lookup talks to the
    // canned server. The key is stored already percent-encoded: roadPages checks it is sent
    // unchanged, and roadFailures checks it never shows up in any message.
    void useServer()
    {
        ProfileFile ini(system_path(QStringLiteral("address.ini")));
        ini.writeString(QStringLiteral("POSTAL_CODE"), QStringLiteral("api_host"), m_http.host());
        ini.writeString(QStringLiteral("POSTAL_CODE"), QStringLiteral("service_key"), QStringLiteral("AB%2BC%2Fk%3D%3D"));
        QVERIFY(ini.save());
    }

    // Seeds four hand-made rows, then 110 generated ones. Empty strings are bound as null QString
    // variants, so those columns hold SQL NULL rather than empty text. HIT "*" marks a frequent
    // row, which is why "frequent only" expects 411-800 and 100-001.
    static void fillRows(QSqlDatabase db)
    {
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO zipcode (ZIP, DDD, DOSI, SIGU, DONG, LI, APT, GUBUN, BUNJI, HIT) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")));
        const QList<QStringList> rows{
            {"411-800", "031", "경기", "고양시 일산구", "정발동", "", "", "", "123~456", "*"},
            {"411-801", "031", "경기", "고양시 일산구", "마두동", "정발마을장미아파트", "정발마을장미", "아파트", "", " "},
            {"100-001", "02", "서울", "중구", "신정발동", "", "", "", "", "*"},
            {"100-100", "02", "서울", "중구", "태평로1가", "", "", "", "31", " "}};
        for (const QStringList &r : rows) {
            for (const QString &v : r)
                q.addBindValue(v.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // The generated ZIP is "9" plus a two-digit index: i=5 gives "905" and i=105 gives "9105".
        // These sort after every "100-"/"411-" code, and with 114 rows the 100-row cap in the
        // empty-word search is reached. Their HIT is a blank, so none is frequent, and their DONG
        // "가동i" never starts with 정발 or 태평.
        for (int i = 0; i < 110; ++i) {
            for (const QString &v : {QStringLiteral("9%1").arg(i, 2, 10, QLatin1Char('0')).left(7), QStringLiteral("064"),
                                     QStringLiteral("제주"), QStringLiteral("제주시"), QStringLiteral("가동%1").arg(i),
                                     QString(), QString(), QString(), QString(), QStringLiteral(" ")})
                q.addBindValue(v.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }

    // Runs the lookup modally, handing it to `drive` once it is on screen.
    int runLookup(ZipResult &result, const std::function<void(PostalCodeLookup *)> &drive)
    {
        // The flag makes the callback drive only the first lookup dialog. Other modal widgets,
        // such as message boxes, fail the cast and are ignored.
        bool driven = false;
        ModalAnswerer answer([&](QWidget *w) {
            auto *d = qobject_cast<PostalCodeLookup *>(w);
            if (!d || driven)
                return;
            driven = true;
            drive(d);
        });
        // Blocks until the dialog closes. Tests expect 1 after a row is chosen and 0 after exit.
        const int ok = open_postal_lookup(nullptr, result);
        // A lookup that never appeared only warns here; callers detect it through their own
        // checks.
        if (!driven)
            qWarning("the lookup was never driven");
        return ok;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        useServer();
        // The Database folder must exist before the file is created. oldAddressSearch and
        // missingLocalFile show this file is the one ZipDatabase::defaultPath names.
        QDir().mkpath(m_home.filePath(QStringLiteral("Database")));
        QString error;
        const QString file = m_home.filePath(QStringLiteral("Database/zipdb.fdb"));
        QVERIFY2(create_firebird_file(file, &error), qPrintable(error));
        {
            // A separately named connection leaves the default one untouched. The inner block ends
            // the QSqlDatabase copy before removeDatabase, which Qt otherwise warns about as still
            // in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("setup"));
            db.setDatabaseName(file);
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setPassword(QStringLiteral("masterkey"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("CREATE TABLE zipcode (ZIP VARCHAR(14), DDD VARCHAR(8), DOSI VARCHAR(12), "
                                           "SIGU VARCHAR(28), DONG VARCHAR(50), LI VARCHAR(72), APT VARCHAR(40), "
                                           "GUBUN VARCHAR(16), BUNJI VARCHAR(22), HIT VARCHAR(2))")),
                     qPrintable(q.lastError().text()));
            QVERIFY(!db.lastError().isValid());
            fillRows(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        // The province list is written as UTF-8 text, one name per line.
        QVERIFY(m_home.writeFile(QStringLiteral("system/initdosi.dbd"), QStringLiteral("서울\n경기\n제주\n").toUtf8()));
        // Set last, so any failed check above leaves it false.
        m_haveZipdb = true;
    }
    // Resetting here makes counts such as targets.size() == 1 and the message checks start from
    // zero in each test.
    void init()
    {
        dialogs::reset();
        m_http.replies.clear();
        m_http.targets.clear();
    }

    // ------------------------------------------------------------ rules

    void roadBuildingCut_data()
    {
        // cut_road_building takes the part after the comma inside the parenthesis as LI, then
        // splits it into APT and the kind GUBUN. For example, "(태평로1가, 한빛빌딩)" gives 한빛빌딩, 한빛 and
        // 빌딩. An address with no parenthesis leaves all three empty.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("li");
        QTest::addColumn<QString>("apt");
        QTest::addColumn<QString>("gubun");
        QTest::newRow("building in parenthesis") << QStringLiteral("서울특별시 중구 세종대로 110 (태평로1가, 한빛빌딩)")
                                                 << QStringLiteral("한빛빌딩") << QStringLiteral("한빛") << QStringLiteral("빌딩");
        QTest::newRow("apartment") << QStringLiteral("경기도 고양시 일산동구 호수로 24 (장항동, 호수아파트)")
                                   << QStringLiteral("호수아파트") << QStringLiteral("호수") << QStringLiteral("아파트");
        // "마을" comes after "아파트" in the kind list and still occurs in
        // the text cut after 아파트: it wins.
        QTest::newRow("later kind wins") << QStringLiteral("(장항동,정발마을 아파트)") << QStringLiteral("정발마을")
                                         << QStringLiteral("정발") << QStringLiteral("마을");
        QTest::newRow("none") << QStringLiteral("서울특별시 중구 세종대로 110") << QString() << QString() << QString();
    }
    void roadBuildingCut()
    {
        QFETCH(QString, address);
        RoadAddressRow row;
        // The row starts default-constructed; only LI, APT and GUBUN are checked.
        cut_road_building(address, row);
        QTEST(row.LI, "li");
        QTEST(row.APT, "apt");
        QTEST(row.GUBUN, "gubun");
    }

    void villageSplit_data()
    {
        // split_building_name keeps the whole input as LI. An apartment name splits into the name
        // before the kind plus the kind. "한빛오피스텔" yields GUBUN 오피스 with an empty APT, and a plain
        // village name yields neither.
        QTest::addColumn<QString>("village");
        QTest::addColumn<QString>("apt");
        QTest::addColumn<QString>("gubun");
        QTest::newRow("apartment") << QStringLiteral("정발마을장미아파트") << QStringLiteral("정발마을장미") << QStringLiteral("아파트");
        QTest::newRow("office") << QStringLiteral("한빛오피스텔") << QString() << QStringLiteral("오피스");
        QTest::newRow("village") << QStringLiteral("일산리") << QString() << QString();
    }
    void villageSplit()
    {
        QFETCH(QString, village);
        const BuildingName b = split_building_name(village);
        QCOMPARE(b.LI, village);
        QTEST(b.APT, "apt");
        QTEST(b.GUBUN, "gubun");
    }

    void replyParsing()
    {
        QString error;
        // One row whose ZIPCODE comes from zipNo and whose OLDADDRESS comes from the third column.
        const auto rows = parse_road_reply(road_xml({{"04524", "서울특별시 중구 세종대로 110 (태평로1가)", "서울특별시 중구 태평로1가 31"}}), &error);
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->at(0).ZIPCODE, QStringLiteral("04524"));
        QCOMPARE(rows->at(0).OLDADDRESS, QStringLiteral("서울특별시 중구 태평로1가 31"));
        ZipResult r;
        // The new address is split at its parenthesis: the trimmed text before it goes to address,
        // and the parenthesis with its content goes to remainder.
        take_road_address(rows->at(0), r);
        QCOMPARE(r.address, QStringLiteral("서울특별시 중구 세종대로 110"));
        QCOMPARE(r.remainder, QStringLiteral("(태평로1가)"));
        RoadAddressRow noParen;
        noParen.NEWADDRESS = QStringLiteral("서울특별시 중구 세종대로 110");
        // r is reused from the call above, so an empty remainder shows the field is cleared, not
        // left over.
        take_road_address(noParen, r);
        QCOMPARE(r.address, noParen.NEWADDRESS);
        QVERIFY(r.remainder.isEmpty());

        // Bodies that are not the expected XML give no result and leave an error text.
        QVERIFY(!parse_road_reply("<html><body>Service down", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!parse_road_reply("not xml at all", &error));
        // An external entity is never fetched.
        const QByteArray xxe = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                               "<r><newAddressListAreaCdSearchAll><zipNo>&x;</zipNo></newAddressListAreaCdSearchAll></r>";
        const auto evil = parse_road_reply(xxe, &error);
        // Passes if the parse fails, finds no row, or leaves the zip empty; it fails only if the
        // entity's resolved content lands in the zip.
        QVERIFY(!evil || evil->isEmpty() || evil->at(0).ZIPCODE.isEmpty());
    }

    // ------------------------------------------------------------ road page

    // The search at show sends the word without blanks; 다음 asks for the
    // next pages; a new size or 처음 starts at page 1; a row is chosen.
    void roadPages()
    {
        const QByteArray page1 = road_xml({{"04524", "서울특별시 중구 세종대로 110 (태평로1가, 한빛빌딩)", "서울특별시 중구 태평로1가 31"},
                                           {"04525", "서울특별시 중구 세종대로 111", "서울특별시 중구 태평로1가 32"}});
        const QByteArray page2 = road_xml({{"04526", "서울특별시 중구 세종대로 112", "서울특별시 중구 태평로1가 33"}});
        // The five replies serve, in order: the search at show (page1, 2 rows), two 다음 clicks
        // (page2 twice), the size change to 10 (page1), and the next 다음 (page1). 처음 then finds the
        // queue empty and gets the 404.
        m_http.replies = {{200, page1}, {200, page2}, {200, page2}, {200, page1}, {200, page1}};
        ZipResult result;
        result.seek = QStringLiteral("세종대로 110");
        const int ok = runLookup(result, [&](PostalCodeLookup *d) {
            // The search at show runs while the event loop turns, so the row count is polled until
            // it reaches 2.
            QTRY_COMPARE(d->roadRows().size(), 2);
            QUrlQuery q = m_http.lastQuery();
            // Blanks are removed from the seek word: "세종대로 110" is sent as "세종대로110". The first
            // request uses 50 rows per page and page 1.
            QCOMPARE(q.queryItemValue(QStringLiteral("srchwrd"), QUrl::FullyDecoded), QStringLiteral("세종대로110"));
            QCOMPARE(q.queryItemValue(QStringLiteral("countPerPage")), QStringLiteral("50"));
            QCOMPARE(q.queryItemValue(QStringLiteral("currentPage")), QStringLiteral("1"));
            // The stored key must appear exactly as written, still percent-encoded and followed by
            // the next parameter.
            QVERIFY(m_http.targets.last().contains(QStringLiteral("ServiceKey=AB%2BC%2Fk%3D%3D&")));
            QVERIFY(m_http.targets.last().startsWith(QStringLiteral(
                "/postal/retrieveNewAdressAreaCdSearchAllService/retrieveNewAdressAreaCdSearchAllService/"
                "getNewAddressListAreaCdSearchAll?")));
            QCOMPARE(m_http.contentTypes.last(), QStringLiteral("application/json"));
            QVERIFY(qtest::save_shot(d, QStringLiteral("frmGetZip_road.png")));
            auto *next = d->findChild<QPushButton *>(QStringLiteral("sbNext"));
            next->click();
            QCOMPARE(m_http.lastQuery().queryItemValue(QStringLiteral("currentPage")), QStringLiteral("2"));
            next->click();
            QCOMPARE(m_http.lastQuery().queryItemValue(QStringLiteral("currentPage")), QStringLiteral("3"));
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("labPage"))->text(), QStringLiteral("3"));
            // Changing the page size alone triggers a new search, restarting at page 1 with 10
            // rows per page.
            d->findChild<QComboBox *>(QStringLiteral("cbResult_max"))->setCurrentText(QStringLiteral("10"));
            QCOMPARE(m_http.lastQuery().queryItemValue(QStringLiteral("currentPage")), QStringLiteral("1"));
            QCOMPARE(m_http.lastQuery().queryItemValue(QStringLiteral("countPerPage")), QStringLiteral("10"));
            d->findChild<QPushButton *>(QStringLiteral("sbNext"))->click();
            d->findChild<QPushButton *>(QStringLiteral("sbStart"))->click();
            QCOMPARE(m_http.lastQuery().queryItemValue(QStringLiteral("currentPage")), QStringLiteral("1"));
            QCOMPARE(d->roadRows().size(), 0); // the canned replies ran out: 404
            m_http.replies = {{200, page1}};
            d->findChild<QPushButton *>(QStringLiteral("sbSeek_ro"))->click();
            QCOMPARE(d->roadRows().size(), 2);
            // Chooses the first page1 row. Address and remainder come from the split at the
            // parenthesis, and LI/GUBUN from cutting the building name. DDD stays empty because
            // the road reply carries no area code.
            d->findChild<QPushButton *>(QStringLiteral("bcmdChoice_ro"))->click();
        });
        QCOMPARE(ok, 1);
        QCOMPARE(result.ZIP, QStringLiteral("04524"));
        QCOMPARE(result.address, QStringLiteral("서울특별시 중구 세종대로 110"));
        QCOMPARE(result.remainder, QStringLiteral("(태평로1가, 한빛빌딩)"));
        QCOMPARE(result.LI, QStringLiteral("한빛빌딩"));
        QCOMPARE(result.GUBUN, QStringLiteral("빌딩"));
        QVERIFY(result.DDD.isEmpty());
    }

    // An HTTP 500 in the search at show: the lookup opens all the same, the
    // failure said on its road page, without the service key; the
    // old-address page works. A body that is no XML later: the message, no
    // rows, the dialog stays open and usable; choosing on an empty page
    // does nothing.
    void roadFailures()
    {
        // Three replies: a 500 at show, an empty result, then a non-XML body. The later 다음 click
        // finds the queue empty and gets a 404.
        m_http.replies = {{500, "oops"}, {200, road_xml({})}, {200, "<html><body>maintenance"}};
        ZipResult result;
        result.seek = QStringLiteral("세종대로");
        QString said;
        const int ok = runLookup(result, [&](PostalCodeLookup *d) {
            // Only the search at show has run so far. Its failure appears in labRoadError, not in
            // a message box.
            QCOMPARE(m_http.targets.size(), 1);
            QVERIFY(dialogs::messages().isEmpty());
            QCOMPARE(d->roadRows().size(), 0);
            said = d->findChild<QLabel *>(QStringLiteral("labRoadError"))->text();
            QVERIFY(d->findChild<QLabel *>(QStringLiteral("labRoadError"))->isVisible());
            QVERIFY(qtest::save_shot(d, QStringLiteral("frmGetZip_road_failed.png")));
            // A search that finds nothing is no failure.
            d->findChild<QPushButton *>(QStringLiteral("sbSeek_ro"))->click();
            QVERIFY(dialogs::messages().isEmpty());
            QVERIFY(!d->findChild<QLabel *>(QStringLiteral("labRoadError"))->isVisible());
            // This third request gets the maintenance body, which is reported in a message and
            // leaves no rows.
            d->findChild<QPushButton *>(QStringLiteral("sbSeek_ro"))->click();
            QVERIFY(!dialogs::last_message().isEmpty());
            QCOMPARE(d->roadRows().size(), 0);
            // Choosing with no rows must leave the dialog open.
            d->findChild<QPushButton *>(QStringLiteral("bcmdChoice_ro"))->click();
            QVERIFY(d->isVisible());
            // The next page answers 404: said in a message too, keyless.
            dialogs::reset();
            d->findChild<QPushButton *>(QStringLiteral("sbNext"))->click();
            QVERIFY2(dialogs::last_message().contains(QStringLiteral("404")),
                     qPrintable(dialogs::last_message()));
            // The old-address page still works.
            d->findChild<QTabWidget *>(QStringLiteral("pcZip"))->setCurrentIndex(1);
            // Tab index 1 is the old-address page. "태평" matches only the 태평로1가 row, 100-100.
            QVERIFY(d->searchOldAddress(QStringLiteral("태평")));
            QCOMPARE(d->oldRows().size(), 1);
            d->findChild<QPushButton *>(QStringLiteral("bcmdChoice"))->click();
        });
        QVERIFY2(said.startsWith(QStringLiteral("도로명 주소 검색 서비스에서 답을 받지 못했습니다.")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("500")), qPrintable(said));
        // Neither the encoded key, its decoded form, nor the parameter name may appear in the
        // label or in the last (404) message. The check ignores case.
        for (const QString &secret :
             {QStringLiteral("AB%2BC%2Fk%3D%3D"), QStringLiteral("AB+C/k=="), QStringLiteral("ServiceKey")})
            QVERIFY2(!said.contains(secret, Qt::CaseInsensitive), qPrintable(said));
        for (const QString &secret :
             {QStringLiteral("AB%2BC%2Fk%3D%3D"), QStringLiteral("AB+C/k=="), QStringLiteral("ServiceKey")})
            QVERIFY2(!dialogs::last_message().contains(secret, Qt::CaseInsensitive),
                     qPrintable(dialogs::last_message()));
        QCOMPARE(ok, 1);
        QCOMPARE(result.ZIP, QStringLiteral("100-100"));
        // The old-address choice joins DOSI, SIGU and DONG with spaces, leaves out the row's
        // BUNJI, and fills DDD from the row's area code.
        QCOMPARE(result.address, QStringLiteral("서울 중구 태평로1가"));
        QCOMPARE(result.DDD, QStringLiteral("02"));
    }

    // An empty word asks nothing.
    void emptyWordAsksNothing()
    {
        ZipResult result;
        const int ok = runLookup(result, [&](PostalCodeLookup *d) {
            // With no seek word, nothing should be requested even after the event loop has run for
            // a while. Exit returns 0.
            QTest::qWait(50);
            QCOMPARE(m_http.targets.size(), 0);
            d->findChild<QPushButton *>(QStringLiteral("bcmdExit_ro"))->click();
        });
        QCOMPARE(ok, 0);
    }

    // ------------------------------------------------------------ old page

    void oldAddressSearch_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("hit");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("first");
        // An empty word with no frequency filter returns the first 100 rows ordered by ZIP,
        // starting at 100-001.
        QTest::newRow("first 100 by zip") << QString() << false << 100 << QStringLiteral("100-001");
        // "정발" matches 정발동 as DONG and the 411-801 row through its LI, but not 신정발동, which only
        // contains the word.
        QTest::newRow("prefix of DONG or LI") << QStringLiteral("정발") << false << 2 << QStringLiteral("411-800");
        // Of the two prefix matches, only 411-800 has HIT "*".
        QTest::newRow("frequent with word") << QStringLiteral("정발") << true << 1 << QStringLiteral("411-800");
        QTest::newRow("frequent only") << QString() << true << 2 << QStringLiteral("100-001");
        // The apostrophe is searched as plain text: no match, and no query error, because found
        // must still be set.
        QTest::newRow("quote is text") << QStringLiteral("정'") << false << 0 << QString();
    }
    void oldAddressSearch()
    {
        QFETCH(QString, word);
        QFETCH(bool, hit);
        QFETCH(int, rows);
        QFETCH(QString, first);
        // Opens the database directly, without the dialog, at the file initTestCase built.
        ZipDatabase db;
        QVERIFY2(db.open(ZipDatabase::defaultPath(), QStringLiteral("masterkey")), qPrintable(db.lastError()));
        const auto found = db.search(word, hit);
        QVERIFY2(found, qPrintable(db.lastError()));
        QCOMPARE(found->size(), rows);
        if (rows)
            QCOMPARE(found->first().ZIP, first);
        // "신정발동" contains the word but does not begin with it.
        for (const OldAddressRow &r : *found)
            QVERIFY(r.DONG != QStringLiteral("신정발동") || word.isEmpty());
    }

    // Add through the row editor (refused without the required inputs),
    // edit, delete; the page shows each change.
    void oldAddressEditing()
    {
        // Search "백석" (none), add through the editor, edit the added row, delete it. The final
        // checks on the file show the row is gone and the seeded rows are untouched.
        ZipResult result;
        QString refused;
        runLookup(result, [&](PostalCodeLookup *d) {
            d->findChild<QTabWidget *>(QStringLiteral("pcZip"))->setCurrentIndex(1);
            auto *word = d->findChild<QLineEdit *>(QStringLiteral("edDongseek_dong"));
            word->setText(QStringLiteral("백석"));
            QVERIFY(d->searchOldAddress(word->text()));
            QCOMPARE(d->oldRows().size(), 0);
            int step = 0;
            // A nested answerer handles the editor dialogs. step counts how many editors have been
            // answered: 0 for the add, 1 for the edit.
            ModalAnswerer editor([&](QWidget *w) {
                auto *e = qobject_cast<PostalCodeEditor *>(w);
                if (!e)
                    return;
                if (step == 0) {
                    e->findChild<QLineEdit *>(QStringLiteral("edSigu"))->setText(QStringLiteral("고양시 일산구"));
                    e->findChild<QLineEdit *>(QStringLiteral("edDong"))->setText(QStringLiteral("백석동"));
                    e->findChild<QLineEdit *>(QStringLiteral("edZip"))->setText(QStringLiteral("411-810"));
                    // No province is chosen yet, so this OK is refused with a message and the
                    // editor stays open.
                    e->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click(); // no province
                    refused = dialogs::last_message();
                    QVERIFY(e->isVisible());
                    e->findChild<QComboBox *>(QStringLiteral("cbDosi"))->setCurrentText(QStringLiteral("경기"));
                    e->findChild<QLineEdit *>(QStringLiteral("edLi"))->setText(QStringLiteral("백송마을아파트"));
                    e->findChild<QCheckBox *>(QStringLiteral("cbHit"))->setChecked(true);
                    QVERIFY(qtest::save_shot(e, QStringLiteral("frmZipEdit.png")));
                    e->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
                    step = 1;
                } else if (step == 1) {
                    QCOMPARE(e->findChild<QLineEdit *>(QStringLiteral("edLi"))->text(), QStringLiteral("백송마을아파트"));
                    e->findChild<QLineEdit *>(QStringLiteral("edBunji"))->setText(QStringLiteral("1~9"));
                    e->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
                    step = 2;
                }
            });
            // The click blocks until the editor closes, after which the page shows the saved row.
            d->findChild<QPushButton *>(QStringLiteral("bcmdAppend"))->click();
            QCOMPARE(refused, QStringLiteral("필수 입력사항이 빠져 있습니다."));
            QCOMPARE(d->oldRows().size(), 1);
            const OldAddressRow added = d->oldRows().first();
            QCOMPARE(added.LI, QStringLiteral("백송마을아파트"));
            // APT and GUBUN are split out of LI the way villageSplit expects: "백송마을아파트" gives 백송마을
            // and 아파트.
            QCOMPARE(added.APT, QStringLiteral("백송마을"));
            QCOMPARE(added.GUBUN, QStringLiteral("아파트"));
            // The checked box is saved as "*". DDD stays empty because the editor was given none.
            QCOMPARE(added.HIT, QStringLiteral("*"));
            QVERIFY(added.DDD.isEmpty());
            // The edit editor opens filled from the selected row, as the step 1 check on edLi
            // shows.
            d->findChild<QPushButton *>(QStringLiteral("bcmdEdit"))->click();
            QCOMPARE(step, 2);
            QCOMPARE(d->oldRows().size(), 1);
            QCOMPARE(d->oldRows().first().BUNJI, QStringLiteral("1~9"));
            QVERIFY(qtest::save_shot(d, QStringLiteral("frmGetZip_old.png")));
            d->findChild<QPushButton *>(QStringLiteral("bcmdDelete"))->click();
            QCOMPARE(d->oldRows().size(), 0);
            d->findChild<QPushButton *>(QStringLiteral("bcmdExit"))->click();
        });
        ZipDatabase db;
        QVERIFY(db.open(ZipDatabase::defaultPath(), QStringLiteral("masterkey")));
        QCOMPARE(db.search(QStringLiteral("백석"), false)->size(), 0);
        QCOMPARE(db.search(QStringLiteral("정발"), false)->size(), 2);
    }

    // Without the local file the old-address page reports its error; the
    // road-name page still answers.
    void missingLocalFile()
    {
        const QString file = ZipDatabase::defaultPath();
        // The database file is moved away so it cannot be opened.
        QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
        // The file comes back however the test ends.
        const std::unique_ptr<void, std::function<void(void *)>> back(
            this, [&](void *) { QFile::rename(file + QStringLiteral(".away"), file); });
        m_http.replies = {{200, road_xml({{"04524", "서울특별시 중구 세종대로 110", "태평로1가 31"}})}};
        ZipResult result;
        result.seek = QStringLiteral("세종대로");
        bool searched = true;
        int roadRows = 0;
        QString said;
        runLookup(result, [&](PostalCodeLookup *d) {
            // Waits for the road reply before trying the old-address search, which must fail and
            // leave a message. reject closes the dialog; its result is ignored.
            QTest::qWaitFor([&] { return d->roadRows().size() == 1; });
            roadRows = int(d->roadRows().size());
            searched = d->searchOldAddress(QStringLiteral("정발"));
            said = dialogs::last_message();
            d->reject();
        });
        QCOMPARE(roadRows, 1);
        QVERIFY(!searched);
        // Our sentence first, then which file is missing.
        QVERIFY2(said.startsWith(QStringLiteral("우편번호 데이터베이스")), qPrintable(said));
        // The message names the file with the platform's native separators.
        QVERIFY2(said.contains(QDir::toNativeSeparators(file)), qPrintable(said));
    }

    // The user settings dialog's lookup button opens the lookup and takes
    // its postal code and address line.
    void userSettingsLookup()
    {
        // A DataModule is set up and member views are registered before the settings dialog is
        // built.
        DataModule dm;
        register_member_views();
        UserSettingsDialog settings;
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        auto *button = settings.findChild<QToolButton *>(QStringLiteral("sbAddrhome"));
        QVERIFY(button && button->isEnabled());
        bool driven = false;
        // Answers the lookup the button opens by choosing the single "태평" row on the old-address
        // page.
        ModalAnswerer answer([&](QWidget *w) {
            auto *d = qobject_cast<PostalCodeLookup *>(w);
            if (!d || driven)
                return;
            driven = true;
            d->findChild<QTabWidget *>(QStringLiteral("pcZip"))->setCurrentIndex(1);
            d->searchOldAddress(QStringLiteral("태평"));
            d->bcmdChoiceClick();
        });
        // The click blocks until the modal lookup closes, after which the chosen values are in the
        // dialog's fields.
        button->click();
        QVERIFY(driven);
        QCOMPARE(settings.findChild<QLineEdit *>(QStringLiteral("edZip"))->text(), QStringLiteral("100-100"));
        QCOMPARE(settings.findChild<QLineEdit *>(QStringLiteral("edAddr1"))->text(), QStringLiteral("서울 중구 태평로1가"));
    }

    // The cooperative forms' lookup opens the dialog with the typed word and
    // hands back postal code, address line and area code; nothing when the
    // dialog is closed without a choice.
    void officeLookup()
    {
        register_organisation_views();
        // The returned callable is checked as set before use. Each call opens one lookup dialog.
        const ZipLookup lookup = office_zip_lookup();
        QVERIFY(lookup);
        bool choose = true;
        QString seen;
        // There is no once-only flag here, so every lookup opened during this test is answered.
        // choose decides whether a row is taken.
        ModalAnswerer answer([&](QWidget *w) {
            auto *d = qobject_cast<PostalCodeLookup *>(w);
            if (!d)
                return;
            seen = d->findChild<QLineEdit *>(QStringLiteral("edDongseek_ro"))->text();
            d->findChild<QTabWidget *>(QStringLiteral("pcZip"))->setCurrentIndex(1);
            d->searchOldAddress(QStringLiteral("태평"));
            if (choose)
                d->bcmdChoiceClick();
            else
                d->reject();
        });
        // An empty word makes no road request. The choice returns 100-100 with its address line
        // and area code 02.
        const auto chosen = lookup(nullptr, QString());
        QVERIFY(chosen);
        QCOMPARE(chosen->zip, QStringLiteral("100-100"));
        QCOMPARE(chosen->address, QStringLiteral("서울 중구 태평로1가"));
        QCOMPARE(chosen->areaCode, QStringLiteral("02"));
        choose = false;
        // The second call puts "마포" into edDongseek_ro, and its search at show gets an empty
        // reply. Rejecting the dialog gives an empty result.
        m_http.replies = {{200, road_xml({})}};
        QVERIFY(!lookup(nullptr, QStringLiteral("마포")));
        QCOMPARE(seen, QStringLiteral("마포"));
    }
};

QTEST_MAIN(TestPostalLookup)
#include "tst_postal_lookup.moc"

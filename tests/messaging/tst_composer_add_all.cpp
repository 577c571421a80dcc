// The composer's "add all" (and the member list's message to every member
// of its search) reads every member of its search on a long read,
// on a MariaDB server of this test's own: the command returns before the
// numbers are in; a read the server holds longer than the window's read
// timeout adds every number when it ends and leaves the link up while the
// window paints and its thread never stands still for long; Esc stops it on
// the server too and adds nothing; with the link known down it fails at
// once, says so and adds nothing; a frozen server ends it with the link down
// in one wait.
#include "support/held_read.h"

#include "base/phone_text.h"
#include "data/link_text.h"
#include "data/record_set.h"
#include "members/windows/member_list.h"
#include "messaging/recipient_items.h"
#include "messaging/windows/message_composer.h"
#include "support/dm_fixture.h"
#include "widgets/dialogs.h"
#include "support/thread_watch.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvic;

namespace {

constexpr int kReadTimeout = 2;

QStringList items_of(QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

} // namespace

class TestComposerAddAll : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    qtest::HeldReadServer m_held;

    // Every member: more than the lists read in their first page, so that
    // no list holds every row and "add all" reads them; the server holds
    // the read `seconds` on the row of 가람 while the hold is on.
    static QString heldSearch(double seconds)
    {
        return QStringLiteral("OID <> 'a1' OR held(%1) = 0").arg(seconds);
    }

    // Until no long read runs (the numbers are in, or the read ended).
    static bool readEnded() { return QTest::qWaitFor([] { return !long_read::running(); }, 60000); }

    // A hosted composer on the page, its search (in name order) holding
    // `seconds` on each row.
    std::unique_ptr<MessageComposer> composer(ComposerPage page, double seconds)
    {
        auto composer = std::make_unique<MessageComposer>();
        composer->setActivePage(page);
        composer->resize(1180, 720);
        composer->show();
        if (!QTest::qWaitForWindowExposed(composer.get()))
            return nullptr;
        // Opened while the server answers at once.
        if (!composer->openMemberQuery(heldSearch(seconds), QString()))
            return nullptr;
        RecordSet *members = composer->memberQuery();
        if (!QTest::qWaitFor([members] { return members->isCountKnown() && !members->areKeysPending(); }, 30000))
            return nullptr;
        return composer;
    }

    // Presses "add all", every number of the search from its first row.
    void addAll(MessageComposer &composer)
    {
        qtest::ModalAnswerer answer([](QWidget *w) {
            if (w->objectName() != QLatin1String("frmSmsSend_mode"))
                return;
            w->findChild<QCheckBox *>(QStringLiteral("cbAfter"))->setChecked(false);
            w->findChild<QCheckBox *>(QStringLiteral("cbHome"))->setChecked(false);
            w->findChild<QPushButton *>(QStringLiteral("bcmdSend"))->click();
        });
        composer.findChild<QPushButton *>(QStringLiteral("sbAddhphone"))->click();
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUORVIC_TEST_DB_HOST"))
            QSKIP("no test database server (run through scripts/test)");
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QVERIFY2(m_held.open(QStringLiteral("qaddall"), kReadTimeout), qPrintable(m_held.error()));
        QVERIFY(m_held.home().writeFile(QStringLiteral("system/smsclient.ini"),
                                        "[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=3\r\n"));
        QVERIFY(m_held.server().sql(QStringLiteral(
            "INSERT INTO addr (OID, NAME, HPHONE, FAX2) VALUES ('a1', '가람', '010-1000-0001', '02-700-0001'),"
            " ('a2', '나래', '010-1000-0002', ''), ('a3', 'O''Neil', '', '031-700-0003')")));
        // Members without numbers after them in name order.
        QVERIFY(m_held.server().sql(QStringLiteral(
            "INSERT INTO addr (OID, NAME) SELECT CONCAT('g', seq), CONCAT('회원', LPAD(seq, 3, '0')) FROM seq_1_to_300")));
        set_phone_autoform(1);
    }
    void cleanupTestCase() { m_held.close(); }
    void init() { dialogs::reset(); }
    void cleanup() { QVERIFY2(m_held.bringBack(), qPrintable(m_held.error())); }

    void heldRead_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<double>("seconds"); // the server's hold on each of the 3 rows
        QTest::addColumn<int>("stopAfterMs"); // Esc that long after the note shows; -1 none
        QTest::addColumn<QStringList>("items");
        const QStringList mobiles{QStringLiteral("가람    :010-1000-0001"), QStringLiteral("나래    :010-1000-0002")};
        QTest::newRow("text page, past the read timeout") << int(ComposerPage::Sms) << 3.5 << -1 << mobiles;
        QTest::newRow("fax page, past the read timeout")
            << int(ComposerPage::Fax) << 3.5 << -1
            << QStringList{QStringLiteral("O'Neil  :031-700-0003"), QStringLiteral("가람    :02-700-0001")};
        QTest::newRow("text page, stopped") << int(ComposerPage::Sms) << 20.0 << 300 << QStringList();
        QTest::newRow("voice page, stopped") << int(ComposerPage::Voice) << 20.0 << 300 << QStringList();
    }
    // The server holds the read longer than the window's read timeout while
    // it answers every other connection: the composer paints under the
    // note, the link stays up and every number of the search is added; or
    // Esc stops it: nothing is added or said, and the server no longer runs
    // it.
    void heldRead()
    {
        QFETCH(int, page);
        QFETCH(double, seconds);
        QFETCH(int, stopAfterMs);
        QFETCH(QStringList, items);
        auto window = composer(ComposerPage(page), seconds);
        QVERIFY(window);
        QVERIFY(qtest::set_hold(m_held.server(), true));
        qtest::HeldReadProbe probe(window.get(), m_held.db(), stopAfterMs);
        QElapsedTimer took;
        took.start();
        addAll(*window);
        // The command returned before the numbers are in.
        probe.restartThreadWatch();
        QVERIFY(long_read::running(window.get()));
        QCOMPARE(window->recipientList(ComposerPage(page))->count(), 0);
        QVERIFY(readEnded());
        QVERIFY2(probe.longestStillMs() < qtest::kStillLimitMs, qPrintable(QString::number(probe.longestStillMs())));
        QCOMPARE(probe.deepestLoop(), 0);
        QCOMPARE(dialogs::messages(), QStringList());
        QCOMPARE(items_of(window->recipientList(ComposerPage(page))), items);
        QVERIFY(probe.noticeSeen());
        QVERIFY2(probe.paintsWhileHeld() > 0, "the composer did not paint while the read was held");
        QVERIFY(!probe.linkDownSeen());
        QVERIFY(!link_known_down(m_held.db()));
        QVERIFY(!window->findChild<QLabel *>(QStringLiteral("labReading")));
        if (stopAfterMs >= 0) {
            QVERIFY(probe.escPressed());
            QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
            QTRY_COMPARE_WITH_TIMEOUT(qtest::held_statements(m_held.server()), 0, 10000);
        } else {
            QVERIFY2(probe.heldMs() > kReadTimeout * 1000, qPrintable(QString::number(probe.heldMs())));
        }
    }

    void memberListMessage_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("stopAfterMs");
        QTest::addColumn<QStringList>("items"); // null: no composer opens
        QTest::newRow("past the read timeout")
            << 3.5 << -1
            << QStringList{QStringLiteral("가람    :010-1000-0001"), QStringLiteral("나래    :010-1000-0002")};
        QTest::newRow("stopped") << 20.0 << 300 << QStringList();
    }
    // The member list's message to every member of its search reads them
    // the same way: held past the read timeout, the composer opens with
    // every mobile number and the link stays up; stopped, no composer opens.
    void memberListMessage()
    {
        QFETCH(double, seconds);
        QFETCH(int, stopAfterMs);
        QFETCH(QStringList, items);
        SessionUser &user = m_held.dm()->settings().user;
        user.READOK = user.WRITEOK = 1;
        user.NAME = user.ownerName = QStringLiteral("김철수");
        QWidget host;
        host.resize(1200, 760);
        auto *layout = new QVBoxLayout(&host);
        auto *list = new MemberList(&host);
        layout->addWidget(list);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(list->openMembers(heldSearch(seconds), std::nullopt, false));
        QTRY_VERIFY(list->records()->isCountKnown() && !list->records()->areKeysPending());
        QVERIFY(qtest::set_hold(m_held.server(), true));
        bool composerOpened = false;
        QStringList got;
        qtest::ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() == QLatin1String("frmSmsmode")) {
                w->findChild<QRadioButton *>(QStringLiteral("rgSendmode_0"))->setChecked(true);
                w->findChild<QPushButton *>(QStringLiteral("bcmdStart"))->click();
            } else if (auto *composer = qobject_cast<MessageComposer *>(w)) {
                composerOpened = true;
                got = items_of(composer->recipientList(ComposerPage::Sms));
                composer->close();
            }
        });
        qtest::HeldReadProbe probe(&host, m_held.db(), stopAfterMs);
        list->findChild<QToolButton *>(QStringLiteral("tbSms"))->click();
        // The composer opens once the numbers are in.
        QVERIFY(long_read::running(list));
        QVERIFY(!composerOpened);
        QVERIFY(readEnded());
        QCOMPARE(dialogs::messages(), QStringList());
        QCOMPARE(composerOpened, !items.isEmpty());
        QCOMPARE(got, items);
        QVERIFY(probe.noticeSeen());
        QVERIFY(probe.paintsWhileHeld() > 0);
        QVERIFY(!probe.linkDownSeen());
        QVERIFY(!link_known_down(m_held.db()));
        if (stopAfterMs >= 0)
            QTRY_COMPARE_WITH_TIMEOUT(qtest::held_statements(m_held.server()), 0, 10000);
        else
            QVERIFY2(probe.heldMs() > kReadTimeout * 1000, qPrintable(QString::number(probe.heldMs())));
    }

    // While the link is known down "add all" over a search the composer
    // does not hold whole fails at once, says so in the program's words and
    // adds nothing; one it holds whole takes its numbers as they are.
    void linkKnownDown()
    {
        auto window = composer(ComposerPage::Sms, 0);
        QVERIFY(window);
        QVERIFY(!holds_every_row(*window->memberQuery()));
        // A search small enough to be held whole needs no server.
        auto small = composer(ComposerPage::Sms, 0);
        QVERIFY(small && small->openMemberQuery(QStringLiteral("OID LIKE 'a%'"), QString()));
        QVERIFY(holds_every_row(*small->memberQuery()));
        QVERIFY2(m_held.takeLinkDown(), qPrintable(m_held.error()));
        addAll(*small);
        QCOMPARE(items_of(small->recipientList(ComposerPage::Sms)),
                 (QStringList{QStringLiteral("가람    :010-1000-0001"), QStringLiteral("나래    :010-1000-0002")}));
        dialogs::set_next_answer(QMessageBox::Ok);
        QElapsedTimer took;
        took.start();
        addAll(*window);
        QVERIFY(readEnded());
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(window->recipientList(ComposerPage::Sms)->count(), 0);
        QCOMPARE(dialogs::messages().size(), 1);
        const QString message = dialogs::messages().first();
        QVERIFY2(message.startsWith(kFoundNumbersNotRead) && message.contains(link_down_text()), qPrintable(message));
    }

    // The server freezes while it reads every member: the link is marked
    // down at the first read timeout's check and "add all" fails then, in
    // one wait, told in the program's words; nothing is added.
    void frozenServer()
    {
        auto window = composer(ComposerPage::Sms, 20);
        QVERIFY(window);
        QVERIFY(qtest::set_hold(m_held.server(), true));
        auto thaw = qScopeGuard([this] { m_held.server().thaw(); });
        dialogs::set_next_answer(QMessageBox::Ok);
        addAll(*window);
        QTRY_COMPARE_WITH_TIMEOUT(qtest::held_statements(m_held.server()), 1, 10000);
        QVERIFY2(m_held.server().freeze(), qPrintable(m_held.server().error()));
        QElapsedTimer took;
        took.start();
        QVERIFY(readEnded());
        QVERIFY2(took.elapsed() < kReadTimeout * 1000 + 2800, qPrintable(QString::number(took.elapsed())));
        QVERIFY(link_known_down(m_held.db()));
        QCOMPARE(window->recipientList(ComposerPage::Sms)->count(), 0);
        QCOMPARE(dialogs::messages().size(), 1);
        QVERIFY2(dialogs::messages().first().startsWith(kFoundNumbersNotRead), qPrintable(dialogs::messages().first()));
    }
};

QTEST_MAIN(TestComposerAddAll)
#include "tst_composer_add_all.moc"

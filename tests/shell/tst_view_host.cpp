#include "support/dm_fixture.h"
#include "support/screenshots.h"

#include "base/clock.h"
#include "base/text_functions.h"
#include "data/data_module.h"
#include "members/windows/member_list.h"
#include "messaging/windows/message_composer.h"
#include "organisation/windows/office_list.h"
#include "printing/statistics/member_statistics.h"
#include "shell/main_window.h"
#include "shell/view_registry.h"
#include "telephony/windows/call_log_window.h"
#include "widgets/dialogs.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace quorvic;

namespace {

// What the user chooses a view with: a tool bar button or a menu item, and
// the window it opens.
struct Opener
{
    const char *control;
    const char *window;
};

const Opener kOpeners[] = {
    {"tbData", "frmListdata"},           {"tbOffice", "frmListOffice"},   {"tbPrecedent", "frmPrecedent"},
    {"tbEducation", "frmListEducation"}, {"tsTrace", "frmTrace"},         {"tbCtilog", "frmCtiLog"},
    {"tbSms", "frmSmsMain"},             {"tbSmssurvey", "frmSmsMain"},   {"tbFax", "frmSmsMain"},
    {"tbVisit", "frmVisit"},             {"miListGraph", "frmListReport"}, {"nnCtiReport", "frmListCtiReport"},
    {"tbMainbrowse", "frmMainBrowse"},
};

} // namespace

// The main window's view panel with the real views of every subsystem: a
// view chosen on the tool bar or in a menu is the only one shown, whichever
// view was open before it, the main window keeps its size, and the count on
// the state line is that of the view shown.
class TestViewHost : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    std::unique_ptr<qtest::TempProgramFolder> m_home;
    qtest::ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;
    QSize m_size;

    // Chooses the view as the user does.
    void choose(const char *control)
    {
        if (auto *button = m_w->findChild<QToolButton *>(QLatin1String(control))) {
            button->click();
        } else {
            QAction *item = m_w->menuAction(QLatin1String(control));
            QVERIFY2(item, control);
            item->trigger();
        }
    }
    // The views the panel shows.
    QStringList shownViews() const
    {
        QStringList names;
        for (QWidget *w : m_w->viewPanel()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                names << w->objectName();
        return names;
    }
    QString count() const { return m_w->labTotalcount()->text(); }

private slots:
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        // The browser view without its page engine: it still opens, and
        // says so in the page's place.
        qputenv("QUORVIC_BROWSER_ENGINE", QFile::encodeName(m_home->filePath(QStringLiteral("none.so"))));
        SessionUser &u = m_dm->settings().user;
        u.USERID = QStringLiteral("admin");
        u.NAME = u.ownerName = QStringLiteral("관리자");
        u.READOK = u.WRITEOK = u.DELETEOK = u.DUTY = 1;
        u.AccessMode = AccessAll;
        u.loggedIn = true;
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));

        // Rows in every list, a different number in each.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, OFFICE, HPHONE, WDATE, EDATE) VALUES "
            "('m1', '가나다', '한빛협동조합', '010)1111-2222', '2026-12-14', '2026-12-14'), "
            "('m2', '홍길동', '푸른조합', '', '2026-12-14', '2026-12-14')")));
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO office (OID, OFFICE) VALUES ('o1', '한빛협동조합'), "
                                         "('o2', '푸른조합'), ('o3', '새봄조합')")));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO precedent (OID, ADDROID, NAME, WDATE) VALUES ('p1', 'm1', '가나다', '2026-12-01'), "
            "('p2', 'm1', '가나다', '2026-12-02'), ('p3', 'm2', '홍길동', '2026-12-03'), "
            "('p4', 'm2', '홍길동', '2026-12-04')")));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO education (OID, ETITLE, EDUDATE) VALUES ('c1', '기초', '2026-12-01'), "
            "('c2', '심화', '2026-12-10'), ('c3', '회계', '2026-12-20'), ('c4', '세무', '2026-12-24'), "
            "('c5', '노무', '2026-12-28')")));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, ADDROID, NAME, SUBAL, GUBUN, SDMODE, CSTIME, CETIME) VALUES "
            "('k1', 'm1', '가나다', '수신', '통화', '전화', '2026-12-14 09:00:00', '2026-12-14 09:01:00')")));
    }
    void cleanupTestCase()
    {
        if (m_w)
            m_w->setCloseWithoutAsking(true);
        m_w.reset();
        Clock::clearOverride();
        m_dm.close();
    }
    void init()
    {
        dialogs::reset();
        if (m_w)
            return;
        register_member_views();
        register_organisation_views();
        register_composer_views();
        register_statistics_views();
        register_call_log_view();
        m_w = std::make_unique<MainWindow>();
        m_w->setQuitOnClose(false);
        m_w->show(); // the first showing opens the member list
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        QCOMPARE(shownViews(), QStringList{QStringLiteral("frmListdata")});
        // The size of a common screen, which every view fits on its own.
        m_w->setWindowState(Qt::WindowNoState);
        m_w->resize(1280, 1024);
        m_size = m_w->size();
    }

    // Every view after every view (itself included): only the one chosen
    // last is shown, and the window keeps its size.
    void oneViewAtATime_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("then");
        QTest::addColumn<QString>("shown");
        for (const Opener &a : kOpeners)
            for (const Opener &b : kOpeners)
                QTest::addRow("%s then %s", a.control, b.control)
                    << QByteArray(a.control) << QByteArray(b.control) << QString::fromLatin1(b.window);
    }
    void oneViewAtATime()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, then);
        QFETCH(QString, shown);
        choose(first.constData());
        choose(then.constData());
        QCOMPARE(shownViews(), QStringList{shown});
        QCOMPARE(m_w->hostedViews().size(), 1);
        QCOMPARE(m_w->size(), m_size);
    }

    // The count on the state line is the shown view's, also after a view
    // whose list holds another number of rows.
    void countFollowsTheView_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("count"); // as the state line shows it
        QTest::newRow("members") << QByteArray("tbData") << record_count_text(2);
        QTest::newRow("cooperatives") << QByteArray("tbOffice") << record_count_text(3);
        QTest::newRow("cases") << QByteArray("tbPrecedent") << record_count_text(4);
        QTest::newRow("courses") << QByteArray("tbEducation") << record_count_text(5);
        QTest::newRow("follow-ups") << QByteArray("tsTrace") << record_count_text(0);
        QTest::newRow("call log") << QByteArray("tbCtilog") << record_count_text(1);
        QTest::newRow("composer's members") << QByteArray("tbSms") << record_count_text(2);
        QTest::newRow("visits") << QByteArray("tbVisit") << record_count_text(0);
        // The statistics count their rows: one district (none given), one way.
        QTest::newRow("member statistics") << QByteArray("miListGraph") << record_count_text(1);
        QTest::newRow("call statistics") << QByteArray("nnCtiReport") << record_count_text(1);
        // A view without rows shows no count, not the one before it.
        QTest::newRow("browser") << QByteArray("tbMainbrowse") << QString();
    }
    void countFollowsTheView()
    {
        QFETCH(QByteArray, control);
        QFETCH(QString, count);
        for (const Opener &before : kOpeners) {
            choose(before.control);
            choose(control.constData());
            // Once the views closed before are gone, nothing of theirs
            // changes it.
            QTRY_COMPARE(m_w->viewPanel()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 1);
            QTRY_COMPARE(this->count(), count);
        }
    }

    void screenshot()
    {
        choose("tbVisit");
        choose("tbSms");
        QVERIFY(qtest::save_shot(m_w.get(), QStringLiteral("view_host_composer_after_visits.png")));
    }
};

QTEST_MAIN(TestViewHost)
#include "tst_view_host.moc"

/*
 * Drives the call statistics view over a call log inserted once, with the clock fixed so that ten
 * calls fall today and two yesterday. openView builds the view through the view factory inside a
 * StatHost and reads it once; search answers the modal search dialog through ModalAnswerer, then
 * reads again. The slots compare the "label=count" lists from shown_counts for each item and data
 * scope, the condition text and query runs after searches, the dialog's lists and key handling,
 * and the layout of the rendered print. init puts the data scope back to mode 0 before each slot.
 */
#include "pdf_reader.h"
#include "stat_fixture.h"
#include "support/screenshots.h"

#include "base/clock.h"
#include "base/phone_text.h"
#include "printing/report/report_preview.h"
#include "printing/statistics/call_search_dialog.h"
#include "printing/statistics/call_statistics.h"
#include "printing/statistics/member_statistics.h"
#include "shell/view_registry.h"
#include "widgets/dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>

#include <functional>

using namespace quorvic;
using namespace qtest;

// The call statistics window on MariaDB over a call log of today and
// yesterday: today's calls by method and hour, the data scope, the search
// dialog's lists and terms (direction, staff name in any case, quotes,
// today's period), the number layout on Enter, and the print's table.
class TestCallStatistics : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    TempProgramFolder m_home;
    // Opened on m_home and m_db in initTestCase and closed in cleanupTestCase; dereferenced to
    // reach settings and the stat user.
    ConnectedDataModule m_dm;

    // Returns nullptr when the factory's widget is not a CallStatistics. Otherwise the view is
    // sized, shown and read once, so its counts and condition are ready for the caller.
    CallStatistics *openView(StatHost &host)
    {
        register_statistics_views();
        auto *view = qobject_cast<CallStatistics *>(view_factory(ViewCallReport)(&host.host, ViewCallReport));
        if (!view)
            return nullptr;
        view->resize(980, 640);
        host.host.show();
        view->show();
        statistic_read(view);
        return view;
    }

    // Runs the search with the dialog filled by `fill`, then "검색" (or "취소").
    void search(CallStatistics *view, std::function<void(CallSearchDialog *)> fill, bool confirm = true)
    {
        // Called for each modal widget; anything other than a visible CallSearchDialog is ignored.
        // The dialog is filled, then closed through btnOk or btnCancel.
        ModalAnswerer answerer([fill, confirm](QWidget *w) {
            auto *dialog = qobject_cast<CallSearchDialog *>(w);
            if (!dialog || !dialog->isVisible())
                return;
            if (fill)
                fill(dialog);
            dialog->findChild<QPushButton *>(confirm ? QStringLiteral("btnOk") : QStringLiteral("btnCancel"))->click();
        });
        view->sbSeekClick();
        // The read must succeed after a cancel too; searches then checks that nothing changed.
        QVERIFY(statistic_read(view));
    }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        // Fixes "now" so the view's today, and the dialog's default period, match the inserted
        // log.
        Clock::setOverride(QDateTime(QDate(2026, 5, 20), QTime(10, 0)));
        // Ten calls today, two yesterday.
        struct Call
        {
            // Fields map in order to the bound columns from CSTIME through TRUNKNUM. The first
            // call's trunk carries spaces so the line item can show it trimmed: " 0701 " counts
            // with "0701", giving 0701=4.
            const char *time, *mode, *subal, *ddname, *name, *gubun, *trunk;
        };
        const Call calls[] = {
            {"2026-05-20 00:10:00", "전화", "수신", "김철수", "가나", "부재중", " 0701 "},
            {"2026-05-20 05:00:00", "전화", "수신", "김철수", "O'Hara", "일반상담", "0701"},
            {"2026-05-20 09:01:00", "전화", "걸기", "Park", "다라", "일반상담", "0702"},
            {"2026-05-20 09:02:00", "전화", "걸기", "Park", "마바", "부재중", "0702"},
            {"2026-05-20 09:03:00", "전화", "수신", "김철수", "사아", "", "0701"},
            {"2026-05-20 13:00:00", "전화", "일반", "Park", "자차", "", "0701"},
            {"2026-05-20 13:30:00", "방문", "수신", "김철수", "카타", "", ""},
            {"2026-05-20 18:00:00", "방문", "걸기", "김철수", "파하", "", ""},
            {"2026-05-20 22:00:00", "방문", "일반", "Park", "가가", "", ""},
            {"2026-05-20 23:59:00", "메일", "수신", "김철수", "나나", "", ""},
            {"2026-05-19 09:00:00", "전화", "걸기", "Park", "O'Hara", "", ""},
            {"2026-05-19 10:00:00", "전화", "걸기", "Park", "다다", "", ""},
        };
        QSqlQuery q(m_db.db());
        int n = 0;
        for (const Call &c : calls) {
            q.prepare(QStringLiteral("INSERT INTO cti (OID, USERID, CSTIME, SDMODE, SUBAL, DDNAME, NAME, GUBUN, "
                                     "TRUNKNUM, SOSOCK) VALUES (?, 'u', ?, ?, ?, ?, ?, ?, ?, '1팀')"));
            q.addBindValue(QStringLiteral("c%1").arg(n++));
            for (const char *v : {c.time, c.mode, c.subal, c.ddname, c.name, c.gubun, c.trunk})
                q.addBindValue(QString::fromUtf8(v));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QString error;
        // Staff names feed the dialog's cbUserlist. Items with ITEMOID 1 become cbSdmode's entries
        // after an empty one, three in all. ITEMOID 7 gives cbSdpath its 소개.
        QVERIFY2(exec_all(m_db.db(),
                          {"INSERT INTO userinfo (OID, USERID, NAME) VALUES ('u1', 'kcs', '김철수'), ('u2', 'park', 'Park')",
                           "INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES ('i1', 1, '전화', 1), ('i2', 1, '방문', 2), "
                           "('i3', 7, '소개', 1)"},
                          &error),
                 qPrintable(error));
    }
    void cleanupTestCase()
    {
        // Clears the preview hook and clock override that later tests in the process would
        // otherwise see.
        report::set_preview_hook({});
        Clock::clearOverride();
        m_dm.close();
    }
    void init()
    {
        dialogs::reset();
        // Mode 0 is the full data scope; openingCounts switches to 1 for its "own" row.
        set_stat_user(*m_dm, 0);
    }

    void openingCounts_data()
    {
        // mode is the data scope passed to set_stat_user, item the cbItem index; 0 is by method, 5
        // by line, 7 by direction, 9 by hour, 11 by day.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("counts");
        QTest::newRow("method") << 0 << 0 << QStringList{"전화=6", "방문=3", "메일=1"};
        // Scope 1 expects only one staff member's calls: three by phone, two visits and the one
        // mail, all with the same DDNAME.
        QTest::newRow("method own") << 1 << 0 << QStringList{"전화=3", "방문=2", "메일=1"};
        QTest::newRow("hour") << 0 << 9 << QStringList{"00=1", "05=1", "09=3", "13=2", "18=1", "22=1", "23=1"};
        // Direction counts today's SUBAL values: 수신 five, 걸기 three and 일반 two; yesterday's two 걸기
        // stay out.
        QTest::newRow("direction") << 0 << 7 << QStringList{"수신=5", "걸기=3", "일반=2"};
        QTest::newRow("line trimmed") << 0 << 5 << QStringList{"0701=4", "(미입력)=4", "0702=2"};
        QTest::newRow("day") << 0 << 11 << QStringList{"2026-05-20=10"};
    }
    void openingCounts()
    {
        QFETCH(int, mode);
        QFETCH(int, item);
        set_stat_user(*m_dm, mode);
        StatHost host;
        CallStatistics *view = openView(host);
        QVERIFY(view);
        QCOMPARE(view->objectName(), QStringLiteral("frmListCtiReport"));
        // The opening condition keeps to today by a LIKE on the date prefix of CSTIME.
        QCOMPARE(view->condition(), QStringLiteral("WHERE CSTIME LIKE '2026-05-20%'"));
        if (item != 0)
            view->findChild<QComboBox *>(QStringLiteral("cbItem"))->setCurrentIndex(item);
        QVERIFY(statistic_read(view));
        QFETCH(QStringList, counts);
        // Empty trunks and 0701 both count four, so only 0702 has a fixed place, the last one; the
        // rest is compared as sorted sets.
        if (item == 5) { // two groups of four: their order among themselves is the server's
            QCOMPARE(shown_counts(view).last(), QStringLiteral("0702=2"));
            QStringList shown = shown_counts(view);
            shown.sort();
            counts.sort();
            QCOMPARE(shown, counts);
        } else {
            QCOMPARE(shown_counts(view), counts);
        }
        QCOMPARE(view->chart()->title(), call_stat_items().at(item).caption);
        // Only the first row takes screenshots: one per graph tab, each with value mode radio
        // rgValuemode_3 to _5.
        if (mode == 0 && item == 0) {
            for (int tab = 0; tab < 3; ++tab) {
                view->findChild<QTabBar *>(QStringLiteral("tcGraph"))->setCurrentIndex(tab);
                view->findChild<QRadioButton *>(QStringLiteral("rgValuemode_%1").arg(tab + 3))->click();
                QCoreApplication::processEvents();
                QVERIFY(save_shot(&host.host, QStringLiteral("frmListCtiReport_tab%1.png").arg(tab)));
            }
        }
        view->close();
    }

    // Calls without a consultation way are counted under a name of their
    // own: in the rows (which the print lists) and on the chart's axis.
    void callsWithoutAWay()
    {
        // Moves today to a day with only the three rows below. The guard deletes them and restores
        // the usual clock even when a check fails.
        Clock::setOverride(QDateTime(QDate(2026, 5, 18), QTime(10, 0)));
        const auto back = qScopeGuard([this] {
            m_db.exec(QStringLiteral("DELETE FROM cti WHERE OID IN ('w1', 'w2', 'w3')"));
            Clock::setOverride(QDateTime(QDate(2026, 5, 20), QTime(10, 0)));
        });
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO cti (OID, USERID, CSTIME, SDMODE, SUBAL) VALUES ('w1', 'u', '2026-05-18 09:00:00', '', '수신'), "
            "('w2', 'u', '2026-05-18 09:10:00', '', '수신'), ('w3', 'u', '2026-05-18 09:20:00', '전화', '걸기')")));
        StatHost host;
        CallStatistics *view = openView(host);
        QVERIFY(view);
        // The two rows with an empty SDMODE form their own "(미입력)" group, beside the one 전화 row.
        QCOMPARE(shown_counts(view), (QStringList{QStringLiteral("(미입력)=2"), QStringLiteral("전화=1")}));
        QCOMPARE(view->chart()->categories(), (QStringList{QStringLiteral("(미입력)"), QStringLiteral("전화")}));
        view->close();
    }

    // What each search gives; the rows of yesterday count only when the
    // period includes them.
    void searches_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("counts");
        // "none" fills nothing, so confirming keeps today's period and gives the opening counts.
        QTest::newRow("at once keeps to today") << "none" << QStringList{"전화=6", "방문=3", "메일=1"};
        QTest::newRow("direction 걸기") << "direction" << QStringList{"전화=2", "방문=1"};
        // "park" must match the staff name Park regardless of case: Park's calls today are three
        // by phone and one visit.
        QTest::newRow("staff in lower case") << "staff" << QStringList{"전화=3", "방문=1"};
        QTest::newRow("name with quote") << "quote" << QStringList{"전화=1"};
        // The quote in this name must be matched as text, so no row is found rather than every
        // row.
        QTest::newRow("quote cannot widen") << "inject" << QStringList{};
        // "부재" matches part of GUBUN "부재중", which today's first and fourth calls carry, both by
        // phone.
        QTest::newRow("kind") << "gubun" << QStringList{"전화=2"};
        // Starting the period a day earlier adds yesterday's two phone calls: 전화 rises from 6 to
        // 8.
        QTest::newRow("two days") << "period" << QStringList{"전화=8", "방문=3", "메일=1"};
        // cbSdmode index 2 is the second item after the empty entry, 방문, with three visits today.
        QTest::newRow("category list") << "category" << QStringList{"방문=3"};
    }
    void searches()
    {
        QFETCH(QString, what);
        StatHost host;
        CallStatistics *view = openView(host);
        search(view, [what](CallSearchDialog *d) {
            if (what == QLatin1String("direction"))
                d->findChild<QRadioButton *>(QStringLiteral("rgSubal_2"))->setChecked(true);
            else if (what == QLatin1String("staff"))
                d->findChild<QComboBox *>(QStringLiteral("cbUserlist"))->setEditText(QStringLiteral("park"));
            else if (what == QLatin1String("quote"))
                d->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("o'hara"));
            else if (what == QLatin1String("inject"))
                d->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("x' OR '1'='1"));
            else if (what == QLatin1String("gubun"))
                d->findChild<QComboBox *>(QStringLiteral("cblGubun"))->setEditText(QStringLiteral("부재"));
            else if (what == QLatin1String("period"))
                d->findChild<QLineEdit *>(QStringLiteral("edSdate"))->setText(QStringLiteral("2026-05-19"));
            else if (what == QLatin1String("category"))
                d->findChild<QComboBox *>(QStringLiteral("cbSdmode"))->setCurrentIndex(2);
        });
        QVERIFY2(dialogs::messages().isEmpty(), qPrintable(dialogs::messages().join(u'\n')));
        // A confirmed search replaces the date-prefix condition with one built from bracketed
        // terms.
        QVERIFY2(view->condition().startsWith(QStringLiteral("WHERE ( ")), qPrintable(view->condition()));
        if (what == QLatin1String("direction"))
            QVERIFY(view->condition().contains(QStringLiteral("SUBAL = '걸기'")));
        QTEST(shown_counts(view), "counts");
        // A cancelled search changes nothing.
        const QString condition = view->condition();
        // queryRuns counts reads, so an unchanged value shows the cancelled search issued no
        // query.
        const int runs = view->queryRuns();
        search(view, {}, false);
        QCOMPARE(view->condition(), condition);
        QCOMPARE(view->queryRuns(), runs);
        view->close();
    }

    // The lists are filled at every showing, the period starts as today,
    // Enter lays the numbers out and moves on.
    void dialogInputs()
    {
        CallSearchDialog dialog;
        // Text typed before showing must be cleared when the dialog is shown.
        dialog.findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("남은 글"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *users = dialog.findChild<QComboBox *>(QStringLiteral("cbUserlist"));
        QCOMPARE(users->itemText(0), QString());
        QVERIFY(users->findText(QStringLiteral("Park")) > 0);
        QVERIFY(users->findText(QStringLiteral("김철수")) > 0);
        auto *modes = dialog.findChild<QComboBox *>(QStringLiteral("cbSdmode"));
        QCOMPARE(modes->count(), 3);
        QCOMPARE(modes->itemText(1), QStringLiteral("전화"));
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("cbSdpath"))->itemText(1), QStringLiteral("소개"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("edName"))->text(), QString());
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("edSdate"))->text(), QStringLiteral("2026-05-20"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("edEdate"))->text(), QStringLiteral("2026-05-20"));
        QVERIFY(dialog.findChild<QRadioButton *>(QStringLiteral("rgSubal_0"))->isChecked());
        // In each phone field Enter lays the digits out as format_phone does, trimmed, and moves
        // focus away.
        for (const char *name : {"edTel", "edTel1", "edTel2"}) {
            auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(name));
            edit->setFocus();
            edit->setText(QStringLiteral("0212345678"));
            QTest::keyClick(edit, Qt::Key_Return);
            QCOMPARE(edit->text(), format_phone(QStringLiteral("0212345678")).trimmed());
            QVERIFY(!edit->hasFocus());
        }
        // Enter in a text input moves on without changing it.
        auto *doc = dialog.findChild<QLineEdit *>(QStringLiteral("edDoc"));
        doc->setFocus();
        doc->setText(QStringLiteral("02 12"));
        QTest::keyClick(doc, Qt::Key_Return);
        QCOMPARE(doc->text(), QStringLiteral("02 12"));
        QVERIFY(dialog.isVisible());
        QVERIFY(save_shot(&dialog, QStringLiteral("frmCtilogSeekdata.png")));
        // Closing by cancel must leave isOk false.
        dialog.btnCancelClick();
        QVERIFY(!dialog.isOk());
    }

    // The call print: the item column left-aligned, counts and office.
    void print()
    {
        // The office name set here must appear in the print's text.
        m_dm->settings().office = QStringLiteral("센터");
        StatHost host;
        CallStatistics *view = openView(host);
        std::optional<report::ReportJob> job;
        // The hook captures a local optional, so it is cleared right after the click, before job
        // goes out of scope.
        report::set_preview_hook([&job](const report::ReportJob &j) { job = j; });
        view->bcmdPrintClick();
        report::set_preview_hook({});
        QVERIFY(job);
        const QString pdf = shot_path(QStringLiteral("frmPrnCtilogGraph.pdf"));
        QVERIFY(report::render_job_pdf(*job, pdf).ok);
        const QString text = pdf_text(pdf);
        for (const char *expected : {"상담방식", "No", "구분", "집계", "센터", "전화6", "방문3", "메일1"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // Left-aligned: every item starts at the item column's left edge,
        // 13 mm into the first report column (15 mm margin).
        const QList<PdfWord> words = pdf_words(pdf);
        // Item column left edge: 15 mm page margin plus 13 mm into the first report column.
        const double itemLeft = report::mm_to_points(15 + 13);
        int found = 0;
        for (const PdfWord &w : words) {
            // Only words below 148 mm from the top are checked, and only 전화 and 메일, so exactly two
            // words must be found.
            if (w.box.top() > report::mm_to_points(20 + 128) && (w.text == QStringLiteral("전화") ||
                                                                 w.text == QStringLiteral("메일"))) {
                QVERIFY2(qAbs(w.box.left() - itemLeft) < 2, qPrintable(QString::number(w.box.left())));
                ++found;
            }
        }
        QCOMPARE(found, 2);
        view->close();
    }
};

QTEST_MAIN(TestCallStatistics)
#include "tst_call_statistics.moc"

#include "pdf_reader.h"
#include "stat_fixture.h"
#include "support/screenshots.h"

#include "base/clock.h"
#include "base/profile_file.h"
#include "members/windows/member_search_dialog.h"
#include "printing/report/report_preview.h"
#include "printing/statistics/member_statistics.h"
#include "settings/program_settings.h"
#include "shell/view_registry.h"
#include "widgets/dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChartView>
#include <QGroupBox>
#include <QPieSeries>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cmath>

using namespace quorvic;
using namespace qtest;

// The member statistics window on MariaDB: today's registrations counted by
// a part of the address and the other items, the data scope, the district
// range and its file, searches, the chart kinds and marks, a failed
// statement, and the print read back from its PDF.
class TestMemberStatistics : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    TempProgramFolder m_home;
    ConnectedDataModule m_dm;

    MemberStatistics *openView(StatHost &host)
    {
        register_statistics_views();
        QWidget *view = view_factory(ViewMemberReport)(&host.host, ViewMemberReport);
        auto *stats = qobject_cast<MemberStatistics *>(view);
        if (!stats)
            return nullptr;
        stats->resize(980, 640);
        host.host.show();
        stats->show();
        statistic_read(stats);
        return stats;
    }

private slots:
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        Clock::setOverride(QDateTime(QDate(2026, 5, 20), QTime(10, 0)));
        // 20 members registered today (8 서울, 5 부산, 4 대구, 3 경기; 김철수
        // owns 4, 3, 1 and 0 of them), three registered earlier.
        QStringList rows;
        struct Group
        {
            const char *addr;
            int count, own;
        };
        const Group groups[] = {{"서울특별시 중구", 8, 4}, {"부산광역시 동구", 5, 3}, {"대구광역시 북구", 4, 1},
                                {"경기도 수원시", 3, 0}};
        int n = 0;
        const char *edates[] = {"2026-03-02", "2026-04-11", "2026-05-20"};
        for (const Group &g : groups) {
            for (int i = 0; i < g.count; ++i, ++n) {
                rows << QStringLiteral("INSERT INTO addr (OID, NAME, ADDR, SEX, AGE, DDNAME, SOSOCK, WDATE, EDATE) "
                                       "VALUES ('s%1', '회원%1', '%2', '%3', %4, '%5', '1팀', '2026-05-20', '%6')")
                            .arg(n)
                            .arg(QString::fromUtf8(g.addr), n % 3 == 0 ? QStringLiteral("여") : QStringLiteral("남"))
                            .arg(n % 4 == 0 ? 31 : 30)
                            .arg(i < g.own ? QStringLiteral("김철수") : QStringLiteral("이영희"),
                                 QString::fromLatin1(edates[n % 3 == 0 ? 0 : n % 3 == 1 ? 1 : 2]));
            }
        }
        for (int i = 0; i < 3; ++i)
            rows << QStringLiteral("INSERT INTO addr (OID, NAME, ADDR, DDNAME, WDATE, EDATE) VALUES ('old%1', '옛회원', "
                                   "'서울특별시 강남구', '김철수', '2026-05-1%1', '2026-05-1%1')")
                        .arg(i);
        QString error;
        QVERIFY2(exec_all(m_db.db(), rows, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        report::set_preview_hook({});
        Clock::clearOverride();
        m_dm.close();
    }
    void init()
    {
        dialogs::reset();
        set_stat_user(*m_dm, 0);
        QFile::remove(address_ini_path());
    }

    // Opening counts today's members by the first two characters of the
    // address, largest first, for all rows or the user's own.
    void openingCounts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("counts");
        QTest::newRow("all rows") << 0 << QStringList{"서울=8", "부산=5", "대구=4", "경기=3"};
        QTest::newRow("own rows") << 1 << QStringList{"서울=4", "부산=3", "대구=1"};
    }
    void openingCounts()
    {
        QFETCH(int, mode);
        set_stat_user(*m_dm, mode);
        StatHost host;
        MemberStatistics *view = openView(host);
        QVERIFY(view);
        QCOMPARE(view->objectName(), QStringLiteral("frmListReport"));
        QTEST(shown_counts(view), "counts");
        QCOMPARE(view->condition(), QStringLiteral("WHERE WDATE >= '2026-05-20' AND WDATE <= '2026-05-20' "));
        QCOMPARE(view->chart()->categories().first(), QStringLiteral("서울"));
        QCOMPARE(view->chart()->title(), QStringLiteral("지역별"));
        QVERIFY(view->findChild<QGroupBox *>(QStringLiteral("gbAddr"))->isVisible());
        QFETCH(QStringList, counts);
        QCOMPARE(host.count->text(), QStringLiteral(" %1 건").arg(counts.size()));
        if (mode == 0) {
            for (int tab = 0; tab < 3; ++tab) {
                view->findChild<QTabBar *>(QStringLiteral("tcGraph"))->setCurrentIndex(tab);
                view->findChild<QRadioButton *>(QStringLiteral("rgValuemode_%1").arg(tab * 2))->click();
                QCoreApplication::processEvents();
                QVERIFY(save_shot(&host.host, QStringLiteral("frmListReport_tab%1.png").arg(tab)));
            }
        }
        view->close();
    }

    // The other items: sex and age by count, change months and days ascending.
    void items_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("counts");
        QTest::newRow("sex") << 1 << QStringList{"남=13", "여=7"};
        QTest::newRow("age") << 2 << QStringList{"30=15", "31=5"};
        QTest::newRow("edit month") << 8 << QStringList{"2026-03=7", "2026-04=7", "2026-05=6"};
        QTest::newRow("edit day") << 9 << QStringList{"2026-03-02=7", "2026-04-11=7", "2026-05-20=6"};
        QTest::newRow("registration month") << 6 << QStringList{"2026-05=20"};
    }
    void items()
    {
        QFETCH(int, item);
        StatHost host;
        MemberStatistics *view = openView(host);
        const int runs = view->queryRuns();
        view->findChild<QComboBox *>(QStringLiteral("cbItem"))->setCurrentIndex(item);
        QVERIFY(statistic_read(view));
        QCOMPARE(view->queryRuns(), runs + 1);
        QTEST(shown_counts(view), "counts");
        QVERIFY(!view->findChild<QGroupBox *>(QStringLiteral("gbAddr"))->isVisible());
        QCOMPARE(view->chart()->title(), member_stat_items().at(item).caption);
        // A tab change draws the same counts again without a statement.
        view->findChild<QTabBar *>(QStringLiteral("tcGraph"))->setCurrentIndex(2);
        QCOMPARE(view->queryRuns(), runs + 1);
        QCOMPARE(view->chart()->series().first(), view->chart()->pieSeries());
        QCOMPARE(view->chart()->pieSeries()->name(), member_stat_items().at(item).caption);
        view->close();
    }

    // The selected entry of the open item list is readable: in its row the
    // text stands out from the selection's background (contrast ratio of at
    // least 4.5, as for body text).
    void selectedItemReadable()
    {
        StatHost host;
        MemberStatistics *view = openView(host);
        auto *items = view->findChild<QComboBox *>(QStringLiteral("cbItem"));
        items->showPopup();
        QAbstractItemView *list = items->view();
        QTRY_VERIFY(list->isVisible());
        const QModelIndex entry = list->model()->index(3, 0);
        list->setCurrentIndex(entry);
        list->selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
        const QRect row = list->visualRect(entry);
        QVERIFY(!row.isEmpty());
        // Inside the row's edges, where a focus frame would be drawn.
        const QImage picture = list->viewport()->grab(row.adjusted(3, 2, -3, -2)).toImage();
        QVERIFY(save_shot(list->window(), QStringLiteral("frmListReport_item_list.png")));
        items->hidePopup();
        // The background is the colour most pixels of the row have; the text
        // is the pixel farthest from it.
        QHash<QRgb, int> counts;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ++counts[picture.pixel(x, y) & 0xFFFFFF];
        QRgb background = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        }
        auto luminance = [](QRgb c) {
            auto channel = [](int v) {
                const double s = v / 255.0;
                return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
        };
        double best = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const double a = luminance(it.key());
            const double b = luminance(background);
            best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
        }
        QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("contrast %1 on background #%2")
                                              .arg(best)
                                              .arg(background, 6, 16, QLatin1Char('0'))));
        view->close();
    }

    // Typed district values out of range are replaced, stored and counted.
    void districtRange()
    {
        ProfileFile ini(address_ini_path());
        ini.writeString(QStringLiteral("GRAPH_REPORT_INFO"), QStringLiteral("graph_addr_start"), QStringLiteral("4"));
        ini.writeString(QStringLiteral("GRAPH_REPORT_INFO"), QStringLiteral("graph_addr_gugan"), QStringLiteral("2"));
        QVERIFY(ini.save());
        StatHost host;
        MemberStatistics *view = openView(host);
        auto *start = view->findChild<QComboBox *>(QStringLiteral("cbAddrstart"));
        auto *length = view->findChild<QComboBox *>(QStringLiteral("cbAddrend"));
        QCOMPARE(start->currentText(), QStringLiteral("4"));
        // From the fourth character: "별시", "역시" (부산, 대구), "수원"... ("경기도 수원시" gives " 수").
        QCOMPARE(shown_counts(view), (QStringList{"역시=9", "별시=8", " 수=3"}));

        start->lineEdit()->setText(QStringLiteral("0"));
        QTest::keyClick(start->lineEdit(), Qt::Key_Return);
        QVERIFY(statistic_read(view));
        QCOMPARE(start->currentText(), QStringLiteral("1"));
        QCOMPARE(shown_counts(view), (QStringList{"서울=8", "부산=5", "대구=4", "경기=3"}));
        length->lineEdit()->setText(QStringLiteral("25"));
        QTest::keyClick(length->lineEdit(), Qt::Key_Return);
        QVERIFY(statistic_read(view));
        QCOMPARE(length->currentText(), QStringLiteral("4"));
        QCOMPARE(shown_counts(view), (QStringList{"서울특별=8", "부산광역=5", "대구광역=4", "경기도 =3"}));
        ProgramSettings stored;
        load_graph_range(stored);
        QCOMPARE(stored.graph_addr_start, QStringLiteral("1"));
        QCOMPARE(stored.graph_addr_gugan, QStringLiteral("4"));
        QCOMPARE(m_dm->settings().graph_addr_gugan, QStringLiteral("4"));
        // Picking an entry of the list counts too.
        const int runs = view->queryRuns();
        length->setCurrentIndex(0);
        emit length->activated(0);
        QVERIFY(statistic_read(view));
        QCOMPARE(view->queryRuns(), runs + 1);
        QCOMPARE(shown_counts(view).first(), QStringLiteral("서울=8"));
        view->close();
    }

    // A confirmed search wraps the dialog's condition; an empty one keeps
    // the condition and counts again; a cancelled one does nothing.
    void search()
    {
        StatHost host;
        MemberStatistics *view = openView(host);
        const QString start = view->condition();
        int runs = view->queryRuns();
        auto answer = [](const QString &name, bool confirm) {
            return [name, confirm](QWidget *w) {
                auto *dialog = qobject_cast<MemberSearchDialog *>(w);
                if (!dialog)
                    return;
                dialog->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(name);
                dialog->findChild<QPushButton *>(confirm ? QStringLiteral("bcmdOk") : QStringLiteral("bcmdCancel"))
                    ->click();
            };
        };
        {
            ModalAnswerer answerer(answer(QString(), true));
            view->sbSeekClick();
        }
        QVERIFY(statistic_read(view));
        QCOMPARE(view->condition(), start);
        QCOMPARE(view->queryRuns(), ++runs);
        {
            ModalAnswerer answerer(answer(QStringLiteral("회원1"), false));
            view->sbSeekClick();
        }
        QVERIFY(statistic_read(view));
        QCOMPARE(view->queryRuns(), runs);
        {
            ModalAnswerer answerer(answer(QStringLiteral("회원1"), true));
            view->sbSeekClick();
        }
        QVERIFY(statistic_read(view));
        QVERIFY2(view->condition().startsWith(QStringLiteral("WHERE ( ")), qPrintable(view->condition()));
        // 회원1 and 회원10..19: s1 (서울), s10-s12 (부산), s13-s16 (대구), s17-s19 (경기).
        QStringList counts = shown_counts(view);
        QCOMPARE(counts.first(), QStringLiteral("대구=4"));
        counts.sort();
        QCOMPARE(counts, (QStringList{"경기=3", "대구=4", "부산=3", "서울=1"}));
        view->close();
    }

    // A statement the server rejects is told; the chart and cursor come back.
    void failedStatement()
    {
        StatHost host;
        MemberStatistics *view = openView(host);
        view->setCondition(QStringLiteral("WHERE NO_SUCH_COLUMN = 1 "));
        dialogs::set_next_answer(QMessageBox::Ok);
        view->RefreshChart();
        QVERIFY(statistic_read(view));
        QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("통계 자료를 읽지 못했습니다.")),
                 qPrintable(dialogs::last_message()));
        QVERIFY(view->findChild<QChartView *>(QStringLiteral("dcGraph"))->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(view->rows().isEmpty());
        QCOMPARE(host.count->text(), QStringLiteral(" 0 건"));
        view->close();
    }

    // The print: title, chart labels and marks inside the title band, the
    // table of counts in two columns, the office in the footer.
    void print()
    {
        m_dm->settings().office = QStringLiteral("협동조합지원센터");
        StatHost host;
        MemberStatistics *view = openView(host);
        view->findChild<QRadioButton *>(QStringLiteral("rgValuemode_4"))->click();
        QCOMPARE(view->chart()->markTexts().first(), QStringLiteral("서울 8"));
        std::optional<report::ReportJob> job;
        report::set_preview_hook([&job](const report::ReportJob &j) { job = j; });
        view->findChild<QPushButton *>(QStringLiteral("bcmdPrint"))->click();
        report::set_preview_hook({});
        QVERIFY(job);
        QCOMPARE(job->definition.columns, 2);
        QCOMPARE(job->definition.columnGap, 4.0);
        QCOMPARE(job->definition.margins.top, 20.0);
        QCOMPARE(job->definition.margins.left, 15.0);
        const QString pdf = shot_path(QStringLiteral("frmPrnGraph.pdf"));
        const report::RenderResult r = report::render_job_pdf(*job, pdf);
        QVERIFY(r.ok);
        QCOMPARE(r.detailBands, 4);
        const QString text = pdf_text(pdf);
        for (const char *expected : {"지역별", "No", "구분", "집계", "협동조합지원센터", "서울", "부산", "대구", "경기"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // The chart's axis labels and marks lie in the title band (20 mm to
        // 144 mm from the top), the table below it.
        const QList<PdfWord> words = pdf_words(pdf);
        const double bandTop = report::mm_to_points(20), bandBottom = report::mm_to_points(20 + 128);
        int inChart = 0, inTable = 0;
        for (const PdfWord &w : words) {
            if (w.text == QStringLiteral("부산") || w.text == QStringLiteral("8"))
                (w.box.top() > bandTop && w.box.bottom() < bandBottom ? inChart : inTable)++;
        }
        QVERIFY2(inChart >= 2, qPrintable(QString::number(inChart))); // axis label, mark "부산 5", mark "서울 8"
        QVERIFY2(inTable >= 2, qPrintable(QString::number(inTable))); // table rows
        QVERIFY(text.contains(QStringLiteral("서울8")));
        view->close();
    }
};

QTEST_MAIN(TestMemberStatistics)
#include "tst_member_statistics.moc"

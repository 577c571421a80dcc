/*
 * Checks the statistics helpers without a database: the SQL lines built for each table, item and
 * access mode, the item tables, the start and search conditions, the clamped district substring
 * range, the chart mark texts and the pie's merging of small rows. Each check passes a default
 * QSqlDatabase and compares exact strings, so the spacing inside the generated SQL is part of what
 * is checked. The last check drives one StatChart through its bar, line and pie kinds and reads
 * back its series and marks.
 */
#include "printing/statistics/call_search_condition.h"
#include "printing/statistics/stat_chart.h"
#include "printing/statistics/stat_query.h"

#include "base/clock.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QtTest>

using namespace quorvic;

// The statistics query lines, the district range, the marks of the chart,
// the pie's "Other" slice, the call search terms and the chart's series per
// kind; no database.
class TestStatQuery : public QObject
{
    Q_OBJECT

private slots:
    // startConditions fixes the clock; clearing it here keeps that override from outliving this
    // case.
    void cleanupTestCase() { Clock::clearOverride(); }

    // Table 0 is members and 1 is calls, item indexes that table's item list, and mode is the
    // user's access mode. Mode 0 passes the condition through untouched; modes 1 and 2 strip its
    // WHERE, wrap it in double parentheses and add a filter on the user's name or team.
    void queryLines_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("lines");
        const QString cond = QStringLiteral("WHERE ( NAME = 'x' ) ");
        // The district item cuts the address by the range queryLines passes: DistrictRange{3, 4}
        // becomes From 3 For 4.
        QTest::newRow("district all rows")
            << 0 << 0 << 0
            << QStringList{"SELECT itemTitle, COUNT(*) as itemCount ", "FROM (",
                           "SELECT SubString( addr From 3 For 4 ) as itemTitle, wdate, '0' as itemCount ",
                           "  FROM  addr ", cond, ") sqlReport", "GROUP BY itemTitle ", "ORDER BY itemCount DESC"};
        // The user name O'Neil comes out as 'O''Neil', with its quote doubled so the value stays
        // one SQL literal.
        QTest::newRow("edit day own rows")
            << 0 << 9 << 1
            << QStringList{"SELECT itemTitle, COUNT(*) as itemCount ", "FROM (",
                           "SELECT  edate as itemTitle, edate, '0' as itemCount ", "  FROM  addr ",
                           " WHERE (( NAME = 'x' )) AND DDNAME = 'O''Neil' ", ") sqlReport", "GROUP BY itemTitle ",
                           "ORDER BY itemTitle"};
        // On the call table the sqlReport line keeps a trailing space that the member table's line
        // does not.
        QTest::newRow("hour team rows")
            << 1 << 9 << 2
            << QStringList{"SELECT itemTitle, COUNT(*) as itemCount ", "FROM (",
                           "SELECT SubString( cstime From 12 For 2) as itemTitle, cstime, '0' as itemCount ",
                           "  FROM  cti ", " WHERE (( NAME = 'x' )) AND SOSOCK = '1팀' ", ") sqlReport ", "GROUP BY itemTitle ",
                           "ORDER BY itemTitle"};
        QTest::newRow("line trimmed")
            << 1 << 5 << 0
            << QStringList{"SELECT itemTitle, COUNT(*) as itemCount ", "FROM (",
                           "SELECT TRIM(trunknum) as itemTitle, cstime, '0' as itemCount ", "  FROM  cti ", cond,
                           ") sqlReport ", "GROUP BY itemTitle ", "ORDER BY itemCount DESC"};
    }
    void queryLines()
    {
        QFETCH(int, table);
        QFETCH(int, item);
        QFETCH(int, mode);
        QFETCH(QStringList, lines);
        SessionUser user;
        user.NAME = QStringLiteral("O'Neil");
        user.SOSOCK = QStringLiteral("1팀");
        user.AccessMode = mode;
        // Only 0 picks the member table; any other number picks the call table.
        const StatTable t = table == 0 ? StatTable::Members : StatTable::Calls;
        QCOMPARE(stat_query_lines(t, item, QStringLiteral("WHERE ( NAME = 'x' ) "), user, QSqlDatabase(),
                                  DistrictRange{3, 4}),
                 lines);
    }

    void itemTables()
    {
        // Both sizes are fixed, so a new item would shift every index the query rows rely on.
        QCOMPARE(member_stat_items().size(), 10);
        QCOMPARE(call_stat_items().size(), 12);
        QCOMPARE(member_stat_items().at(0).caption, QStringLiteral("지역별"));
        QCOMPARE(call_stat_items().at(4).caption, QStringLiteral("상당자별"));
        // On the call table the first nine items sort by count descending and the last three by
        // title.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(call_stat_items().at(i).orderLine,
                     i < 9 ? QStringLiteral("ORDER BY itemCount DESC") : QStringLiteral("ORDER BY itemTitle"));
    }

    void startConditions()
    {
        // With the clock fixed, both start conditions cover just that day: members through a WDATE
        // range from and to the same date, calls through a LIKE on the date prefix of CSTIME.
        Clock::setOverride(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
        QCOMPARE(member_start_condition(QSqlDatabase()),
                 QStringLiteral("WHERE WDATE >= '2026-03-04' AND WDATE <= '2026-03-04' "));
        QCOMPARE(call_start_condition(QSqlDatabase()), QStringLiteral("WHERE CSTIME LIKE '2026-03-04%'"));
        // An empty search leaves the start condition as it was; a non-empty one replaces it
        // entirely as WHERE ( text ), keeping the text's own leading space.
        QCOMPARE(searched_condition(QStringLiteral("WHERE A "), QString()), QStringLiteral("WHERE A "));
        QCOMPARE(searched_condition(QStringLiteral("WHERE A "), QStringLiteral(" B = 1")),
                 QStringLiteral("WHERE (  B = 1 ) "));
    }

    // A start that is outside 1 to 20, unreadable or negative falls back to 1, and a length
    // outside 1 to 20 falls back to 4; in every row the texts written back match the values
    // returned.
    void districtRange_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("startShown");
        QTest::addColumn<QString>("lengthShown");
        QTest::addColumn<int>("startValue");
        QTest::addColumn<int>("lengthValue");
        QTest::newRow("in range") << "3" << "6" << "3" << "6" << 3 << 6;
        QTest::newRow("limits") << "1" << "20" << "1" << "20" << 1 << 20;
        QTest::newRow("zero start") << "0" << "2" << "1" << "2" << 1 << 2;
        QTest::newRow("long length") << "5" << "25" << "5" << "4" << 5 << 4;
        QTest::newRow("both out") << "21" << "0" << "1" << "4" << 1 << 4;
        QTest::newRow("no numbers") << "ab" << "" << "1" << "4" << 1 << 4;
        QTest::newRow("negative") << "-3" << "-1" << "1" << "4" << 1 << 4;
    }
    void districtRange()
    {
        QFETCH(QString, start);
        QFETCH(QString, length);
        QString s, l;
        const DistrictRange r = clamp_district_range(start, length, &s, &l);
        QTEST(s, "startShown");
        QTEST(l, "lengthShown");
        QTEST(r.start, "startValue");
        QTEST(r.length, "lengthValue");
    }

    // Mode 0 hides marks, 1 shows the value, 2 the percentage of the total, 3 the label, 4 label
    // and value, 5 label and percentage; any other mode gives no text. Percentages keep at most
    // two decimals with trailing zeros dropped: 3 of 9 gives 33.33, 1 of 8 gives 12.5, 1 of 2
    // gives 50.
    void marks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("mark");
        QTest::newRow("hidden") << 0 << "서울" << 3.0 << 9.0 << "";
        QTest::newRow("value") << 1 << "서울" << 3.0 << 9.0 << "3";
        QTest::newRow("percent third") << 2 << "서울" << 3.0 << 9.0 << "33.33 %";
        QTest::newRow("percent half") << 2 << "서울" << 1.0 << 2.0 << "50 %";
        QTest::newRow("percent eighth") << 2 << "서울" << 1.0 << 8.0 << "12.5 %";
        // A zero total yields 0 % rather than a non-finite percentage.
        QTest::newRow("percent no total") << 2 << "서울" << 0.0 << 0.0 << "0 %";
        QTest::newRow("label") << 3 << "서울" << 3.0 << 9.0 << "서울";
        // The value is not checked against the total: 12 of 9 still prints as 12.
        QTest::newRow("label value") << 4 << "서울" << 12.0 << 9.0 << "서울 12";
        QTest::newRow("label percent") << 5 << "서울" << 3.0 << 12.0 << "서울 25 %";
        QTest::newRow("unknown mode") << 6 << "서울" << 3.0 << 9.0 << "";
    }
    void marks()
    {
        QFETCH(int, mode);
        QFETCH(QString, label);
        QFETCH(double, value);
        QFETCH(double, total);
        QTEST(chart_mark_text(mode, label, value, total), "mark");
    }

    void pieOther()
    {
        // 1 and 1 of 110 are below 2 %: they join "Other"; one small row alone stays.
        const QList<StatRow> rows{{"a", 60}, {"b", 48}, {"c", 1}, {"d", 1}};
        // The merged slice comes after the two kept rows, at index 2, and carries the sum of the
        // merged counts.
        const QList<StatRow> slices = pie_slices(rows);
        QCOMPARE(slices.size(), 3);
        QCOMPARE(slices.at(2).title, QStringLiteral("Other"));
        QCOMPARE(slices.at(2).count, 2);
        QCOMPARE(pie_slices({{"a", 100}, {"b", 1}}).size(), 2);
        // An empty input gives no slices, not a lone Other slice.
        QCOMPARE(pie_slices({}).size(), 0);
    }

    // Name and staff texts are trimmed, upper-cased and matched with UPPER() on the column, with
    // quotes and backslashes doubled. Mode and path texts are trimmed and matched with equality;
    // the telephone, memo and gubun fields keep their case and use LIKE. An all-space text gives
    // no term.
    void callSearch_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("term");
        QTest::newRow("name") << "name" << " kim "
                              << "( UPPER(NAME) LIKE '%KIM%' ESCAPE '!' OR UPPER(OFFICE) LIKE '%KIM%' ESCAPE '!' ) ";
        QTest::newRow("name quote") << "name" << "O'x\\"
                                    << "( UPPER(NAME) LIKE '%O''X\\\\%' ESCAPE '!' OR UPPER(OFFICE) LIKE '%O''X\\\\%' "
                                       "ESCAPE '!' ) ";
        QTest::newRow("staff") << "staff" << "park" << "  UPPER(DDNAME) LIKE '%PARK%' ESCAPE '!' ";
        QTest::newRow("sdmode") << "sdmode" << " 전화 " << "  SDMODE = '전화' ";
        QTest::newRow("sdpath") << "sdpath" << "방문" << "  SDPATH = '방문' ";
        QTest::newRow("tel") << "tel" << "02)555" << "  TELNO LIKE '%02)555%' ESCAPE '!'";
        QTest::newRow("tel1") << "tel1" << "0701" << "  TRUNKNUM LIKE '%0701%' ESCAPE '!'";
        QTest::newRow("tel2") << "tel2" << "201" << "  CALLEE LIKE '%201%' ESCAPE '!'";
        QTest::newRow("doc") << "doc" << "a_b " << "  DOC LIKE '%a_b %' ESCAPE '!' ";
        QTest::newRow("memo once") << "memo" << "보험" << "  ( MEMO1 LIKE '%보험%' ESCAPE '!' ) ";
        QTest::newRow("gubun") << "gubun" << "부재" << "  GUBUN LIKE '%부재%' ESCAPE '!'";
        // Direction 2 maps to one fixed SUBAL value and 1 to another, as callSearchJoins shows.
        QTest::newRow("direction") << "direction" << "2" << "  SUBAL = '걸기'";
        // With both dates readable the period spans the first day's first second to the last day's
        // last second. An unreadable date, such as month 13 or a month without its leading zero,
        // drops only that side; with neither side readable no term is made.
        QTest::newRow("period") << "period" << "2026-01-02|2026-01-31"
                                << "  ( CSTIME >= '2026-01-02 00:00:00' AND CSTIME <= '2026-01-31 23:59:59' ) ";
        QTest::newRow("period start") << "period" << "2026-01-02|2026-13-01" << "  CSTIME >= '2026-01-02 00:00:00' ";
        QTest::newRow("period end") << "period" << "2026-1-2|2026-01-31" << "  CSTIME <= '2026-01-31 23:59:59' ";
        QTest::newRow("period none") << "period" << "|" << "";
        QTest::newRow("blank") << "name" << "   " << "";
    }
    void callSearch()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        CallSearchInputs in;
        // Direction and period are set apart below because they are not plain text fields.
        QHash<QString, QString *> fields{{"name", &in.name},   {"staff", &in.staff}, {"sdmode", &in.sdmode},
                                         {"sdpath", &in.sdpath}, {"tel", &in.tel},     {"tel1", &in.tel1},
                                         {"tel2", &in.tel2},   {"doc", &in.doc},     {"memo", &in.memo},
                                         {"gubun", &in.gubun}};
        if (field == QLatin1String("direction")) {
            in.direction = text.toInt();
        } else if (field == QLatin1String("period")) {
            in.dateFrom = text.section(u'|', 0, 0);
            in.dateTo = text.section(u'|', 1, 1);
        } else {
            *fields.value(field) = text;
        }
        QTEST(build_call_search_condition(QSqlDatabase(), in), "term");
    }

    void callSearchJoins()
    {
        CallSearchInputs in;
        in.staff = QStringLiteral("lee");
        in.name = QStringLiteral("x");
        in.direction = 1;
        // Terms come out in a fixed order, name, then staff, then direction, whatever order the
        // inputs were set in, joined by AND with extra spaces.
        QCOMPARE(build_call_search_condition(QSqlDatabase(), in),
                 QStringLiteral("( UPPER(NAME) LIKE '%X%' ESCAPE '!' OR UPPER(OFFICE) LIKE '%X%' ESCAPE '!' )   AND  "
                                "UPPER(DDNAME) LIKE '%LEE%' ESCAPE '!'   AND  SUBAL = '수신'"));
    }

    // The active series, its points and labels and the marks for each kind.
    void chartKinds()
    {
        QChartView view;
        // setChart hands the chart's ownership to the view, so this raw new is freed with the
        // view.
        auto *chart = new StatChart;
        view.setChart(chart);
        view.resize(700, 450);
        view.show();
        chart->setCaption(QStringLiteral("지역별"));
        chart->setMarksMode(MarksLabelValue);
        // The bar series exists before any setKind call, so bars are the kind a fresh chart starts
        // in.
        chart->setRows({{"서울", 5}, {"부산", 3}, {"대구", 2}});
        QCOMPARE(chart->series().size(), 1);
        QCOMPARE(chart->series().first(), chart->barSeries());
        QCOMPARE(chart->barSeries()->objectName(), QStringLiteral("sBar"));
        QCOMPARE(chart->barSeries()->name(), QStringLiteral("지역별"));
        QCOMPARE(chart->categories(), (QStringList{"서울", "부산", "대구"}));
        // Each bar has its own colour: point i is set i's only value.
        const auto sets = chart->barSeries()->barSets();
        QCOMPARE(sets.at(0)->at(0), 5.0);
        QCOMPARE(sets.at(0)->at(1), 0.0);
        QCOMPARE(sets.at(1)->at(1), 3.0);
        QVERIFY(sets.at(0)->color() != sets.at(1)->color());
        // Label-value marks join the category and its count with one space.
        QCOMPARE(chart->markTexts(), (QStringList{"서울 5", "부산 3", "대구 2"}));

        // Switching kind replaces the series: only the line series remains, x is the row index, so
        // point 1 is (1, 3), and its point markers are hidden.
        chart->setKind(StatChart::Line);
        QCOMPARE(chart->series(), QList<QAbstractSeries *>{chart->lineSeries()});
        QCOMPARE(chart->lineSeries()->count(), 3);
        QCOMPARE(chart->lineSeries()->at(1), QPointF(1, 3));
        QVERIFY(!chart->lineSeries()->pointsVisible());
        QCOMPARE(chart->lineSeries()->name(), QStringLiteral("지역별"));

        // The mark mode carries across kinds: percent set before the switch gives the pie's 5, 3
        // and 2 of 10 as 50, 30 and 20 %.
        chart->setMarksMode(MarksPercent);
        chart->setKind(StatChart::Pie);
        QCOMPARE(chart->series(), QList<QAbstractSeries *>{chart->pieSeries()});
        QCOMPARE(chart->pieSeries()->count(), 3);
        QCOMPARE(chart->pieSeries()->slices().at(0)->value(), 5.0);
        QCOMPARE(chart->markTexts(), (QStringList{"50 %", "30 %", "20 %"}));
        // Hidden marks stay hidden after switching back to bars, until a new mode is set.
        chart->setMarksMode(MarksHidden);
        QVERIFY(chart->markTexts().isEmpty());
        chart->setKind(StatChart::Bar);
        QVERIFY(chart->markTexts().isEmpty());
        chart->setMarksMode(MarksValue);
        QCOMPARE(chart->markTexts(), (QStringList{"5", "3", "2"}));
    }
};

QTEST_MAIN(TestStatQuery)
#include "tst_stat_query.moc"

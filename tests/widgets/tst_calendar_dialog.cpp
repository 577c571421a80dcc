// The calendar picker driven through its widgets: steps that keep the day
// valid, the year and month boxes, today, OK and Cancel, the time panel.
#include "support/screenshots.h"
#include "widgets/calendar_dialog.h"
#include "base/clock.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace quorvic;

namespace {

// Looks up a named descendant of type T and logs the name when none is found, since callers pass
// the result straight on and a null alone would not say which control was sought.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// Left-clicks the button of that name, found through child.
void click(QWidget *w, const char *name)
{
    QTest::mouseClick(child<QAbstractButton>(w, name), Qt::LeftButton);
}

// Runs action on the picker once pick_date / pick_datetime shows it; a
// guard cancels it if the action left it open, so a test never hangs.
void when_picker_shows(const std::function<void(CalendarDialog *)> &action)
{
    // A zero-delay shot fires only once an event loop turns, which here is the modal loop of
    // pick_date or pick_datetime; it waits up to five seconds for frmGetdate to show before acting
    // on it.
    QTimer::singleShot(0, [action] {
        QTRY_VERIFY_WITH_TIMEOUT(frmGetdate && frmGetdate->isVisible(), 5000);
        action(frmGetdate);
    });
    // Eight seconds on, a picker still standing is rejected, so the pick call returns false
    // instead of blocking the test; once the picker has closed, frmGetdate is null and this does
    // nothing.
    QTimer::singleShot(8000, [] {
        if (frmGetdate)
            frmGetdate->reject();
    });
}

} // namespace

// Drives CalendarDialog directly and through pick_date and pick_datetime; each test runs with the
// clock fixed, so every "today" and "now" below is a known value.
class TestGetdate : public QObject
{
    Q_OBJECT
private slots:
    // Every expected today in this class, 2026-12-13 and 14:07:33, comes from this override;
    // cleanup lifts it again after each test.
    void init() { Clock::setOverride(QDateTime(QDate(2026, 12, 13), QTime(14, 7, 33))); }
    void cleanup() { Clock::clearOverride(); }

    // Single arrows step a month and the doubled names step a year; a day past the new month's end
    // drops to its last day, e.g. 31 Jan 2016 plus a month is 29 Feb, and plus a month from 2015
    // gives 28 Feb.
    void monthSteps_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("31 Jan, next month, leap") << "2016-01-31" << "sbRight" << QDate(2016, 2, 29);
        QTest::newRow("31 Jan, next month, common") << "2015-01-31" << "sbRight" << QDate(2015, 2, 28);
        QTest::newRow("31 Mar, month before") << "2015-03-31" << "sbLeft" << QDate(2015, 2, 28);
        QTest::newRow("31 Mar, month before, leap") << "2016-03-31" << "sbLeft" << QDate(2016, 2, 29);
        QTest::newRow("December, next month") << "2016-12-31" << "sbRight" << QDate(2017, 1, 31);
        QTest::newRow("January, month before") << "2016-01-15" << "sbLeft" << QDate(2015, 12, 15);
        QTest::newRow("31 May, next month") << "2016-05-31" << "sbRight" << QDate(2016, 6, 30);
        QTest::newRow("29 Feb, year after") << "2016-02-29" << "sbRright" << QDate(2017, 2, 28);
        QTest::newRow("29 Feb, year before") << "2016-02-29" << "sbLleft" << QDate(2015, 2, 28);
        QTest::newRow("28 Feb, year after") << "2015-02-28" << "sbRright" << QDate(2016, 2, 28);
    }
    // Besides the date, both boxes must follow the step: the year as plain digits and the month
    // padded to two, e.g. June as "06".
    void monthSteps()
    {
        QFETCH(QString, start);
        QFETCH(QString, button);
        QFETCH(QDate, expected);
        CalendarDialog picker;
        // The time panel is hidden here, since only the date is checked.
        picker.setTimePanelVisible(false);
        picker.setDateInput(start);
        picker.show();
        click(&picker, qPrintable(button));
        QCOMPARE(picker.calendarDate(), expected);
        QCOMPARE(child<QComboBox>(&picker, "cbYear")->currentText(), QString::number(expected.year()));
        QCOMPARE(child<QComboBox>(&picker, "cbMonth")->currentText(),
                 QStringLiteral("%1").arg(expected.month(), 2, 10, QLatin1Char('0')));
    }

    void yearAndMonthBoxes()
    {
        CalendarDialog picker;
        picker.setDateInput(QStringLiteral("2016-03-31"));
        picker.show();
        auto *year = child<QComboBox>(&picker, "cbYear");
        auto *month = child<QComboBox>(&picker, "cbMonth");
        // The year list runs from 1882 to 2039 inclusive: 2039 - 1882 + 1 = 158 items.
        QCOMPARE(year->count(), 158);
        QCOMPARE(year->itemText(0), QStringLiteral("1882"));
        QCOMPARE(year->itemText(157), QStringLiteral("2039"));
        QCOMPARE(month->currentText(), QStringLiteral("03"));

        // Index 1 is February; the day 31 cannot stay, so it falls to the 29th in the leap year
        // 2016.
        month->setCurrentIndex(1); // February: the 31st becomes the 29th
        QCOMPARE(picker.calendarDate(), QDate(2016, 2, 29));
        year->setCurrentText(QStringLiteral("2015")); // a common year
        QCOMPARE(picker.calendarDate(), QDate(2015, 2, 28));
        // A typed year outside 1882 to 2040 is ignored.
        year->setEditText(QStringLiteral("1700"));
        QCOMPARE(picker.calendarDate(), QDate(2015, 2, 28));
        // 2040 is typed past the list's last item yet taken; 2041 after it leaves the date at
        // 2040.
        year->setEditText(QStringLiteral("2040"));
        QCOMPARE(picker.calendarDate(), QDate(2040, 2, 28));
        year->setEditText(QStringLiteral("2041"));
        QCOMPARE(picker.calendarDate(), QDate(2040, 2, 28));
    }

    // An input that is not a date, or is empty, opens on the overridden today; a day that the
    // month lacks is brought down to its last day.
    void opensOn_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("date") << "2015-03-04" << QDate(2015, 3, 4);
        QTest::newRow("not a date: today") << "2015-99-04" << QDate(2026, 12, 13);
        QTest::newRow("29 Feb of a common year: 28 Feb") << "2015-02-29" << QDate(2015, 2, 28);
        QTest::newRow("empty: today") << "" << QDate(2026, 12, 13);
    }
    void opensOn()
    {
        QFETCH(QString, input);
        QFETCH(QDate, shown);
        CalendarDialog picker;
        picker.setDateInput(input);
        picker.show();
        QCOMPARE(picker.calendarDate(), shown);
    }

    // The input sets date and time first, so the click on Label3 is seen to replace all five boxes
    // with the clock's 2026-12-13 14:07:33.
    void todayButton()
    {
        CalendarDialog picker;
        picker.setDateTimeInput(QStringLiteral("2001-05-06 01:02:03"));
        picker.show();
        QCOMPARE(picker.calendarDate(), QDate(2001, 5, 6));
        click(&picker, "Label3");
        QCOMPARE(picker.calendarDate(), QDate(2026, 12, 13));
        QCOMPARE(child<QComboBox>(&picker, "cbSi")->currentText(), QStringLiteral("14"));
        QCOMPARE(child<QComboBox>(&picker, "cbBun")->currentText(), QStringLiteral("07"));
        QCOMPARE(child<QComboBox>(&picker, "cbCho")->currentText(), QStringLiteral("33"));
        QCOMPARE(child<QComboBox>(&picker, "cbYear")->currentText(), QStringLiteral("2026"));
        QCOMPARE(child<QComboBox>(&picker, "cbMonth")->currentText(), QStringLiteral("12"));
    }

    // On OK pick_date returns true and writes the date as yyyy-MM-dd; Cancel and Esc return false
    // and empty the result.
    void pickDateOkAndCancel()
    {
        QString result = QStringLiteral("stale");
        // Nine characters are not handed over: the picker opens on today.
        when_picker_shows([](CalendarDialog *p) {
            QVERIFY(!p->findChild<QWidget *>(QStringLiteral("pnTime"))->isVisible());
            QCOMPARE(p->windowTitle(), QStringLiteral("달력"));
            QCOMPARE(p->calendarDate(), QDate(2026, 12, 13));
            click(p, "bcmdOk");
        });
        QVERIFY(pick_date(nullptr, QStringLiteral("2015-3-4"), &result));
        QCOMPARE(result, QStringLiteral("2026-12-13"));
        // The picker is gone once pick_date returns, so the next when_picker_shows waits for a new
        // one.
        QVERIFY(!frmGetdate);

        when_picker_shows([](CalendarDialog *p) {
            QCOMPARE(p->calendarDate(), QDate(2015, 3, 4));
            click(p, "sbRight");
            click(p, "bcmdOk");
        });
        QVERIFY(pick_date(nullptr, QStringLiteral("2015-03-04"), &result));
        // One step right from 2015-03-04 gives 2015-04-04.
        QCOMPARE(result, QStringLiteral("2015-04-04"));

        when_picker_shows([](CalendarDialog *p) { click(p, "bcmdCancel"); });
        QVERIFY(!pick_date(nullptr, QStringLiteral("2015-03-04"), &result));
        QVERIFY(result.isEmpty());

        // Set again so the Esc case proves the result is emptied, not left from the Cancel case.
        result = QStringLiteral("stale");
        when_picker_shows([](CalendarDialog *p) { QTest::keyClick(p, Qt::Key_Escape); });
        QVERIFY(!pick_date(nullptr, QStringLiteral("2015-03-04"), &result));
        QVERIFY(result.isEmpty());
    }

    // Choosing a day by double click ends the picker as OK does, with that day as the result.
    void doubleClickChooses()
    {
        QString result;
        when_picker_shows([](CalendarDialog *p) {
            auto *cal = p->findChild<QCalendarWidget *>(QStringLiteral("calDate"));
            cal->setSelectedDate(QDate(2015, 3, 20));
            // Sent by hand since the signal, not the mouse, is what the picker reacts to.
            emit cal->activated(cal->selectedDate()); // what a double click on a day sends
        });
        QVERIFY(pick_date(nullptr, QStringLiteral("2015-03-04"), &result));
        QCOMPARE(result, QStringLiteral("2015-03-20"));
    }

    // pick_datetime shows the time panel and writes its result as yyyy-MM-dd HH:mm:ss.
    void pickDateTime()
    {
        QString result;
        when_picker_shows([](CalendarDialog *p) {
            QVERIFY(p->findChild<QWidget *>(QStringLiteral("pnTime"))->isVisible());
            QCOMPARE(p->calendarDate(), QDate(2016, 6, 2));
            // Minutes that are no multiple of 5 still show.
            QCOMPARE(child<QComboBox>(p, "cbSi")->currentText(), QStringLiteral("13"));
            QCOMPARE(child<QComboBox>(p, "cbBun")->currentText(), QStringLiteral("47"));
            QCOMPARE(child<QComboBox>(p, "cbCho")->currentText(), QStringLiteral("09"));
            // Index 8 is the hour 08, giving 2016-06-02 08:47:09 with minutes and seconds kept.
            child<QComboBox>(p, "cbSi")->setCurrentIndex(8);
            click(p, "bcmdOk");
        });
        QVERIFY(pick_datetime(nullptr, QStringLiteral("2016-06-02 13:47:09"), &result));
        QCOMPARE(result, QStringLiteral("2016-06-02 08:47:09"));

        // Without a 19-character text: today and now; a typed time beyond the
        // clock is kept inside it.
        when_picker_shows([](CalendarDialog *p) {
            QCOMPARE(p->calendarDate(), QDate(2026, 12, 13));
            QCOMPARE(child<QComboBox>(p, "cbBun")->currentText(), QStringLiteral("07"));
            // A second of 75 is held to 59, so the result is today with the clock's 14:07 and 59
            // seconds.
            child<QComboBox>(p, "cbCho")->setEditText(QStringLiteral("75"));
            click(p, "bcmdOk");
        });
        QVERIFY(pick_datetime(nullptr, QStringLiteral("2016-06-02"), &result));
        QCOMPARE(result, QStringLiteral("2026-12-13 14:07:59"));

        when_picker_shows([](CalendarDialog *p) { click(p, "bcmdCancel"); });
        QVERIFY(!pick_datetime(nullptr, QStringLiteral("2016-06-02 13:47:09"), &result));
        QVERIFY(result.isEmpty());
    }

    // Saves a picture of the picker with its time panel open, on a leap day.
    void screenshot()
    {
        CalendarDialog picker;
        picker.setDateTimeInput(QStringLiteral("2016-02-29 13:45:00"));
        picker.setTimePanelVisible(true);
        picker.adjustSize();
        picker.show();
        // Under the offscreen platform the exposure wait may fail, so that platform is let through
        // and the grab still saved.
        QVERIFY(QTest::qWaitForWindowExposed(&picker) || QGuiApplication::platformName() == QLatin1String("offscreen"));
        QVERIFY(picker.grab().save(qtest::shot_path(QStringLiteral("CalendarDialog.png"))));
    }
};

QTEST_MAIN(TestGetdate)
#include "tst_calendar_dialog.moc"

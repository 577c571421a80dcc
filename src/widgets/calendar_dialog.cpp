/*
 * A modal month calendar with year and month boxes, step buttons and an optional hour, minute and
 * second panel, returning the picked date or date-time as text. pick_date and pick_datetime make a
 * fresh dialog, pass a starting value when its length fits the mode, run it, and read okFlag and
 * the result before deleting it; the global frmGetdate points at the dialog only during that run.
 * On the first show formShow works out the starting page from the input or the clock. From then on
 * the calendar widget's selected date is the state every button and box reads, and
 * selectYearMonthItems copies it back into the boxes with their signals blocked.
 */
#include "widgets/calendar_dialog.h"

#include "base/clock.h"
#include "base/date_helpers.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

// Non-null only while run_picker has a dialog running.
CalendarDialog *frmGetdate = nullptr;

namespace {

// The year list runs from 1882 to 2039, while a typed year is accepted up to 2040.
constexpr int kFirstYear = 1882;
constexpr int kLastListedYear = 2039;
constexpr int kLastTypedYear = 2040;

QString two(int n)
{
    // Zero-pads to two digits: 5 gives "05", 12 stays "12".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Editable so any value can be typed; the items run from 0 to last in steps of step, so hours list
// 00 to 23 and minutes and seconds 00, 05 … 55.
QComboBox *time_box(QWidget *parent, const char *name, int last, int step)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    for (int v = 0; v <= last; v += step)
        box->addItem(two(v));
    box->setMaxVisibleItems(12);
    box->setMinimumContentsLength(2);
    return box;
}

QToolButton *step_button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setAutoRaise(true);
    return b;
}

} // namespace

CalendarDialog::CalendarDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmGetdate"));
    setWindowTitle(QStringLiteral("달력"));
    setModal(true);

    auto *top = new QHBoxLayout;
    m_sbLleft = step_button(this, "sbLleft", QStringLiteral("1년 전"));
    m_sbLeft = step_button(this, "sbLeft", QStringLiteral("1개월전"));
    m_cbYear = new QComboBox(this);
    m_cbYear->setObjectName(QStringLiteral("cbYear"));
    m_cbYear->setEditable(true);
    for (int y = kFirstYear; y <= kLastListedYear; ++y)
        m_cbYear->addItem(QString::number(y));
    m_cbYear->setMaxVisibleItems(15);
    m_cbMonth = new QComboBox(this);
    m_cbMonth->setObjectName(QStringLiteral("cbMonth"));
    for (int m = 1; m <= 12; ++m)
        m_cbMonth->addItem(two(m));
    m_sbRight = step_button(this, "sbRight", QStringLiteral("1개월뒤"));
    m_sbRright = step_button(this, "sbRright", QStringLiteral("1년 후"));
    top->addWidget(m_sbLleft);
    top->addWidget(m_sbLeft);
    top->addStretch();
    top->addWidget(m_cbYear);
    top->addWidget(new QLabel(QStringLiteral("년"), this));
    top->addWidget(m_cbMonth);
    top->addWidget(new QLabel(QStringLiteral("월"), this));
    top->addStretch();
    top->addWidget(m_sbRight);
    top->addWidget(m_sbRright);

    m_calDate = new QCalendarWidget(this);
    m_calDate->setObjectName(QStringLiteral("calDate"));
    m_calDate->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    m_calDate->setFirstDayOfWeek(Qt::Sunday);
    // The widget's own navigation bar is hidden; the year and month boxes and the four step
    // buttons take its place.
    m_calDate->setNavigationBarVisible(false);
    m_calDate->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calDate->setGridVisible(true);
    QTextCharFormat sunday;
    sunday.setForeground(Qt::red);
    m_calDate->setWeekdayTextFormat(Qt::Sunday, sunday);
    QTextCharFormat saturday;
    saturday.setForeground(Qt::blue);
    m_calDate->setWeekdayTextFormat(Qt::Saturday, saturday);
    m_calDate->setMinimumSize(320, 200);

    m_pnTime = new QWidget(this);
    m_pnTime->setObjectName(QStringLiteral("pnTime"));
    auto *timeRow = new QHBoxLayout(m_pnTime);
    timeRow->setContentsMargins(0, 0, 0, 0);
    m_cbSi = time_box(m_pnTime, "cbSi", 23, 1);
    m_cbBun = time_box(m_pnTime, "cbBun", 55, 5);
    m_cbCho = time_box(m_pnTime, "cbCho", 55, 5);
    timeRow->addWidget(new QLabel(QStringLiteral("시간"), m_pnTime));
    timeRow->addStretch();
    timeRow->addWidget(m_cbSi);
    timeRow->addWidget(new QLabel(QStringLiteral("시"), m_pnTime));
    timeRow->addWidget(m_cbBun);
    timeRow->addWidget(new QLabel(QStringLiteral("분"), m_pnTime));
    timeRow->addWidget(m_cbCho);
    timeRow->addWidget(new QLabel(QStringLiteral("초"), m_pnTime));

    auto *bottom = new QHBoxLayout;
    m_Label3 = new QPushButton(QStringLiteral("오늘"), this);
    m_Label3->setObjectName(QStringLiteral("Label3"));
    m_Label3->setFlat(true);
    m_Label3->setAutoDefault(false);
    m_bcmdOk = new QPushButton(QStringLiteral("확인"), this);
    m_bcmdOk->setObjectName(QStringLiteral("bcmdOk"));
    m_bcmdOk->setDefault(true);
    m_bcmdCancel = new QPushButton(QStringLiteral("취소"), this);
    m_bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    m_bcmdCancel->setAutoDefault(false);
    bottom->addWidget(m_Label3);
    bottom->addStretch();
    bottom->addWidget(m_bcmdOk);
    bottom->addWidget(m_bcmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_calDate);
    layout->addWidget(m_pnTime);
    layout->addLayout(bottom);

    connect(m_sbLleft, &QToolButton::clicked, this, &CalendarDialog::sbLleftClick);
    connect(m_sbLeft, &QToolButton::clicked, this, &CalendarDialog::sbLeftClick);
    connect(m_sbRight, &QToolButton::clicked, this, &CalendarDialog::sbRightClick);
    connect(m_sbRright, &QToolButton::clicked, this, &CalendarDialog::sbRrightClick);
    connect(m_Label3, &QPushButton::clicked, this, &CalendarDialog::label3Click);
    connect(m_calDate, &QCalendarWidget::activated, this, &CalendarDialog::calDateDblClick);
    connect(m_bcmdOk, &QPushButton::clicked, this, &CalendarDialog::bcmdOkClick);
    connect(m_bcmdCancel, &QPushButton::clicked, this, &CalendarDialog::bcmdCancelClick);
    // A month choice runs the same handler as a year change, which reads both boxes; the year box
    // itself is connected in formShow.
    connect(m_cbMonth, &QComboBox::currentIndexChanged, this, &CalendarDialog::cbYearChange);
    // A click on a day of the neighbouring month turns the page: follow it.
    connect(m_calDate, &QCalendarWidget::selectionChanged, this, &CalendarDialog::selectYearMonthItems);
}

void CalendarDialog::setTimePanelVisible(bool visible)
{
    m_pnTime->setVisible(visible);
}

QDate CalendarDialog::calendarDate() const
{
    return m_calDate->selectedDate();
}

void CalendarDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // formShow runs only on the first show, so hiding and showing again keeps the page.
    if (!m_shown) {
        m_shown = true;
        formShow();
    }
}

void CalendarDialog::splitDateTimeInput()
{
    // Only a 19-character value is split: characters 0 to 9 are the date and 11 to 18 the time,
    // with the one at 10 skipped. Any other length takes date and time from the clock instead.
    if (m_inDateTime.size() == 19) {
        m_inDate = m_inDateTime.left(10);
        m_inTime = m_inDateTime.mid(11, 8);
    } else {
        const QDateTime now = Clock::now();
        m_inDate = now.date().toString(QStringLiteral("yyyy-MM-dd"));
        m_inTime = now.time().toString(QStringLiteral("HH:mm:ss"));
    }
}

void CalendarDialog::parseTimeInput()
{
    // An 8-character time is read as two-digit fields at positions 0, 3 and 6, and a field that is
    // no number reads as 0. Any other length takes the clock's time.
    if (m_inTime.size() == 8) {
        m_hour = m_inTime.mid(0, 2).toInt();
        m_minute = m_inTime.mid(3, 2).toInt();
        m_second = m_inTime.mid(6, 2).toInt();
    } else {
        const QTime now = Clock::now().time();
        m_hour = now.hour();
        m_minute = now.minute();
        m_second = now.second();
    }
}

// Runs the selected date through setCalendar's day clamp once more.
void CalendarDialog::clampDay()
{
    const QDate d = m_calDate->selectedDate();
    setCalendar(d.year(), d.month(), d.day());
}

void CalendarDialog::formShow()
{
    // The year handler is detached while the boxes are filled and attached once at the end, so it
    // never holds two connections.
    if (m_yearHandlerAttached) {
        disconnect(m_cbYear, &QComboBox::currentTextChanged, this, &CalendarDialog::cbYearChange);
        m_yearHandlerAttached = false;
    }
    m_resultDate.clear();
    m_resultDateTime.clear();
    // Today and the clock's time are the defaults that the steps below may override.
    const QDateTime now = Clock::now();
    ShownDate shown{now.date().year(), now.date().month(), now.date().day()};
    m_hour = now.time().hour();
    m_minute = now.time().minute();
    m_second = now.time().second();

    // A non-empty date-time input overwrites m_inDate and m_inTime before they are read below.
    if (!m_inDateTime.isEmpty())
        splitDateTimeInput();
    if (!m_inDate.isEmpty()) {
        QString text = m_inDate;
        // Only a text that passes validateDate changes the page; anything else keeps today.
        if (DateText::validateDate(text)) {
            shown = DateText::splitDate(text);
            // A date that passes the check without existing (29 February of a
            // common year) opens on the last day of that month; one that is no
            // date at all opens on today.
            if (shown.year < 1 || shown.month < 1 || shown.month > 12 || shown.day < 1) {
                const QDate today = now.date();
                shown = {today.year(), today.month(), today.day()};
            }
        }
    }
    if (!m_inTime.isEmpty())
        parseTimeInput();
    setTimeBoxes(m_hour, m_minute, m_second);

    // A year, month or day already set before the first show wins over the input; only fields
    // still at zero take the computed page.
    if (m_year == 0)
        m_year = shown.year;
    if (m_month == 0)
        m_month = shown.month;
    if (m_day == 0)
        m_day = shown.day;
    setCalendar(m_year, m_month, m_day);
    selectYearMonthItems();
    connect(m_cbYear, &QComboBox::currentTextChanged, this, &CalendarDialog::cbYearChange);
    m_yearHandlerAttached = true;
    m_calDate->setFocus();
}

void CalendarDialog::cbYearChange()
{
    bool ok = false;
    const int year = m_cbYear->currentText().trimmed().toInt(&ok);
    // An unparsable year, or one outside 1882 to 2040, is ignored and the page stays.
    if (!ok || year < kFirstYear || year > kLastTypedYear)
        return;
    // A month box with no current item gives month 0, which is ignored.
    const int month = m_cbMonth->currentIndex() + 1;
    if (month < 1)
        return;
    // The selected day is kept and clamped: day 31 moved to a 30-day month becomes 30.
    setCalendar(year, month, m_calDate->selectedDate().day());
    clampDay();
}

void CalendarDialog::sbLeftClick()
{
    const QDate d = m_calDate->selectedDate();
    const int month = m_cbMonth->currentIndex() + 1;
    // The month comes from the month box and the year from the selected date; January steps back
    // to December of the year before.
    if (month == 1)
        setCalendar(d.year() - 1, 12, d.day());
    else
        setCalendar(d.year(), month - 1, d.day());
    selectYearMonthItems();
}

void CalendarDialog::sbRightClick()
{
    const QDate d = m_calDate->selectedDate();
    const int month = m_cbMonth->currentIndex() + 1;
    // December steps forward to January of the next year.
    if (month == 12)
        setCalendar(d.year() + 1, 1, d.day());
    else
        setCalendar(d.year(), month + 1, d.day());
    selectYearMonthItems();
}

void CalendarDialog::sbLleftClick()
{
    const QDate d = m_calDate->selectedDate();
    // The same month one year earlier; setCalendar clamps the day, so day 29 of a 29-day February
    // becomes 28.
    setCalendar(d.year() - 1, d.month(), d.day());
    selectYearMonthItems();
}

void CalendarDialog::sbRrightClick()
{
    const QDate d = m_calDate->selectedDate();
    setCalendar(d.year() + 1, d.month(), d.day());
    selectYearMonthItems();
}

void CalendarDialog::label3Click()
{
    // Sets both the page and the time boxes to the clock's now.
    const QDateTime now = Clock::now();
    setCalendar(now.date().year(), now.date().month(), now.date().day());
    setTimeBoxes(now.time().hour(), now.time().minute(), now.time().second());
    selectYearMonthItems();
}

void CalendarDialog::calDateDblClick()
{
    // Activating a day with a double-click or Enter confirms it like 확인.
    bcmdOkClick();
}

void CalendarDialog::bcmdOkClick()
{
    const QDate d = m_calDate->selectedDate();
    // Typed times are kept inside the clock's range, so the stored text is
    // always a real time.
    const int hour = qBound(0, m_cbSi->currentText().trimmed().toInt(), 23);
    // Examples: a typed hour of 25 becomes 23, a minute of 75 becomes 59, and text that is no
    // number becomes 0.
    const int minute = qBound(0, m_cbBun->currentText().trimmed().toInt(), 59);
    const int second = qBound(0, m_cbCho->currentText().trimmed().toInt(), 59);
    const QChar sep = DateText::Separator;
    // Year, month and day are zero-padded to four, two and two digits around DateText::Separator,
    // so year 987 reads 0987; the date-time adds a space and HH:MM:SS.
    m_resultDate = QString::asprintf("%04d%c%02d%c%02d", d.year(), char(sep.unicode()), d.month(),
                                     char(sep.unicode()), d.day());
    m_resultDateTime = m_resultDate + QString::asprintf(" %02d:%02d:%02d", hour, minute, second);
    // okFlag 1 marks a confirmed choice, and only then does run_picker copy a result.
    m_ok = 1;
    done(QDialog::Accepted);
}

void CalendarDialog::bcmdCancelClick()
{
    m_ok = 0;
    done(QDialog::Rejected);
}

// Escape and the window's close both go through reject, so they also leave okFlag at 0.
void CalendarDialog::reject()
{
    bcmdCancelClick();
}

void CalendarDialog::setCalendar(int year, int month, int day)
{
    const int days = DateText::monthDays(year, month);
    // The day is held to 1 through the month's length, and to at least 1 if monthDays gives 0: day
    // 31 in a 30-day month becomes 30 and day 0 becomes 1. A date QDate rejects, such as year 0,
    // leaves the selection as it was.
    const QDate date(year, month, qBound(1, day, qMax(1, days)));
    if (date.isValid())
        m_calDate->setSelectedDate(date);
}

void CalendarDialog::selectYearMonthItems()
{
    const QDate d = m_calDate->selectedDate();
    {
        // Signals are blocked so that setting the boxes does not run cbYearChange and move the
        // calendar again.
        const QSignalBlocker blockYear(m_cbYear);
        const int yi = m_cbYear->findText(QString::number(d.year()));
        m_cbYear->setCurrentIndex(yi);
        // A year not in the list, such as 2040, leaves no item selected and is written into the
        // edit text instead.
        if (yi < 0)
            m_cbYear->setEditText(QString::number(d.year()));
    }
    const QSignalBlocker blockMonth(m_cbMonth);
    m_cbMonth->setCurrentIndex(d.month() - 1);
}

void CalendarDialog::setTimeBoxes(int hour, int minute, int second)
{
    // Edit text rather than an index, so values between the five-minute items, such as 07, still
    // show.
    m_cbSi->setEditText(two(hour));
    m_cbBun->setEditText(two(minute));
    m_cbCho->setEditText(two(second));
}

namespace {

bool run_picker(QWidget *parent, const QString &initial, bool withTime, QString *result)
{
    // Cleared first, so a cancelled run leaves the result empty.
    if (result)
        result->clear();
    auto *picker = new CalendarDialog(parent);
    frmGetdate = picker;
    picker->setTimePanelVisible(withTime);
    // The initial value is used only when its length fits the mode, 10 characters for a date and
    // 19 for a date-time; otherwise the dialog opens on the clock's date and time.
    if (!withTime && initial.size() == 10)
        picker->setDateInput(initial);
    if (withTime && initial.size() == 19)
        picker->setDateTimeInput(initial);
    // Sized after the time panel's visibility is set, so a date-only picker does not keep room for
    // the hidden panel.
    picker->adjustSize();
    picker->exec();
    const bool ok = picker->okFlag() == 1;
    if (ok && result)
        *result = withTime ? picker->resultDateTime() : picker->resultDate();
    // frmGetdate is cleared before the dialog is deleted.
    frmGetdate = nullptr;
    delete picker;
    return ok;
}

} // namespace

// True only when the user confirmed, and *result then holds the date text.
bool pick_date(QWidget *parent, const QString &initial, QString *result)
{
    return run_picker(parent, initial, false, result);
}

// True only when the user confirmed, and *result then holds the date-time text.
bool pick_datetime(QWidget *parent, const QString &initial, QString *result)
{
    return run_picker(parent, initial, true, result);
}

} // namespace quorvic

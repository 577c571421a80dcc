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

CalendarDialog *frmGetdate = nullptr;

namespace {

constexpr int kFirstYear = 1882;
constexpr int kLastListedYear = 2039;
constexpr int kLastTypedYear = 2040;

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QComboBox *timeBox(QWidget *parent, const char *name, int last, int step)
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

QToolButton *stepButton(QWidget *parent, const char *name, const QString &text)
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
    setObjectName(QStringLiteral("TfrmGetdate"));
    setWindowTitle(QStringLiteral("달력"));
    setModal(true);

    auto *top = new QHBoxLayout;
    sbLleft = stepButton(this, "sbLleft", QStringLiteral("1년 전"));
    sbLeft = stepButton(this, "sbLeft", QStringLiteral("1개월전"));
    cbYear = new QComboBox(this);
    cbYear->setObjectName(QStringLiteral("cbYear"));
    cbYear->setEditable(true);
    for (int y = kFirstYear; y <= kLastListedYear; ++y)
        cbYear->addItem(QString::number(y));
    cbYear->setMaxVisibleItems(15);
    cbMonth = new QComboBox(this);
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    for (int m = 1; m <= 12; ++m)
        cbMonth->addItem(two(m));
    sbRight = stepButton(this, "sbRight", QStringLiteral("1개월뒤"));
    sbRright = stepButton(this, "sbRright", QStringLiteral("1년 후"));
    top->addWidget(sbLleft);
    top->addWidget(sbLeft);
    top->addStretch();
    top->addWidget(cbYear);
    top->addWidget(new QLabel(QStringLiteral("년"), this));
    top->addWidget(cbMonth);
    top->addWidget(new QLabel(QStringLiteral("월"), this));
    top->addStretch();
    top->addWidget(sbRight);
    top->addWidget(sbRright);

    calDate = new QCalendarWidget(this);
    calDate->setObjectName(QStringLiteral("calDate"));
    calDate->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    calDate->setFirstDayOfWeek(Qt::Sunday);
    calDate->setNavigationBarVisible(false);
    calDate->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calDate->setGridVisible(true);
    QTextCharFormat sunday;
    sunday.setForeground(Qt::red);
    calDate->setWeekdayTextFormat(Qt::Sunday, sunday);
    QTextCharFormat saturday;
    saturday.setForeground(Qt::blue);
    calDate->setWeekdayTextFormat(Qt::Saturday, saturday);
    calDate->setMinimumSize(320, 200);

    pnTime = new QWidget(this);
    pnTime->setObjectName(QStringLiteral("pnTime"));
    auto *timeRow = new QHBoxLayout(pnTime);
    timeRow->setContentsMargins(0, 0, 0, 0);
    cbSi = timeBox(pnTime, "cbSi", 23, 1);
    cbBun = timeBox(pnTime, "cbBun", 55, 5);
    cbCho = timeBox(pnTime, "cbCho", 55, 5);
    timeRow->addWidget(new QLabel(QStringLiteral("시간"), pnTime));
    timeRow->addStretch();
    timeRow->addWidget(cbSi);
    timeRow->addWidget(new QLabel(QStringLiteral("시"), pnTime));
    timeRow->addWidget(cbBun);
    timeRow->addWidget(new QLabel(QStringLiteral("분"), pnTime));
    timeRow->addWidget(cbCho);
    timeRow->addWidget(new QLabel(QStringLiteral("초"), pnTime));

    auto *bottom = new QHBoxLayout;
    Label3 = new QPushButton(QStringLiteral("오늘"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFlat(true);
    Label3->setAutoDefault(false);
    bcmdOk = new QPushButton(QStringLiteral("확인"), this);
    bcmdOk->setObjectName(QStringLiteral("bcmdOk"));
    bcmdOk->setDefault(true);
    bcmdCancel = new QPushButton(QStringLiteral("취소"), this);
    bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    bcmdCancel->setAutoDefault(false);
    bottom->addWidget(Label3);
    bottom->addStretch();
    bottom->addWidget(bcmdOk);
    bottom->addWidget(bcmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(calDate);
    layout->addWidget(pnTime);
    layout->addLayout(bottom);

    connect(sbLleft, &QToolButton::clicked, this, &CalendarDialog::sbLleftClick);
    connect(sbLeft, &QToolButton::clicked, this, &CalendarDialog::sbLeftClick);
    connect(sbRight, &QToolButton::clicked, this, &CalendarDialog::sbRightClick);
    connect(sbRright, &QToolButton::clicked, this, &CalendarDialog::sbRrightClick);
    connect(Label3, &QPushButton::clicked, this, &CalendarDialog::Label3Click);
    connect(calDate, &QCalendarWidget::activated, this, &CalendarDialog::calDateDblClick);
    connect(bcmdOk, &QPushButton::clicked, this, &CalendarDialog::bcmdOkClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &CalendarDialog::bcmdCancelClick);
    connect(cbMonth, &QComboBox::currentIndexChanged, this, &CalendarDialog::cbYearChange);
    // A click on a day of the neighbouring month turns the page: follow it.
    connect(calDate, &QCalendarWidget::selectionChanged, this, &CalendarDialog::selectYearMonthItems);
}

void CalendarDialog::setTimePanelVisible(bool visible)
{
    pnTime->setVisible(visible);
}

QDate CalendarDialog::calendarDate() const
{
    return calDate->selectedDate();
}

void CalendarDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void CalendarDialog::SplitDateTimeInput()
{
    if (m_inDateTime.size() == 19) {
        m_inDate = m_inDateTime.left(10);
        m_inTime = m_inDateTime.mid(11, 8);
    } else {
        const QDateTime now = Clock::now();
        m_inDate = now.date().toString(QStringLiteral("yyyy-MM-dd"));
        m_inTime = now.time().toString(QStringLiteral("HH:mm:ss"));
    }
}

void CalendarDialog::ParseTimeInput()
{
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

void CalendarDialog::ClampDay()
{
    const QDate d = calDate->selectedDate();
    setCalendar(d.year(), d.month(), d.day());
}

void CalendarDialog::FormShow()
{
    if (m_yearHandlerAttached) {
        disconnect(cbYear, &QComboBox::currentTextChanged, this, &CalendarDialog::cbYearChange);
        m_yearHandlerAttached = false;
    }
    m_resultDate.clear();
    m_resultDateTime.clear();
    const QDateTime now = Clock::now();
    ShownDate shown{now.date().year(), now.date().month(), now.date().day()};
    m_hour = now.time().hour();
    m_minute = now.time().minute();
    m_second = now.time().second();

    if (!m_inDateTime.isEmpty())
        SplitDateTimeInput();
    if (!m_inDate.isEmpty()) {
        QString text = m_inDate;
        if (sunDate_::ValidateDate(text)) {
            shown = sunDate_::SplitDate(text);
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
        ParseTimeInput();
    setTimeBoxes(m_hour, m_minute, m_second);

    if (m_year == 0)
        m_year = shown.year;
    if (m_month == 0)
        m_month = shown.month;
    if (m_day == 0)
        m_day = shown.day;
    setCalendar(m_year, m_month, m_day);
    selectYearMonthItems();
    connect(cbYear, &QComboBox::currentTextChanged, this, &CalendarDialog::cbYearChange);
    m_yearHandlerAttached = true;
    calDate->setFocus();
}

void CalendarDialog::cbYearChange()
{
    bool ok = false;
    const int year = cbYear->currentText().trimmed().toInt(&ok);
    if (!ok || year < kFirstYear || year > kLastTypedYear)
        return;
    const int month = cbMonth->currentIndex() + 1;
    if (month < 1)
        return;
    setCalendar(year, month, calDate->selectedDate().day());
    ClampDay();
}

void CalendarDialog::sbLeftClick()
{
    const QDate d = calDate->selectedDate();
    const int month = cbMonth->currentIndex() + 1;
    if (month == 1)
        setCalendar(d.year() - 1, 12, d.day());
    else
        setCalendar(d.year(), month - 1, d.day());
    selectYearMonthItems();
}

void CalendarDialog::sbRightClick()
{
    const QDate d = calDate->selectedDate();
    const int month = cbMonth->currentIndex() + 1;
    if (month == 12)
        setCalendar(d.year() + 1, 1, d.day());
    else
        setCalendar(d.year(), month + 1, d.day());
    selectYearMonthItems();
}

void CalendarDialog::sbLleftClick()
{
    const QDate d = calDate->selectedDate();
    setCalendar(d.year() - 1, d.month(), d.day());
    selectYearMonthItems();
}

void CalendarDialog::sbRrightClick()
{
    const QDate d = calDate->selectedDate();
    setCalendar(d.year() + 1, d.month(), d.day());
    selectYearMonthItems();
}

void CalendarDialog::Label3Click()
{
    const QDateTime now = Clock::now();
    setCalendar(now.date().year(), now.date().month(), now.date().day());
    setTimeBoxes(now.time().hour(), now.time().minute(), now.time().second());
    selectYearMonthItems();
}

void CalendarDialog::calDateDblClick()
{
    bcmdOkClick();
}

void CalendarDialog::bcmdOkClick()
{
    const QDate d = calDate->selectedDate();
    // Typed times are kept inside the clock's range, so the stored text is
    // always a real time.
    const int hour = qBound(0, cbSi->currentText().trimmed().toInt(), 23);
    const int minute = qBound(0, cbBun->currentText().trimmed().toInt(), 59);
    const int second = qBound(0, cbCho->currentText().trimmed().toInt(), 59);
    const QChar sep = sunDate_::Separator;
    m_resultDate = QString::asprintf("%04d%c%02d%c%02d", d.year(), char(sep.unicode()), d.month(),
                                     char(sep.unicode()), d.day());
    m_resultDateTime = m_resultDate + QString::asprintf(" %02d:%02d:%02d", hour, minute, second);
    m_ok = 1;
    done(QDialog::Accepted);
}

void CalendarDialog::bcmdCancelClick()
{
    m_ok = 0;
    done(QDialog::Rejected);
}

void CalendarDialog::reject()
{
    bcmdCancelClick();
}

void CalendarDialog::setCalendar(int year, int month, int day)
{
    const int days = sunDate_::MonthDays(year, month);
    const QDate date(year, month, qBound(1, day, qMax(1, days)));
    if (date.isValid())
        calDate->setSelectedDate(date);
}

void CalendarDialog::selectYearMonthItems()
{
    const QDate d = calDate->selectedDate();
    {
        const QSignalBlocker blockYear(cbYear);
        const int yi = cbYear->findText(QString::number(d.year()));
        cbYear->setCurrentIndex(yi);
        if (yi < 0)
            cbYear->setEditText(QString::number(d.year()));
    }
    const QSignalBlocker blockMonth(cbMonth);
    cbMonth->setCurrentIndex(d.month() - 1);
}

void CalendarDialog::setTimeBoxes(int hour, int minute, int second)
{
    cbSi->setEditText(two(hour));
    cbBun->setEditText(two(minute));
    cbCho->setEditText(two(second));
}

namespace {

bool runPicker(QWidget *parent, const QString &initial, bool withTime, QString *result)
{
    if (result)
        result->clear();
    auto *picker = new CalendarDialog(parent);
    frmGetdate = picker;
    picker->setTimePanelVisible(withTime);
    if (!withTime && initial.size() == 10)
        picker->setDateInput(initial);
    if (withTime && initial.size() == 19)
        picker->setDateTimeInput(initial);
    picker->adjustSize();
    picker->exec();
    const bool ok = picker->okFlag() == 1;
    if (ok && result)
        *result = withTime ? picker->resultDateTime() : picker->resultDate();
    frmGetdate = nullptr;
    delete picker;
    return ok;
}

} // namespace

bool pick_date(QWidget *parent, const QString &initial, QString *result)
{
    return runPicker(parent, initial, false, result);
}

bool pick_datetime(QWidget *parent, const QString &initial, QString *result)
{
    return runPicker(parent, initial, true, result);
}

} // namespace quorvic

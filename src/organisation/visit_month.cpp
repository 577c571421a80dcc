/*
 * Widget-free computations for the month calendar of visit reservations: month lengths and
 * weekdays from QDate, the rows of a six-week grid filled with each day's reservations, cell
 * colours, column widths and the moves of the shown date. build_month_rows places each booking in
 * one of 42 cells, at its day plus the month's first weekday. It then sorts each cell and emits
 * rows week by week, a day-number row followed by reservation rows.
 */
#include "organisation/visit_month.h"

#include "base/codepage.h"
#include "widgets/data_grid.h"

#include <QColor>
#include <QDate>

#include <algorithm>

namespace quorvic {

int days_in_month(int year, int month)
{
    // The day before the first of the next month.
    const int nextYear = month >= 12 ? year + 1 : year;
    const int nextMonth = month >= 12 ? 1 : month + 1;
    const QDate first(nextYear, nextMonth, 1);
    // For example, year 2024, month 2 takes the day before the first of March, giving 29. A date
    // QDate rejects falls back to 31.
    return first.isValid() ? first.addDays(-1).day() : 31;
}

int first_weekday_of_month(int year, int month)
{
    const QDate first(year, month, 1);
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday); % 7 turns Sunday into 0 and leaves the other
    // days unchanged, so Saturday is 6.
    return first.isValid() ? first.dayOfWeek() % 7 : 0;
}

QString visit_entry_text(const VisitBooking &b)
{
    return QStringLiteral("%1:%2 %3 (%4), %5").arg(b.PTIMEH, b.PTIMEM, b.NAME, b.OFFICE, b.VNAME).left(80);
}

namespace {

// The day number at the ninth character of the date text: its leading
// digits, 0 when there are none.
int day_of(const QString &pdate)
{
    const QString rest = pdate.mid(8);
    int n = 0;
    int digits = 0;
    // At most nine digits are read, which keeps n within an int. For "yyyy-mm-07" the rest is
    // "07", which gives 7.
    for (const QChar ch : rest) {
        if (!ch.isDigit() || digits >= 9)
            break;
        n = n * 10 + ch.digitValue();
        ++digits;
    }
    return n;
}

struct CellEntry
{
    QString text;
    QByteArray bytes; // the text in the Korean code page, for the sort
    QString oid;
};

} // namespace

QList<MonthRow> build_month_rows(int year, int month, const QList<VisitBooking> &bookings)
{
    const int days = days_in_month(year, month);
    const int first = first_weekday_of_month(year, month);
    std::array<QList<CellEntry>, 49> cells;
    for (const VisitBooking &b : bookings) {
        const int day = day_of(b.PDATE);
        if (day < 1 || day > days)
            continue;
        // For example, a month starting on Wednesday (first = 3) puts day 1 in cell 3 and day 31
        // in cell 33. The largest possible index, 36, is within the 42 cells the six weeks read.
        const int cell = day + first - 1;
        const QString text = visit_entry_text(b);
        cells[cell].append({text, to_cp949(text), b.OID});
    }
    // stable_sort keeps reservations with equal bytes in the order the bookings came in.
    for (QList<CellEntry> &cell : cells)
        std::stable_sort(cell.begin(), cell.end(),
                         [](const CellEntry &a, const CellEntry &b) { return a.bytes < b.bytes; });

    QList<MonthRow> rows;
    int number = 0;
    for (int week = 0; week < 6; ++week) {
        MonthRow dayRow;
        // tag1 counts every row from 0, day rows and reservation rows alike.
        dayRow.tag0 = (week + 1) * 1000;
        dayRow.tag1 = number++;
        for (int c = 0; c < 7; ++c) {
            const int n = week * 7 + c;
            // Cells before the first day get an empty string, days get their number, and cells
            // after the last day stay unset. With first = 3 and 30 days, cells 0 to 2 are empty,
            // cell 3 is "1" and cells 33 onward are unset.
            if (n - first < days)
                dayRow.text[c] = n < first ? QString() : QString::number(n - first + 1);
        }
        rows << dayRow;
        qsizetype most = 0;
        for (int c = 0; c < 7; ++c)
            most = std::max(most, cells[week * 7 + c].size());
        // A week gets as many reservation rows as its fullest day has entries; row j holds the
        // j-th entry of each day that has one.
        for (qsizetype j = 0; j < most; ++j) {
            MonthRow row;
            row.tag0 = week + 1;
            row.tag1 = number++;
            for (int c = 0; c < 7; ++c) {
                const QList<CellEntry> &cell = cells[week * 7 + c];
                if (cell.size() > j) {
                    row.text[c] = cell.at(j).text;
                    row.oid[c] = cell.at(j).oid;
                    row.tag[c] = 0;
                }
            }
            rows << row;
        }
    }
    return rows;
}

void month_cell_colours(const MonthRow &row, int weekday, bool focused, QColor *text, QColor *background)
{
    *text = Qt::black;
    *background = Qt::white;
    const bool dayRow = row.isDayRow();
    // Sunday and Saturday columns get their own backgrounds on every row, with red or blue text on
    // the day row. Other columns shade a day row only where it shows a day number.
    if (weekday == 0) {
        *background = color_from_bgr(dayRow ? 0xD0D0FF : 0xE6E6FF);
        if (dayRow)
            *text = Qt::red;
    } else if (weekday == 6) {
        *background = color_from_bgr(dayRow ? 0xFED1D3 : 0xFEE2E3);
        if (dayRow)
            *text = Qt::blue;
    } else if (dayRow && !row.text[weekday].value_or(QString()).isEmpty()) {
        *background = color_from_bgr(0xC9E2E9);
        *text = Qt::black;
    }
    if (!row.oid[weekday].isEmpty() && row.tag[weekday] == 0)
        *text = Qt::black;
    if (focused) {
        *background = color_from_bgr(0x0080FF);
        *text = Qt::white;
    }
}

std::array<int, 7> month_column_widths(int width)
{
    // For example, width 700 gives x = int(693.5 / 7) = 99, and Saturday gets 700 - 594 - 24 = 82.
    const int x = int((width - 7 + 0.5) / 7);
    std::array<int, 7> w;
    w.fill(x);
    w[6] = width - 6 * x - 24;
    return w;
}

void MonthDate::cutDay()
{
    // For example, day 31 moved into a 30-day month becomes 30. The day is not raised again when a
    // longer month follows.
    day = std::min(day, days_in_month(year, month));
}

void MonthDate::previousMonth()
{
    if (--month < 1) {
        month = 12;
        --year;
    }
    cutDay();
}

void MonthDate::nextMonth()
{
    if (++month > 12) {
        month = 1;
        ++year;
    }
    cutDay();
}

void MonthDate::previousYear()
{
    --year;
    cutDay();
}

void MonthDate::nextYear()
{
    ++year;
    cutDay();
}

bool MonthDate::setYearText(const QString &text)
{
    bool ok = false;
    const int y = text.trimmed().toInt(&ok);
    // Accepts 1882 to 2040 inclusive, one past the last listed year. Text that is not an integer
    // after trimming is refused and leaves the date unchanged.
    if (!ok || y < kFirstListedYear || y > kLastListedYear + 1)
        return false;
    year = y;
    cutDay();
    return true;
}

} // namespace quorvic

#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

class QColor;

namespace quorvic {

// The month calendar of visit reservations, without widgets: the month's
// grid rows from the month's reservations.

// The number of days of the month (December rolls into January of the
// next year for the computation).
int days_in_month(int year, int month);
// The weekday of the first of the month, 0 = Sunday to 6 = Saturday.
int first_weekday_of_month(int year, int month);

// One reservation as the calendar reads it from table visit.
struct VisitBooking
{
    QString OID;
    QString NAME;
    QString OFFICE;
    QString VNAME;
    QString PDATE; // "yyyy-mm-dd"
    QString PTIMEH;
    QString PTIMEM;
};

// The text of a reservation in its cell: "hh:mm name (cooperative), counsellor"
// as "%s:%s %s (%s), %s", cut to 80 characters.
QString visit_entry_text(const VisitBooking &booking);

// One row of the calendar grid: a day-number row of a week (tag0 =
// (week + 1) * 1000) or one of its reservation rows (tag0 = week + 1).
struct MonthRow
{
    int tag0 = 0;
    int tag1 = 0; // running row number from 0
    // The cell texts, Sunday first; unset for the days after the month's last.
    std::array<std::optional<QString>, 7> text;
    std::array<QString, 7> oid; // key of the reservation in the cell
    std::array<int, 7> tag{};

    bool isDayRow() const { return tag0 >= 1000; }
};

// The grid of a month: six weeks, each a day-number row followed by as many
// rows as the week's busiest day has reservations. The reservations of a day
// are sorted by their text in the Korean code page's byte order. A
// reservation whose day is not a day of the month (a date typed or imported
// wrong) has no cell and is left out.
QList<MonthRow> build_month_rows(int year, int month, const QList<VisitBooking> &bookings);

// The colours of a cell as the calendar draws it; `focused` for the
// selected or focused cell.
void month_cell_colours(const MonthRow &row, int weekday, bool focused, QColor *text, QColor *background);

// Column widths for a grid `width` pixels wide: six of int((w - 7 + 0.5) / 7)
// and the rest, less 24, for Saturday.
std::array<int, 7> month_column_widths(int width);

// The month view's date as the user moves it: the day is cut to the last
// day of the shown month.
struct MonthDate
{
    int year = 0;
    int month = 1;
    int day = 1;

    void cutDay();
    void previousMonth();
    void nextMonth();
    void previousYear();
    void nextYear();
    // A typed year: taken (true) only within 1882 to 2040.
    bool setYearText(const QString &text);
};

// The first and last years of the year list.
constexpr int kFirstListedYear = 1882;
constexpr int kLastListedYear = 2039;

} // namespace quorvic

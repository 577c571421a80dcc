#pragma once

#include "data/long_read.h"
#include "data/session_user.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace quorvic {

// One item a statistics window counts by: its caption in the item list, the
// inner select line (selecting the grouping expression as itemTitle, the date
// column the conditions test and the constant '0' as itemCount) and the order
// line of the result.
struct StatItem
{
    QString caption;
    QString selectLine; // item 0 of the member items holds two %1/%2 for the district range
    QString orderLine;
};

// The member items (table addr) and the call items (table cti), by index.
const QList<StatItem> &member_stat_items();
const QList<StatItem> &call_stat_items();

// Which table a statistics query counts in, with its inner FROM line and
// closing line.
enum class StatTable { Members, Calls };

// The part of the member address counted by item 0: start position and
// length in characters, as the two district lists hold them.
struct DistrictRange
{
    int start = 1;
    int length = 2;
};

// The district range of the two lists' texts: a start that is no number or
// lies outside 1..20 becomes 1, such a length becomes 4. *startText and
// *lengthText (when given) receive the texts the lists must show.
DistrictRange clamp_district_range(const QString &startText, const QString &lengthText, QString *startOut = nullptr,
                                   QString *lengthOut = nullptr);

// The inner select line of an item, with the district range filled in for the
// member item 0.
QString stat_select_line(StatTable table, int item, const DistrictRange &range = {});

// The nine lines of the statistics query over `table` for `item` under the
// window's condition (a text beginning with "WHERE "), with the user's data
// scope appended as an AND clause of `user` (empty for a user who may see all
// rows). The condition is program text (constants and literals); the scope's
// value is a literal of `db`.
QStringList stat_query_lines(StatTable table, int item, const QString &condition, const SessionUser &user,
                             const QSqlDatabase &db, const DistrictRange &range = {});

// The condition a statistics window starts with: the members registered
// today, or the calls of today (the date from the program's clock).
QString member_start_condition(const QSqlDatabase &db);
QString call_start_condition(const QSqlDatabase &db);

// The window's condition after a confirmed search: "WHERE ( <text> ) ", or
// the current condition when the search gave no criterion.
QString searched_condition(const QString &current, const QString &searchText);

// One result row: the group's title and its number of rows.
struct StatRow
{
    QString title;
    int count = 0;
};

// The name of the rows that hold no value for the item (a call without a
// consultation way), on the chart's axis, its marks and the print's list.
inline const QString kNoValueTitle = QStringLiteral("(미입력)");

// Runs the statement for the window `owner` on a long read (a count over
// every member takes seconds on a large database, longer on a busy server):
// returns at once, the window stays usable with a note over it that Esc
// stops the read, and a later statistic of the window replaces this one.
// `then` hears the outcome later (never once `owner` went): on Done the
// rows, a row without a title named kNoValueTitle; on Failed the reason in
// the program's words with the driver's text as its detail.
using StatRowsRead =
    std::function<void(long_read::Outcome outcome, const QList<StatRow> &rows, const QString &error)>;
void start_stat_query(QWidget *owner, const QSqlDatabase &db, const QStringList &lines, const StatRowsRead &then);

// How the chart marks each point ("단위표시"): 0 hidden, 1 value, 2 percent of
// the total, 3 label, 4 label and value, 5 label and percent.
enum ChartMarksMode : int {
    MarksHidden = 0,
    MarksValue = 1,
    MarksPercent = 2,
    MarksLabel = 3,
    MarksLabelValue = 4,
    MarksLabelPercent = 5,
};

// The mark of one point; empty for mode 0 (and for an unknown mode).
// Percentages carry up to two decimals ("33.33 %"); a total of 0 gives "0 %".
QString chart_mark_text(int mode, const QString &label, double value, double total);

// The slices of a pie: every row whose share of the total is below
// `otherShare` joins one slice titled "Other" at the end, when there are at
// least two such rows (a single small row keeps its own slice).
inline constexpr double kPieOtherShare = 0.02;
QList<StatRow> pie_slices(const QList<StatRow> &rows, double otherShare = kPieOtherShare);

} // namespace quorvic

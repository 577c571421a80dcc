/*
 * Builds and runs the statistic queries. Each item is an inner SELECT line that yields itemTitle
 * and a placeholder itemCount per record. stat_query_lines wraps that line in a derived table,
 * applies the scoped condition, groups by title and orders by count or by title. start_stat_query
 * joins those lines and runs them as a background read that reports rows through a callback. The
 * remaining helpers give the start-of-day conditions, clamp the district range, build mark texts
 * and merge small pie slices.
 */
#include "printing/statistics/stat_query.h"

#include "base/clock.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/login.h"
#include "widgets/reading_notice.h"

#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace quorvic {

namespace {

// Count items list the largest groups first; date and hour items are ordered by their title text.
const QString kByCount = QStringLiteral("ORDER BY itemCount DESC");
const QString kByTitle = QStringLiteral("ORDER BY itemTitle");

StatItem item(const char *caption, const char *select, const QString &order)
{
    return StatItem{QString::fromUtf8(caption), QString::fromUtf8(select), order};
}

} // namespace

const QList<StatItem> &member_stat_items()
{
    // Only item 0 has placeholders: stat_select_line fills %1 with the start offset and %2 with
    // the length of the address substring.
    static const QList<StatItem> items{
        item("지역별", "SELECT SubString( addr From %1 For %2 ) as itemTitle, wdate, '0' as itemCount ", kByCount),
        item("성별", "SELECT sex as itemTitle, wdate, '0' as itemCount ", kByCount),
        item("연령별", "SELECT age as itemTitle, wdate, '0' as itemCount ", kByCount),
        item("문의 주체", "SELECT sduser as itemTitle, wdate, '0' as itemCount ", kByCount),
        item("문의 단계", "SELECT sdstep as itemTitle, wdate, '0' as itemCount ", kByCount),
        item("상담 경로", "SELECT sdpath as itemTitle, wdate, '0' as itemCount ", kByCount),
        item("등록일자별(월별집계)", "SELECT SubString( wdate From 1 For 7) as itemTitle, wdate, '0' as itemCount ",
             kByTitle),
        item("등록일자별(일별집계)", "SELECT wdate as itemTitle, wdate, '0' as itemCount ", kByTitle),
        item("수정일자별(월별집계)", "SELECT SubString( edate From 1 For 7) as itemTitle, edate, '0' as itemCount ",
             kByTitle),
        item("수정일자별(일별집계)", "SELECT  edate as itemTitle, edate, '0' as itemCount ", kByTitle),
    };
    return items;
}

const QList<StatItem> &call_stat_items()
{
    // Call items cut dates and hours out of the cstime text: characters 12 and 13 for the hour, 1
    // to 7 for the month and 1 to 10 for the day.
    static const QList<StatItem> items{
        item("상담 방식", "SELECT sdmode as itemTitle, cstime, '0' as itemCount ", kByCount),
        item("상담 구분", "SELECT sdgubun as itemTitle, cstime, '0' as itemCount ", kByCount),
        item("상담 유형", "SELECT sdyoohung as itemTitle, cstime, '0' as itemCount ", kByCount),
        item("상담 수준", "SELECT sdlevel as itemTitle, cstime, '0' as itemCount ", kByCount),
        item("상당자별", "SELECT ddname as itemTitle, cstime, '0' as itemCount ", kByCount),
        item("받은 회선별", "SELECT TRIM(trunknum) as itemTitle, cstime, '0' as itemCount ", kByCount),
        item("받은 내선별", "SELECT TRIM(callee) as itemTitle, cstime, '0' as itemCount ", kByCount),
        item("통화 수/발신/일반", "SELECT subal as itemTitle, cstime, '0' as itemCount ", kByCount),
        item("상세 구분", "SELECT gubun as itemTitle, cstime, '0' as itemCount ", kByCount),
        item("시간대별 집계", "SELECT SubString( cstime From 12 For 2) as itemTitle, cstime, '0' as itemCount ",
             kByTitle),
        item("등록일자별(월별집계)", "SELECT SubString( cstime From 1 For 7) as itemTitle, cstime, '0' as itemCount ",
             kByTitle),
        item("등록일자별(일별집계)", "SELECT SubString( cstime From 1 For 10) as itemTitle, cstime, '0' as itemCount ",
             kByTitle),
    };
    return items;
}

DistrictRange clamp_district_range(const QString &startText, const QString &lengthText, QString *startOut,
                                   QString *lengthOut)
{
    DistrictRange r;
    bool ok = false;
    // Because of trimmed(), " 5" counts as 5, but the text handed back keeps the spaces.
    const int start = startText.trimmed().toInt(&ok);
    // A start of "0", "21" or "x" yields 1 and "1"; the length falls back the same way to 4 and
    // "4".
    if (ok && start >= 1 && start <= 20) {
        r.start = start;
        if (startOut)
            *startOut = startText;
    } else {
        r.start = 1;
        if (startOut)
            *startOut = QStringLiteral("1");
    }
    const int length = lengthText.trimmed().toInt(&ok);
    if (ok && length >= 1 && length <= 20) {
        r.length = length;
        if (lengthOut)
            *lengthOut = lengthText;
    } else {
        r.length = 4;
        if (lengthOut)
            *lengthOut = QStringLiteral("4");
    }
    return r;
}

QString stat_select_line(StatTable table, int item, const DistrictRange &range)
{
    const QList<StatItem> &items = table == StatTable::Members ? member_stat_items() : call_stat_items();
    // Out-of-range items are clamped to the first or last entry, so 99 on the call table picks the
    // daily item.
    const StatItem &chosen = items.at(qBound(0, item, int(items.size()) - 1));
    if (table == StatTable::Members && item == 0)
        return chosen.selectLine.arg(range.start).arg(range.length);
    return chosen.selectLine;
}

QStringList stat_query_lines(StatTable table, int item, const QString &condition, const SessionUser &user,
                             const QSqlDatabase &db, const DistrictRange &range)
{
    const QList<StatItem> &items = table == StatTable::Members ? member_stat_items() : call_stat_items();
    const int index = qBound(0, item, int(items.size()) - 1);
    const bool members = table == StatTable::Members;
    // For members, item 0 with range 3, 4 gives SELECT itemTitle, COUNT(*) … FROM ( SELECT
    // SubString( addr From 3 For 4 ) … FROM addr, then the scoped condition, then ) sqlReport
    // GROUP BY itemTitle ORDER BY itemCount DESC.
    return {QStringLiteral("SELECT itemTitle, COUNT(*) as itemCount "),
            QStringLiteral("FROM ("),
            stat_select_line(table, index, range),
            members ? QStringLiteral("  FROM  addr ") : QStringLiteral("  FROM  cti "),
            where_in_scope(user, condition, db),
            members ? QStringLiteral(") sqlReport") : QStringLiteral(") sqlReport "),
            QStringLiteral("GROUP BY itemTitle "),
            items.at(index).orderLine};
}

QString member_start_condition(const QSqlDatabase &db)
{
    // Both bounds are the same literal, so only records whose wdate equals today's date text
    // match.
    const QString today = sql_literal(db, Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    return QStringLiteral("WHERE WDATE >= %1 AND WDATE <= %1 ").arg(today);
}

QString call_start_condition(const QSqlDatabase &db)
{
    // A prefix match on today's date selects every call whose cstime text starts with that date.
    const QString today = sql_literal(db, Clock::today().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('%'));
    return QStringLiteral("WHERE CSTIME LIKE %1").arg(today);
}

// A search result replaces the condition entirely and is wrapped in parentheses; an empty search
// keeps the current condition.
QString searched_condition(const QString &current, const QString &searchText)
{
    if (searchText.isEmpty())
        return current;
    return QStringLiteral("WHERE ( %1 ) ").arg(searchText);
}

void start_stat_query(QWidget *owner, const QSqlDatabase &db, const QStringList &lines, const StatRowsRead &then)
{
    // Filled on the read's own thread; a stopped read may still be ending
    // there after its outcome was told, so it holds the rows as well.
    auto read = std::make_shared<QList<StatRow>>();
    const QString sql = lines.join(QStringLiteral("\r\n"));
    const long_read::Work work = [read, sql](QSqlDatabase &own, QSqlError *failure) {
        QSqlQuery q(own);
        q.setForwardOnly(true);
        if (!run_statement(own, q, sql, StatementKind::Read, {}, failure))
            return false;
        while (q.next()) {
            const QString title = q.value(0).toString();
            // Blank or all-space titles become kNoValueTitle; other titles keep their spaces.
            read->append(StatRow{title.trimmed().isEmpty() ? kNoValueTitle : title, q.value(1).toInt()});
        }
        // An error during fetching counts as a failure even after some rows were read, and those
        // rows are not reported.
        if (q.lastError().isValid()) {
            *failure = q.lastError();
            return false;
        }
        return true;
    };
    long_read::Request request;
    request.db = db;
    request.owner = owner;
    request.kind = QStringLiteral("statistic");
    request.hold = long_read::Hold::None;
    start_read_with_notice(request, work, [read, then](long_read::Outcome outcome, const QSqlError &e) {
        if (!then)
            return;
        if (outcome == long_read::Outcome::Done)
            then(outcome, *read, QString());
        else
            then(outcome, {}, outcome == long_read::Outcome::Failed ? error_with_detail(QString(), e) : QString());
    });
}

QString chart_mark_text(int mode, const QString &label, double value, double total)
{
    // 'g' with 15 digits prints whole counts without decimals, for example 12 rather than
    // 12.000000.
    const QString number = QString::number(value, 'g', 15);
    // A zero total gives 0 % instead of dividing by zero.
    const double share = total != 0 ? value * 100.0 / total : 0.0;
    // Up to two decimals, without trailing zeros: 50 %, 33.33 %, 12.5 %.
    QString percent = QString::number(share, 'f', 2);
    // 12.50 becomes 12.5 and 50.00 becomes 50. The check for '.' stops the zeros of 100 being
    // chopped once the point is gone.
    while (percent.contains(QLatin1Char('.')) && (percent.endsWith(QLatin1Char('0')) || percent.endsWith(QLatin1Char('.'))))
        percent.chop(1);
    percent += QStringLiteral(" %");
    switch (mode) {
    case MarksValue:
        return number;
    case MarksPercent:
        return percent;
    case MarksLabel:
        return label;
    case MarksLabelValue:
        return label + QLatin1Char(' ') + number;
    case MarksLabelPercent:
        return label + QLatin1Char(' ') + percent;
    default:
        return QString();
    }
}

QList<StatRow> pie_slices(const QList<StatRow> &rows, double otherShare)
{
    double total = 0;
    for (const StatRow &r : rows)
        total += r.count;
    // With no positive total, shares cannot be computed, so the rows come back unchanged.
    if (total <= 0)
        return rows;
    QList<StatRow> kept;
    QList<StatRow> small;
    for (const StatRow &r : rows) {
        // A row is small when its share is below otherShare. With a share of 0.05 and a total of
        // 200, counts under 10 are small.
        if (r.count / total < otherShare)
            small.append(r);
        else
            kept.append(r);
    }
    // A single small row stays as its own slice; merging needs at least two.
    if (small.size() < 2)
        return rows;
    StatRow other{QStringLiteral("Other"), 0};
    for (const StatRow &r : small)
        other.count += r.count;
    kept.append(other);
    return kept;
}

} // namespace quorvic

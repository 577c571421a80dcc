/*
 * Reads and writes the program's tables for its windows: member look-ups by a field, pick-list
 * values, row counts, office records, field captions, and updates and deletes. Every read goes
 * through run(), which joins a statement's lines with CR LF, hands them to run_statement as a read
 * or a write, and turns a failure into text with error_with_detail. Updates and deletes first
 * check the session user's WRITEOK or DELETEOK flag, add the scope clause from where_in_scope, and
 * go through KeyedWrite, so a write whose answer was lost is settled by its key and not guessed.
 * Text taken from rows is cut or padded to CP949 widths by cut() and pad_cp949.
 */
#include "data/db_helpers.h"

#include "data/data_module.h"
#include "base/codepage.h"
#include "data/db_link.h"
#include "data/keyed_write.h"
#include "data/login.h"
#include "data/office_record.h"
#include "data/phone_blocks.h"
#include "data/record_set.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace quorvic {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The data module's connection, or an invalid QSqlDatabase before the module exists, which sends
// sql_literal to its own quoting.
QSqlDatabase module_db()
{
    DataModule *dm = DataModule::instance();
    return dm ? dm->db() : QSqlDatabase();
}

// Lines are joined with CR LF, so the text find_rows_by_field reports in *statement has the line
// breaks of the statement that ran.
QString join_lines(const QStringList &lines)
{
    return lines.join(kCrLf);
}

// Runs a statement through the program's one statement path (a broken
// link is made again, and a read run once more); false with the reason in
// *error when it fails.
bool run(const QSqlDatabase &db, QSqlQuery &q, const QStringList &lines, StatementKind kind,
         QString *error = nullptr, QSqlError *sqlError = nullptr)
{
    // Forward-only: rows are read once, in order, which is how every caller here reads them.
    q.setForwardOnly(true);
    QSqlError e;
    const bool ok = run_statement(db, q, join_lines(lines), kind, {}, &e);
    // The SQL error is handed back even on success (then an invalid one), so a caller can look at
    // its native code, as find_rows_by_field does for 1146.
    if (sqlError)
        *sqlError = e;
    if (ok)
        return true;
    if (error)
        *error = error_with_detail(QString(), e);
    return false;
}

// The member columns whose blocks addr_phone_gram keeps.
const QStringList kPhoneColumns{QStringLiteral("HPHONE"), QStringLiteral("TEL1"), QStringLiteral("TEL2"),
                                QStringLiteral("TEL3"), QStringLiteral("FAX2")};

// Set once a database without the block table was met.
bool g_noBlockTable = false;

constexpr StatementKind kRead = StatementKind::Read;
constexpr StatementKind kWrite = StatementKind::Write;

QString column_text(const QSqlQuery &q, const QSqlRecord &rec, const char *name)
{
    const int i = rec.indexOf(QLatin1String(name));
    return i < 0 ? QString() : q.value(i).toString();
}

// The fields keep capacities that count one place more than their text: a capacity of 22 cuts the
// text with cp949_left to 21.
QString cut(const QString &text, int capacity)
{
    return cp949_left(text, capacity - 1);
}

} // namespace

QString sql_literal(const QString &value)
{
    return sql_literal(module_db(), value);
}

QString sql_literal(const QSqlDatabase &db, const QString &value)
{
    // A null value is quoted as an empty string, never sent as NULL.
    const QString text = value.isNull() ? QStringLiteral("") : value;
    // The client library of the link escapes for the link's character set
    // and for the server's quoting mode: with NO_BACKSLASH_ESCAPES a
    // backslash is a character like any other, and a quote is doubled.
    const QString literal = escaped_value(db, text);
    if (!literal.isEmpty())
        return literal;
    // No open link to ask: quotes and backslashes doubled. That reads as
    // one value in either mode (a quote can't end it early), the text
    // itself unless the server takes each backslash as a character.
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Pads with blanks by CP949 length: "AB" at width 5 gives "AB   " left-aligned and "   AB"
// otherwise. Without cutText a text longer than width comes back whole, wider than asked.
QString pad_cp949(const QString &text, int width, bool leftAlign, bool cutText)
{
    QString t = cutText ? cp949_left(text, width) : text;
    const int len = cp949_length(t);
    if (len >= width)
        return t;
    const QString blanks(width - len, QLatin1Char(' '));
    return leftAlign ? t + blanks : blanks + t;
}

// Clears the summary and the view's counts, builds one SELECT by the match kind, and walks the
// rows: the first shown row fills `summary`, each further shown row becomes one padded line of the
// result. Nullopt on failure, on a result that broke off, or when no row came back.
std::optional<QStringList> find_rows_by_field(const QSqlDatabase &db, const QString &table, const QString &field,
                                              QString *statement, int kind, MemberSummary &summary,
                                              const std::optional<QString> &value, QString *error,
                                              RowsInView *view)
{
    summary.clear();
    if (view)
        view->shown = view->hidden = 0;
    // An empty value finds nothing at once; a value not given at all runs with an empty string,
    // which MatchCondition can use with the field alone.
    if (value && value->isEmpty())
        return std::nullopt;
    // Kept when the statement fails or returns no row; cleared at the end when rows came back but
    // none was in the view.
    summary.NAME = QStringLiteral("미확인");

    const QString v = value.value_or(QString());
    QStringList lines{QStringLiteral("SELECT * FROM %1 ").arg(table)};
    bool narrowed = false;
    switch (kind) {
    case MatchBeginsWith:
        lines << QStringLiteral("WHERE %1 LIKE %2 ").arg(field, sql_literal(db, v + QLatin1Char('%')));
        break;
    case MatchEndsWith:
        lines << QStringLiteral("WHERE %1 LIKE %2 ").arg(field, sql_literal(db, QLatin1Char('%') + v));
        // A telephone column: only the members holding the number's blocks
        // are matched, not every member row read (seconds at a million).
        if (table == QLatin1String("addr") && !g_noBlockTable && kPhoneColumns.contains(field.toUpper())
            && !phone_blocks(v).isEmpty()) {
            // mid(6) drops the "WHERE " of the suffix line, giving e.g. "WHERE ID IN (...) AND
            // HPHONE LIKE '%1234' ": the blocks pick the candidate members and the LIKE still
            // keeps only rows whose column ends with the value.
            lines.last() = QStringLiteral("WHERE ID IN (SELECT ADDRID FROM (%1) blocks) AND ")
                               .arg(phone_block_members(v, [&db](const QString &b) { return sql_literal(db, b); }))
                           + lines.last().mid(6);
            // Marks that the statement can be run again without the block table.
            narrowed = true;
        }
        break;
    case MatchEquals:
        lines << QStringLiteral("WHERE %1 = %2 ").arg(field, sql_literal(db, v));
        break;
    // Field and value are joined with a space: field "AGE" and value "> 30" give "WHERE AGE > 30".
    case MatchCondition:
        // A whole condition built by the caller: it stays text.
        if (!field.isEmpty() && !v.isEmpty())
            lines << QStringLiteral("WHERE %1 %2 ").arg(field, v);
        else if (!field.isEmpty())
            lines << QStringLiteral("WHERE %1").arg(field);
        else if (!v.isEmpty())
            lines << QStringLiteral("WHERE %1").arg(v);
        break;
    // Any other kind reads the whole table.
    default:
        break;
    }

    // Whether a row is shown is the server's verdict on the view's
    // condition, read as a column of its own (NULL: not shown, as a WHERE
    // would take it).
    const bool inView = view && !view->condition.trimmed().isEmpty();
    // Only the SELECT line is replaced: the view's condition is evaluated for each row but filters
    // none, so hidden rows still come back and are counted.
    auto withView = [&](QStringList run) {
        if (inView)
            run.first() = QStringLiteral("SELECT *, (%1) AS QV_SHOWN FROM %2 ").arg(view->condition, table);
        return run;
    };
    QSqlQuery q(db);
    QSqlError sqlError;
    bool ok = run(db, q, withView(lines), kRead, error, &sqlError);
    // 1146: a database made before the block table; the column alone then.
    if (!ok && narrowed && sqlError.nativeErrorCode() == QStringLiteral("1146")) {
        // Remembered for the rest of the run, so later look-ups leave the block subquery out from
        // the start.
        g_noBlockTable = true;
        // Back to the plain suffix match; the first try's error text is cleared so only the second
        // try's reason is reported.
        lines.last() = QStringLiteral("WHERE %1 LIKE %2 ").arg(field, sql_literal(db, QLatin1Char('%') + v));
        if (error)
            error->clear();
        ok = run(db, q, withView(lines), kRead, error);
    }
    // The statement reported is the lines without the view's column, and it is set also when the
    // statement fails.
    if (statement)
        *statement = join_lines(lines);
    if (!ok)
        return std::nullopt;
    // No row and a failure both give nullopt; only a failure, or a result that broke off, writes
    // *error.
    if (!q.next()) {
        // A result that broke off before its first row is no "none found".
        if (q.lastError().isValid() && error)
            *error = error_with_detail(QString(), q.lastError());
        return std::nullopt;
    }

    const QSqlRecord rec = q.record();
    // Without a QV_SHOWN column every row counts as hidden; a NULL reads as 0 through toInt and is
    // hidden too.
    const int shownColumn = inView ? rec.indexOf(QStringLiteral("QV_SHOWN")) : -1;
    QStringList more;
    bool first = true;
    do {
        if (inView && (shownColumn < 0 || q.value(shownColumn).toInt() == 0)) {
            ++view->hidden;
            continue;
        }
        if (view)
            ++view->shown;
        // The first shown row fills the summary; rows hidden before it are only counted.
        if (first) {
            first = false;
            summary.NAME = cut(column_text(q, rec, "NAME"), MemberSummary::NameSize);
            summary.OFFICE = cut(column_text(q, rec, "OFFICE"), MemberSummary::OfficeSize);
            summary.HPHONE = cut(column_text(q, rec, "HPHONE"), MemberSummary::PhoneSize);
            summary.TEL1 = cut(column_text(q, rec, "TEL1"), MemberSummary::PhoneSize);
            summary.TEL2 = cut(column_text(q, rec, "TEL2"), MemberSummary::PhoneSize);
            summary.TEL3 = cut(column_text(q, rec, "TEL3"), MemberSummary::PhoneSize);
            summary.EMAIL = cut(column_text(q, rec, "EMAIL"), MemberSummary::EmailSize);
            summary.ADDR = cut(column_text(q, rec, "ADDR"), MemberSummary::AddrSize);
            summary.AGE = cut(column_text(q, rec, "AGE"), MemberSummary::AgeSize);
            summary.DDNAME = cut(column_text(q, rec, "DDNAME"), MemberSummary::DdnameSize);
            summary.SOSOCK = cut(column_text(q, rec, "SOSOCK"), MemberSummary::SosockSize);
            summary.OID = cut(column_text(q, rec, "OID"), MemberSummary::OidSize);
            continue;
        }
        // NAME cut and padded to 20 and OFFICE to 26, both left-aligned, then HPHONE right-aligned
        // to 13 without cutting, two blanks between.
        more << pad_cp949(column_text(q, rec, "NAME"), 20, true, true) + QStringLiteral("  ")
                    + pad_cp949(column_text(q, rec, "OFFICE"), 26, true, true) + QStringLiteral("  ")
                    + pad_cp949(column_text(q, rec, "HPHONE"), 13, false, false);
    } while (q.next());
    // An error after some rows throws the whole result away, so a list cut off with its link is
    // never returned as complete.
    if (q.lastError().isValid()) {
        if (error)
            *error = error_with_detail(QString(), q.lastError());
        return std::nullopt;
    }
    if (first)
        summary.clear(); // no row shown: not even the "미확인" name
    // The list holds the rows after the first: an empty list with a filled summary means exactly
    // one row was shown.
    return more;
}

// Each distinct value of the column, in order, limited by the clause scope_where gives for no
// condition.
bool fill_distinct_values(const QSqlDatabase &db, const QString &table, const QString &field, QStringList &list,
                          const std::optional<QString> &firstItem, QString *error)
{
    const QStringList lines{QStringLiteral("SELECT DISTINCT %1 FROM %2 ").arg(field, table), scope_where(QString()),
                            QStringLiteral("ORDER BY %1").arg(field)};
    // The list is cleared and firstItem added before the statement runs, so on failure the list
    // holds that item alone.
    list.clear();
    if (firstItem)
        list << *firstItem;
    QSqlQuery q(db);
    if (!run(db, q, lines, kRead, error))
        return false;
    while (q.next())
        list << q.value(0).toString();
    return true;
}

bool fill_query_values(const QSqlDatabase &db, const QString &select, const QString &condition, const QString &order,
                       const std::optional<QString> &firstItem, QStringList &list, const QString &field,
                       QString *error)
{
    // The condition passes through where_in_scope; `order` is added as its own line only when
    // given.
    QStringList lines{select, where_in_scope(condition)};
    if (!order.isEmpty())
        lines << order;
    list.clear();
    if (firstItem)
        list << *firstItem;
    QSqlQuery q(db);
    if (!run(db, q, lines, kRead, error))
        return false;
    // The column is found by name; when the result has no such column each row adds an empty
    // string.
    const int col = q.record().indexOf(field);
    while (q.next())
        list << (col < 0 ? QString() : q.value(col).toString());
    return true;
}

// The category number is put into the statement as an integer; the values are the "doc" column,
// ordered by sortno.
bool fill_item_values(const QSqlDatabase &db, QStringList &list, int category, const std::optional<QString> &firstItem, QString *error)
{
    return fill_query_values(db, QStringLiteral(" SELECT DISTINCT * FROM items "),
                             QStringLiteral(" WHERE itemoid = %1 ").arg(category), QStringLiteral(" ORDER BY sortno"),
                             firstItem, list, QStringLiteral("doc"), error);
}

namespace {

// UPDATE table <SET> <where> for each of `wheres`, all or none, under a key
// of its own (a lost answer is decided by it, KeyedWrite), and whether it
// reached a row. Each statement notes under the key whether it did: a row
// it changed, or, as MariaDB counts only the rows it changed, a row that
// its condition still selects (nothing changed, so it selects what it
// selected), which held the values already.
WriteResult run_update(const QSqlDatabase &db, const QString &table,
                       const std::function<QString(const QSqlDatabase &)> &setLine, const QStringList &wheres,
                       QString *error = nullptr)
{
    // No condition: nothing is sent, and the result is that no row matched.
    if (wheres.isEmpty())
        return WriteResult::NoRowMatched;
    KeyedWrite write;
    // Built from the link KeyedWrite passes, so the SET line's values are escaped for the link
    // that runs them.
    const auto statements = [&](const QSqlDatabase &link) {
        const QString set = setLine(link);
        QStringList parts;
        for (const QString &where : wheres)
            parts << join_lines({QStringLiteral("UPDATE %1 ").arg(table), set, where})
                  << write.noteIf(link, table,
                                  QStringLiteral("ROW_COUNT() > 0 OR EXISTS (SELECT 1 FROM %1 %2)").arg(table, where));
        return parts;
    };
    QSqlQuery noted(db);
    QSqlError e;
    const KeyedWrite::Outcome done = write.run(db, statements, write.noted(), &noted, &e);
    if (done == KeyedWrite::Outcome::Done && noted.next())
        return noted.value(0).toInt() == 1 ? WriteResult::Written : WriteResult::NoRowMatched;
    // Done, but what it reached could not be read: not confirmed either.
    const bool refused = done == KeyedWrite::Outcome::Refused;
    // A refused write reports the server's reason alone; an unconfirmed one is led by
    // kSaveUnconfirmed. The write's error is used when there is one, otherwise the error of
    // reading the note.
    if (error)
        *error = error_with_detail(refused ? QString() : kSaveUnconfirmed, e.isValid() ? e : noted.lastError());
    return refused ? WriteResult::Failed : WriteResult::Unconfirmed;
}

// Each condition gets its own scope clause, so each UPDATE or DELETE is limited on its own.
QStringList in_scope(const QStringList &conditions)
{
    QStringList wheres;
    for (const QString &condition : conditions)
        wheres << where_in_scope(condition);
    return wheres;
}

} // namespace

WriteResult sql_update_field(const QSqlDatabase &db, const QString &table, const QString &condition,
                             const QString &value, const QString &field)
{
    // This form passes no error pointer, so its reason is not reported.
    return sql_update_field(db, table, QStringList{condition}, value, field);
}

WriteResult sql_update_field(const QSqlDatabase &db, const QString &table, const QStringList &conditions,
                             const QString &value, const QString &field, QString *error)
{
    // Nothing is sent unless WRITEOK is exactly 1.
    if (session_user().WRITEOK != 1)
        return WriteResult::Refused;
    return run_update(
        db, table,
        [&](const QSqlDatabase &link) { return QStringLiteral("SET %1 = %2").arg(field, sql_literal(link, value)); },
        in_scope(conditions), error);
}

WriteResult sql_update(const QSqlDatabase &db, const QString &table, const QString &condition,
                       const QString &setLine)
{
    if (session_user().WRITEOK != 1)
        return WriteResult::Refused;
    // The call log is updated for every user; the course table has no owner
    // columns, so a scope clause would only make its counter update fail.
    QString where;
    // For cti and education the condition is used as given; an empty one, or one that starts with
    // '*', leaves the UPDATE without a WHERE, so it reaches every row of the table.
    if (table != QLatin1String("cti") && table != QLatin1String("education"))
        where = where_in_scope(condition);
    else if (!condition.isEmpty() && !condition.startsWith(QLatin1Char('*')))
        where = condition;
    // setLine is the same text on every link, so it carries its own quoting.
    return run_update(db, table, [&setLine](const QSqlDatabase &) { return setLine; }, {where});
}

// True only when the delete is known to have run; *unconfirmed is set when its answer was lost,
// and both stay false for a user without DELETEOK or a refused delete.
bool sql_delete(const QSqlDatabase &db, const QString &table, const QString &condition, bool *unconfirmed)
{
    if (unconfirmed)
        *unconfirmed = false;
    if (session_user().DELETEOK != 1)
        return false;
    const QString where = where_in_scope(condition);
    KeyedWrite write;
    const KeyedWrite::Outcome done = write.run(db, [&](const QSqlDatabase &) {
        return QStringList{join_lines({QStringLiteral("DELETE FROM %1 ").arg(table), where})};
    });
    if (unconfirmed)
        *unconfirmed = done == KeyedWrite::Outcome::Unconfirmed;
    return done == KeyedWrite::Outcome::Done;
}

// The keys of the rows the delete removed, read back from what KeyedWrite recorded; an empty list
// without sending anything when there is no condition, nullopt with a reason on no right, refusal
// or a lost answer.
std::optional<QStringList> sql_delete_keys(const QSqlDatabase &db, const QString &table, const QString &keyColumn,
                                           const QStringList &conditions, QString *error, bool *unconfirmed)
{
    if (unconfirmed)
        *unconfirmed = false;
    if (session_user().DELETEOK != 1) {
        if (error)
            *error = QStringLiteral("자료를 삭제할 권한이 없습니다.");
        return std::nullopt;
    }
    if (conditions.isEmpty())
        return QStringList();
    const QStringList wheres = in_scope(conditions);
    KeyedWrite write;
    // The rows of each condition are recorded under the write's key and
    // then deleted, so that the keys of exactly the rows it deleted are
    // known whichever of its sends landed.
    const auto statements = [&](const QSqlDatabase &link) {
        QStringList parts;
        for (const QString &where : wheres)
            parts << write.recordRows(link, table, keyColumn, where)
                  << join_lines({QStringLiteral("DELETE FROM %1 ").arg(table), where});
        return parts;
    };
    QSqlQuery recorded(db);
    QSqlError e;
    switch (write.run(db, statements, write.recorded(), &recorded, &e)) {
    case KeyedWrite::Outcome::Done: {
        QStringList keys;
        // The first column of each recorded row is a deleted row's key.
        while (recorded.next())
            keys << recorded.value(0).toString();
        return keys;
    }
    case KeyedWrite::Outcome::Refused:
        if (error)
            *error = error_with_detail(QString(), e, Doing::Deleting);
        return std::nullopt;
    case KeyedWrite::Outcome::Unconfirmed:
        break;
    }
    if (unconfirmed)
        *unconfirmed = true;
    if (error)
        *error = error_with_detail(kDeleteUnconfirmed, e, Doing::Deleting);
    return std::nullopt;
}

// Fetches every row of the record set and makes comma lists of its numeric keys, at most `batch`
// to a list: keys 5, 7, 9 with batch 2 give "5,7" and "9", and *rows 3. Keys that are no number
// are skipped and not counted; a batch below 1 acts as 1.
std::optional<QStringList> shown_key_lists(RecordSet &records, int batch, int *rows)
{
    QStringList lists;
    int keys = 0;
    if (rows)
        *rows = 0;
    if (records.isOpen()) {
        if (!records.fetchAll())
            return std::nullopt;
        QString list;
        int inList = 0;
        for (int r = 0; r < records.rowCount(); ++r) {
            bool number = false;
            const qint64 key = records.rowKey(r).toLongLong(&number);
            if (!number)
                continue;
            if (inList > 0)
                list += QLatin1Char(',');
            list += QString::number(key);
            ++keys;
            if (++inList >= qMax(1, batch)) {
                lists << list;
                list.clear();
                inList = 0;
            }
        }
        if (inList > 0)
            lists << list;
    }
    if (rows)
        *rows = keys;
    return lists;
}

std::optional<int> count_rows(const QSqlDatabase &db, const QString &table, const QString &condition,
                              QString *error)
{
    // The condition is appended as a line of its own, so it must bring its own WHERE.
    QStringList lines{QStringLiteral("SELECT count(*) as reccount FROM %1 ").arg(table)};
    if (!condition.isEmpty())
        lines << condition;
    QSqlQuery q(db);
    if (!run(db, q, lines, kRead, error))
        return std::nullopt;
    // A count query that returns no row is reported as a failure with the query's error.
    if (!q.next()) {
        if (error)
            *error = error_with_detail(QString(), q.lastError());
        return std::nullopt;
    }
    return q.value(0).toInt();
}

bool load_office_record(const QSqlDatabase &db, OfficeRecord &record, const QString &condition)
{
    // Cleared first, so a failure or an empty result leaves an empty record; only the first row is
    // read.
    record.clear();
    const QStringList lines{QStringLiteral("SELECT * FROM %1 ").arg(QStringLiteral("office")), condition};
    QSqlQuery q(db);
    if (!run(db, q, lines, kRead) || !q.next())
        return false;
    const QSqlRecord rec = q.record();
    auto text = [&](const char *name, int width) { return cut(column_text(q, rec, name), width); };
    record.OID = text("OID", 22);
    record.OFFICE = text("OFFICE", 82);
    record.YOOHUNG = text("YOOHUNG", 42);
    record.BRANCH = text("BRANCH", 42);
    record.DUTY = text("DUTY", 42);
    record.REGNO = text("REGNO", 35);
    record.ONER = text("ONER", 42);
    record.UPTAE = text("UPTAE", 102);
    record.UPJONG = text("UPJONG", 120);
    // Read as numbers: a text that is no number gives 0.
    record.MEMBERS = column_text(q, rec, "MEMBERS").toInt();
    record.EXECUTIVES = column_text(q, rec, "EXECUTIVES").toInt();
    record.ZIP = text("ZIP", 15);
    record.ADDR = text("ADDR", 121);
    record.ADDRETC = text("ADDRETC", 121);
    record.TEL = text("TEL", 20);
    record.FAX = text("FAX", 20);
    record.HPAGE = text("HPAGE", 82);
    record.OFFICEGUBUN = text("OFFICEGUBUN", 32);
    record.MKDATE = text("MKDATE", 12);
    record.MKSTEP = text("MKSTEP", 42);
    record.MKGUBUN = text("MKGUBUN", 42);
    record.SOSOCK = text("SOSOCK", 42);
    record.DDNAME = text("DDNAME", 42);
    record.DDID = text("DDID", 42);
    record.EDATE = text("EDATE", 22);
    record.WDATE = text("WDATE", 22);
    return true;
}

// The distinct kinds joined with ", ", at most 127 CP949 long.
QString join_education_kinds(const QSqlDatabase &db, const QString &table, const QString &condition)
{
    const QStringList lines{QStringLiteral("SELECT DISTINCT egubun FROM %1 ").arg(table), condition,
                            QStringLiteral("ORDER BY egubun")};
    QString result;
    QSqlQuery q(db);
    if (!run(db, q, lines, kRead))
        return result;
    while (q.next()) {
        if (!result.isEmpty())
            result += QStringLiteral(", ");
        result += q.value(0).toString();
        // Once the text passes 127 it is cut there and the rows left are not read: a text of 130
        // returns its first 127.
        if (cp949_length(result) > 127)
            return cp949_left(result, 127);
    }
    return result;
}

// Resets the table, connects (the connect-error dialog on failure), reads the title rows of
// addrinfo in FDOC order, and makes sure the EXT2 definition exists.
void load_field_captions(FieldCaptionTable &table)
{
    table = FieldCaptionTable();
    DataModule *dm = DataModule::instance();
    if (!dm || !dm->connectDatabase(true))
        return;
    const QStringList lines{
        QStringLiteral("SELECT * FROM %1 WHERE ISTITLE = 'T' ORDER BY FDOC ").arg(QStringLiteral("addrinfo"))};
    bool ext2Seen = false;
    {
        QSqlQuery q(dm->db());
        if (run(dm->db(), q, lines, kRead)) {
            const QSqlRecord rec = q.record();
            int n = 0;
            // The count is checked before next(), so rows past MaxFilled are not read at all.
            while (n < FieldCaptionTable::MaxFilled && q.next()) {
                FieldCaption &e = table.entries[size_t(n++)];
                e.FNAME = cut(column_text(q, rec, "FNAME"), FieldCaption::FieldNameSize);
                e.FTITLE = cut(column_text(q, rec, "FTITLE"), FieldCaption::CaptionSize);
                if (e.FNAME == QLatin1String("EXT2"))
                    ext2Seen = true;
            }
        }
    }
    if (ext2Seen)
        return;
    // The definition of the user date field EXT2 must exist.
    sql_delete(dm->db(), QStringLiteral("addrinfo"), QStringLiteral("WHERE FNAME = 'EXT2'"));
    QSqlQuery ins(dm->db());
    run(dm->db(), ins, {QStringLiteral("INSERT INTO addrinfo (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE, "
                             "SORTNO, ISSHOW, SOSOCK, DDNAME, DDID ) "),
              QStringLiteral("VALUES ('060607:174734:000574', '', '', 'EXT2', '36)   사용자 지정항목 (날짜2)', 60, 'C', "
                             "'...', 'T ', 38, 'T ', '', '', '' ) ")},
        kWrite);
}

// Takes the caption of the first entry with that field name; *place gets it even when empty. The
// default replaces a caption that is empty or not found, and the suffix is appended in every case,
// also to an empty result.
QString field_caption(const FieldCaptionTable &table, const QString &fieldName, QString *place, const QString &suffix,
                      const QString &defaultCaption)
{
    if (place)
        place->clear();
    QString result;
    for (int i = 0; i < FieldCaptionTable::MaxFilled; ++i) {
        const FieldCaption &e = table.entries[size_t(i)];
        if (e.FNAME == fieldName) {
            result = e.FTITLE;
            if (place)
                *place = result;
            break;
        }
    }
    if (result.isEmpty() && !defaultCaption.isEmpty())
        result = defaultCaption;
    if (!suffix.isEmpty())
        result += suffix;
    return result;
}

std::function<void(QSqlQuery &)> bind_in_order(const QVariantList &values)
{
    // An empty list gives an empty function, so a caller can tell there is nothing to bind.
    if (values.isEmpty())
        return {};
    // The values are copied into the function and bound by position, in list order, each time it
    // is called.
    return [values](QSqlQuery &q) {
        for (const QVariant &value : values)
            q.addBindValue(value);
    };
}

} // namespace quorvic

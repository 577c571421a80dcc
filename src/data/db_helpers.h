#pragma once

#include "data/member_summary.h"
#include "settings/program_settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class QSqlQuery;

namespace quorvic {

struct OfficeRecord;
class RecordSet;

// Short SQL statements on the data module's connection (DataModule::fDb, or the
// connection passed in), for windows without a query of their own.
//
// Values reach the statement only through sql_literal(), which quotes and
// escapes through the client library of the link, for its server's mode;
// table and column names come from the program's constants. Condition texts
// that callers pass (" WHERE ... ") stay text: callers build them from
// constants and sql_literal() values.
//
// Each statement is built as lines, joined with CR LF; `statement` outputs
// receive that text.

// The value as an SQL string literal, quotes included ('O\'Brien', or
// 'O''Brien' where the server's sql_mode has NO_BACKSLASH_ESCAPES), escaped by
// the client library of the open link `db` (DataModule's fDb when none is
// given) for its character set and its server's quoting mode. A link that is
// not open gives quotes and backslashes doubled: one value in either mode.
// A null text is the empty literal '', never NULL.
QString sql_literal(const QString &value);
QString sql_literal(const QSqlDatabase &db, const QString &value);

// How find_rows_by_field matches the value.
enum MatchKind : int {
    MatchBeginsWith = -1, // WHERE field LIKE 'value%'
    MatchEquals = 0,      // WHERE field = 'value'
    MatchEndsWith = 1,    // WHERE field LIKE '%value'
    MatchCondition = 2,   // WHERE <field> [<value>]: the field argument is a whole condition
};

// Looks rows of `table` up by one field (see MatchKind; any other kind: all
// rows) and copies the first into `summary`. The result lists every further
// row as "%-20.20s  %-26.26s  %13s" (NAME, OFFICE, HPHONE in code-page bytes);
// it is empty when exactly one row matched, and nullopt when none matched,
// when `value` is given but empty (summary then all empty; otherwise its NAME
// is "미확인"), or on a database error (text in *error).
// For MatchCondition both `field` and `value` are condition text (or empty).
//
// With a `view` whose condition is not empty (a bare condition such as
// scope_condition gives), every matching row is still looked at, but only
// the rows that condition selects fill the summary and the lines: the others
// are only counted into view->hidden (view->shown counts the rows shown).
// When none is shown, the summary stays empty and the result is an empty
// list. The statement output never holds that condition.
struct RowsInView
{
    QString condition;
    int shown = 0;
    int hidden = 0;
};
std::optional<QStringList> find_rows_by_field(const QSqlDatabase &db, const QString &table, const QString &field,
                                              QString *statement, int kind, MemberSummary &summary,
                                              const std::optional<QString> &value, QString *error = nullptr,
                                              RowsInView *view = nullptr);

// Fills `list` with the distinct values of `field` in `table` within the
// user's data scope, ordered by the field; `firstItem` (also an empty one)
// comes first. False with *error on a database error.
bool fill_distinct_values(const QSqlDatabase &db, const QString &table, const QString &field, QStringList &list,
                          const std::optional<QString> &firstItem = std::nullopt, QString *error = nullptr);

// Runs `select`, the condition (when not empty), the user's data scope for it
// and `order` (when not empty), and fills `list` with the text of column
// `field` of every row, after `firstItem` when given.
bool fill_query_values(const QSqlDatabase &db, const QString &select, const QString &condition, const QString &order,
                       const std::optional<QString> &firstItem, QStringList &list, const QString &field,
                       QString *error = nullptr);

// The values of one pick-list category (table items, in sort order, within the
// user's data scope).
bool fill_item_values(const QSqlDatabase &db, QStringList &list, int category, const std::optional<QString> &firstItem = std::nullopt,
                      QString *error = nullptr);

// The changing helpers join the condition and the user's data scope as
// " WHERE (<condition>) AND <scope> " (where_in_scope), so an OR in the
// condition never reaches past the scope. A condition that is empty or begins
// with '*' stands for no condition. They run nothing and return false without
// the logged-in user's right: WRITEOK for the updates, DELETEOK for the delete.

// Each changing helper sends its statements as one transaction under a key
// of its own (KeyedWrite): an answer lost with the link is decided by
// sending it again under that key, never by reading the rows back, and one
// that can't be decided so is told as not confirmed.

// What an update helper did.
enum class WriteResult {
    Written,      // the statement reached at least one row (also one that already held the values)
    NoRowMatched, // it ran, but no row meets the condition within the scope
    Refused,      // the user lacks the right: nothing ran
    Failed,       // the statement failed: nothing of it was written
    Unconfirmed,  // sent, but its answer was lost and whether it was done can't be told now
};

// UPDATE table SET field = 'value' <condition and scope>; with several
// conditions, one statement each, all or none, and the reason of a
// failure, or what to tell of an outcome not confirmed, in *error.
WriteResult sql_update_field(const QSqlDatabase &db, const QString &table, const QString &condition,
                             const QString &value, const QString &field);
WriteResult sql_update_field(const QSqlDatabase &db, const QString &table, const QStringList &conditions,
                             const QString &value, const QString &field, QString *error = nullptr);

// UPDATE table <setLine> <condition and scope>; the call log ("cti") and the
// course table ("education", which has no owner columns) are updated without
// the data scope.
WriteResult sql_update(const QSqlDatabase &db, const QString &table, const QString &condition,
                       const QString &setLine);

// DELETE FROM table <condition and scope>. False when it was not done, or
// with *unconfirmed set when whether it was can't be told.
bool sql_delete(const QSqlDatabase &db, const QString &table, const QString &condition,
                bool *unconfirmed = nullptr);

// DELETE FROM table <condition and scope> for each of the conditions, all
// or none, and the values of `keyColumn` of exactly the rows it deleted
// (recorded under its key as it deletes them, so a resend that finds an
// earlier send landed knows them too), so that what belongs to a row (its
// file) follows only a row that is gone. No conditions: nothing is sent,
// and no row. nullopt (the reason in *error) without the delete right, when
// it was refused, or, with *unconfirmed set, when whether it was done can't
// be told: the rows it names may then still be there.
std::optional<QStringList> sql_delete_keys(const QSqlDatabase &db, const QString &table, const QString &keyColumn,
                                           const QStringList &conditions, QString *error = nullptr,
                                           bool *unconfirmed = nullptr);

// Statements on "the rows shown" name them by the keys of the result on
// screen, never by running its condition again (that would take the rows
// other workstations added or changed since). The keys of every row of the
// result that `records` holds (all of it fetched first), as lists of at most
// `batch` whole numbers joined by commas, for "WHERE ID IN (...)"; a key
// that is no whole number (a row not stored yet) is left out. *rows receives
// the number of keys. nullopt when the result could not be read whole (the
// reason in records.lastError()): a command then acts on no row rather than
// on the part read.
std::optional<QStringList> shown_key_lists(RecordSet &records, int batch, int *rows = nullptr);
// What a command on the rows shown says when the result could not be read
// whole; the record set's error follows it on the next line.
inline const QString kNotReadWhole =
    QStringLiteral("검색된 자료를 모두 읽지 못해 아무 자료도 바꾸지 않았습니다.");
// What a command on the rows selected in a list says when some of them
// could not be read (it then acts on none); the reason follows on the next
// line.
inline const QString kSelectedNotRead =
    QStringLiteral("선택한 자료 중 읽지 못한 자료가 있어 아무 작업도 하지 않았습니다.");
// Keys per statement of a command on the rows shown.
inline constexpr int kKeysPerStatement = 5000;

// SELECT count(*) FROM table <condition>, on all rows; nullopt (the reason
// in *error) when it could not be counted, never a count of 0.
std::optional<int> count_rows(const QSqlDatabase &db, const QString &table, const QString &condition = QString(),
                              QString *error = nullptr);

// The first row of table office that `condition` selects, copied into
// `record` (cleared first; AREA0, AREA1 stay empty). False when no row or on
// an error.
bool load_office_record(const QSqlDatabase &db, OfficeRecord &record, const QString &condition);

// The distinct course kinds (EGUBUN) of the rows that `condition` selects,
// joined with ", " and cut to 127 code-page bytes.
QString join_education_kinds(const QSqlDatabase &db, const QString &table, const QString &condition);

// The titled member-field captions of addrinfo, in FDOC order, at most 15;
// re-creates the EXT2 definition row when it is missing. Connects first
// (with the error dialog); the table stays empty when that fails.
void load_field_captions(FieldCaptionTable &table);

// The caption of member field `fieldName` (exact match among the first 15
// entries), else `defaultCaption`, followed by `suffix`. `place`, when given,
// receives the found caption only (empty when none).
QString field_caption(const FieldCaptionTable &table, const QString &fieldName, QString *place = nullptr,
                      const QString &suffix = QString(), const QString &defaultCaption = QString());

// Text cut or padded to `width` code-page bytes ("%-w.ws" when leftAlign,
// "%ws" right-aligned otherwise, which never cuts).
QString pad_cp949(const QString &text, int width, bool leftAlign, bool cut);

// The bind step of run_statement for values bound to the statement's '?'
// placeholders in their order; no step when there are none.
std::function<void(QSqlQuery &)> bind_in_order(const QVariantList &values);

} // namespace quorvic

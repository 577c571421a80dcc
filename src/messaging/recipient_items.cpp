/*
 * Builds and parses the composer's recipient items, decides whether a text or voice send may
 * start, and writes the member search SQL. It also collects the numbers of every row of a search,
 * either from rows a RecordSet already holds or through a long read on a thread of its own.
 * FoundRows holds the rule for which numbers a row gives, and both paths use it.
 */
#include "messaging/recipient_items.h"

#include "base/codepage.h"
#include "base/text_functions.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/like_pattern.h"
#include "data/login.h"
#include "data/record_set.h"
#include "messaging/composer_rules.h"
#include "widgets/reading_notice.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace quorvic {

QString recipient_item(const QString &name, const QString &number)
{
    const QString cut = truncate_dbcs(name, kRecipientNameBytes);
    QString item;
    if (cut.isEmpty()) {
        item = QStringLiteral("수신자:") + number;
    } else {
        // Example: a name of 6 code-page bytes gets 2 blanks, so the ':' always sits after byte 8.
        // qMax keeps the pad count from going below zero.
        item = cut + QString(qMax(0, kRecipientNameBytes - cp949_length(cut)), QLatin1Char(' '))
               + QLatin1Char(':') + number;
    }
    // The cut at 59 bytes may shorten a long number in the shown item, so make_recipient keeps the
    // number's digits apart from it.
    return cp949_left(item, kRecipientItemBytes);
}

QString compact_recipient_item(const QString &item)
{
    QString out;
    bool afterColon = false;
    // Example: "홍길동  :010-1234-5678" becomes "홍길동:01012345678". Any colon after the first is
    // dropped, because only digits pass after it.
    for (const QChar ch : item) {
        if (afterColon) {
            if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
                out += ch;
        } else if (ch == QLatin1Char(':')) {
            out += ch;
            afterColon = true;
        } else if (ch != QLatin1Char(' ')) {
            out += ch;
        }
    }
    return cp949_left(out, kCompactItemBytes);
}

QString split_recipient_item(const QString &item, QString *name, QString *number)
{
    const QString compact = compact_recipient_item(item);
    const qsizetype colon = compact.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (name)
            *name = compact.left(colon);
        if (number)
            *number = compact.mid(colon + 1);
    }
    return compact;
}

Recipient make_recipient(const QString &name, const QString &number)
{
    Recipient r;
    r.item = recipient_item(name, number);
    const QString cut = truncate_dbcs(name, kRecipientNameBytes);
    // The name drops its blanks, so a padded item name and this name agree.
    r.name = cut.isEmpty() ? QStringLiteral("수신자") : QString(cut).remove(QLatin1Char(' '));
    r.number = digits_only(number);
    return r;
}

QString sms_send_refusal(int mode, const QString &preparedText, bool hasPicture, int recipients)
{
    const int bytes = message_length(preparedText);
    switch (mode) {
    // Modes 1 and 3 send text through Surem, where a picture can't stand in for the 5 bytes.
    case 1:
    case 3:
        if (bytes < 5)
            return QStringLiteral("전송할 문자가 최소한 5자 이상 이어야 합니다.");
        if (recipients <= 0)
            return QStringLiteral("문자를 보낼 대상이 없습니다.");
        return {};
    case 2:
        // Through Xroshot a picture alone is enough to send.
        if (bytes < 5 && !hasPicture)
            return QStringLiteral("전송할 문자가 최소한 5자 이상 이거나, 이미지가 있어야 합니다.");
        if (recipients <= 0)
            return QStringLiteral("문자(이미지)를 보낼 대상이 없습니다.");
        return {};
    // Mode 0 and any unknown mode are left for other checks.
    default:
        return {};
    }
}

QString voice_send_refusal(const QString &voiceText, bool hasVoiceFile, int recipients)
{
    if (!hasVoiceFile && message_length(voiceText) < 5)
        return QStringLiteral("전송할 문자가 최소한 5자 이상 이거나 음성파일이 있어야 합니다.");
    if (recipients <= 0)
        return QStringLiteral("문자를 보낼 대상이 없습니다.");
    return {};
}

BoundCondition composer_quick_search(const QString &typed)
{
    if (typed.isEmpty())
        return {};
    const QString pattern = like_contains_pattern(typed);
    // The same pattern is bound twice, once for each '?' of the name and office tests.
    return {QStringLiteral(" name LIKE ?%1 OR office LIKE ?%1 ").arg(like_escape_clause()),
            {pattern, pattern}};
}

QString composer_member_statement(const QString &condition, const QString &order, const SessionUser &user,
                                  const QSqlDatabase &db)
{
    QString sql = QStringLiteral(" SELECT OID, NAME, HPHONE, TEL1, FAX2, OFFICE FROM addr \n");
    sql += where_in_scope(user, condition, db) + QLatin1Char('\n');
    // OID is always the last sort key, so rows of equal sort values keep one order from page to
    // page.
    if (order.trimmed().isEmpty())
        sql += QStringLiteral("ORDER BY OID");
    else
        sql += order + QStringLiteral(", OID");
    return sql;
}

namespace {

// Takes the numbers asked for from the rows of a search, one row at a time.
class FoundRows
{
public:
    // Column places are looked up once from the header. A missing column gives -1, and text() then
    // reads it as empty.
    FoundRows(const FoundSearch &search, const QSqlRecord &header, FoundNumbers *out)
        : m_search(search)
        , m_out(out)
        , m_key(header.indexOf(search.keyColumn))
        , m_mark(header.indexOf(QStringLiteral("SELEC")))
        , m_name(header.indexOf(QStringLiteral("NAME")))
        , m_mobile(header.indexOf(QStringLiteral("HPHONE")))
        , m_home(header.indexOf(QStringLiteral("TEL1")))
        , m_fax(header.indexOf(QStringLiteral("FAX2")))
    {}

    // The row at `row` of the search, its fields by place.
    template<typename Value>
    void take(int row, const Value &value)
    {
        auto text = [&value](int field) { return field >= 0 ? value(field).toString() : QString(); };
        // Only the first row matching the key is kept. It is looked for before the mark filter, so
        // an unmarked key row is still found.
        if (m_out->keyRow < 0 && !m_search.key.isEmpty() && m_key >= 0 && text(m_key) == m_search.key)
            m_out->keyRow = row;
        if (m_search.markedOnly && !text(m_mark).startsWith(QStringLiteral("☞")))
            return;
        auto number = [&](FoundNumber::Column column, int field) {
            const QString n = text(field);
            // Example: "010 1234" is 8 bytes and is dropped under both rules, while "01012345678"
            // counts under both.
            if (m_search.trimmedLength ? n.trimmed().size() > 9 : cp949_length(n) > 9)
                m_out->numbers.append(FoundNumber{row, column, text(m_name), n});
        };
        // Numbers are appended in row order, and within a row the mobile number comes before the
        // home number.
        if (m_search.kind == FoundKind::Fax) {
            number(FoundNumber::Fax, m_fax);
        } else {
            number(FoundNumber::Mobile, m_mobile);
            if (m_search.kind == FoundKind::MobileAndHome)
                number(FoundNumber::Home, m_home);
        }
    }

private:
    const FoundSearch &m_search;
    FoundNumbers *m_out;
    int m_key, m_mark, m_name, m_mobile, m_home, m_fax;
};

} // namespace

bool holds_every_row(const RecordSet &records)
{
    // A row count that is not yet known means the set may still lack rows, so it fails the test.
    return records.isOpen() && records.isCountKnown() && records.heldRowCount() >= records.rowCount();
}

FoundNumbers found_numbers_held(const FoundSearch &search, const RecordSet &records)
{
    FoundNumbers found;
    FoundRows rows(search, records.record(), &found);
    for (int row = 0; row < records.rowCount(); ++row)
        rows.take(row, [&records, row](int field) { return records.value(row, field); });
    return found;
}

void read_found_numbers(QWidget *owner, const FoundSearch &search, const FoundNumbersRead &then)
{
    // Filled on the read's own thread; a stopped read may still be ending
    // there after its outcome was told, so it holds the numbers as well.
    auto read = std::make_shared<FoundNumbers>();
    const long_read::Work work = [read, search](QSqlDatabase &own, QSqlError *failure) {
        QSqlQuery q(own);
        // The rows are read once, front to back, so a forward-only query is enough.
        q.setForwardOnly(true);
        if (!run_statement(own, q, search.statement, StatementKind::Read, bind_in_order(search.binds), failure))
            return false;
        FoundRows rows(search, q.record(), read.get());
        for (int row = 0; q.next(); ++row)
            rows.take(row, [&q](int field) { return q.value(field); });
        // An error that ends the walk early makes the whole read fail instead of giving a partial
        // list.
        if (q.lastError().isValid()) {
            *failure = q.lastError();
            return false;
        }
        return true;
    };
    long_read::Request request;
    request.db = search.db;
    request.owner = owner;
    request.kind = QStringLiteral("found numbers");
    // Only Done passes the collected numbers on; a stopped or failed read gives an empty set. The
    // shared pointer keeps the numbers alive for both the thread and this callback.
    start_read_with_notice(request, work, [read, then](long_read::Outcome outcome, const QSqlError &error) {
        if (then)
            then(outcome, outcome == long_read::Outcome::Done ? *read : FoundNumbers(), error);
    });
}

} // namespace quorvic

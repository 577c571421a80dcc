/*
 * Looks up postal codes in two ways. One is a road-address web service, whose URL, XML reply and
 * error text are handled here; the other is a local Firebird database of old addresses that
 * ZipDatabase reads and edits. take_road_address and take_old_address turn a row of either kind
 * into one ZipResult, cutting each field through cp949_left. Each ZipDatabase owns a uniquely
 * named Qt connection that open adds and close removes. While it is not open, search and the write
 * methods fail with a text in m_error.
 */
#include "members/postal/zip_lookup.h"

#include "base/codepage.h"
#include "base/profile_file.h"
#include "data/db_link.h"
#include "platform/program_folder.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamReader>

namespace quorvic {

namespace {

QString fit(const QString &text, int bytes)
{
    // The width is passed to cp949_left as a byte count.
    return cp949_left(text, bytes);
}

QString joined(std::initializer_list<QString> parts)
{
    // Parts are trimmed and blank ones dropped, so "A ", "" and "B" give "A B".
    QStringList out;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out.join(QLatin1Char(' '));
}

} // namespace

QString OldAddressRow::addr() const
{
    return joined({DOSI, SIGU, DONG, LI});
}

PostalServiceSettings read_postal_settings()
{
    // The struct defaults stand for keys missing from address.ini; host and key are trimmed, and
    // the password is kept as read.
    PostalServiceSettings s;
    ProfileFile ini(system_path(QStringLiteral("address.ini")));
    const QString section = QStringLiteral("POSTAL_CODE");
    s.host = ini.readString(section, QStringLiteral("api_host"), s.host).trimmed();
    s.serviceKey = ini.readString(section, QStringLiteral("service_key"), s.serviceKey).trimmed();
    s.zipdbPassword = ini.readString(section, QStringLiteral("zipdb_password"), s.zipdbPassword);
    return s;
}

QString strip_blanks(const QString &text)
{
    QString out = text;
    // Only the space character is removed; tabs and other blanks stay.
    out.remove(QLatin1Char(' '));
    return out;
}

void cut_road_building(const QString &address, RoadAddressRow &row)
{
    static const QStringList kinds{QStringLiteral("아파트"), QStringLiteral("마을"),   QStringLiteral("빌딩"),
                                   QStringLiteral("빌라"),   QStringLiteral("병원"),   QStringLiteral("백화점"),
                                   QStringLiteral("오피스텔"), QStringLiteral("사서함")};
    // Each kind found narrows text to end at that kind word, so a later kind is looked for only in
    // what is left, and the last one found sets LI, GUBUN and APT. Example: "가로 1 (나동, 가나아파트)"
    // ends at "아파트", walks back to the blank after ',' and gives LI "가나아파트", GUBUN "아파트", APT
    // "가나". With no kind found, the row is unchanged.
    QString text = address.left(159);
    for (const QString &kind : kinds) {
        const qsizetype at = text.indexOf(kind);
        if (at < 0)
            continue;
        text = text.left(at + kind.size());
        qsizetype from = at - 1;
        while (from >= 0 && text.at(from) != QLatin1Char(' ') && text.at(from) != QLatin1Char('(')
               && text.at(from) != QLatin1Char(','))
            --from;
        const QString name = text.mid(from + 1).left(59);
        row.LI = name;
        row.GUBUN = kind;
        // The building name without its kind word, as the old-address
        // page keeps it.
        row.APT = name.endsWith(kind) ? name.left(name.size() - kind.size()) : name;
    }
}

BuildingName split_building_name(const QString &village)
{
    static const QStringList kinds{QStringLiteral("사서함"), QStringLiteral("아파트"), QStringLiteral("빌딩"),
                                   QStringLiteral("오피스"), QStringLiteral("공장"),   QStringLiteral("병원"),
                                   QStringLiteral("백화점")};
    BuildingName b;
    // LI always holds the whole cut text. The first kind contained sets GUBUN, but APT is set only
    // when "아파트" occurs, to the text before it; "오피스" also matches "오피스텔". Example: "가나빌딩" gives
    // GUBUN "빌딩" and an empty APT.
    const QString text = village.left(36);
    b.LI = text;
    for (const QString &kind : kinds) {
        if (!text.contains(kind))
            continue;
        b.GUBUN = kind;
        const qsizetype apt = text.indexOf(QStringLiteral("아파트"));
        if (apt >= 0)
            b.APT = text.left(apt);
        break;
    }
    return b;
}

QUrl road_search_url(const PostalServiceSettings &settings, const QString &word, const QString &countPerPage,
                     int page)
{
    // Trailing slashes come off the host so the fixed path joins with a single '/'.
    QByteArray host = settings.host.toUtf8();
    while (host.endsWith('/'))
        host.chop(1);
    // The key arrives percent-encoded already and goes in as it is; the
    // word is percent-encoded UTF-8.
    const QByteArray url =
        host
        + "/postal/retrieveNewAdressAreaCdSearchAllService/retrieveNewAdressAreaCdSearchAllService/"
          "getNewAddressListAreaCdSearchAll"
        + "?ServiceKey=" + settings.serviceKey.toLatin1() + "&srchwrd=" + QUrl::toPercentEncoding(strip_blanks(word))
        + "&countPerPage=" + QUrl::toPercentEncoding(countPerPage) + "&currentPage=" + QByteArray::number(page);
    // fromEncoded takes the bytes as already encoded, so the key and word are not encoded a second
    // time.
    return QUrl::fromEncoded(url, QUrl::TolerantMode);
}

QString road_error_text(const QString &transferError, int httpStatus, const QUrl &request,
                        const PostalServiceSettings &settings)
{
    QString detail = transferError;
    // Every spelling of the request URL in the transfer text is replaced by the URL without its
    // query, so the key and search word drop out; the key's raw and decoded forms are masked after
    // that.
    const QString bare = request.adjusted(QUrl::RemoveQuery).toString();
    for (const QString &form :
         {request.toString(QUrl::FullyEncoded), request.toString(), request.toDisplayString()})
        if (!form.isEmpty())
            detail.replace(form, bare);
    const QString key = settings.serviceKey.trimmed();
    if (!key.isEmpty()) {
        for (const QString &form : {key, QUrl::fromPercentEncoding(key.toLatin1())})
            detail.replace(form, QStringLiteral("…"), Qt::CaseInsensitive);
    }
    QString text = QStringLiteral("도로명 주소 검색 서비스에서 답을 받지 못했습니다.");
    // A status of 0 or less adds no HTTP part.
    if (httpStatus > 0)
        text += QStringLiteral(" (HTTP %1)").arg(httpStatus);
    if (!detail.trimmed().isEmpty())
        text += QLatin1Char('\n') + detail.trimmed();
    return text;
}

std::optional<QList<RoadAddressRow>> parse_road_reply(const QByteArray &body, QString *error)
{
    QList<RoadAddressRow> rows;
    QXmlStreamReader xml(body);
    // depth counts open elements: 1 is the root, 2 a list item, 3 a field of that item.
    int depth = 0;
    RoadAddressRow *row = nullptr;
    QString child;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1)
                sawRoot = true;
            // Each newAddressListAreaCdSearchAll item at depth 2 starts a row. row points into
            // rows and is reset at the item's end, so depth-3 elements outside such an item are
            // ignored.
            if (depth == 2 && xml.name() == QLatin1String("newAddressListAreaCdSearchAll")) {
                rows.append(RoadAddressRow());
                row = &rows.last();
            } else if (depth == 3 && row) {
                const QString name = xml.name().toString();
                // IncludeChildElements reads a field's text even when it holds nested elements.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth; // readElementText consumed the end element
                if (name == QLatin1String("zipNo"))
                    row->ZIPCODE = text.left(7);
                else if (name == QLatin1String("rnAdres"))
                    row->OLDADDRESS = text.left(160);
                else if (name == QLatin1String("lnmAdres")) {
                    row->NEWADDRESS = text.left(160);
                    cut_road_building(text, *row);
                }
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (depth == 2)
                row = nullptr;
            --depth;
        }
    }
    // A body without any root element counts as an error too; a root without items gives an empty
    // list.
    if (xml.hasError() || !sawRoot) {
        if (error)
            *error = xml.hasError() ? xml.errorString() : QStringLiteral("XML 문서가 아닙니다.");
        return std::nullopt;
    }
    return rows;
}

void take_road_address(const RoadAddressRow &row, ZipResult &r)
{
    // The old-address parts and HIT are cleared, so no values from an earlier old-address pick
    // remain.
    r.ZIP = fit(row.ZIPCODE, 7);
    r.DDD.clear();
    r.DOSI.clear();
    r.SIGU.clear();
    r.DONG.clear();
    r.LI = fit(row.LI, 49);
    r.APT = fit(row.APT, 49);
    r.GUBUN = fit(row.GUBUN, 31);
    r.HIT.clear();
    // Example: NEWADDRESS "가로 1 (나동)" gives address "가로 1" and remainder "(나동)"; without '(' the
    // remainder is empty.
    const qsizetype paren = row.NEWADDRESS.indexOf(QLatin1Char('('));
    r.address = fit(paren < 0 ? row.NEWADDRESS : row.NEWADDRESS.left(paren).trimmed(), 159);
    r.remainder = paren < 0 ? QString() : fit(row.NEWADDRESS.mid(paren), 159);
}

void take_old_address(const OldAddressRow &row, ZipResult &r)
{
    r.ZIP = fit(row.ZIP, 7);
    r.DDD = fit(row.DDD, 4);
    r.DOSI = fit(row.DOSI, 6);
    r.SIGU = fit(row.SIGU, 13);
    r.DONG = fit(row.DONG, 25);
    r.LI = fit(row.LI, 49);
    r.APT = fit(row.APT, 49);
    r.GUBUN = fit(row.GUBUN, 31);
    r.HIT = fit(row.HIT, 1);
    // address joins DOSI, SIGU, DONG and LI through addr().
    r.address = fit(row.addr(), 159);
    r.remainder.clear();
}

// ---------------------------------------------------------------- database

namespace {

// Numbers the connection names zipdb_0, zipdb_1 and so on, so each ZipDatabase has its own entry
// among Qt's connections; being atomic, it gives objects made on different threads distinct
// numbers.
QAtomicInt g_serial;

const QString kCannotOpen = QStringLiteral("우편번호 데이터베이스를 열 수 없습니다.");
const QString kSearchFailed = QStringLiteral("우편번호를 찾지 못했습니다.");
const QString kSaveFailed = QStringLiteral("우편번호 자료를 저장하지 못했습니다.");

// Our sentence first, then the driver's own text.
QString with_reason(const QString &head, const QSqlError &error)
{
    const QString detail = error.text().trimmed();
    return detail.isEmpty() ? head : head + QLatin1Char('\n') + detail;
}

// Column widths of table zipcode; values are cut to them.
QVariant column_value(const QString &text, int width)
{
    // Blank text becomes a NULL string value, except a single space, which is kept. Example: "  "
    // binds NULL, " " binds " ", and "abc" binds "abc" cut to the width.
    const QString v = fit(text.trimmed().isEmpty() && text != QLatin1String(" ") ? QString() : text, width);
    return v.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v);
}

// A key value for COALESCE(column, '') = ?: never NULL, so an empty one
// matches a column that holds NULL.
QVariant key_text(const QString &text)
{
    // A null QString becomes a non-null "" so the bound value compares equal to COALESCE(column,
    // '').
    return text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(text);
}

} // namespace

ZipDatabase::ZipDatabase() : m_connection(QStringLiteral("zipdb_%1").arg(g_serial.fetchAndAddRelaxed(1))) {}

ZipDatabase::~ZipDatabase()
{
    close();
}

QString ZipDatabase::defaultPath()
{
    return program_relative_path(QStringLiteral("Database/zipdb.fdb"));
}

bool ZipDatabase::open(const QString &path, const QString &password)
{
    // Closing first lets open be called again on the same object; both error texts start empty.
    close();
    m_error.clear();
    m_openError.clear();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        m_error = m_openError = kCannotOpen + QStringLiteral("\nFirebird 드라이버(QIBASE)가 설치되어 있지 않습니다.");
        return false;
    }
    if (!QFileInfo::exists(path)) {
        m_error = m_openError = QStringLiteral("우편번호 데이터베이스 파일이 없습니다.\n%1")
                                    .arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The connection goes under this object's own name, so other ZipDatabase objects' connections
    // are not replaced.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connection);
    // A plain file path opens the database in process, without a server.
    db.setDatabaseName(path);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setPassword(password);
    // Character data is exchanged as UTF-8.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        m_error = m_openError = with_reason(kCannotOpen, db.lastError());
        // The handle is dropped before removeDatabase, because Qt expects no QSqlDatabase copy to
        // be alive when a connection is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        return false;
    }
    return true;
}

void ZipDatabase::close()
{
    // Does nothing when open never succeeded or close already ran; the destructor relies on this.
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The inner block ends this copy's life before removeDatabase; false fetches the handle
        // without opening it.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString ZipDatabase::notOpenText() const
{
    const QString head = QStringLiteral("우편번호 데이터베이스가 열려 있지 않습니다.");
    // m_openError keeps the reason the last open failed, so later search or write errors can still
    // show it.
    return m_openError.isEmpty() ? head : head + QLatin1Char('\n') + m_openError;
}

bool ZipDatabase::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

QString ZipDatabase::searchStatement(const QString &word, bool hitOnly)
{
    QStringList lines;
    // Without a word, only the first 100 rows by zip come back. Example: "가" with hitOnly false
    // gives "SELECT * FROM zipcode ", "WHERE ( DONG  LIKE ? OR LI  LIKE ? ) " and "ORDER BY zip "
    // joined by CR LF.
    lines << (word.isEmpty() ? QStringLiteral("SELECT FIRST 100 * FROM zipcode ") : QStringLiteral("SELECT * FROM zipcode "));
    if (hitOnly && !word.isEmpty())
        lines << QStringLiteral("WHERE hit = '*' AND ( DONG LIKE ? OR LI LIKE ? ) ");
    else if (hitOnly)
        lines << QStringLiteral(" WHERE hit = '*' ");
    else if (!word.isEmpty())
        lines << QStringLiteral("WHERE ( DONG  LIKE ? OR LI  LIKE ? ) ");
    lines << QStringLiteral("ORDER BY zip ");
    return lines.join(QStringLiteral("\r\n"));
}

std::optional<QList<OldAddressRow>> ZipDatabase::search(const QString &word, bool hitOnly)
{
    m_error.clear();
    if (!isOpen()) {
        m_error = notOpenText();
        return std::nullopt;
    }
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // Forward-only: rows are read once, in order.
    q.setForwardOnly(true);
    std::function<void(QSqlQuery &)> bind;
    // With an empty word no bind step is set, which matches the statement, since it then has no
    // placeholders.
    if (!word.isEmpty()) {
        // Names that begin with the word; '%' and '_' typed keep their meaning.
        bind = [&word](QSqlQuery &b) {
            b.addBindValue(word + QLatin1Char('%'));
            b.addBindValue(word + QLatin1Char('%'));
        };
    }
    QSqlError e;
    if (!run_statement(db, q, searchStatement(word, hitOnly), StatementKind::Read, bind, &e)) {
        m_error = with_reason(kSearchFailed, e);
        return std::nullopt;
    }
    QList<OldAddressRow> rows;
    const QSqlRecord rec = q.record();
    auto col = [&](const char *name) { return rec.indexOf(QLatin1String(name)); };
    // Columns are found by name; one missing from the result reads as empty text.
    const int cZip = col("ZIP"), cDdd = col("DDD"), cDosi = col("DOSI"), cSigu = col("SIGU"), cDong = col("DONG"),
              cLi = col("LI"), cApt = col("APT"), cGubun = col("GUBUN"), cBunji = col("BUNJI"), cHit = col("HIT");
    auto text = [&](int c) { return c < 0 ? QString() : q.value(c).toString().trimmed(); };
    while (q.next()) {
        OldAddressRow r;
        r.ZIP = text(cZip);
        r.DDD = text(cDdd);
        r.DOSI = text(cDosi);
        r.SIGU = text(cSigu);
        r.DONG = text(cDong);
        r.LI = text(cLi);
        r.APT = text(cApt);
        r.GUBUN = text(cGubun);
        r.BUNJI = text(cBunji);
        // HIT alone is kept untrimmed.
        r.HIT = cHit < 0 ? QString() : q.value(cHit).toString();
        rows << r;
    }
    return rows;
}

bool ZipDatabase::run(const QString &sql, const QVariantList &binds)
{
    m_error.clear();
    if (!isOpen()) {
        m_error = notOpenText();
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    QSqlError e;
    // Each change is committed at once; a commit that fails is an error too.
    if (!run_statement(db, q, sql, StatementKind::Write,
                       [&binds](QSqlQuery &b) {
                           for (const QVariant &v : binds)
                               b.addBindValue(v);
                       },
                       &e)
        || db.lastError().isValid()) {
        m_error = with_reason(kSaveFailed, e.isValid() ? e : db.lastError());
        return false;
    }
    return true;
}

namespace {

QVariantList row_values(const OldAddressRow &r)
{
    // Same order and count as the ten columns of the INSERT and UPDATE lists.
    return {column_value(r.ZIP, 14),  column_value(r.DDD, 8),  column_value(r.DOSI, 12), column_value(r.SIGU, 28),
            column_value(r.DONG, 50), column_value(r.LI, 72),  column_value(r.APT, 40),  column_value(r.GUBUN, 16),
            column_value(r.BUNJI, 22), column_value(r.HIT, 2)};
}

// The row's identity: ZIP, DONG, LI and BUNJI as they were read (an empty
// one matches a NULL).
const QString kIdentity = QStringLiteral(
    "COALESCE(ZIP, '') = ? AND COALESCE(DONG, '') = ? AND COALESCE(LI, '') = ? AND COALESCE(BUNJI, '') = ? ");

QVariantList identity(const OldAddressRow &r)
{
    return {key_text(r.ZIP), key_text(r.DONG), key_text(r.LI), key_text(r.BUNJI)};
}

} // namespace

bool ZipDatabase::insert(const OldAddressRow &row)
{
    // Every column is bound, blank ones as NULL.
    return run(QStringLiteral("INSERT INTO zipcode (ZIP, DDD, DOSI, SIGU, DONG, LI, APT, GUBUN, BUNJI, HIT) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               row_values(row));
}

bool ZipDatabase::update(const OldAddressRow &old, const OldAddressRow &row)
{
    // The ten new values bind first, then the four identity values of the old row, in placeholder
    // order; ROWS 1 limits the change to one matching row.
    return run(QStringLiteral("UPDATE zipcode SET ZIP = ?, DDD = ?, DOSI = ?, SIGU = ?, DONG = ?, LI = ?, APT = ?, "
                              "GUBUN = ?, BUNJI = ?, HIT = ? WHERE ")
                   + kIdentity + QStringLiteral("ROWS 1"),
               row_values(row) + identity(old));
}

bool ZipDatabase::remove(const OldAddressRow &row)
{
    // Matches the row as it was read and removes at most one copy of it.
    return run(QStringLiteral("DELETE FROM zipcode WHERE ") + kIdentity + QStringLiteral("ROWS 1"), identity(row));
}

} // namespace quorvic

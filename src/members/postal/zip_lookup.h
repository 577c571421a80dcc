#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorvic {

// What the postal-code lookup hands back: the caller writes the search word
// before the lookup shows, and reads the fields after it closes with its OK
// flag set. Each field keeps its width in code-page bytes (terminator
// excluded).
struct ZipResult
{
    QString seek;      // 40: the search word
    QString ZIP;       // 7
    QString DDD;       // 4
    QString DOSI;      // 6
    QString SIGU;      // 13
    QString DONG;      // 25
    QString LI;        // 49
    QString APT;       // 49
    QString GUBUN;     // 31
    QString HIT;       // 1
    QString address;   // 159: the address line
    QString remainder; // 159: the road address from its first '(' on
    int ok = 0;

    void clear() { *this = ZipResult(); }
};

// One row of the road-name search.
struct RoadAddressRow
{
    QString ZIPCODE;    // 7
    QString NEWADDRESS; // 160
    QString OLDADDRESS; // 160
    QString LI;         // 60
    QString APT;        // 60
    QString GUBUN;      // 40
};

// One row of the local table zipcode.
struct OldAddressRow
{
    QString ZIP, DDD, DOSI, SIGU, DONG, LI, APT, GUBUN, BUNJI, HIT;
    // DOSI, SIGU, DONG and LI joined by single blanks, empty parts skipped.
    QString addr() const;
};

// Where the road-name service is and the key it wants: keys api_host and
// service_key of section [POSTAL_CODE] in address.ini; the key is the
// service's text with its '+', '/' and '=' already percent-encoded.
struct PostalServiceSettings
{
    QString host = QStringLiteral("http://openapi.epost.go.kr");
    QString serviceKey;
    QString zipdbPassword = QStringLiteral("masterkey"); // zipdb_password
    int timeoutMs = 15000;
};
PostalServiceSettings read_postal_settings();

// The text without its blanks.
QString strip_blanks(const QString &text);

// The building name and kind in a road address (at most 159 characters):
// each kind word in turn cuts the text after it and takes the name back to
// the nearest blank, '(' or ','; the last kind word found wins.
void cut_road_building(const QString &address, RoadAddressRow &row);

// LI, APT and GUBUN of a typed village text (at most 36 characters).
struct BuildingName
{
    QString LI, APT, GUBUN;
};
BuildingName split_building_name(const QString &village);

// The address of the road-name search: the service path, the key, the word
// without blanks (percent-encoded UTF-8), the page size and the page.
QUrl road_search_url(const PostalServiceSettings &settings, const QString &word, const QString &countPerPage,
                     int page);

// What the user is told when the road-name service failed: a sentence of
// ours, then the transfer's own text and the HTTP status (0: none), with
// the request's query (which holds the service key) and the key itself
// taken out.
QString road_error_text(const QString &transferError, int httpStatus, const QUrl &request,
                        const PostalServiceSettings &settings);

// The rows of a reply; nullopt (with the reason) when the body is no XML.
// Entities are never resolved from outside the document.
std::optional<QList<RoadAddressRow>> parse_road_reply(const QByteArray &body, QString *error);

// Fills the result from a chosen row.
void take_road_address(const RoadAddressRow &row, ZipResult &result);
void take_old_address(const OldAddressRow &row, ZipResult &result);

// The local postal database (Firebird file Database/zipdb.fdb, used in
// process). Every typed value is bound. lastError() is our sentence first,
// the driver's text after it.
class ZipDatabase
{
public:
    ZipDatabase();
    ~ZipDatabase();
    ZipDatabase(const ZipDatabase &) = delete;
    ZipDatabase &operator=(const ZipDatabase &) = delete;

    // The file under the program folder.
    static QString defaultPath();
    bool open(const QString &path, const QString &password);
    void close();
    bool isOpen() const;
    QString lastError() const { return m_error; }

    // Rows whose DONG or LI begins with the word (the first 100 rows without
    // a word), only frequent ones when hitOnly; ordered by ZIP.
    std::optional<QList<OldAddressRow>> search(const QString &word, bool hitOnly);
    // The select text of that search (values as placeholders).
    static QString searchStatement(const QString &word, bool hitOnly);
    bool insert(const OldAddressRow &row);
    // Changes the row identified by the old row's ZIP, DONG, LI and BUNJI.
    bool update(const OldAddressRow &old, const OldAddressRow &row);
    bool remove(const OldAddressRow &row);

private:
    bool run(const QString &sql, const QVariantList &binds);
    // What a search or change says while the file is not open: why it
    // could not be opened, when it was tried.
    QString notOpenText() const;
    QString m_connection;
    QString m_error;
    QString m_openError;
};

} // namespace quorvic

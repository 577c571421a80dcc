#pragma once

#include "data/long_read.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>

#include <functional>

class QWidget;

namespace quorvic {

struct SessionUser;

// ---- recipient items of the composer's lists

// Items are counted in bytes of the Korean code page (windows-949).
inline constexpr int kRecipientItemBytes = 59;
inline constexpr int kRecipientNameBytes = 8;
inline constexpr int kCompactItemBytes = 127;

// One list item: the name cut to 8 bytes without splitting a character,
// trimmed and padded with blanks to 8 bytes, ':' and the number as given
// ("%-8s:%-s"); "수신자:" and the number when there is no name. The whole item
// is cut at 59 bytes.
QString recipient_item(const QString &name, const QString &number);

// The form the send road works with: every character before the first colon
// except blanks, the colon, then only the digits after it (at most 127 bytes).
QString compact_recipient_item(const QString &item);

// Compacts the item; when it holds a colon, *name gets the part before it and
// *number the digits after it. Without a colon both stay as they were.
// Returns the compact item.
QString split_recipient_item(const QString &item, QString *name, QString *number);

// One recipient as the send engines take it: the list item shown, and the
// name and number it was made from. A send never reads the name and number
// back out of the item text: a name may hold a colon and digits.
struct Recipient
{
    QString item;   // recipient_item(name, number)
    QString name;   // the name as the item shows it (8 bytes) without blanks
    QString number; // the digits of the number

    bool operator==(const Recipient &) const = default;
};
Recipient make_recipient(const QString &name, const QString &number);

// ---- the check before a send

// Why the text page can't be sent with this provider mode, empty when it
// can: the prepared text must hold 5 bytes (or, through Xroshot, a picture
// may stand in for them) and the list must not be empty. Modes other than
// 1, 2 and 3 are never refused here.
QString sms_send_refusal(int mode, const QString &preparedText, bool hasPicture, int recipients);
// The same for the voice page: a voice file or 5 bytes of text, and recipients.
QString voice_send_refusal(const QString &voiceText, bool hasVoiceFile, int recipients);

// ---- the composer's member search

// A condition text with the values of its '?' placeholders.
struct BoundCondition
{
    QString text;
    QVariantList binds;
};

// The quick search by name or company: the typed text is bound as a LIKE
// pattern "%text%", so quotes are plain characters, '%' and '_' keep their
// LIKE meaning and a backslash is a backslash. An empty text: no condition.
BoundCondition composer_quick_search(const QString &typed);

// The member query of the composer: OID, NAME, HPHONE, TEL1, FAX2 and OFFICE
// of the members the saved condition ("WHERE ( ... ) " or empty) finds
// within the user's data scope, as the member list reads them (a user who
// sees only his own members' rows there sees no other member's numbers
// here), in the saved order; rows of equal sort keys are kept in key order
// so that the list pages the same way every time.
QString composer_member_statement(const QString &condition, const QString &order, const SessionUser &user,
                                  const QSqlDatabase &db);

// ---- "add all": the numbers of every member of the search

// What "add all" says when the search could not be read (the reason follows).
inline const QString kFoundNumbersNotRead =
    QStringLiteral("고객의 전화번호를 읽지 못하여 받는 사람을 더하지 않았습니다.");

// Which numbers "add all" takes from the rows: the mobile numbers (with the
// home numbers too, on the text page) or the fax numbers.
enum class FoundKind { Mobile, MobileAndHome, Fax };

// A search whose numbers are taken, and which of them.
struct FoundSearch
{
    QSqlDatabase db; // the window's link (the read runs on one of its own)
    QString statement;
    QVariantList binds;
    FoundKind kind = FoundKind::Mobile;
    // Only rows whose SELEC begins with the mark "☞".
    bool markedOnly = false;
    // A number counts when it is longer than 9 bytes of the Korean code
    // page as it stands (the composer), or longer than 9 characters
    // without its blanks (the member list).
    bool trimmedLength = false;
    // The row whose place is asked for (FoundNumbers::keyRow).
    QString keyColumn = QStringLiteral("OID");
    QString key;
};

// A number of a member row, as the row holds it.
struct FoundNumber
{
    enum Column { Mobile, Home, Fax };
    int row = 0; // the row's place in the search
    Column column = Mobile;
    QString name;
    QString number;
};

struct FoundNumbers
{
    QList<FoundNumber> numbers; // in the search's order
    int keyRow = -1;            // the place of the row of the key asked for; -1 when not there
};

class RecordSet;

// Whether the set holds every row of its result in memory (a small result
// read whole), so that its rows are read without asking the server.
bool holds_every_row(const RecordSet &records);

// The numbers asked for of the rows the set holds (holds_every_row).
FoundNumbers found_numbers_held(const FoundSearch &search, const RecordSet &records);

// Reads the search once more for the window `owner`, on a long read (a
// connection and thread of its own, bounded for a big or busy database,
// stopped by Esc also on the server, failing at once while the link of its
// db is known down), and keeps the numbers asked for of every row, and
// where the row of the key stands. Returns at once; `then` hears the
// outcome later (never once `owner` went), with the numbers on Done.
using FoundNumbersRead =
    std::function<void(long_read::Outcome outcome, const FoundNumbers &found, const QSqlError &error)>;
void read_found_numbers(QWidget *owner, const FoundSearch &search, const FoundNumbersRead &then);

} // namespace quorvic

#pragma once

#include <QString>
#include <QVariantList>

namespace quorvic {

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
// of every member (no user scope), the saved condition ("WHERE ( ... ) " or
// empty) and the saved order; rows of equal sort keys are kept in key order
// so that the list pages the same way every time.
QString composer_member_statement(const QString &condition, const QString &order);

} // namespace quorvic

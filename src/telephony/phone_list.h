#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace quorvic {

// One number of the office's telephone list (table phonelist): a trunk or
// line with its title, which the caller panel and the pop-ups show for calls
// that arrive on it. The active-call fields are filled while an exchange call
// is active on the line; they are empty after loading.
struct PhoneListEntry
{
    // Field capacities in code-page bytes, terminator included.
    static constexpr int PhonenumSize = 20;
    static constexpr int ActiveChannelSize = 42;
    static constexpr int ActiveCallDataSize = 72;
    static constexpr int ActiveCallerSize = 22;
    static constexpr int TitleSize = 62;
    static constexpr int DocSize = 62;
    static constexpr int ActionphonesSize = 68;

    QString PHONENUM;      // trimmed
    QString activeChannel;
    QString activeCallData;
    QString activeCaller;
    QString TITLE;
    QString DOC;
    QString ACTIONPHONES;
};

inline constexpr int PhoneListCapacity = 100;

// The first 100 numbers of table phonelist in PHONENUM order. Rows without a
// number are left out (one would end the list for the lookup). A database
// error ends the loading with the entries read so far; *error then says why.
QList<PhoneListEntry> load_phone_list(const QSqlDatabase &db, QString *error = nullptr);

// The title of the first entry whose number equals the trimmed number; empty
// when there is none.
QString phone_list_title(const QList<PhoneListEntry> &entries, const QString &number);

} // namespace quorvic

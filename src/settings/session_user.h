#pragma once

#include <QString>

namespace quorvic {

// Data scope of the logged-in user: which rows the lists show.
enum AccessMode : int {
    AccessAll = 0,      // every row
    AccessOwnRows = 1,  // rows whose DDNAME is the user's NAME
    AccessTeamRows = 2, // rows whose SOSOCK is the user's SOSOCK
};

// The logged-in user: identity, profile texts, rights, team and data scope.
// Filled from address.ini at start (the fields with an ini key) and then from
// the user's row of userinfo at login. Rights are only ever set from that row.
//
// These are fixed-capacity code-page fields; the
// capacities (in bytes, including the terminator) are given here so that
// places that cut a value to its field can do so with cp949_left(value,
// capacity - 1).
struct SessionUser
{
    // Field capacities in code-page bytes, terminator included.
    static constexpr int NameSize = 27;
    static constexpr int Zip1Size = 10;
    static constexpr int Add11Size = 81;
    static constexpr int Add12Size = 81;
    static constexpr int Tel1Size = 17;
    static constexpr int HphoneSize = 17;
    static constexpr int OfficeIdSize = 23;
    static constexpr int UserIdSize = 23;
    static constexpr int UserPwdSize = 23;
    static constexpr int ShareSize = 30;
    static constexpr int ShareWidth = 25; // SHARE is kept padded/cut to 25 characters
    static constexpr int EmailSize = 82;
    static constexpr int KphoneSize = 22;
    static constexpr int FlagSize = 2; // ISLINKMERE, ISCID, ISREC, ISRECREAD, ISRECDEL
    static constexpr int SosockSize = 24;

    int DUTY = 0;       // administrator right, 0/1
    int READOK = 0;     // read right, 0/1
    int WRITEOK = 0;    // write right, 0/1
    int DELETEOK = 0;   // delete right, 0/1
    int MYDATA = 0;     // own-rows-only flag; always 0 after a login
    int HIDDENSHOW = 0; // identity numbers shown unmasked, 0/1

    QString NAME;       // ini "name" (written only)
    QString ZIP1;       // ini "zip"
    QString ADD11;      // ini "addr1"
    QString ADD12;      // ini "addr2"
    QString TEL1;       // ini "utel"
    QString HPHONE;     // ini "uphon"
    QString OFFICEID;
    QString USERID = QStringLiteral("admin"); // ini "user_id"
    QString USERPWD;    // ini "user_pwd" (stored scrambled there)
    QString SHARE;
    QString EMAIL;      // ini "email"
    QString KPHONE;     // extension of the user's desk telephone
    QString ISLINKMERE;
    QString ISCID;
    QString ISREC;
    QString ISRECREAD;
    QString ISRECDEL;
    QString ownerName;  // copy of NAME written into DDNAME of new rows (the text the scope compares)
    QString SOSOCK;     // ini "sosock"
    int AccessMode = AccessAll; // ini "db_accessmod"

    // Set by the login once these fields come from the user's row. From then
    // on loading address.ini again keeps the login's user ID and password.
    // (Rights, team and scope are never read from a settings file at all.)
    bool loggedIn = false;
};

} // namespace quorvic

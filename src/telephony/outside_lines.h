#pragma once

#include <QSqlDatabase>
#include <QString>

#include <array>

namespace quorvic {

// One outside line of the logged-in user: a row of table items in category 9.
// The dial window offers lines 1 to 5 for a remote call through the carrier.
struct OutsideLine
{
    // Field capacities in code-page bytes, terminator included.
    static constexpr int OidSize = 44;
    static constexpr int DocSize = 104;
    static constexpr int Ext1GubunSize = 22;
    static constexpr int Ext1TitleSize = 42;
    static constexpr int Ext1DocSize = 84;

    QString OID;
    int ITEMOID = 0;
    int SORTNO = 0;
    QString DOC;        // the line's number (extension)
    QString EXT1GUBUN;  // first login value (the 070 number)
    QString EXT1TITLE;  // caption of the line in the dial window
    QString EXT1DOC;    // second login value (password)
    int EXT1NUM = 0;    // 1: log in with the line's number, else with EXT1GUBUN

    bool operator==(const OutsideLine &) const = default;
};

// Indexed by SORTNO: slots 1 to 9 are stored, slot 0 is filled by a row with
// SORTNO 0 but never saved back.
using OutsideLines = std::array<OutsideLine, 10>;

inline constexpr int OutsideLineCategory = 9;
inline constexpr int FirstStoredOutsideLine = 1;
inline constexpr int LastStoredOutsideLine = 9;

// Fills the slots from the user's rows of the category, in SORTNO order; a row
// whose SORTNO is outside 0..9 is skipped, and slots without a row keep what
// they held. False (lines unchanged past the failing row) on a database error.
bool load_outside_lines(OutsideLines &lines, const QSqlDatabase &db, const QString &userId,
                        int category = OutsideLineCategory, QString *error = nullptr);

// Replaces the user's rows of the category by slots 1 to 9 (empty slots too,
// so the user always has nine rows), in one transaction: either all nine rows
// are stored or the old rows stay. Only rows with this user ID and category
// are touched. False with the reason in *error.
bool save_outside_lines(const OutsideLines &lines, const QSqlDatabase &db, const QString &userId,
                        const QString &officeId, int category = OutsideLineCategory,
                        QString *error = nullptr);

} // namespace quorvic

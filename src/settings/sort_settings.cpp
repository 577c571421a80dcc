/*
 * Reads and writes one list's sort column and direction in address.ini, opening the file on each
 * call.
 */
#include "settings/sort_settings.h"

#include "base/profile_file.h"
#include "settings/program_settings.h"
#include "settings/settings_io.h"

namespace quorvic {

bool read_sort_setting(const QString &section, QString *column, const QString &defaultColumn,
                       const QStringList &knownColumns)
{
    const ProfileFile f(address_ini_path());
    QString stored = f.readString(section, "SORT_FILED_NAME", defaultColumn).trimmed();
    if (!knownColumns.isEmpty()) {
        const auto it = std::find_if(knownColumns.begin(), knownColumns.end(), [&](const QString &c) {
            return c.compare(stored, Qt::CaseInsensitive) == 0;
        });
        // Stored "name" with known columns {"NAME"} gives "NAME"; an unknown name gives
        // defaultColumn.
        stored = it != knownColumns.end() ? *it : defaultColumn;
    }
    if (column)
        *column = stored;
    // The direction is read even when the column fell back to the default.
    return f.readInt(section, "SORT_DESC_MODE", 0) != 0;
}

bool write_sort_setting(const QString &section, const QString &column, bool descending)
{
    ProfileFile f(address_ini_path());
    f.writeString(section, "SORT_FILED_NAME", column);
    f.writeInt(section, "SORT_DESC_MODE", descending ? 1 : 0);
    // Saved owner-only because address.ini also holds the saved password; the failure reason is
    // dropped.
    return settings_io::save_file(f, nullptr, true);
}

} // namespace quorvic

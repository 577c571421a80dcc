#pragma once

#include <QString>
#include <QStringList>

namespace quorvic {

// Stored sort order of the sortable lists, one section of system/address.ini
// per list.
inline const QString kSortSectionAddress = QStringLiteral("SORT_SECTION_ADDRESS");   // member list, "NAME"
inline const QString kSortSectionOffice = QStringLiteral("SORT_SECTION_OFFICE");     // cooperative list, "OFFICE"
inline const QString kSortSectionCtiLog = QStringLiteral("SORT_CTILOG_FILED_NAME");  // call log, "cstime"

// True when the stored order is descending; *column receives the stored
// column (trimmed) or the default. A column name from the file reaches SQL
// only through the list's own columns: when knownColumns is given, a stored
// name that is not one of them (compared without regard to case) gives the
// default, spelled as the list spells it.
bool read_sort_setting(const QString &section, QString *column, const QString &defaultColumn,
                       const QStringList &knownColumns = {});
bool write_sort_setting(const QString &section, const QString &column, bool descending);

} // namespace quorvic

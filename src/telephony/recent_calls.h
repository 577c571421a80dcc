#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

namespace quorvic {

// The recent-call list of the main window: lines "kind [time] caller text",
// newest first, at most 200.
enum RecentCallKind : int {
    RecentIncomingKnown = 0,   // "수신"
    RecentIncomingUnknown = 1, // "미확"
    RecentSaved = 2,           // "저장"
    RecentOutgoing = 3,        // "걸기"
    RecentOther = 4,           // "기타"
};

inline constexpr int kRecentCallLimit = 200;

// The kind word of an index; out-of-range indexes take "기타".
QString recent_call_kind_word(int kind);

// "☎ " and the number right-aligned in 10 columns (at most 14 characters),
// then "  。" and the name, "  。" and the office; a missing name or office
// is a blank.
QString format_caller_line(const QString &number, const QString &name = {}, const QString &office = {});

// "kind [time] text"; without a time text the current time as "dd hh:mm".
QString recent_call_line(int kind, const QString &callerText, const QString &timeText = {});

// Inserts the line as the first one and drops the last while there are more
// than 200.
void add_recent_call(QStringList &lines, int kind, const QString &callerText, const QString &timeText = {});
// The same on the main window's combo box; the new first line is selected.
void add_recent_call(QComboBox *box, int kind, const QString &callerText, const QString &timeText = {});

// The file of the list: "system/history_temp.txt" in the program folder.
QString call_history_path();
// The lines of the file, one item per line (empty when there is no file).
QStringList load_call_history();
// Writes every line to the file (a new owner-only file renamed over the old
// one); false when it could not be written.
bool save_call_history(const QStringList &lines);

} // namespace quorvic

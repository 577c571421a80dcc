/*
 * Builds and keeps the main window's recent-call lines, newest first and capped at
 * kRecentCallLimit, either in a plain string list or directly in a combo box, and loads or saves
 * them as a text file in the program's system folder. recent_call_line joins the kind word, a time
 * and a caller text, usually one made by format_caller_line. Both add_recent_call overloads insert
 * at the front and trim from the back, so the oldest lines are the first to go.
 */
#include "telephony/recent_calls.h"

#include "base/clock.h"
#include "widgets/combo_history.h"
#include "platform/program_folder.h"

#include <QComboBox>

namespace quorvic {

QString recent_call_kind_word(int kind)
{
    switch (kind) {
    case RecentIncomingKnown: return QStringLiteral("수신");
    case RecentIncomingUnknown: return QStringLiteral("미확");
    case RecentSaved: return QStringLiteral("저장");
    case RecentOutgoing: return QStringLiteral("걸기");
    default: return QStringLiteral("기타");
    }
}

QString format_caller_line(const QString &number, const QString &name, const QString &office)
{
    // left(14) only shortens and rightJustified pads but never cuts, so "1234" becomes six spaces
    // and "1234", while a 12-digit number stays 12 characters wide.
    const QString n = number.left(14).rightJustified(10, QLatin1Char(' '));
    return QStringLiteral("☎ %1  。%2  。%3")
        .arg(n, name.isEmpty() ? QStringLiteral(" ") : name, office.isEmpty() ? QStringLiteral(" ") : office);
}

QString recent_call_line(int kind, const QString &callerText, const QString &timeText)
{
    const QString t = timeText.isEmpty() ? Clock::now().toString(QStringLiteral("dd hh:mm")) : timeText;
    return QStringLiteral("%1 [%2] %3").arg(recent_call_kind_word(kind), t, callerText);
}

void add_recent_call(QStringList &lines, int kind, const QString &callerText, const QString &timeText)
{
    lines.prepend(recent_call_line(kind, callerText, timeText));
    while (lines.size() > kRecentCallLimit)
        lines.removeLast();
}

void add_recent_call(QComboBox *box, int kind, const QString &callerText, const QString &timeText)
{
    if (!box)
        return;
    box->insertItem(0, recent_call_line(kind, callerText, timeText));
    while (box->count() > kRecentCallLimit)
        box->removeItem(box->count() - 1);
    box->setCurrentIndex(0);
}

QString call_history_path()
{
    return system_path(QStringLiteral("history_temp.txt"));
}

QStringList load_call_history()
{
    QStringList lines;
    if (!read_history_lines(call_history_path(), &lines))
        return {};
    // Blank lines, such as the one a trailing newline leaves, are dropped before the cap so they
    // never take the place of calls; the cap then keeps the first, newest lines.
    lines.removeAll(QString());
    while (lines.size() > kRecentCallLimit)
        lines.removeLast();
    return lines;
}

bool save_call_history(const QStringList &lines)
{
    // The callers' numbers and names: for the user alone.
    return write_history_lines(call_history_path(), lines, /*ownerOnly=*/true);
}

} // namespace quorvic

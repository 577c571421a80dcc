#include "telephony/recent_calls.h"

#include "core/clock.h"
#include "core/codepage.h"
#include "platform/program_folder.h"

#include <QComboBox>
#include <QFile>
#include <QSaveFile>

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
    QFile f(call_history_path());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        lines << decode_utf8_or_cp949(line);
        if (lines.size() == kRecentCallLimit)
            break;
    }
    return lines;
}

bool save_call_history(const QStringList &lines)
{
    QSaveFile f(call_history_path());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString &l : lines) {
        f.write(l.toUtf8());
        f.write("\r\n");
    }
    return f.commit();
}

} // namespace quorvic

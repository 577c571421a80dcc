#include "messaging/send_log_file.h"

#include "base/clock.h"
#include "base/private_file.h"
#include "platform/program_folder.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <mutex>

namespace quorvic {

QString send_log_path()
{
    return program_path(QStringLiteral("Log/send_log.txt"));
}

QString send_log_old_path()
{
    return program_path(QStringLiteral("Log/send_log.old.txt"));
}

bool append_send_log(const QString &heading, const QStringList &lines, QString *error)
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    const QString path = send_log_path();
    QString block = QStringLiteral("[%1] %2\n").arg(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), heading);
    for (const QString &line : lines)
        block += line + QLatin1Char('\n');
    block += QLatin1Char('\n');
    // A log past its bound becomes the one old log kept (owner-only like
    // itself) and the block starts a new one: the newest block is always
    // whole in the log, and the two files stay near the bound each.
    const QFileInfo info(path);
    if (info.isFile() && info.size() >= kSendLogRotateBytes && make_owner_only(path))
        std::rename(QFile::encodeName(path).constData(), QFile::encodeName(send_log_old_path()).constData());
    return append_private(path, block.toUtf8(), error);
}

QStringList send_cut_lines(const QList<Recipient> &recipients, int successes, int failures, int unknownFrom,
                           int notSentFrom)
{
    const int total = int(recipients.size());
    QStringList lines;
    lines << QStringLiteral("총 %1 명 : 성공 %2 / 실패 %3").arg(total).arg(successes).arg(failures);
    const int end = notSentFrom >= 0 ? qMin(notSentFrom, total) : total;
    for (int i = qMax(0, unknownFrom); unknownFrom >= 0 && i < end; ++i)
        lines << QStringLiteral("결과 모름 (전송실패) : %1").arg(recipients.at(i).item);
    for (int i = qMax(0, notSentFrom); notSentFrom >= 0 && i < total; ++i)
        lines << QStringLiteral("보내지 않음 (전송실패) : %1").arg(recipients.at(i).item);
    return lines;
}

QString send_cut_heading(bool byClose)
{
    return byClose ? QStringLiteral("프로그램 종료로 발송 중지") : QStringLiteral("사용자가 발송 중지");
}

} // namespace quorvic

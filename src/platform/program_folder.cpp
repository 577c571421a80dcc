#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quorvic {

QString program_folder()
{
    const QString home = qEnvironmentVariable("QUORVIC_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString program_path(const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1String("./")))
        rel.remove(0, 2);
    QString path = program_folder();
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool matching = true;
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        QString chosen = part;
        if (matching && part != QLatin1String("..")) {
            QDir dir(path);
            if (!QFileInfo::exists(dir.filePath(part))) {
                const QStringList entries =
                    dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                auto it = std::find_if(entries.begin(), entries.end(), [&](const QString &e) {
                    return e.compare(part, Qt::CaseInsensitive) == 0;
                });
                if (it != entries.end())
                    chosen = *it;
                else
                    matching = false;
            }
        }
        path += QLatin1Char('/') + chosen;
    }
    return path;
}

QString system_path(const QString &name)
{
    return program_path(QStringLiteral("system/") + name);
}

} // namespace quorvic

/*
 * Finds the program folder and turns texts naming files in it, often written Windows-style, into
 * paths on disk and back again. program_path does the lookup: the other helpers decide whether a
 * text is absolute or where its file name starts, then hand it to program_path.
 * program_stored_path works the other way, for paths kept in settings files.
 */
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
    // Once a part has no match on disk, nothing below it can exist either, so the later parts are
    // appended without further lookups.
    bool matching = true;
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        QString chosen = part;
        // A ".." part is appended as given and does not stop the matching.
        if (matching && part != QLatin1String("..")) {
            QDir dir(path);
            // The exact name is tried first, and the folder is listed only when that name is
            // missing. For example, "System\Address.ini" in a folder holding "system/address.ini"
            // yields "<folder>/system/address.ini".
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

namespace {

bool is_separator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

QString slashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool has_drive_letter(const QString &path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':');
}

} // namespace

QString program_relative_path(const QString &path)
{
    if (has_drive_letter(path) || path.startsWith(QLatin1Char('/')))
        return path;
    return program_path(path);
}

QString program_stored_path(const QString &path)
{
    if (path.isEmpty() || has_drive_letter(path) || !QDir::isAbsolutePath(slashes(path)))
        return path;
    const QString relative = QDir(program_folder()).relativeFilePath(QDir::cleanPath(slashes(path)));
    // The folder itself gives an empty relative text. "." is stored instead so that it is not read
    // back as an empty setting, which program_stored_path_read keeps empty.
    if (relative.isEmpty())
        return QStringLiteral(".");
    // A path outside the program folder comes back as "../…" or stays absolute, and is kept as
    // given, so only paths inside the folder are stored relative.
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative))
        return path;
    return relative;
}

QString program_stored_path_read(const QString &stored)
{
    return stored.isEmpty() ? stored : program_relative_path(stored);
}

QString join_path(const QString &folder, const QString &file)
{
    if (folder.isEmpty())
        return program_relative_path(file);
    if (is_separator(folder.back()))
        return slashes(folder + file);
    return slashes(folder + QLatin1Char('/') + file);
}

QString program_folder_file(const QString &folder, const QString &file)
{
    if (folder.isEmpty())
        return file.isEmpty() ? program_folder() : program_path(file);
    if (file.isEmpty())
        return program_path(folder);
    QString name = file;
    // Takes the text after the last "\", "/" or ":". For example, "C:\sounds\bell.wav" with folder
    // "system" becomes program_path("system/bell.wav").
    const qsizetype cut = qMax(qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))),
                               name.lastIndexOf(QLatin1Char(':')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    return program_path(folder + QLatin1Char('/') + name);
}

QString find_existing_file(const QStringList &folders, const QString &file)
{
    for (const QString &folder : folders) {
        // An empty folder ends the list, and the folders after it are not tried.
        if (folder.isEmpty())
            break;
        const QString path = slashes(folder + QLatin1Char('/') + file);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

} // namespace quorvic

/*
 * Resolves a program name to an executable and starts it, or hands files, folders and web
 * addresses to the desktop. find_sibling_program looks only in program_folder(), comparing the
 * name's last path part without regard to case, also with ".exe" removed. launch_program tries
 * that first, then an absolute executable path, then open_document, which passes on only http,
 * https or ftp addresses and existing files or folders. A started program runs in the program
 * folder, either detached through start_detached or waited for through a QProcess that is first
 * handed to keep_descriptors.
 */
#include "platform/process_launch.h"

#include "platform/close_on_exec.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace quorvic {

namespace {

bool is_executable_file(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Backslashes become slashes so that a Windows path also gives its last part: "C:\Prog\Tool.EXE"
// gives "Tool.EXE"; with no slash, lastIndexOf returns -1 and the whole text is kept.
QString name_of(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return t.mid(t.lastIndexOf(QLatin1Char('/')) + 1);
}

bool is_web_address(const QString &text)
{
    // A host is required, so a scheme without an address behind it is not treated as a web
    // address.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
}

} // namespace

bool enter_program_folder()
{
    return QDir::setCurrent(program_folder());
}

QString find_sibling_program(const QString &name)
{
    const QString file = name_of(name.trimmed());
    // "." and ".." would name folders, not programs.
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String(".."))
        return {};
    QStringList candidates{file};
    // "Tool.exe" gives the candidates "Tool.exe" and then "Tool"; the exact name is tried first.
    if (file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        candidates << file.left(file.size() - 4);
    const QDir dir(program_folder());
    // Comparing the listing by hand lets "TOOL" find "tool"; Hidden also lets names that start
    // with a dot be found.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Executable | QDir::Hidden);
    for (const QString &wanted : candidates) {
        if (wanted.isEmpty())
            continue;
        for (const QString &entry : entries) {
            if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
                const QString path = dir.filePath(entry);
                if (is_executable_file(path))
                    return path;
            }
        }
    }
    return {};
}

LaunchResult launch_program(const QString &program, const QStringList &arguments, bool wait)
{
    LaunchResult result;
    QString path = find_sibling_program(program);
    if (path.isEmpty()) {
        QString direct = program.trimmed();
        direct.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Only an absolute path is accepted, so a bare name is never run from the current folder.
        if (QDir::isAbsolutePath(direct) && is_executable_file(direct))
            path = direct;
    }
    if (path.isEmpty()) {
        // The Windows file manager stands for "open this folder".
        if (name_of(program).compare(QLatin1String("explorer.exe"), Qt::CaseInsensitive) == 0
            || name_of(program).compare(QLatin1String("explorer"), Qt::CaseInsensitive) == 0) {
            // Without an argument nothing is opened and started stays false.
            result.started = !arguments.isEmpty() && open_document(arguments.first());
            return result;
        }
        result.started = open_document(program);
        return result;
    }

    if (!wait) {
        qint64 pid = 0;
        // exitCode stays -1, because a detached program is not waited for.
        result.started = start_detached(path, arguments, program_folder(), &pid);
        result.pid = pid;
        return result;
    }
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setWorkingDirectory(program_folder());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    keep_descriptors(process);
    process.start();
    // If the program does not start within QProcess's default wait, started stays false.
    if (!process.waitForStarted())
        return result;
    result.started = true;
    result.pid = process.processId();
    process.waitForFinished(-1);
    // A crashed program keeps exitCode at -1.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

LaunchResult launch_program(const QString &program, const QString &parameters, bool wait)
{
    // For example the text a "b c" splits into the two arguments a and b c.
    return launch_program(program, QProcess::splitCommand(parameters), wait);
}

bool open_document(const QString &pathOrUrl, OpenFailed failed)
{
    const QString text = pathOrUrl.trimmed();
    if (text.isEmpty())
        return false;
    if (is_web_address(text))
        return open_url(QUrl(text, QUrl::StrictMode), std::move(failed));
    QString local = text;
    // A file: URL is turned into its local path before the checks below.
    if (local.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        local = QUrl(local).toLocalFile();
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A relative path is resolved through program_path, not against the current folder.
    const QFileInfo info(QDir::isAbsolutePath(local) ? local : program_path(local));
    // Anything that is neither a regular file nor a folder, such as a device, is refused.
    if (!info.exists() || !(info.isFile() || info.isDir()))
        return false;
    return open_url(QUrl::fromLocalFile(info.absoluteFilePath()), std::move(failed));
}

} // namespace quorvic

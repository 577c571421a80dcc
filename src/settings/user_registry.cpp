/*
 * Keeps per-user values in a QSettings file under the user's config folder, and the
 * desktop-session autostart entry beside it. Each read or write opens the file anew through
 * QSettings, so the functions share no state and need no call order. Writes report whether the
 * sync succeeded. The autostart entry is a desktop file that is either written whole or removed,
 * and the file's existence alone is the enabled state.
 */
#include "settings/user_registry.h"

#include "base/profile_file.h"
#include "settings/program_settings.h"
#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace quorvic {

namespace {

// The generic config folder (on Linux usually ~/.config), under which both the registry file and
// the autostart entry live.
QString config_home()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// Each call opens and syncs the file on its own, so writing two keys means two full writes.
bool write_value(const QString &key, const QString &value)
{
    QSettings settings(user_registry_path(), QSettings::NativeFormat);
    // A value already there is not written again: a write replaces the whole
    // file with a flush to disk.
    if (settings.status() == QSettings::NoError && settings.contains(key) && settings.value(key).toString() == value)
        return true;
    settings.setValue(key, value);
    // The status is read after sync, so a file that could not be written makes the call return
    // false.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// The target of the Exec line. It is the running executable's path, or, when Qt reports none, a
// file named quorvic in the program folder.
QString program_file()
{
    const QString app = QCoreApplication::applicationFilePath();
    if (!app.isEmpty())
        return app;
    // QDir::filePath joins with a single separator whether or not the folder ends in one.
    return QDir(program_folder()).filePath(QStringLiteral("quorvic"));
}

} // namespace

QString user_registry_path()
{
    return config_home() + QStringLiteral("/quorvic/registry.conf");
}

void load_registry_flags(ProgramSettings &settings)
{
    settings.is_network = 1;
}

bool save_registry_flags(const ProgramSettings &settings)
{
    return write_value(QStringLiteral("QuorvicTivra/is_network"), QString::number(settings.is_network));
}

bool register_exe_path()
{
    QString folder = program_folder();
    // The separator is added only when missing, so "/opt/q" and "/opt/q/" both store "/opt/q/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return write_value(QStringLiteral("QuorvicExtTivra/QuorvicExtInfo/ExePath"), folder);
}

QString user_registry_value(const QString &key)
{
    QSettings settings(user_registry_path(), QSettings::NativeFormat);
    // A missing file or key reads as an empty string.
    return settings.value(key).toString();
}

QString autostart_entry_path()
{
    return config_home() + QStringLiteral("/autostart/Brindleway.desktop");
}

QString autostart_exec_line(const QString &programPath)
{
    // Inside the quotes of an Exec argument ", `, $ and \ are escaped with a
    // backslash; the desktop-entry string rules then double every backslash;
    // a literal % is written %%.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // The order matters: the backslashes inserted above are doubled too. For example, /a$b becomes
    // /a\$b and then /a\\$b.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // For example, /x%y is written as "/x%%y".
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool set_autostart(bool on)
{
    const QString path = autostart_entry_path();
    if (!on) {
        // Turning off an entry that is not there counts as success; otherwise the result is that
        // of the removal.
        if (!QFileInfo::exists(path))
            return true;
        return QFile::remove(path);
    }
    QByteArray entry;
    entry += "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=Quorvic\n";
    entry += "Exec=" + autostart_exec_line(program_file()).toUtf8() + "\n";
    entry += "Path=" + program_folder().toUtf8() + "\n";
    entry += "Terminal=false\n";
    entry += "X-GNOME-Autostart-enabled=true\n";
    return write_file_replacing(path, entry);
}

bool autostart_enabled()
{
    // Only the file's existence is checked; its contents are not read.
    return QFileInfo::exists(autostart_entry_path());
}

} // namespace quorvic

/*
 * Shared helpers for the settings loaders and savers: text is cut to code-page field widths,
 * floats and on/off flags are converted to and from ini text, and a failed save reports the file's
 * path with the reason.
 */
#include "settings/settings_io.h"

#include "base/clock.h"
#include "base/codepage.h"

#include <charconv>

namespace quorvic::settings_io {

QString fit(const QString &value, int width)
{
    // A width of 1 leaves room only for the terminator, so it and any smaller width give an empty
    // value.
    if (width <= 1)
        return QString();
    return cp949_left(value, width - 1);
}

QString read_text(const ProfileFile &file, const QString &section, const QString &key,
                  const QString &def, int width)
{
    return fit(file.readString(section, key, def), width);
}

float read_float(const ProfileFile &file, const QString &section, const QString &key, float def)
{
    // A missing key gives def without parsing; a present key is trimmed and parsed as Latin-1
    // text, and unparsable text also gives def.
    if (!file.hasKey(section, key))
        return def;
    bool ok = false;
    const float value = QString::fromLatin1(file.readRaw(section, key).trimmed()).toFloat(&ok);
    return ok ? value : def;
}

QByteArray float_text(float value)
{
    char buffer[64];
    // With no format given, to_chars writes the shortest text that reads back as the same float,
    // well within 64 bytes.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, int(result.ptr - buffer));
}

void write_float(ProfileFile &file, const QString &section, const QString &key, float value)
{
    file.writeRaw(section, key, float_text(value));
}

bool read_flag(const ProfileFile &file, const QString &section, const QString &key, bool def)
{
    // Any nonzero integer is on, so a stored "2" reads as true.
    return file.readInt(section, key, def ? 1 : 0) != 0;
}

void write_flag(ProfileFile &file, const QString &section, const QString &key, bool on)
{
    file.writeInt(section, key, on ? 1 : 0);
}

bool save_file(ProfileFile &file, QString *error, bool ownerOnly)
{
    QString reason;
    if (file.save(&reason, ownerOnly))
        return true;
    // With a null error only false is returned; otherwise, for example, "system/address.ini:
    // <reason>".
    if (error)
        *error = file.path() + QStringLiteral(": ") + reason;
    return false;
}

QString today_text()
{
    return Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace quorvic::settings_io

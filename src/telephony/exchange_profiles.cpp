/*
 * Reads and writes the exchange profile record in one INI section, driven by two key tables whose
 * entries tie a key to a record member through a member pointer, with a capacity, a default and
 * whether the value passes through the scrambler. Loading walks only the profile table and the
 * upload mode; saving writes the profile keys, then the mode, then the upload keys. The upload
 * texts therefore go out to the file but never come back from it. Every text is cut to its
 * capacity both when it is read and when it is written.
 */
#include "telephony/exchange_profiles.h"

#include "base/codepage.h"
#include "base/password_scrambler.h"
#include "base/profile_file.h"
#include "platform/program_folder.h"

namespace quorvic {

namespace {

const QString kSection = QStringLiteral("CTI_INFO");

// One text key of the file: its member, capacity, default when missing, and
// whether it is kept scrambled. Upload keys have no default: they are written
// here and read from cti.ini.
struct TextKey
{
    const char *key;
    // A pointer to a member lets one loop fill or write any text of the record.
    QString ExchangeProfileDefaults::*member;
    // Capacity with the terminator counted: PortSize 6 keeps at most 5 code-page bytes.
    int size;
    const char *def; // nullptr: written only
    bool scrambled;
};

using P = ExchangeProfileDefaults;

// In the order in which the file is written (the upload mode comes between
// the main profile and the upload texts).
const TextKey kProfileKeys[] = {
    {"tarvel_port", &P::tarvel_port, P::PortSize, "9000", false},
    {"tarvel_id", &P::tarvel_id, P::AccountSize, "", false},
    {"tarvel_password", &P::tarvel_password, P::AccountSize, "", true},
    {"tarvel_ftp_port", &P::tarvel_ftp_port, P::PortSize, "", false},
    {"tarvel_ftp_id", &P::tarvel_ftp_id, P::AccountSize, "", false},
    {"tarvel_ftp_password", &P::tarvel_ftp_password, P::AccountSize, "", true},
    {"mypbx_port", &P::mypbx_port, P::PortSize, "5038", false},
    {"mypbx_id", &P::mypbx_id, P::AccountSize, "admin", false},
    {"mypbx_password", &P::mypbx_password, P::AccountSize, "vintuble", true},
    {"mypbx_ftp_port", &P::mypbx_ftp_port, P::PortSize, "21", true},
    {"mypbx_ftp_id", &P::mypbx_ftp_id, P::AccountSize, "root", true},
    {"mypbx_ftp_password", &P::mypbx_ftp_password, P::AccountSize, "qd709135", true},
};

// Only save walks this table, so the null defaults are never read.
const TextKey kUploadKeys[] = {
    {"voip_ftp_upload_domain", &P::voip_ftp_upload_domain, P::UploadDomainSize, nullptr, false},
    {"voip_ftp_upload_port", &P::voip_ftp_upload_port, P::PortSize, nullptr, false},
    {"voip_ftp_upload_id", &P::voip_ftp_upload_id, P::AccountSize, nullptr, false},
    {"voip_ftp_upload_password", &P::voip_ftp_upload_password, P::AccountSize, nullptr, false},
    {"voip_ftp_upload_url", &P::voip_ftp_upload_url, P::UploadUrlSize, nullptr, false},
};

const char *const kUploadModeKey = "voip_ftp_upload_mode";

QString cut(const QString &text, int size)
{
    // With AccountSize 22 a value keeps at most 21 code-page bytes.
    return cp949_left(text, size - 1);
}

void write_text(ProfileFile &file, const TextKey &k, const QString &value)
{
    const QString key = QLatin1String(k.key);
    const QString v = cut(value, k.size);
    // An empty value is stored as an empty raw entry, not a scrambled empty text; loading turns an
    // empty raw entry back into an empty string.
    if (k.scrambled)
        file.writeRaw(kSection, key, v.isEmpty() ? QByteArray() : scramble_text(v));
    else
        file.writeString(kSection, key, v);
}

} // namespace

QString exchange_profile_path()
{
    return program_path(QStringLiteral("System/cti_defaultinfo.ini"));
}

ExchangeProfileDefaults load_pbx_defaults()
{
    ExchangeProfileDefaults p;
    const ProfileFile file = read_password_profile(exchange_profile_path());
    for (const TextKey &k : kProfileKeys) {
        const QString key = QLatin1String(k.key);
        QString value;
        // Only a missing key takes the default; a key that is present but empty stays empty.
        if (!file.hasKey(kSection, key)) {
            value = QString::fromUtf8(k.def);
        } else if (k.scrambled) {
            const QByteArray stored = file.readRaw(kSection, key);
            value = stored.isEmpty() ? QString() : unscramble_text(stored);
        } else {
            value = file.readString(kSection, key);
        }
        // Cut again on load, so an over-long value edited into the file still fits its capacity.
        p.*k.member = cut(value, k.size);
    }
    const int mode = file.readInt(kSection, QLatin1String(kUploadModeKey), 0);
    // Only the low byte is kept, read as signed: 257 gives 1, 255 gives -1.
    p.voip_ftp_upload_mode = static_cast<qint8>(static_cast<quint8>(mode & 0xFF));
    return p;
}

bool save_pbx_defaults(ExchangeProfileDefaults profile, QString *error)
{
    ProfileFile file(exchange_profile_path());
    for (const TextKey &k : kProfileKeys)
        write_text(file, k, profile.*k.member);
    file.writeInt(kSection, QLatin1String(kUploadModeKey), profile.voip_ftp_upload_mode);
    for (const TextKey &k : kUploadKeys)
        write_text(file, k, profile.*k.member);
    return file.save(error, true);
}

int port_text_number(const QString &text)
{
    int value = 0;
    // Leading digits after trimming: " 5038x" gives 5038, "abc" or "" gives 0.
    for (const QChar c : text.trimmed()) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Checked before multiplying, so the largest reachable value is 100000000 * 10 + 9, well
        // inside int.
        if (value > 100000000)
            break; // no port is that long; stay clear of overflow
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace quorvic

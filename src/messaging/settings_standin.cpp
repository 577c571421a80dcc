// TEMPORARY STAND-IN, see settings_standin.h.
#include "messaging/settings_standin.h"

#include "base/profile_file.h"
#include "platform/program_folder.h"

namespace quorvic::standin {

namespace {
// Every key read and written here lives in this one section of smsclient.ini.
const QString kSection = QStringLiteral("EMAIL_INFO");
}

void read_sms_settings(MessagingSettings &s)
{
    const ProfileFile ini(system_path(QStringLiteral("smsclient.ini")));
    s.XID = ini.readString(kSection, QStringLiteral("XID"));
    s.XID_SUREM = ini.readString(kSection, QStringLiteral("XID_SUREM"));
    // The mode used when the file lacks it follows the ids: both XID and XID_SUREM set gives 3,
    // only XID gives 2, and anything else, including only XID_SUREM, gives 1.
    const int def = (!s.XID.isEmpty() && !s.XID_SUREM.isEmpty()) ? 3 : (!s.XID.isEmpty() ? 2 : 1);
    s.SMS_CORPORATION_MODE = ini.readInt(kSection, QStringLiteral("SMS_CORPORATION_MODE"), def);
    s.RTEL1 = ini.readString(kSection, QStringLiteral("RTEL1"));
    s.RTEL2 = ini.readString(kSection, QStringLiteral("RTEL2"));
    s.RTEL3 = ini.readString(kSection, QStringLiteral("RTEL3"));
    s.RTEL4 = ini.readString(kSection, QStringLiteral("RTEL4"));
    s.RFAX1 = ini.readString(kSection, QStringLiteral("RFAX1"));
    s.RFAX2 = ini.readString(kSection, QStringLiteral("RFAX2"));
}

bool write_sms_settings(const MessagingSettings &s, QString *error)
{
    ProfileFile ini(system_path(QStringLiteral("smsclient.ini")));
    // Only the mode is written; the other members read above stay as the file has them, and the
    // result is save's.
    ini.writeInt(kSection, QStringLiteral("SMS_CORPORATION_MODE"), s.SMS_CORPORATION_MODE);
    return ini.save(error, true);
}

MessagingSettings &messaging_settings(DataModule &)
{
    // One record serves the whole process and is made on the first call; the DataModule argument
    // is not used, so every caller gets and edits this same object.
    static MessagingSettings settings;
    return settings;
}

} // namespace quorvic::standin

#pragma once

// TEMPORARY STAND-IN, to be deleted when the messaging settings record and
// its files are on main: only the few members the composer reads, so that
// the composer builds and runs meanwhile. Not for any other use.

#include <QObject>
#include <QString>

namespace quorvic {

class DataModule;

namespace standin {

struct MessagingSettings
{
    int SMS_CORPORATION_MODE = 1;
    QString XID, XID_SUREM;
    QString RTEL1, RTEL2, RTEL3, RTEL4;
    QString RFAX1, RFAX2;
    QString MAKER_WEB_HOST = QStringLiteral("https://www.quorvic.example");
};

void read_sms_settings(MessagingSettings &settings);
bool write_sms_settings(const MessagingSettings &settings, QString *error = nullptr);
MessagingSettings &messaging_settings(DataModule &dm);

} // namespace standin

using standin::MessagingSettings;
using standin::messaging_settings;
using standin::read_sms_settings;
using standin::write_sms_settings;

} // namespace quorvic

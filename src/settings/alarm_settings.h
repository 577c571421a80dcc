#pragma once

#include <QString>

namespace quorvic {

// The alarm of the main window's clock, in system/timealram.ini.
struct AlarmSettings
{
    QString sound_file;  // alram_sound_filename, 128; kept relative to the program folder when under it
    QString doc;         // alram_doc, 128
    int isalram = 0;     // written only: the alarm is off after every start
    int si = 12;         // hour
    int bun = 0;         // minute
    int cho = 0;         // second
    int isloop = 0;      // repeat
};

QString alarm_ini_path();
QString default_alarm_sound();

void read_alarm_settings(AlarmSettings &alarm);
bool write_alarm_settings(const AlarmSettings &alarm, QString *error = nullptr);

} // namespace quorvic

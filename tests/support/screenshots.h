#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace qtest {

// Where the tests leave pictures of the windows they drove, for a person to
// look at: the folder named by QUORVIC_SHOTS, else "shots" in the build folder.
inline QString shot_folder()
{
    QString folder = qEnvironmentVariable("QUORVIC_SHOTS");
    if (folder.isEmpty())
        folder = QStringLiteral(QUORVIC_BUILD_DIR "/shots");
    QDir().mkpath(folder);
    return folder;
}

inline QString shot_path(const QString &name)
{
    return shot_folder() + QLatin1Char('/') + name;
}

// Saves a picture of the widget as it is drawn now; true when it was written.
inline bool save_shot(QWidget *widget, const QString &name)
{
    return widget && widget->grab().save(shot_path(name));
}

} // namespace qtest

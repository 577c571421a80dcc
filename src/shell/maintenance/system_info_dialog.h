#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace quorvic {

// What the system information dialog shows.
struct SystemInfoText
{
    QString system;     // "System:  ..."
    QString version;    // "Version: major.minor"
    QString build;      // "Build:  n"
    QString info;       // "System Info:  '...'"
    QString driveType;  // "Drive Type: " and the bus of the system drive
    QString appData;    // the user's application-data folder
};

// Gathers the texts: the operating system and its kernel version, the bus
// of the drive that holds the root file system, and the APPDATA folder (the
// variable when set, else the user's configuration folder), at most 260
// characters.
SystemInfoText gather_system_info();

// The system information dialog.
class SystemInfoDialog : public QDialog
{
Q_OBJECT
public:
    explicit SystemInfoDialog(QWidget *parent = nullptr);

    // Fills the labels again ("시스템정보").
    void fillSystemInfo();
    // Opens the application-data folder in the file manager.
    void sbAppdataClick();

private:
    QLabel *m_labSystem = nullptr;
    QLabel *m_labVersion = nullptr;
    QLabel *m_labBuild = nullptr;
    QLabel *m_labInfo = nullptr;
    QLabel *m_labDrive = nullptr;
    QLabel *m_labAppdata = nullptr;
};

} // namespace quorvic

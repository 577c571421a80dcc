#pragma once

#include "shell/maintenance/auto_backup.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QTimer>

#include <optional>

class QLabel;
class QProgressBar;

namespace quorvic {

// The window shown while the database folder is zipped at exit. It starts the
// packing one second after it shows, runs it off the GUI thread (so it keeps
// repainting), and closes itself when the zip is written or has failed.
class BackupProgress : public QDialog
{
Q_OBJECT
public:
    BackupProgress(const QString &sourceFolder, const QString &targetFile,
                   std::optional<BackupDumpAccount> dump, QWidget *parent = nullptr);
    ~BackupProgress() override;

    // Packs the folder now (what the timer starts).
    void zipDatabaseFolder();
    const AutoBackupResult &backupResult() const { return m_result; }

    QTimer *timeBackup() { return &m_timer; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void onProgress(int kind, qint64 size, const QString &name);
    void onFinished();

    QString m_source;
    QString m_target;
    std::optional<BackupDumpAccount> m_dump;
    AutoBackupResult m_result;
    QTimer m_timer;
    QLabel *m_labBackuppath = nullptr;
    QLabel *m_labIng = nullptr;
    QLabel *m_animation = nullptr;
    QProgressBar *m_pbIng = nullptr;
    QFutureWatcher<AutoBackupResult> m_watcher;
    qint64 m_total = 1;
    qint64 m_doneBytes = 0;
};

// The main window's backup at exit: when should_run_auto_backup agrees, makes
// the program folder the current directory and shows BackupProgress modally
// over owner. Returns the result, or nothing when no backup was due.
std::optional<AutoBackupResult> run_auto_backup(QWidget *owner, bool runsFromExternalDrive, int clientServerMode,
                                                int isEndAutoBackup, const QString &databaseAddressPath,
                                                std::optional<BackupDumpAccount> dump);

} // namespace quorvic

#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace quorvic {

// Whether closing the main window backs the local database up: only for a
// program on a removable drive, with the local database (client/server mode
// 0) and the backup-at-exit setting on.
bool should_run_auto_backup(bool runsFromExternalDrive, int clientServerMode, int isEndAutoBackup);

// The folder that is backed up: "<data folder>/qvr". When that folder doesn't
// exist but the local server's own data folder ("<data folder>/mysql/qvr")
// does, that one.
QString auto_backup_source_folder(const QString &databaseAddressPath);

// "<program folder>/Backup", and the day's file in it, "Bak_auto_yyyymmdd.ZIP".
QString auto_backup_folder();
QString auto_backup_target_file(const QDate &day);

// The database account with which a consistent dump of the database is taken
// beside the folder's files. The password goes to the dump tool in a private
// options file, never on its command line.
struct BackupDumpAccount
{
    QString host;
    int port = 3306;
    QString user;
    QString password;
    QString database;
};

enum class BackupProgressKind { TotalSize, NewFile, Progress, EndOfBatch };
using BackupProgressCallback = std::function<void(BackupProgressKind kind, qint64 size, const QString &name)>;

struct AutoBackupResult
{
    bool ok = false;
    bool dumped = false; // the zip holds "<database>.sql"
    int files = 0;       // files of the folder packed
    QString error;
};

// Writes the zip: the source folder's files under "<folder name>/", and, when
// an account is given and the server answers, "<database>.sql", a dump taken in
// one transaction. The zip and the dump are written into temporaries of this
// backup's own beside the target (another backup to the same target has
// others) and the zip is renamed over the target only when complete, so a
// failure leaves an earlier zip of the day as it was. May run on a worker
// thread; progress is called on that thread.
AutoBackupResult write_backup_zip(const QString &sourceFolder, const QString &targetFile,
                                  const std::optional<BackupDumpAccount> &dump = std::nullopt,
                                  const BackupProgressCallback &progress = {});

} // namespace quorvic

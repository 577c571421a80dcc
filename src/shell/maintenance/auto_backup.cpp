/*
 * Builds the day's backup zip of the database folder. write_backup_zip checks the source and
 * clears temporaries left beside the target. It then opens its own zip temporary and, when an
 * account is given, a dump temporary that dump_database fills by running mariadb-dump with its
 * output sent to that descriptor. The folder is walked, sizes are summed for progress, and
 * directories and files go through ZipWriter, which streams each file into a QuaZip entry, stored
 * or deflated by suffix. The dump is appended last, the zip is synced and renamed onto the target,
 * and each failure path removes only this run's temporaries.
 */
#include "shell/maintenance/auto_backup.h"

#include "base/private_file.h"
#include "platform/close_on_exec.h"
#include "platform/program_folder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvic {

namespace {

// Already-compressed kinds are stored as they are.
bool store_without_compression(const QString &fileName)
{
    // Only the last suffix counts, lower-cased. "DATA.ZIP" gives "zip" and is stored. "t.tar.gz"
    // gives "gz" and is stored. "notes.txt" and a name with no dot are deflated.
    static const QStringList kPacked{"gif", "png", "z",   "zip", "zoo", "arc",  "lzh", "arj", "taz",
                                     "tgz", "lha", "rar", "ace", "cab", "gz", "gzip", "jar"};
    return kPacked.contains(QFileInfo(fileName).suffix().toLower());
}

QString option_value(const QString &value)
{
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

// mariadb-dump of the whole database in one transaction into the open file
// `outFd` (the backup's own temporary).
bool dump_database(const BackupDumpAccount &account, int outFd, QString *error)
{
    // The name goes on the command line as a bare argument. It must be 1 to 64 letters, digits,
    // underscores or dollar signs, so a name with spaces or a leading '-' is refused before
    // anything starts.
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9_$]{1,64}$"));
    if (!kName.match(account.database).hasMatch()) {
        *error = QStringLiteral("database name not usable for a dump");
        return false;
    }
    QTemporaryFile options; // created readable by the owner only
    if (!options.open()) {
        *error = QStringLiteral("no options file for the dump");
        return false;
    }
    // The port is written as a bare number. Host, user and password pass through option_value, so
    // embedded quotes and backslashes are escaped.
    const QString text = QStringLiteral("[client]\nhost=%1\nport=%2\nuser=%3\npassword=%4\n")
                             .arg(option_value(account.host))
                             .arg(account.port)
                             .arg(option_value(account.user), option_value(account.password));
    // The file is flushed so the tool reads all of it. The QTemporaryFile stays open, and so on
    // disk, until this function returns.
    options.write(text.toUtf8());
    options.flush();

    QProcess proc;
    proc.setProgram(QStringLiteral("mariadb-dump"));
    // --single-transaction gives one consistent snapshot. --quick streams rows instead of
    // buffering whole tables. --routines adds stored procedures and functions.
    proc.setArguments({QStringLiteral("--defaults-file=") + options.fileName(), QStringLiteral("--protocol=TCP"),
                       QStringLiteral("--single-transaction"), QStringLiteral("--quick"),
                       QStringLiteral("--routines"), QStringLiteral("--default-character-set=utf8mb4"),
                       account.database});
    // The dump goes into that very file, whatever its name is now: the
    // descriptor's own entry is what is opened, never a name looked up again.
    proc.setStandardOutputFile(QStringLiteral("/proc/self/fd/%1").arg(outFd));
    // Error text is discarded, and success is judged only by the exit status and code below.
    proc.setStandardErrorFile(QProcess::nullDevice());
    keep_descriptors(proc);
    proc.start();
    // The tool gets five seconds to start and up to ten minutes to finish. On timeout it is killed
    // and briefly waited for, so it is not left running.
    if (!proc.waitForStarted(5000)) {
        *error = QStringLiteral("mariadb-dump could not be started");
        return false;
    }
    if (!proc.waitForFinished(10 * 60 * 1000)) {
        proc.kill();
        proc.waitForFinished(5000);
        *error = QStringLiteral("mariadb-dump took too long");
        return false;
    }
    // A crash counts as failure even when the exit code reads 0.
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        *error = QStringLiteral("mariadb-dump failed (exit code %1)").arg(proc.exitCode());
        return false;
    }
    return true;
}

// Writes entries one at a time into an already opened QuaZip. It keeps references to the zip and
// the callback, so both must outlive it, as they do in write_backup_zip.
class ZipWriter
{
public:
    ZipWriter(QuaZip &zip, const BackupProgressCallback &progress)
        : m_zip(zip)
        , m_progress(progress)
    {}

    // A directory entry is a name ending in '/' with no data, written with method and level 0.
    // QuaZipNewInfo takes its time from sourcePath.
    bool addDirectory(const QString &entry, const QString &sourcePath)
    {
        QuaZipFile out(&m_zip);
        QuaZipNewInfo info(entry, sourcePath);
        if (!out.open(QIODevice::WriteOnly, info, nullptr, 0, 0, 0))
            return false;
        out.close();
        return out.getZipError() == 0;
    }

    // An unreadable file fails the whole backup, with its path in the error.
    bool addFile(const QString &entry, const QString &sourcePath, QString *error)
    {
        QFile in(sourcePath);
        if (!in.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(sourcePath);
            return false;
        }
        return addFile(entry, in, sourcePath, error);
    }

    // The open file `in` from its start (sourcePath gives its time and rights).
    bool addFile(const QString &entry, QFile &in, const QString &sourcePath, QString *error)
    {
        // The whole size is reported before any bytes, so the dialog shows the name first.
        if (m_progress)
            m_progress(BackupProgressKind::NewFile, in.size(), entry);
        QuaZipFile out(&m_zip);
        QuaZipNewInfo info(entry, sourcePath);
        // The choice follows the entry name, so the dump's "<database>.sql" is always deflated.
        const bool stored = store_without_compression(entry);
        if (!out.open(QIODevice::WriteOnly, info, nullptr, 0, stored ? 0 : Z_DEFLATED,
                      stored ? 0 : Z_DEFAULT_COMPRESSION)) {
            *error = QStringLiteral("cannot add %1 to the zip").arg(entry);
            return false;
        }
        QByteArray chunk;
        // Reading in 256 KiB chunks keeps memory bounded for large table files. Each chunk is
        // reported as Progress.
        while (!in.atEnd()) {
            chunk = in.read(256 * 1024);
            // An empty read with an error leaves the loop, and the check after it turns this into
            // a failure.
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                break;
            if (out.write(chunk) != chunk.size()) {
                *error = QStringLiteral("cannot write %1 to the zip").arg(entry);
                return false;
            }
            if (m_progress)
                m_progress(BackupProgressKind::Progress, chunk.size(), entry);
        }
        if (in.error() != QFileDevice::NoError) {
            *error = QStringLiteral("cannot read %1").arg(sourcePath);
            return false;
        }
        // Closing finishes the entry. Errors there show only through getZipError.
        out.close();
        if (out.getZipError() != 0) {
            *error = QStringLiteral("cannot finish %1 in the zip").arg(entry);
            return false;
        }
        return true;
    }

private:
    QuaZip &m_zip;
    const BackupProgressCallback &m_progress;
};

} // namespace

// All three must hold. isEndAutoBackup must be exactly 1, and any mode other than 0 means no
// backup.
bool should_run_auto_backup(bool runsFromExternalDrive, int clientServerMode, int isEndAutoBackup)
{
    return runsFromExternalDrive && clientServerMode == 0 && isEndAutoBackup == 1;
}

QString auto_backup_source_folder(const QString &databaseAddressPath)
{
    // Trailing slashes are dropped but a lone '/' is kept, so "/data//" becomes "/data".
    QString base = QDir::fromNativeSeparators(databaseAddressPath);
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    const QString folder = base + QStringLiteral("/qvr");
    if (QFileInfo(folder).isDir())
        return folder;
    const QString serverFolder = base + QStringLiteral("/mysql/qvr");
    if (QFileInfo(serverFolder).isDir())
        return serverFolder;
    // When neither folder exists, the first is returned, and write_backup_zip then reports it
    // missing.
    return folder;
}

QString auto_backup_folder()
{
    return program_path(QStringLiteral("Backup"));
}

QString auto_backup_target_file(const QDate &day)
{
    // There is one name per day, so a later run that day replaces the same file.
    return auto_backup_folder() + QStringLiteral("/Bak_auto_%1.ZIP").arg(day.toString(QStringLiteral("yyyyMMdd")));
}

AutoBackupResult write_backup_zip(const QString &sourceFolder, const QString &targetFile,
                                  const std::optional<BackupDumpAccount> &dump, const BackupProgressCallback &progress)
{
    AutoBackupResult result;
    const QFileInfo source(sourceFolder);
    if (!source.isDir()) {
        result.error = QStringLiteral("the database folder %1 does not exist").arg(sourceFolder);
        return result;
    }
    const QFileInfo target(targetFile);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(target.absolutePath())) {
        result.error = QStringLiteral("cannot create %1").arg(target.absolutePath());
        return result;
    }
    // The zip and the dump are written into temporaries of this backup's
    // own beside the target, made by this backup alone and held until it
    // ends, so that another backup to the same file (another desk, a second
    // run) neither writes into them nor removes them, and a name planted
    // beside the target is never written through. What backups cut short
    // left is removed first; a backup under way holds its own.
    remove_left_temporaries(targetFile);
    remove_left_temporaries(targetFile + QStringLiteral(".sql"));
    QString partial;
    QString dumpFile;
    int err = 0;
    // On failure, err carries the error number shown through strerror.
    const int zipFd = open_temporary_beside(targetFile, 0666, &partial, &err);
    if (zipFd < 0) {
        result.error = QStringLiteral("cannot create a file in %1 (%2)")
                           .arg(target.absolutePath(), QString::fromLocal8Bit(std::strerror(err)));
        return result;
    }
    // The identities taken right after opening are what remove_if_still and rename_if_still
    // receive later with the names.
    const FileIdentity zipId = identity_of(zipFd);
    int dumpFd = -1;
    FileIdentity dumpId;
    // The guard closes both descriptors on every return, after fail or the rename has used them.
    // Removal is separate and runs only through fail.
    auto closeOwn = qScopeGuard([&] {
        ::close(zipFd);
        if (dumpFd >= 0)
            ::close(dumpFd);
    });
    auto removeOwn = [&] {
        remove_if_still(partial, zipId);
        if (dumpFd >= 0)
            remove_if_still(dumpFile, dumpId);
    };

    // The consistent copy is taken first, so it is as close as possible in
    // time to the raw files that follow.
    QString dumpError;
    // A dump failure does not stop the backup. The error stays in dumpError, and result.dumped
    // stays false.
    if (dump) {
        dumpFd = open_temporary_beside(targetFile + QStringLiteral(".sql"), 0666, &dumpFile, &err);
        if (dumpFd < 0)
            dumpError = QStringLiteral("no file for the dump (%1)").arg(QString::fromLocal8Bit(std::strerror(err)));
        else {
            dumpId = identity_of(dumpFd);
            result.dumped = dump_database(*dump, dumpFd, &dumpError);
        }
    }

    // Collect the folder's contents (with subfolders) under its own name.
    const QString root = source.fileName();
    const QDir base(source.absoluteFilePath());
    QStringList dirs;
    QStringList files;
    qint64 total = 0;
    // Hidden and system entries are included. Symbolic links are skipped and the iterator does not
    // follow them, so nothing outside the folder is packed.
    QDirIterator it(source.absoluteFilePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink())
            continue;
        if (fi.isDir())
            dirs << base.relativeFilePath(fi.absoluteFilePath());
        else if (fi.isFile()) {
            files << base.relativeFilePath(fi.absoluteFilePath());
            total += fi.size();
        }
    }
    // Sorting puts "sub" before "sub/x", so each folder entry precedes its contents.
    dirs.sort();
    files.sort();
    struct stat dumpStat {};
    // The dump joins the total only when it succeeded. fstat on its descriptor measures the file
    // the tool wrote.
    if (result.dumped)
        total += ::fstat(dumpFd, &dumpStat) == 0 ? qint64(dumpStat.st_size) : 0;
    if (progress)
        progress(BackupProgressKind::TotalSize, total, QString());

    // fail removes this run's temporaries and returns a copy of result, so each failure reads
    // return fail(...).
    auto fail = [&](const QString &why) {
        removeOwn();
        result.ok = false;
        result.error = why;
        return result;
    };

    QFile zipOut;
    // The zip is written through a close-on-exec duplicate owned by zipOut. When QFile closes it,
    // zipFd stays open for fsync and the rename check.
    const int zipCopy = ::fcntl(zipFd, F_DUPFD_CLOEXEC, 0);
    if (zipCopy < 0 || !zipOut.open(zipCopy, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (zipCopy >= 0)
            ::close(zipCopy);
        return fail(QStringLiteral("cannot create %1").arg(partial));
    }
    QuaZip zip(&zipOut);
    // UTF-8 keeps non-ASCII names readable, and zip64 lifts the 4 GiB limits.
    zip.setUtf8Enabled(true);
    zip.setZip64Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return fail(QStringLiteral("cannot create %1").arg(partial));
    ZipWriter writer(zip, progress);
    QString error;
    // The folder's own name is the root. Source ".../qvr" packs "qvr/", then "qvr/sub/", then
    // "qvr/sub/t1.ibd".
    bool ok = writer.addDirectory(root + u'/', source.absoluteFilePath());
    for (const QString &dir : std::as_const(dirs)) {
        if (!ok)
            break;
        ok = writer.addDirectory(root + u'/' + dir + u'/', base.filePath(dir));
    }
    for (const QString &file : std::as_const(files)) {
        if (!ok)
            break;
        // Only fully added files are counted.
        ok = writer.addFile(root + u'/' + file, base.filePath(file), &error);
        if (ok)
            ++result.files;
    }
    if (ok && result.dumped) {
        QFile dumpIn;
        // Rewinding the duplicate makes reading start at the dump's first byte, whatever offset
        // the descriptor had. dumpFile supplies the entry's time.
        const int dumpCopy = ::fcntl(dumpFd, F_DUPFD_CLOEXEC, 0);
        ok = dumpCopy >= 0 && ::lseek(dumpCopy, 0, SEEK_SET) == 0
             && dumpIn.open(dumpCopy, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        if (!ok) {
            if (dumpCopy >= 0)
                ::close(dumpCopy);
            error = QStringLiteral("cannot read the dump");
        } else
            ok = writer.addFile(dump->database + QStringLiteral(".sql"), dumpIn, dumpFile, &error);
    }
    // The zip is closed on both paths before the outcome is judged.
    zip.close();
    if (!ok)
        return fail(error.isEmpty() ? QStringLiteral("cannot write the zip") : error);
    // fsync on the original descriptor puts the finished zip on disk before it replaces the
    // target.
    if (zip.getZipError() != 0 || zipOut.error() != QFileDevice::NoError || ::fsync(zipFd) != 0)
        return fail(QStringLiteral("cannot finish the zip"));
    // Once packed, the dump temporary is no longer needed beside the target.
    if (dumpFd >= 0)
        remove_if_still(dumpFile, dumpId);

    // Replace the day's earlier zip in one step, with this backup's own zip.
    if (!rename_if_still(partial, zipId, targetFile))
        return fail(QStringLiteral("cannot rename the zip to %1").arg(targetFile));
    // EndOfBatch is sent only after the rename, so the dialog resets once the target is in place.
    if (progress)
        progress(BackupProgressKind::EndOfBatch, 0, QString());
    result.ok = true;
    // ok with a non-empty error means the zip was packed without the dump.
    if (dump && !result.dumped)
        result.error = dumpError; // packed, but without the dump
    return result;
}

} // namespace quorvic

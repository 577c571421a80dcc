#include "support/file_mode_watch.h"
#include "support/temp_program_folder.h"

#include "base/private_file.h"
#include "base/profile_file.h"
#include "data/data_module.h"
#include "messaging/messaging_settings.h"
#include "messaging/send_log_file.h"
#include "settings/database_location.h"
#include "settings/program_settings.h"
#include "settings/version_ini.h"
#include "telephony/call_journal.h"
#include "telephony/cti_settings.h"
#include "telephony/exchange_profiles.h"
#include "telephony/recent_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvic;

namespace {

// The files the program keeps for the user alone, each through the call
// that writes it: its path in the program folder and whether the write was
// made (with the reason it gives in *error).
enum class Writer {
    SendLog,
    CallJournal,
    RefusedCalls,
    RecentCalls,
    ProgramSettings,
    TelephonySettings,
    ExchangeAccounts,
    MessagingSettings,
    UpdateAccount,
};

QString path_of(Writer w)
{
    switch (w) {
    case Writer::SendLog: return send_log_path();
    case Writer::CallJournal: return call_journal::path();
    case Writer::RefusedCalls: return call_journal::refusedPath();
    case Writer::RecentCalls: return call_history_path();
    case Writer::ProgramSettings: return address_ini_path();
    case Writer::TelephonySettings: return cti_settings_path();
    case Writer::ExchangeAccounts: return exchange_profile_path();
    case Writer::MessagingSettings: return smsclient_ini_path();
    case Writer::UpdateAccount: return version_ini_path();
    }
    return {};
}

call_journal::Entry kept_call()
{
    call_journal::Entry e;
    e.sql = QStringLiteral("INSERT INTO cti (OID, TELNO) VALUES (:o, :t)");
    e.binds = {{QStringLiteral(":o"), QStringLiteral("k1")}, {QStringLiteral(":t"), QStringLiteral("02)555-0101")}};
    return e;
}

bool write(Writer w, QString *error)
{
    error->clear();
    switch (w) {
    case Writer::SendLog:
        return append_send_log(QStringLiteral("사용자가 발송 중지"), {QStringLiteral("보내지 않음 : 김철수 010-1234-5678")},
                               error);
    case Writer::CallJournal:
        return call_journal::append(kept_call());
    case Writer::RefusedCalls:
        return call_journal::setAside(kept_call(), QSqlError(QStringLiteral("driver"), QStringLiteral("too long"),
                                                             QSqlError::StatementError, QStringLiteral("1406")));
    case Writer::RecentCalls:
        return save_call_history({QStringLiteral("수신 [13 10:00] ☎ 010)1234-5678  。김철수  。한빛")});
    case Writer::ProgramSettings: {
        ProgramSettings s;
        s.show_save_pwd = 1;
        s.user.USERID = QStringLiteral("kim");
        s.user.USERPWD = QStringLiteral("secret");
        return save_program_settings(s, error);
    }
    case Writer::TelephonySettings:
        return save_cti_file(CtiSettings(), error);
    case Writer::ExchangeAccounts:
        return save_pbx_defaults(ExchangeProfileDefaults(), error);
    case Writer::MessagingSettings:
        return write_sms_settings(MessagingSettings(), error);
    case Writer::UpdateAccount:
        return save_version_settings(ProgramSettings(), error);
    }
    return false;
}

const struct
{
    const char *tag;
    Writer writer;
} kWriters[] = {
    {"send log", Writer::SendLog},
    {"call journal", Writer::CallJournal},
    {"refused calls", Writer::RefusedCalls},
    {"recent calls", Writer::RecentCalls},
    {"saved login (address.ini)", Writer::ProgramSettings},
    {"telephony accounts (cti.ini)", Writer::TelephonySettings},
    {"exchange accounts (cti_defaultinfo.ini)", Writer::ExchangeAccounts},
    {"messaging accounts (smsclient.ini)", Writer::MessagingSettings},
    {"update account (version.ini)", Writer::UpdateAccount},
};

// Writers of whole files beside the program's own ones: a private file
// (the call journal's note of its writer is one) and a settings file for
// all to read (the member list's columns, a combo's history).
enum class WholeWriter { Private = 100, Shared };

bool write_whole(int writer, const QString &path, QString *error)
{
    if (writer == int(WholeWriter::Private))
        return replace_private(path, "{\"pid\":1}", error);
    if (writer == int(WholeWriter::Shared))
        return write_file_replacing(path, "[COLUMNS]\nNAME=120\n", false, error);
    return write(Writer(writer), error);
}

// The temporaries beside the file at `path` ("<name>.tmp...").
QStringList temporaries_of(const QString &path)
{
    const QFileInfo info(path);
    return QDir(info.absolutePath())
        .entryList({info.fileName() + QStringLiteral(".tmp*")},
                   QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

constexpr int kCutExit = 42;

// The write of a child process that ends (as at a crash) between the open
// of its temporary and the rename: the file-size limit stops the write of
// the temporary's bytes, and the child's handler of that signal ends it
// then. The exit status the child gave.
int write_cut_short(int writer, const QString &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const struct rlimit limit {1, 1};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        struct sigaction cut {};
        cut.sa_handler = [](int) { ::_exit(kCutExit); };
        ::sigaction(SIGXFSZ, &cut, nullptr);
        QString error;
        write_whole(writer, path, &error);
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the link at the path holds, as it was planted.
QString link_of(const QString &path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(n)));
}

int mode_of(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// The program's private files (members' names and numbers, passwords) are
// written only as the user's own regular files at their paths: a link
// planted there is refused and the file it points to is left as it was, the
// folders made for them are the user's alone, and a settings file holding a
// password that an office wrote by hand is made owner-only once it is read.
class TestPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    // A link at the path, to a file of the user's elsewhere or to nowhere:
    // the write is refused (with the reason, where the call gives one), the
    // file pointed to keeps its bytes and rights or is never made, and the
    // link stays as it was planted.
    void plantedLinkIsRefused_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<bool>("targetExists");
        for (const auto &w : kWriters) {
            QTest::addRow("%s, link to a file of the user's", w.tag) << int(w.writer) << true;
            QTest::addRow("%s, link to nowhere", w.tag) << int(w.writer) << false;
        }
    }
    void plantedLinkIsRefused()
    {
        QFETCH(int, writer);
        QFETCH(bool, targetExists);
        qtest::TempProgramFolder home;
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString target = elsewhere.filePath(QStringLiteral("mine.txt"));
        const QByteArray bytes("내 파일의 내용\n");
        if (targetExists) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                      | QFile::ReadOther));
        }
        const QString path = path_of(Writer(writer));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::link(target, path));

        QString error;
        QVERIFY2(!write(Writer(writer), &error), "written through the link");
        if (!error.isEmpty())
            QVERIFY2(error.contains(QStringLiteral("링크")), qPrintable(error));
        QCOMPARE(link_of(path), target);
        QCOMPARE(QFileInfo::exists(target), targetExists);
        if (targetExists) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
            QCOMPARE(mode_of(target), 0644);
        }
        // Nothing of the write is left beside it either (the journal's
        // lock file, which every write of the journal takes, aside).
        QStringList left = QDir(QFileInfo(path).absolutePath())
                               .entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QFileInfo(call_journal::fileLockPath()).fileName());
        QCOMPARE(left, QStringList{QFileInfo(path).fileName()});
    }

    // A write of a whole file cut short between the open of its temporary
    // and the rename (a crash, a kill) leaves the temporary, a full copy of
    // a file that may hold a password: the file's next write removes it,
    // and so does the program's next start (its settings folder); the file
    // is whole all along.
    void cutWriteLeavesNoTemporary_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("atStart");
        const struct
        {
            const char *tag;
            int writer;
            const char *file; // for the writers without a path of their own
        } writers[] = {
            {"recent calls", int(Writer::RecentCalls), ""},
            {"saved login (address.ini)", int(Writer::ProgramSettings), ""},
            {"telephony accounts (cti.ini)", int(Writer::TelephonySettings), ""},
            {"exchange accounts (cti_defaultinfo.ini)", int(Writer::ExchangeAccounts), ""},
            {"messaging accounts (smsclient.ini)", int(Writer::MessagingSettings), ""},
            {"update account (version.ini)", int(Writer::UpdateAccount), ""},
            {"a private file", int(WholeWriter::Private), "system/call_journal.writer.json"},
            {"a settings file for all to read", int(WholeWriter::Shared), "system/columns.ini"},
        };
        for (const auto &w : writers)
            for (bool atStart : {false, true})
                QTest::addRow("%s, %s", w.tag, atStart ? "next start" : "next write")
                    << w.writer << QString::fromLatin1(w.file) << atStart;
    }
    void cutWriteLeavesNoTemporary()
    {
        QFETCH(int, writer);
        QFETCH(QString, file);
        QFETCH(bool, atStart);
        qtest::TempProgramFolder home;
        const QString path = file.isEmpty() ? path_of(Writer(writer)) : home.filePath(file);
        QString error;
        QVERIFY2(write_whole(writer, path, &error), qPrintable(error));
        // Other bytes than the write's own: a settings file that would not
        // change is not written at all.
        const QByteArray before("[OTHER]\nkept=1\n");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(before);
        }

        QCOMPARE(write_cut_short(writer, path), kCutExit);
        QCOMPARE(temporaries_of(path).size(), 1);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }

        if (atStart)
            remove_left_temporaries_in(home.systemPath());
        else
            QVERIFY2(write_whole(writer, path, &error), qPrintable(error));
        QCOMPARE(temporaries_of(path), QStringList());
        QVERIFY(QFileInfo(path).isFile());
    }

    // Only a temporary a write left is removed: a regular file of this user
    // under the name of a temporary of a file beside it, held by no write
    // under way. A link under that name is left (and the file it points
    // to), so are a folder, another user's file, a write's own temporary
    // still held, names of another pattern, and (at the start) a temporary
    // whose file is not there.
    void onlyLeftTemporariesAreRemoved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("goesAtWrite");
        QTest::addColumn<bool>("goesAtStart");
        QTest::newRow("a left temporary") << "cti.ini.tmp1z141z3" << "file" << true << true;
        QTest::newRow("a link under its name") << "cti.ini.tmpk2" << "link" << false << false;
        QTest::newRow("a folder under its name") << "cti.ini.tmpk3" << "folder" << false << false;
        QTest::newRow("a write under way") << "cti.ini.tmpk4" << "held" << false << false;
        QTest::newRow("another user's file") << "cti.ini.tmpk5" << "other user" << false << false;
        QTest::newRow("capitals") << "cti.ini.tmpK6" << "file" << false << false;
        QTest::newRow("too long") << "cti.ini.tmp12345678" << "file" << false << false;
        QTest::newRow("nothing after .tmp") << "cti.ini.tmp" << "file" << false << false;
        QTest::newRow("another file's") << "cti.ini.bak.tmp7" << "file" << false << false;
        QTest::newRow("a file not there") << "gone.ini.tmp8" << "file" << false << false;
    }
    void onlyLeftTemporariesAreRemoved()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, goesAtWrite);
        QFETCH(bool, goesAtStart);
        for (bool atStart : {false, true}) {
            qtest::TempProgramFolder home;
            QTemporaryDir elsewhere;
            const QString target = elsewhere.filePath(QStringLiteral("mine.ini"));
            const QByteArray bytes("[CTI_INFO]\ncti_mypbx_pwd=secret\n");
            {
                QFile f(target);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(bytes);
            }
            const QString file = home.filePath(QStringLiteral("system/cti.ini"));
            QVERIFY(home.writeFile(QStringLiteral("system/cti.ini"), "[CTI_INFO]\n"));
            const QString temp = home.filePath(QStringLiteral("system/") + name);
            int held = -1;
            auto release = qScopeGuard([&held] {
                if (held >= 0)
                    ::close(held);
            });
            if (kind == QLatin1String("link")) {
                QVERIFY(QFile::link(target, temp));
            } else if (kind == QLatin1String("folder")) {
                QVERIFY(QDir().mkdir(temp));
            } else {
                QVERIFY(home.writeFile(QStringLiteral("system/") + name, bytes));
                if (kind == QLatin1String("held")) {
                    held = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_CLOEXEC);
                    QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
                } else if (kind == QLatin1String("other user")
                           && ::chown(QFile::encodeName(temp).constData(), 65534, 65534) != 0) {
                    QSKIP("another user's file needs the right to give a file away");
                }
            }

            if (atStart) {
                remove_left_temporaries_in(home.systemPath());
            } else {
                CtiSettings s;
                QString error;
                QVERIFY2(save_cti_file(s, &error), qPrintable(error));
            }
            const bool gone = !QFileInfo(temp).exists() && !QFileInfo(temp).isSymLink();
            QCOMPARE(gone, atStart ? goesAtStart : goesAtWrite);
            QVERIFY(QFileInfo(file).isFile());
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
        }
    }

    // A log past its bound is moved to the older log's place: a link planted
    // there is replaced (the move renames the log over it), never written
    // through; the file it pointed to is left as it was.
    void olderSendLogPlaceHoldsALink()
    {
        qtest::TempProgramFolder home;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("mine.txt"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mine\n");
        f.close();
        QVERIFY(append_send_log(QStringLiteral("첫 기록"), {QString(kSendLogRotateBytes, QLatin1Char('x'))}));
        QVERIFY(QFile::link(target, send_log_old_path()));
        QVERIFY(append_send_log(QStringLiteral("다음 기록"), {QStringLiteral("보내지 않음 : 이영희")}));
        QVERIFY(!QFileInfo(send_log_old_path()).isSymLink());
        QVERIFY(QFile(send_log_old_path()).size() > kSendLogRotateBytes);
        QCOMPARE(mode_of(send_log_old_path()), 0600);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("mine\n"));
        QVERIFY(home.readFile(QStringLiteral("Log/send_log.txt")).contains("다음 기록"));
    }

    // The folders made for them are the user's alone, whatever the umask.
    void foldersMadeOwnerOnly_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addRow("send log's folder") << int(Writer::SendLog);
        QTest::addRow("call journal's folder") << int(Writer::CallJournal);
        QTest::addRow("recent calls' folder") << int(Writer::RecentCalls);
        QTest::addRow("saved login's folder") << int(Writer::ProgramSettings);
    }
    void foldersMadeOwnerOnly()
    {
        QFETCH(int, writer);
        qtest::TempProgramFolder home;
        QVERIFY(QDir(home.systemPath()).removeRecursively());
        const QString folder = QFileInfo(path_of(Writer(writer))).absolutePath();
        QVERIFY(!QFileInfo::exists(folder));
        QString error;
        {
            qtest::UmaskScope umask(0);
            QVERIFY2(write(Writer(writer), &error), qPrintable(error));
        }
        QCOMPARE(mode_of(folder), 0700);
        QCOMPARE(mode_of(path_of(Writer(writer))), 0600);
    }

    // A settings file that holds a password, written by hand with the
    // office's umask (0644), is owner-only once the program has read it,
    // its bytes as they were; a link at its place leaves the file it points
    // to as it was.
    void passwordFileOwnerOnlyOnceRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("reader");
        QTest::addColumn<bool>("link");
        const struct
        {
            const char *tag;
            const char *file;
            const char *content;
        } files[] = {
            {"saved login", "system/address.ini", "[USER_INFO]\r\nuser_id=kim\r\nuser_pwd=secret\r\n"},
            {"database location", "system/address.ini", "[DATABASE_PATH]\r\ndatabase_password=secret\r\n"},
            {"telephony accounts", "system/cti.ini", "[CTI_INFO]\r\ncti_mypbx_pwd=secret\r\n"},
            {"exchange accounts", "system/cti_defaultinfo.ini", "[CTI_INFO]\r\nmypbx_password=secret\r\n"},
            {"messaging accounts", "system/smsclient.ini", "[EMAIL_INFO]\r\nXPWD=secret\r\n"},
            {"update account", "system/version.ini", "[UPGRADE]\r\nuserpwd=secret\r\n"},
            {"database connection", "system/__MYSQL_CONNECT.inf", "Server=127.0.0.1\r\nPassword=secret\r\n"},
        };
        int reader = 0;
        for (const auto &f : files) {
            for (bool link : {false, true})
                QTest::addRow("%s%s", f.tag, link ? ", link at its place" : "")
                    << QString::fromLatin1(f.file) << QByteArray(f.content) << reader << link;
            ++reader;
        }
    }
    void passwordFileOwnerOnlyOnceRead()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, reader);
        QFETCH(bool, link);
        qtest::TempProgramFolder home;
        QTemporaryDir elsewhere;
        const QString path = home.filePath(file);
        const QString written = link ? elsewhere.filePath(QStringLiteral("shared.ini")) : path;
        {
            qtest::UmaskScope umask(022);
            QFile f(written);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        if (link)
            QVERIFY(QFile::link(written, path));
        QCOMPARE(mode_of(written), 0644);
        switch (reader) {
        case 0: {
            ProgramSettings s;
            load_program_settings(s);
            QCOMPARE(s.user.USERID, QStringLiteral("kim"));
            break;
        }
        case 1: {
            DatabaseLocation d;
            load_database_location(d);
            break;
        }
        case 2: {
            CtiSettings s;
            load_cti_file(s);
            break;
        }
        case 3:
            load_pbx_defaults();
            break;
        case 4: {
            MessagingSettings s;
            read_sms_settings(s);
            break;
        }
        case 5: {
            ProgramSettings s;
            load_version_settings(s);
            break;
        }
        case 6: {
            bool exists = false;
            const ConnectionParameters params = read_connection_override(path, &exists);
            QVERIFY(exists);
            QCOMPARE(params.size(), 2);
            break;
        }
        }
        QCOMPARE(mode_of(written), link ? 0644 : 0600);
        QFile f(written);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
};

QTEST_MAIN(TestPrivateFiles)
#include "tst_private_files.moc"

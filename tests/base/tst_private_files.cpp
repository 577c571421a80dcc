#include "support/file_mode_watch.h"
#include "support/temp_program_folder.h"

#include "base/private_file.h"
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
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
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
        // Nothing of the write is left beside it either.
        const QStringList left = QDir(QFileInfo(path).absolutePath())
                                     .entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{QFileInfo(path).fileName()});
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

#include "base/codepage.h"
#include "base/profile_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using quorvic::ProfileFile;

namespace {

QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_all(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file in its stored form: CRLF, comments, blank lines, odd
// spacing, a key before any section, quotes, a value in code page 949.
QByteArray old_file()
{
    QByteArray b;
    b += "; settings of the workstation\r\n";
    b += "orphan=1\r\n";
    b += "\r\n";
    b += "[Main]\r\n";
    b += "Count = 12\r\n";
    b += "hex=0x1F\r\n";
    b += "junk=abc\r\n";
    b += "lead=42px\r\n";
    b += "neg=-7\r\n";
    b += "empty=\r\n";
    b += "quoted=\"  spaced  \"\r\n";
    b += "name=" + quorvic::to_cp949(QStringLiteral("홍길동")) + "\r\n";
    b += "utf=" + QStringLiteral("관리자").toUtf8() + "\r\n";
    b += "; a comment inside\r\n";
    b += "\r\n";
    b += "[Other]\r\n";
    b += "x=1\r\n";
    b += "[main]\r\n"; // a second spelling of the same section: the first wins
    b += "count=99\r\n";
    return b;
}

} // namespace

class TestProfileFile : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void missingFileGivesDefaults()
    {
        ProfileFile p(file("none.ini"));
        QVERIFY(!p.exists());
        QCOMPARE(p.readString("A", "b", "def"), QStringLiteral("def"));
        QCOMPARE(p.readInt("A", "b", 5), 5);
        QCOMPARE(p.readRaw("A", "b", "raw"), QByteArray("raw"));
        QVERIFY(p.sections().isEmpty());
    }

    void reads_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number"); // with default -100
        QTest::newRow("spaced, case") << "MAIN" << "COUNT" << "12" << 12;
        QTest::newRow("hex") << "Main" << "hex" << "0x1F" << 31;
        QTest::newRow("not a number") << "Main" << "junk" << "abc" << -100;
        QTest::newRow("leading digits") << "Main" << "lead" << "42px" << 42;
        QTest::newRow("negative") << "Main" << "neg" << "-7" << -7;
        QTest::newRow("empty") << "Main" << "empty" << "" << -100;
        QTest::newRow("quotes taken off") << "Main" << "quoted" << "  spaced  " << -100;
        QTest::newRow("cp949") << "main" << "name" << QStringLiteral("홍길동") << -100;
        QTest::newRow("utf8") << "main" << "utf" << QStringLiteral("관리자") << -100;
        QTest::newRow("other section") << "other" << "X" << "1" << 1;
        QTest::newRow("missing key") << "Main" << "nokey" << "<def>" << -100;
        QTest::newRow("missing section") << "Nope" << "x" << "<def>" << -100;
        QTest::newRow("comment is no key") << "Main" << "; a comment inside" << "<def>" << -100;
        QTest::newRow("before any section") << "" << "orphan" << "<def>" << -100;
    }
    void reads()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, number);
        QVERIFY(write_all(file("old.ini"), old_file()));
        ProfileFile p(file("old.ini"));
        QVERIFY(p.exists());
        QCOMPARE(p.readString(section, key, "<def>"), text);
        QCOMPARE(p.readInt(section, key, -100), number);
    }

    void parseInt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << QByteArray("123") << 123;
        QTest::newRow("blanks") << QByteArray("  8") << 8;
        QTest::newRow("plus") << QByteArray("+8") << 8;
        QTest::newRow("hex upper") << QByteArray("0XfF") << 255;
        QTest::newRow("colour") << QByteArray("0x00FFFFFF") << 0xFFFFFF;
        QTest::newRow("hex wraps") << QByteArray("0xFFFFFFFF") << -1;
        QTest::newRow("dollar hex") << QByteArray("$00FF") << 255;
        QTest::newRow("0x alone") << QByteArray("0x") << -9;
        QTest::newRow("sign only") << QByteArray("-") << -9;
        QTest::newRow("stops at dot") << QByteArray("3.5") << 3;
        QTest::newRow("empty") << QByteArray() << -9;
    }
    void parseInt()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        QCOMPARE(ProfileFile::parseInt(text, -9), value);
    }

    void unchangedFileIsWrittenBackByteForByte()
    {
        const QByteArray original = old_file();
        QVERIFY(write_all(file("same.ini"), original));
        ProfileFile p(file("same.ini"));
        // Writing what is already there, in whatever spelling, changes nothing.
        p.writeString("MAIN", "name", QStringLiteral("홍길동"));
        p.writeInt("main", "count", 12);
        p.writeString("Main", "quoted", "  spaced  ");
        p.writeRaw("Main", "hex", "0x1F");
        QVERIFY(!p.isModified());
        QVERIFY(p.save());
        QCOMPARE(read_all(file("same.ini")), original);
    }

    // A save that changes nothing leaves the file alone (no replacement, no
    // flush to disk: the start-up saves its settings every time), unless it
    // must become owner-only; a changed one replaces it.
    void unchangedFileIsNotReplaced_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ownerOnly");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("unchanged") << false << 0644 << false << false;
        QTest::newRow("unchanged, owner-only already") << false << 0600 << true << false;
        QTest::newRow("unchanged, must become owner-only") << false << 0644 << true << true;
        QTest::newRow("changed") << true << 0644 << false << true;
    }

    void unchangedFileIsNotReplaced()
    {
        QFETCH(bool, change);
        QFETCH(int, mode);
        QFETCH(bool, ownerOnly);
        QFETCH(bool, replaced);
        const QString path = file(QStringLiteral("keep.ini"));
        QFile::remove(path);
        QVERIFY(write_all(path, old_file()));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

        ProfileFile p(path);
        p.writeInt("main", "count", change ? 13 : 12);
        QString error;
        QVERIFY2(p.save(&error, ownerOnly), qPrintable(error));
        QVERIFY(!p.isModified());

        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino != before.st_ino, replaced);
        if (ownerOnly)
            QCOMPARE(after.st_mode & 0777, mode_t(0600));
        ProfileFile again(path);
        QCOMPARE(again.readInt("main", "count", 0), change ? 13 : 12);
    }

    void writeKeepsEverythingElse()
    {
        QVERIFY(write_all(file("w.ini"), old_file()));
        ProfileFile p(file("w.ini"));
        p.writeString("main", "NAME", QStringLiteral("김철수"));  // replaces in place
        p.writeInt("Other", "y", 2);                               // new key after the last one
        p.writeString("New", "k", QStringLiteral("값"));           // new section at the end
        QVERIFY(p.isModified());
        QVERIFY(p.save());

        QByteArray expected = old_file();
        expected.replace("name=" + quorvic::to_cp949(QStringLiteral("홍길동")),
                         "name=" + QStringLiteral("김철수").toUtf8());
        expected.replace("x=1\r\n", "x=1\r\ny=2\r\n");
        expected += "\r\n[New]\r\nk=" + QStringLiteral("값").toUtf8() + "\r\n";
        QCOMPARE(read_all(file("w.ini")), expected);

        ProfileFile again(file("w.ini"));
        QCOMPARE(again.readString("Main", "name"), QStringLiteral("김철수"));
        QCOMPARE(again.readString("Main", "utf"), QStringLiteral("관리자"));
        QCOMPARE(again.readInt("other", "y", 0), 2);
        QCOMPARE(again.sections(), QStringList({"Main", "Other", "main", "New"}));
        QCOMPARE(again.keys("OTHER"), QStringList({"x", "y"}));
    }

    void keySpacingKeptOnRewrite()
    {
        QVERIFY(write_all(file("sp.ini"), "[A]\nkey = old\nlast=1"));
        ProfileFile p(file("sp.ini"));
        p.writeString("a", "key", "new");
        p.writeString("a", "added", "v"); // the unterminated last line gets its break
        QCOMPARE(p.toBytes(), QByteArray("[A]\nkey = new\nlast=1\nadded=v\n"));
    }

    void lineBreaksInAValueCannotAddKeys()
    {
        ProfileFile p(file("inj.ini"));
        p.writeString("S", "memo", "one\n[S]\nuser_pwd=x");
        QVERIFY(p.save());
        ProfileFile again(file("inj.ini"));
        QCOMPARE(again.keys("S"), QStringList({"memo"}));
        QCOMPARE(again.sections(), QStringList({"S"}));
    }

    void removeKeyAndSection()
    {
        QVERIFY(write_all(file("rm.ini"), "[A]\na=1\nb=2\n\n[B]\nc=3\n"));
        ProfileFile p(file("rm.ini"));
        QVERIFY(p.removeKey("a", "A"));
        QVERIFY(!p.removeKey("a", "zz"));
        QVERIFY(p.removeSection("b"));
        QVERIFY(!p.removeSection("b"));
        QCOMPARE(p.toBytes(), QByteArray("[A]\nb=2\n\n"));
    }

    void newFileIsUtf8WithUnixBreaks()
    {
        ProfileFile p(file("sub/new.ini"));
        p.writeString("USER_INFO", "name", QStringLiteral("관리자"));
        p.writeInt("USER_INFO", "n", 3);
        QString error;
        QVERIFY2(p.save(&error), qPrintable(error));
        QCOMPARE(read_all(file("sub/new.ini")),
                 QByteArray("[USER_INFO]\nname=") + QStringLiteral("관리자").toUtf8() + "\nn=3\n");
    }

    void ownerOnlyAndFailedWrite()
    {
        QVERIFY(write_all(file("pw.ini"), "[A]\npwd=x\n"));
        QFile::setPermissions(file("pw.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        ProfileFile p(file("pw.ini"));
        p.writeString("A", "pwd", "y");
        QVERIFY(p.save(nullptr, true));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(file("pw.ini")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        // A read-only file is not replaced, also for root: the write fails.
        QVERIFY(write_all(file("ro.ini"), "[A]\nb=old\n"));
        QFile::setPermissions(file("ro.ini"), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        ProfileFile roFile(file("ro.ini"));
        roFile.writeString("A", "b", "new");
        QString roError;
        QVERIFY(!roFile.save(&roError));
        QVERIFY(roError.contains(QStringLiteral("read-only")));
        QCOMPARE(read_all(file("ro.ini")), QByteArray("[A]\nb=old\n"));
        QCOMPARE(QFileInfo(file("ro.ini")).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions());

        // A file whose folder is a plain file cannot be written: the call
        // says so and nothing is lost.
        QVERIFY(write_all(file("plain"), "x"));
        ProfileFile bad(file("plain/sub.ini"));
        bad.writeString("A", "b", "c");
        QString error;
        QVERIFY(!bad.save(&error));
        QVERIFY(!error.isEmpty());

        // A read-only folder: the rename fails and the old file stays.
        if (::geteuid() != 0) {
            QDir().mkpath(file("ro"));
            QVERIFY(write_all(file("ro/k.ini"), "[A]\nb=old\n"));
            QFile::setPermissions(file("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            ProfileFile ro(file("ro/k.ini"));
            ro.writeString("A", "b", "new");
            QVERIFY(!ro.save());
            QFile::setPermissions(file("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner);
            QCOMPARE(read_all(file("ro/k.ini")), QByteArray("[A]\nb=old\n"));
        }
    }

    // The write itself fails half-way (the file-size limit stands for a full
    // disk, and works for root as well): the call says so and the old file
    // is there, whole, with no temporary file left beside it.
    void failedWriteKeepsTheOldFile()
    {
        QDir().mkpath(file("full"));
        const QByteArray old("[A]\nb=old\n");
        QVERIFY(write_all(file("full/k.ini"), old));
        ProfileFile p(file("full/k.ini"));
        p.writeString("A", "b", QString(4096, QLatin1Char('x')));

        struct rlimit saved;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // The default action (end the process) stands: the write must not rely
        // on the caller to ignore the signal.
        auto previous = std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit small = saved;
        small.rlim_cur = 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const bool saved_ok = p.save(&error);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QVERIFY(!saved_ok);
        QVERIFY(!error.isEmpty());
        QCOMPARE(read_all(file("full/k.ini")), old);
        QCOMPARE(QDir(file("full")).entryList(QDir::Files), QStringList({"k.ini"}));
    }

    void bomIsKept()
    {
        QVERIFY(write_all(file("bom.ini"), "\xEF\xBB\xBF[A]\nb=1\n"));
        ProfileFile p(file("bom.ini"));
        QCOMPARE(p.readInt("A", "b", 0), 1);
        p.writeInt("A", "b", 2);
        QCOMPARE(p.toBytes(), QByteArray("\xEF\xBB\xBF[A]\nb=2\n"));
    }
};

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profile_file.moc"

// Paths under the program folder, byte cuts in the Korean code page, field
// copies, digit filters and host names.
#include "widgets/grid_helpers.h"
#include "base/text_functions.h"
#include "platform/host_info.h"
#include "platform/program_folder.h"
#include "support/temp_program_folder.h"

#include <QLabel>
#include <QtTest>

using namespace quorvic;

// Qt Test case for paths under the program folder, byte-limited cuts in the Korean code page,
// field copies, digit filters and host lookup through a replaceable resolver.
class TestTextFunctions : public QObject
{
    Q_OBJECT
private:
    // Temporary program folder for the run. The tests expect program_folder() to name it, and the
    // files written into it give the lookups real entries to match.
    qtest::TempProgramFolder m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The names on disk differ in case from the names the tests ask for, so every lookup must
        // take the case of the existing entry.
        QVERIFY(m_home.writeFile(QStringLiteral("system/Address.INI"), "x"));
        QVERIFY(m_home.writeFile(QStringLiteral("System2/agreement.txt"), "x"));
    }
    void cleanup() { set_host_resolver({}); }

    void programRelativePaths_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // "@" stands for the program folder
        // Paths that are already absolute, in Windows or POSIX form, pass through untouched.
        QTest::newRow("drive letter unchanged") << QStringLiteral("C:\\data\\x.ini") << QStringLiteral("C:\\data\\x.ini");
        QTest::newRow("absolute unchanged") << QStringLiteral("/etc/hosts") << QStringLiteral("/etc/hosts");
        // A relative path is rooted at the program folder, backslashes become slashes, and each
        // part takes the case of the existing entry, so address.ini becomes Address.INI.
        QTest::newRow("dot backslash, case matched")
            << QStringLiteral(".\\system\\address.ini") << QStringLiteral("@/system/Address.INI");
        // A leading backslash also means the program folder. new.ini does not exist, so its own
        // case is kept.
        QTest::newRow("leading backslash under folder")
            << QStringLiteral("\\system\\new.ini") << QStringLiteral("@/system/new.ini");
        QTest::newRow("bare name") << QStringLiteral("restruct.rbd") << QStringLiteral("@/restruct.rbd");
    }
    void programRelativePaths()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The @ placeholder is swapped for the actual folder, which changes with every run.
        expected.replace(QLatin1String("@"), program_folder());
        QCOMPARE(program_relative_path(input), expected);
    }

    void joinPaths_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        // A relative folder stays relative and is not rooted.
        QTest::newRow("relative folder") << QStringLiteral("System") << QStringLiteral("agreement.txt")
                                         << QStringLiteral("System/agreement.txt");
        // A trailing separator is not doubled, and backslashes become slashes.
        QTest::newRow("folder ends with backslash")
            << QStringLiteral("D:\\data\\") << QStringLiteral("a.txt") << QStringLiteral("D:/data/a.txt");
        QTest::newRow("folder ends with slash")
            << QStringLiteral("/tmp/") << QStringLiteral("a.txt") << QStringLiteral("/tmp/a.txt");
        // With no folder, the file alone is resolved as program_relative_path would, case matching
        // included.
        QTest::newRow("no folder") << QString() << QStringLiteral(".\\system\\ADDRESS.ini")
                                   << QStringLiteral("@/system/Address.INI");
    }
    void joinPaths()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        expected.replace(QLatin1String("@"), program_folder());
        QCOMPARE(join_path(folder, file), expected);
    }

    void programFolderFiles()
    {
        const QString home = program_folder();
        // An empty name gives the program folder itself.
        QCOMPARE(program_folder_file(QString()), home);
        // System is matched to the existing system folder. The missing file keeps its own case.
        QCOMPARE(program_folder_file(QStringLiteral("System"), QStringLiteral("__MYSQL_CONNECT.inf")),
                 home + QStringLiteral("/system/__MYSQL_CONNECT.inf"));
        // Only the file-name part of the file is taken.
        QCOMPARE(program_folder_file(QStringLiteral("SYSTEM"), QStringLiteral("C:\\old\\address.ini")),
                 home + QStringLiteral("/system/Address.INI"));
        // With an empty folder, the second argument sits directly under the program folder.
        QCOMPARE(program_folder_file(QString(), QStringLiteral("Database")), home + QStringLiteral("/Database"));
    }

    void findExistingFile()
    {
        const QString home = program_folder();
        const QStringList folders{home + QStringLiteral("/none"), home + QStringLiteral("/System2"),
                                  home + QStringLiteral("/system"), QString(), home};
        // Folders are tried in order. none does not exist and System2 holds the file, so the later
        // folders are never reached.
        QCOMPARE(find_existing_file(folders, QStringLiteral("agreement.txt")),
                 home + QStringLiteral("/System2/agreement.txt"));
        // The search stops at the first empty folder text.
        QVERIFY(find_existing_file(folders, QStringLiteral("nothing.txt")).isEmpty());
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("no separator") << QStringLiteral("address.ini") << QStringLiteral("address.ini");
        // A path that ends in a separator has an empty name.
        QTest::newRow("ends with backslash") << QStringLiteral("C:\\temp\\") << QString();
        QTest::newRow("backslashes") << QStringLiteral("C:\\temp\\rec 01.wav") << QStringLiteral("rec 01.wav");
        // Whichever separator comes last splits off the name.
        QTest::newRow("mixed") << QStringLiteral("a/b\\c.txt") << QStringLiteral("c.txt");
        QTest::newRow("slash last") << QStringLiteral("a\\b/c") << QStringLiteral("c");
        QTest::newRow("empty") << QString() << QString();
    }
    void fileNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(file_name_of(path), name);
    }

    // The limit counts code-page bytes: a Hangul syllable takes two and an ASCII character one. A
    // cut never keeps half a syllable, and the result is trimmed.
    void truncateDbcs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        const QString hangul = QStringLiteral("가나다라");
        // Five bytes hold two syllables and half of a third. The half is dropped, which leaves 4
        // bytes.
        QTest::newRow("odd cut drops half a character") << hangul << 5 << QStringLiteral("가나");
        QTest::newRow("even cut") << hangul << 4 << QStringLiteral("가나");
        // One byte holds no whole syllable, so the result is empty.
        QTest::newRow("one byte") << hangul << 1 << QString();
        // A limit above the length only trims the blanks and tabs at both ends.
        QTest::newRow("larger only trims") << QStringLiteral("  가나 \t") << 40 << QStringLiteral("가나");
        // a takes byte 1 and 가 would need bytes 2 and 3, so a limit of 2 keeps a alone.
        QTest::newRow("ascii then lead byte") << QStringLiteral("a가b") << 2 << QStringLiteral("a");
        QTest::newRow("ascii then whole") << QStringLiteral("a가b") << 3 << QStringLiteral("a가");
        // Cutting at 4 bytes gives "ab" and two blanks, and trimming then removes the blanks.
        QTest::newRow("cut then trim") << QStringLiteral("ab  cd") << 4 << QStringLiteral("ab");
        // 1500 syllables make 3000 bytes. A limit of 2000 holds exactly 1000 of them.
        QTest::newRow("2000 bytes of Hangul") << QString(1500, QChar(0xAC00)) << 2000 << QString(1000, QChar(0xAC00));
        // 1999 bytes hold 999 whole syllables, because the 1000th would end on byte 2000.
        QTest::newRow("1999 bytes of Hangul") << QString(1500, QChar(0xAC00)) << 1999 << QString(999, QChar(0xAC00));
        // The one ASCII byte shifts the pairs: 1 + 999 × 2 = 1999, and the next syllable would
        // need byte 2001.
        QTest::newRow("2000 after one ascii")
            << (QStringLiteral("x") + QString(1500, QChar(0xAC00))) << 2000
            << (QStringLiteral("x") + QString(999, QChar(0xAC00)));
    }
    void truncateDbcs()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QCOMPARE(truncate_dbcs(text, limit), expected);
    }

    void copyTrimmed()
    {
        QString field = QStringLiteral("old");
        copy_trimmed(field, QStringLiteral("  홍길동  "), 0);
        QCOMPARE(field, QStringLiteral("old")); // width 0 leaves the field
        // A width of 21 holds all three syllables once the blanks are trimmed.
        copy_trimmed(field, QStringLiteral("  홍길동  "), 21);
        QCOMPARE(field, QStringLiteral("홍길동"));
        // A field of 6 bytes holds 5 bytes and the terminator: two syllables, never half of the third.
        copy_trimmed(field, QStringLiteral("홍길동"), 6);
        QCOMPARE(field, QStringLiteral("홍길"));
        // The trailing CR LF is trimmed, and the ten digits fit in 11 bytes with one left over for
        // the terminator.
        copy_trimmed(field, QStringLiteral("0101234567\r\n"), 11);
        QCOMPARE(field, QStringLiteral("0101234567"));
    }

    void overwriteText()
    {
        QByteArray field("ABCDEFGH");
        // overwrite_text copies over the start of the field and keeps the rest of ABCDEFGH.
        overwrite_text(field, "xy");
        QCOMPARE(field, QByteArray("xyCDEFGH"));
        overwrite_text(field, "0123456789"); // never beyond the field
        // The field keeps its 8-byte length, so only the first eight source bytes land.
        QCOMPARE(field, QByteArray("01234567"));
    }

    // digits_only keeps 0-9 up to a length. dial_digits_only also keeps * and # and ignores the
    // length in these rows.
    void digitFilters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("dial");
        QTest::newRow("hyphens") << QStringLiteral("010-1234-5678") << 0 << QStringLiteral("01012345678")
                                 << QStringLiteral("01012345678");
        QTest::newRow("star and hash") << QStringLiteral("*23#(02)123") << 0 << QStringLiteral("2302123")
                                       << QStringLiteral("*23#02123");
        // A length of 4 yields three digits, one fewer than the length.
        QTest::newRow("length limits") << QStringLiteral("12-34-56") << 4 << QStringLiteral("123")
                                       << QStringLiteral("123456");
        // A negative length keeps every digit, as 0 does.
        QTest::newRow("negative length = all") << QStringLiteral("1a2b3") << -1 << QStringLiteral("123")
                                               << QStringLiteral("123");
        // Both filters stop at 126 characters even when no length is given.
        QTest::newRow("stops at 126") << QString(200, QLatin1Char('7')) << 0 << QString(126, QLatin1Char('7'))
                                      << QString(126, QLatin1Char('7'));
        // An embedded NUL ends the scan, so the digits after it are dropped.
        QTest::newRow("NUL ends") << (QStringLiteral("12") + QChar(0) + QStringLiteral("34")) << 0
                                  << QStringLiteral("12") << QStringLiteral("12");
    }
    void digitFilters()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, digits);
        QFETCH(QString, dial);
        QCOMPARE(digits_only(text, length), digits);
        QCOMPARE(dial_digits_only(text), dial);
    }

    void trimAndCount()
    {
        QCOMPARE(trim_copy(QStringLiteral("  abc ")), QStringLiteral("abc"));
        // Tabs, CR, LF, blanks and the control character 0x01 are stripped at the ends, while the
        // inner blank stays.
        QCOMPARE(trim_copy(QStringLiteral("\t\r\n a b \x01")), QStringLiteral("a b"));
        QLabel label;
        show_record_count(&label, 25);
        // The count is shown after a leading blank and followed by the counter word 건.
        QCOMPARE(label.text(), QStringLiteral(" 25 건"));
        show_record_count(nullptr, 3); // no label: nothing happens
    }

    void resolveHost_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        // resolve_host keeps the text before the first backslash, slash or blank. Text that starts
        // with a digit is returned without a lookup.
        QTest::newRow("address with share") << QStringLiteral("192.168.0.10\\share") << 42 << QStringLiteral("192.168.0.10");
        QTest::newRow("address with path") << QStringLiteral("10.0.0.1/ftp x") << 81 << QStringLiteral("10.0.0.1");
        // A name goes through the resolver. The IPv6 ::1 answer is skipped in favour of the IPv4
        // one.
        QTest::newRow("known name") << QStringLiteral("dbserver\\data") << 42 << QStringLiteral("127.0.0.9");
        // An unresolved name comes back as typed, without the rest of the text.
        QTest::newRow("unknown name") << QStringLiteral("nosuchhost data") << 42 << QStringLiteral("nosuchhost");
        // The limit cuts the text first, so seven characters of the address leave 192.168.
        QTest::newRow("limit") << QStringLiteral("192.168.100.200") << 7 << QStringLiteral("192.168");
    }
    void resolveHost()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QStringList asked;
        // Stand-in resolver: no name ever leaves this machine in a test.
        set_host_resolver([&](const QString &name) {
            asked << name;
            if (name == QLatin1String("dbserver"))
                return QList<QHostAddress>{QHostAddress(QStringLiteral("::1")), QHostAddress(QStringLiteral("127.0.0.9"))};
            return QList<QHostAddress>{};
        });
        QCOMPARE(resolve_host(text, limit), expected);
        // asked records every lookup, and rows that start with a digit must not reach the
        // resolver.
        if (!text.at(0).isLetter())
            QVERIFY(asked.isEmpty()); // addresses are not looked up
    }

    void resolveLocalhostWithSystemResolver()
    {
        // "localhost" is answered from the hosts file.
        QCOMPARE(resolve_host(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    }

    void localAddress()
    {
        // With a resolver that returns nothing, any answer given must still be a valid IPv4
        // address.
        set_host_resolver([](const QString &) { return QList<QHostAddress>{}; });
        const QString a = local_ip_address();
        if (!a.isEmpty())
            QVERIFY2(!QHostAddress(a).isNull() && QHostAddress(a).protocol() == QAbstractSocket::IPv4Protocol,
                     qPrintable(a));
        // When the resolver returns an address, local_ip_address reports it as it stands.
        set_host_resolver([](const QString &) {
            return QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.7"))};
        });
        QCOMPARE(local_ip_address(), QStringLiteral("192.0.2.7"));
    }
};

// Generates main(), which creates the application object and runs each private slot of
// TestTextFunctions.
QTEST_MAIN(TestTextFunctions)
#include "tst_text_functions.moc"

/*
 * Tests of the CP949 text helpers and of how program paths are found. The checks cover byte
 * lengths with a round trip back to the same text, cuts to a byte limit that keep whole
 * characters, and decoding bytes that may be UTF-8 or CP949. Path lookups run against a temporary
 * program folder that lasts only for that test.
 */
#include "base/codepage.h"
#include "platform/program_folder.h"
#include "support/temp_program_folder.h"

#include <QtTest>

class TestCodepage : public QObject
{
    Q_OBJECT
private slots:
    void lengths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("ascii") << QStringLiteral("abc") << 3;
        // Each Hangul syllable counts two bytes, so three make 6 and "a관b" makes 1 + 2 + 1 = 4.
        QTest::newRow("hangul") << QStringLiteral("관리자") << 6;
        QTest::newRow("mixed") << QStringLiteral("a관b") << 4;
        QTest::newRow("empty") << QString() << 0;
    }
    void lengths()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QCOMPARE(quorvic::cp949_length(text), bytes);
        // Every row must also survive encoding and decoding unchanged.
        QCOMPARE(quorvic::from_cp949(quorvic::to_cp949(text)), text);
    }

    void cutsNeverSplitACharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        // With a limit of 2, 'a' takes byte 1 and '관' would end at byte 3, so it is dropped whole;
        // a limit of 3 keeps it.
        QTest::newRow("inside hangul") << QStringLiteral("a관리") << 2 << QStringLiteral("a");
        QTest::newRow("after hangul") << QStringLiteral("a관리") << 3 << QStringLiteral("a관");
        QTest::newRow("whole") << QStringLiteral("a관리") << 10 << QStringLiteral("a관리");
        QTest::newRow("zero") << QStringLiteral("abc") << 0 << QString();
    }
    void cutsNeverSplitACharacter()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QCOMPARE(quorvic::cp949_left(text, limit), expected);
    }

    void decodesOldFiles()
    {
        const QString k = QStringLiteral("한글 경로");
        // The same text, stored as UTF-8 or as CP949 bytes, must decode to itself.
        QCOMPARE(quorvic::decode_utf8_or_cp949(k.toUtf8()), k);
        QCOMPARE(quorvic::decode_utf8_or_cp949(quorvic::to_cp949(k)), k);
    }

    void programPathsIgnoreCase()
    {
        qtest::TempProgramFolder home;
        QVERIFY(home.writeFile(QStringLiteral("system/Address.INI"), "x"));
        QCOMPARE(quorvic::program_folder(), home.path());
        // A lower-case name finds the file under the case it was written with.
        QCOMPARE(quorvic::system_path(QStringLiteral("address.ini")),
                 home.path() + QStringLiteral("/system/Address.INI"));
        // The leading ".\" and the backslashes become a path under the folder, and "System" maps
        // onto the existing "system" directory even though new.ini does not exist.
        QCOMPARE(quorvic::program_path(QStringLiteral(".\\System\\new.ini")),
                 home.path() + QStringLiteral("/system/new.ini"));
    }
};

QTEST_GUILESS_MAIN(TestCodepage)
#include "tst_codepage.moc"

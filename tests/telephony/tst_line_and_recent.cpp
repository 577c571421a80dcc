/*
 * Tests the line-status parser, the recent-call list and its history file, recording paths, debug
 * files and serial port names. LineMonitor keeps the current and the previous status, and
 * hookTransition compares the two after each parse. The recent-call tests pin the clock through
 * Clock::setOverride, and cleanup clears it after every test. The file tests run in a temporary
 * program folder, so call_history_path and the save and load calls act on that folder.
 */
#include "support/file_mode_watch.h"
#include "support/temp_program_folder.h"

#include "base/clock.h"
#include "telephony/devices/callerid_serial.h"
#include "telephony/devices/device_dispatch.h"
#include "telephony/line_status.h"
#include "telephony/recent_calls.h"

#include <QComboBox>
#include <QtTest>

using namespace quorvic;

// Line status data, hook transitions and line icons; the recent-call list
// and its file (owner-only); recording paths and debug lines; the serial port names.
class TestLineAndRecent : public QObject
{
    Q_OBJECT

private slots:
    // The override set in recentListKeeps200 would otherwise leak its fixed time into later tests.
    void cleanup() { Clock::clearOverride(); }

    void lineStatusFields()
    {
        LineMonitor m;
        // The asserts read the layout: byte 0 is the kind, byte 1 and byte 6 are kept as raw
        // character codes, and bytes 2-3 and 4-5 are read as two-digit numbers. Bytes 10 to 13 are
        // the lines: "0100" sets line[1], which makes any_off_hook '1' and the icon 3.
        m.parseLineStatus("E123456789" "0100" "    ");
        const LineStatus &s = m.current();
        QCOMPARE(s.kind, 'E');
        QCOMPARE(s.value1, int('1'));
        QCOMPARE(s.value2, 23);
        QCOMPARE(s.value3, 45);
        QCOMPARE(s.value5, '6');
        QCOMPARE(s.value6, int('7'));
        QCOMPARE(s.value7, 8);
        QCOMPARE(int(s.value4), 9);
        QCOMPARE(s.line[1], '1');
        QCOMPARE(s.any_off_hook, '1');
        QCOMPARE(line_icon_for(s), 3);
        // The new parse moves the earlier status into previous(). With all lines at '0',
        // any_off_hook is '0' and the icon is 2.
        m.parseLineStatus("A000000000" "0000");
        QCOMPARE(m.previous().kind, 'E');
        QCOMPARE(m.current().any_off_hook, '0');
        QCOMPARE(line_icon_for(m.current()), 2);
    }

    // Only the any-line-off-hook state counts: Connected when it goes from none to some, Ended
    // when it goes back. A second line joining, or one of two hanging up, gives no change. Only
    // '1' counts as off hook, so "2000" first gives '-' and "9999" after "1000" gives 'E'.
    void hookTransitions_data()
    {
        QTest::addColumn<QStringList>("lines");     // data[10..13] of each status in turn
        QTest::addColumn<QString>("changes");      // C connected, E ended, - none
        QTest::newRow("off then on") << QStringList{"1000", "0000"} << "CE";
        QTest::newRow("on while on hook") << QStringList{"0000", "0000"} << "--";
        QTest::newRow("second line joins, then all hang up") << QStringList{"1000", "1100", "0100", "0000"} << "C--E";
        QTest::newRow("other values count as on hook") << QStringList{"2000", "1000", "9999"} << "-CE";
    }
    void hookTransitions()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, changes);
        LineMonitor m;
        QString got;
        for (const QString &l : lines) {
            // The fixed "A000000000" prefix fills bytes 0 to 9, so only the four line bytes vary.
            m.parseLineStatus(QByteArray("A000000000") + l.toLatin1());
            const HookChange c = m.hookTransition();
            got += c == HookChange::Connected ? 'C' : c == HookChange::Ended ? 'E' : '-';
        }
        QCOMPARE(got, changes);
    }

    // A '-' keeps that line's earlier state. After "1-0-" and then "-1--", line[0] is still '1'
    // and line[1] becomes '1'; "00--" clears both of them.
    void multicidKeepsDashedLines()
    {
        LineMonitor m;
        m.parseMulticidLineStatus("A000000000" "1-0-");
        QCOMPARE(m.current().any_off_hook, '1');
        m.parseMulticidLineStatus("A000000000" "-1--");
        QCOMPARE(m.current().line[0], '1');
        QCOMPARE(m.current().line[1], '1');
        m.parseMulticidLineStatus("A000000000" "00--");
        QCOMPARE(m.current().any_off_hook, '0');
        QCOMPARE(line_icon_for(m.current()), 2);
    }

    // The number is padded on the left, or cut to its first 14 characters ("010-1234-5678-99"
    // gives "010-1234-5678-"). An empty name and office still leave the "。" separators.
    void callerLine_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("office");
        QTest::addColumn<QString>("line");
        QTest::newRow("short number right-aligned")
            << "1234" << "홍길동" << "조합" << QStringLiteral("☎       1234  。홍길동  。조합");
        QTest::newRow("long number cut to 14") << "010-1234-5678-99" << QString() << QString()
                                               << QStringLiteral("☎ 010-1234-5678-  。   。 ");
    }
    void callerLine()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, office);
        QFETCH(QString, line);
        QCOMPARE(format_caller_line(number, name, office), line);
    }

    // With 201 adds the cap of 200 drops the oldest entry, "0", and the newest sits at index 0.
    // The kind is i % 5: 200 % 5 = 0 gives "수신" and 1 % 5 = 1 gives "미확". Kind 3 is "걸기", and an
    // unknown kind such as 9 is "기타". The combo box and the string list give the same text.
    void recentListKeeps200()
    {
        Clock::setOverride(QDateTime(QDate(2026, 12, 3), QTime(9, 5, 0)));
        QComboBox box;
        QStringList lines;
        for (int i = 0; i < 201; ++i) {
            add_recent_call(&box, i % 5, QString::number(i));
            add_recent_call(lines, i % 5, QString::number(i));
        }
        QCOMPARE(box.count(), 200);
        QCOMPARE(lines.size(), 200);
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.itemText(0), QStringLiteral("수신 [03 09:05] 200"));
        QCOMPARE(box.itemText(199), QStringLiteral("미확 [03 09:05] 1")); // the oldest went
        QCOMPARE(lines.first(), box.itemText(0));
        QCOMPARE(recent_call_line(3, QStringLiteral("x"), QStringLiteral("12 10:00")),
                 QStringLiteral("걸기 [12 10:00] x"));
        QCOMPARE(recent_call_kind_word(9), QStringLiteral("기타"));
    }

    void historyFile()
    {
        qtest::TempProgramFolder folder;
        // A fresh program folder has no history file yet, and loading it gives an empty list
        // rather than an error.
        QVERIFY(load_call_history().isEmpty());
        const QStringList lines = {QStringLiteral("수신 [03 09:05] ☎ 0212345678  。김'철수  。조합"),
                                   QStringLiteral("걸기 [03 09:01] ☎       1234  。   。 ")};
        QVERIFY(save_call_history(lines));
        QCOMPARE(load_call_history(), lines);
        // Lines are written with "\r\n" between them, and the apostrophe in a name comes back
        // unchanged.
        QVERIFY(folder.readFile(QStringLiteral("system/history_temp.txt")).contains("\r\n"));
    }

    // The list holds callers' names and numbers: the file is its user's
    // alone from its creation, and a file readable by others is narrowed
    // when it is written next.
    void historyFileOwnerOnly_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("file an older version left readable") << true;
    }
    // Umask 0 leaves the mode fully up to the save code. The watch must see the file appear and
    // never change its mode, so a file already there counts too: its 0600 copy has to appear with
    // that mode.
    void historyFileOwnerOnly()
    {
        QFETCH(bool, existing);
        qtest::TempProgramFolder folder;
        const QString file = call_history_path();
        if (existing) {
            QVERIFY(folder.writeFile(QStringLiteral("system/history_temp.txt"), "수신 [01 09:00] 예전\r\n"));
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                    | QFile::ReadOther));
        }
        qtest::FileModeWatch watch(file);
        QVERIFY(watch.ok());
        {
            qtest::UmaskScope umask(0);
            QVERIFY(save_call_history({QStringLiteral("수신 [03 09:05] ☎ 0212345678  。김철수  。조합")}));
        }
        QCOMPARE(qtest::file_mode(file), 0600);
        watch.collect();
        QVERIFY(watch.appeared());
        QVERIFY2(!watch.modeChanged(), "in place with wider rights first, narrowed after");
        QCOMPARE(load_call_history(), QStringList{QStringLiteral("수신 [03 09:05] ☎ 0212345678  。김철수  。조합")});
    }

    // The first four characters name the subfolder, '/' becomes '_', and before the first dot
    // every character but a digit becomes '_' ("2026ab" gives "2026__"). With no dot and no
    // extension, ".wav" is added. The name ".." gives "__" for both folder and file. A name that
    // already exists in the base folder is used as it is.
    void recordingPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("relative");
        QTest::newRow("no dot, no extension") << "2026-12-13 10:00" << QString() << "2026/2026_12_13_10_00.wav";
        QTest::newRow("dot keeps the rest") << "2026ab.x-y.pcm" << QString() << "2026/2026__.x-y.pcm";
        QTest::newRow("extension given") << "0212345678" << ".pcm" << "0212/0212345678.pcm";
        QTest::newRow("separators stay inside") << "../../etc/passwd" << QString() << ".._./.._.._etc_passwd";
        QTest::newRow("dot-dot name") << ".." << ".." << "__/__..";
        QTest::newRow("existing file used as it is") << "exists.wav" << QString() << "exists.wav";
    }
    void recordingPath()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, relative);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("exists.wav")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString path = build_recording_path(dir.path() + QStringLiteral("/"), name, extension);
        QCOMPARE(path, dir.path() + QLatin1Char('/') + relative);
        // Whatever the name holds, the resolved path stays inside the base folder.
        QVERIFY(QFileInfo(path).absoluteFilePath().startsWith(dir.path() + QLatin1Char('/')));
    }

    // One line alone is written with no line end, and two lines to one file give "a\r\nb\r\n". A
    // file in a folder that does not exist is skipped, and the call returns normally.
    void debugLines()
    {
        QTemporaryDir dir;
        append_debug_line(dir.filePath(QStringLiteral("cti_read.txt")), QStringLiteral("a"));
        append_debug_line(dir.filePath(QStringLiteral("cti_read.txt")), QStringLiteral("b"));
        append_debug_line(dir.filePath(QStringLiteral("cti_send.txt")), QStringLiteral("c"));
        append_debug_line(dir.filePath(QStringLiteral("no/such/folder.txt")), QStringLiteral("d"));
        QFile r(dir.filePath(QStringLiteral("cti_read.txt"))), s(dir.filePath(QStringLiteral("cti_send.txt")));
        QVERIFY(r.open(QIODevice::ReadOnly) && s.open(QIODevice::ReadOnly));
        QCOMPARE(r.readAll(), QByteArray("a\r\nb\r\n"));
        QCOMPARE(s.readAll(), QByteArray("c"));
    }

    // "COMn" in either case maps to /dev/ttyS(n-1), so COM1 gives ttyS0. A path is kept as given,
    // a bare device name gets "/dev/", and empty stays empty.
    void portNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("COM1") << "COM1" << "/dev/ttyS0";
        QTest::newRow("com12") << "com12" << "/dev/ttyS11";
        QTest::newRow("path") << "/tmp/x/host" << "/tmp/x/host";
        QTest::newRow("device name") << "ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("empty") << "" << "";
    }
    void portNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(serial_device_path(name), path);
    }
};

QTEST_MAIN(TestLineAndRecent)
#include "tst_line_and_recent.moc"

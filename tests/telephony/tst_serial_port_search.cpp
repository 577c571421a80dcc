/*
 * Tests the serial port search, from its byte helpers up to a full search. identify_command,
 * identify_reply_model, model_accepted and model_has_memory are checked as plain functions on
 * hand-built bytes and strings. The whole-search tests start SerialBoxPeer instances on pty pairs
 * and give their program ends to a SerialPortSearch, either directly or through PortSearchWindow.
 * They then follow its stateText and finished signals, its tick count and the port and model it
 * reports. A port the window was handed for the telephony links is closed when the search starts.
 */
#include "serial_box_peer.h"
#include "support/screenshots.h"
#include "support/widget_lookup.h"

#include "base/codepage.h"
#include "telephony/devices/serial_port_search.h"
#include "telephony/windows/port_search_window.h"

#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace quorvic;

// The serial port search: the identify command and reply, the model check,
// and whole searches over socat pty pairs with the simulated box on them.
class TestSerialPortSearch : public QObject
{
    Q_OBJECT

    static QByteArray reply22(const QByteArray &data18)
    {
        // STX, "1P", then 18 data bytes padded with blanks or cut, then ETX. The six filler bytes
        // "ABCDEF" put the model at offset 9, e.g. "CTI-131" fills offsets 9 to 15.
        return QByteArray("\x02" "1P") + data18.leftJustified(18, ' ', true) + QByteArray("\x03");
    }

private slots:
    void identifyCommand()
    {
        // Argument 0 gives the 22-byte form (STX, blank, 'P', 18 blanks, ETX), and 1 gives the
        // 30-byte memory form with 26 blanks.
        const QByteArray short_ = identify_command(0);
        QCOMPARE(short_.size(), 22);
        QCOMPARE(short_, QByteArray("\x02 P") + QByteArray(18, ' ') + QByteArray("\x03"));
        const QByteArray memory = identify_command(1);
        QCOMPARE(memory.size(), 30);
        QCOMPARE(memory, QByteArray("\x02 P") + QByteArray(26, ' ') + QByteArray("\x03"));
    }

    // The model is read from seven bytes, at offset 9 of a 22-byte frame or offset 17 of a
    // 543-byte one, with trailing blanks cut. Bytes before the STX are skipped. A 30-byte frame is
    // whole but has no model. With no ETX after an STX there is no result.
    void replyModel_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("model");
        QTest::newRow("22 bytes, model at 9") << reply22("ABCDEFCTI-131") << true << QStringLiteral("CTI-131");
        QTest::newRow("trailing blanks cut") << reply22("ABCDEFCTI-1") << true << QStringLiteral("CTI-1");
        QTest::newRow("junk ahead") << QByteArray("zz") + reply22("ABCDEFCTI-424") << true << QStringLiteral("CTI-424");
        QByteArray long543(543, ' ');
        long543[0] = '\x02';
        long543.replace(17, 7, "CTI-220");
        long543[542] = '\x03';
        QTest::newRow("543 bytes, model at 17") << long543 << true << QStringLiteral("CTI-220");
        QTest::newRow("30-byte frame has no model")
            << QByteArray("\x02" "1P12131415") + QByteArray("ABCDEFCTI-131").leftJustified(18, ' ') + "\x03" << true
            << QString();
        QTest::newRow("no ETX yet") << reply22("ABCDEFCTI-131").left(15) << false << QString();
        QTest::newRow("ETX before STX only") << QByteArray("\x03 abc \x02 xyz") << false << QString();
        QTest::newRow("nothing") << QByteArray() << false << QString();
        // The boxes name themselves in the Korean code page; seven bytes may
        // end inside a syllable, which is left out.
        QTest::newRow("Korean model") << reply22("ABCDEF" + to_cp949(QStringLiteral("큐비-13"))) << true
                                      << QStringLiteral("큐비-13");
        QTest::newRow("cut inside a syllable")
            << reply22("ABCDEF" + to_cp949(QStringLiteral("CTI-12큐"))) << true << QStringLiteral("CTI-12");
    }
    void replyModel()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        QFETCH(QString, model);
        // has_value tells whether a whole frame was found; the model string can be empty even
        // then.
        const auto got = identify_reply_model(bytes);
        QCOMPARE(got.has_value(), whole);
        if (whole)
            QCOMPARE(*got, model);
    }

    // Acceptance depends on the list, and "CTI-1" shows that five characters are never enough. The
    // memory flag depends only on the model: here CTI-224 and CTI-424. An empty list accepts
    // nothing.
    void modelCheck_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("memory");
        const QString boxes = QString::fromLatin1(kSerialBoxModels);
        QTest::newRow("CTI-131") << "CTI-131" << boxes << true << false;
        QTest::newRow("CTI-224 has memory") << "CTI-224" << boxes << true << true;
        QTest::newRow("CTI-424 has memory") << "CTI-424" << boxes << true << true;
        QTest::newRow("six-character key of CTI-229") << "CTI-229" << boxes << true << false;
        QTest::newRow("5 characters never") << "CTI-1" << boxes << false << false;
        QTest::newRow("other model") << "QB-124C" << boxes << false << false;
        QTest::newRow("empty list") << "CTI-131" << QString() << false << false;
    }
    void modelCheck()
    {
        QFETCH(QString, model);
        QFETCH(QString, list);
        QFETCH(bool, accepted);
        QFETCH(bool, memory);
        QCOMPARE(model_accepted(model, list), accepted);
        QCOMPARE(model_has_memory(model), memory);
    }

    // Two pty pairs, a foreign box on the first and the model under test on
    // the second: the search passes the first and finds the second.
    void searchOverPtys_data()
    {
        QTest::addColumn<QStringList>("boxArgs");
        QTest::addColumn<QString>("models");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("memory");
        const QString boxes = QString::fromLatin1(kSerialBoxModels);
        QTest::newRow("CTI-131, no memory") << QStringList{"--model", "ABCDEFCTI-131"} << boxes << true << 0;
        QTest::newRow("CTI-424, memory") << QStringList{"--model", "ABCDEFCTI-424"} << boxes << true << 1;
        QTest::newRow("reply split over two reads")
            << QStringList{"--model", "ABCDEFCTI-131", "--reply-split", "9"} << boxes << true << 0;
        QTest::newRow("5-character model refused") << QStringList{"--model", "ABCDEFCTI-1"} << boxes << false << 0;
        QTest::newRow("empty model list") << QStringList{"--model", "ABCDEFCTI-131"} << QString() << false << 0;
    }
    void searchOverPtys()
    {
        QFETCH(QStringList, boxArgs);
        QFETCH(QString, models);
        QFETCH(bool, found);
        QFETCH(int, memory);

        // The foreign box comes first in the port list, so a found result shows that the search
        // skipped a box that answered with an unlisted model.
        qtest::SerialBoxPeer foreign({QStringLiteral("--model"), QStringLiteral("ABCDEFQB-124C")});
        qtest::SerialBoxPeer box(boxArgs);
        QVERIFY(foreign.ok());
        QVERIFY(box.ok());
        // A port of the telephony links that holds the box: the search frees it.
        qtest::SerialBoxPeer held;
        QVERIFY(held.ok());
        QSerialPort linkPort;
        linkPort.setPortName(held.programEnd());
        QVERIFY(linkPort.open(QIODevice::ReadWrite));

        PortSearchWindow window;
        window.setModelList(models);
        window.setBoxPorts({&linkPort});
        const QStringList ports{foreign.programEnd(), box.programEnd()};
        window.search()->setPorts(ports);
        window.search()->setTickInterval(1000);
        window.show();
        auto *labState = qtest::child<QLabel>(&window, "labState");
        QVERIFY(labState);
        QCOMPARE(labState->text(), QStringLiteral("[ COM 포트 검색 ]을 눌러 주세요 \n... ..."));

        // The spy and the text collector are set up before the click, so the first state texts are
        // kept.
        QSignalSpy finished(window.search(), &SerialPortSearch::finished);
        QStringList texts;
        connect(window.search(), &SerialPortSearch::stateText, this, [&texts](const QString &t) { texts << t; });
        qtest::child<QPushButton>(&window, "bcmdSeek")->click();
        QVERIFY(!linkPort.isOpen());
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.at(0).at(0).toBool(), found);
        QCOMPARE(window.found(), found ? 1 : 0);
        QVERIFY(!window.search()->isRunning());
        QVERIFY(texts.contains(QStringLiteral("%1 에 연결된 장치를 확인중입니다.\n잠시만 기다려 주세요.").arg(ports[0])));
        if (found) {
            QCOMPARE(window.foundPort(), box.programEnd());
            QCOMPARE(window.memoryFlag(), memory);
            QCOMPARE(labState->text(), QStringLiteral("장치를 찾았습니다.\n장치 정보: [%1] - %2 ")
                                           .arg(box.programEnd(), window.search()->foundModel()));
            QVERIFY(box.received().contains(QStringLiteral("P 22")));
        } else {
            // N ports: N tries and one end-of-pass tick, in each of the two passes.
            QCOMPARE(window.search()->ticks(), 2 * (int(ports.size()) + 1));
            QCOMPARE(window.search()->passState(), -1);
            QCOMPARE(labState->text(), QStringLiteral("장치 검색에 실패했습니다.\n장치의 연결상태를 다시 확인해 주세요"));
            QVERIFY(texts.contains(QStringLiteral("COM 포트를 검색중입니다. (Memory 지원장치)\n잠시만 기다려 주세요 !")));
            // The second pass asked with the memory form of the command.
            QVERIFY(box.waitForReceived(2));
            QCOMPARE(box.received().mid(0, 2), (QStringList{QStringLiteral("P 22"), QStringLiteral("P 30")}));
        }
        qtest::save_shot(&window, QStringLiteral("frmGetPort_%1.png").arg(found ? "found" : "failed"));
    }

    // The first port path does not exist. The search reports an open error for it, goes on to the
    // second port and finds the box there, with a 300 ms tick interval.
    void portThatWontOpen()
    {
        qtest::SerialBoxPeer box({QStringLiteral("--model"), QStringLiteral("ABCDEFCTI-131")});
        QVERIFY(box.ok());
        SerialPortSearch search;
        search.setModelList(QString::fromLatin1(kSerialBoxModels));
        const QString missing = QStringLiteral("/nonexistent/ttyQV0");
        search.setPorts({missing, box.programEnd()});
        search.setTickInterval(300);
        QStringList texts;
        connect(&search, &SerialPortSearch::stateText, this, [&texts](const QString &t) { texts << t; });
        QSignalSpy finished(&search, &SerialPortSearch::finished);
        search.start();
        QVERIFY(finished.wait(10000));
        QVERIFY(finished.at(0).at(0).toBool());
        QVERIFY(texts.contains(QStringLiteral("오류가 발생했습니다.\n%1 Open Error").arg(missing)));
        QCOMPARE(search.foundPort(), box.programEnd());
    }
};

QTEST_MAIN(TestSerialPortSearch)
#include "tst_serial_port_search.moc"

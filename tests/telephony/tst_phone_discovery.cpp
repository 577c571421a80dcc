/*
 * Drives the telephony settings dialog's telephone search end to end against two simulated
 * telephones on loopback addresses, then checks what the dialog's fields hold once the search
 * window has closed. initTestCase opens the program, starts both peers and the main window once,
 * and each init builds a fresh dialog whose fields hold known values. searchFromDialog clicks the
 * search button and runs each test's steps inside the modal window's event loop, closing the
 * window afterwards. Datagrams are either sent by the peers, sent by extra UDP sockets, or handed
 * straight to the link with takeDatagram.
 */
#include "netphone_peer.h"

#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"
#include "support/widget_lookup.h"

#include "data/data_module.h"
#include "platform/host_info.h"
#include "shell/main_window.h"
#include "telephony/netphone/network_phone.h"
#include "telephony/netphone/phone_discovery.h"
#include "telephony/netphone/phone_link.h"
#include "telephony/netphone/phone_message.h"
#include "telephony/telephony_hooks.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/cti_config_dialog.h"
#include "telephony/windows/phone_list_window.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>
#include <QtTest>

#include <functional>
#include <memory>

using namespace quorvic;
using namespace qtest;

// The telephone search from the telephony settings dialog's "폰 검색":
// QUERYALIVE to a typed address (loopback has no broadcast; the two
// simulated telephones on 127.0.0.10 and 127.0.0.12 also hear
// 127.255.255.255), the list of answers, applying a row into the dialog's
// fields and closing without a choice.
class TestPhoneDiscovery : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    TestDatabase m_db;
    std::unique_ptr<TempProgramFolder> m_home;
    ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<NetPhonePeer> m_phone1;
    std::unique_ptr<NetPhonePeer> m_phone2;
    // Rebuilt by init and destroyed by cleanup, so every test starts from the field values set in
    // init.
    std::unique_ptr<CtiConfigDialog> m_dialog;

    TelephonyState &state() { return telephony_state(*m_dm); }
    // Dereferences the lookup without a check, so it needs m_w, which initTestCase creates.
    PhoneLink &link() { return *find_network_phone(*m_w); }
    QLineEdit *dialogEdit(const char *name) { return child<QLineEdit>(m_dialog.get(), name); }

    // Returns the first visible PhoneListWindow among the top-level widgets, so a hidden window
    // left over from an earlier search is never picked up.
    static PhoneListWindow *openWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<PhoneListWindow *>(w); window && window->isVisible())
                return window;
        return nullptr;
    }

    // Clicks "폰 검색" and drives the search window while it is shown
    // modally; the window is closed afterwards whatever the steps did.
    void searchFromDialog(const std::function<void(PhoneListWindow &)> &steps)
    {
        bool ran = false;
        // The click below does not return while the modal search window is open, so the steps are
        // queued on a zero-delay timer that fires inside that window's event loop.
        QTimer::singleShot(0, this, [&] {
            PhoneListWindow *window = nullptr;
            // If no window appears within 10 seconds, the callback returns with ran still false,
            // and the check after the click fails.
            if (!QTest::qWaitFor([&] { return (window = openWindow()) != nullptr; }, 10000))
                return;
            ran = true;
            steps(*window);
            // Steps that apply or close the window have already hidden it, so reject is only
            // called when it is still shown.
            if (window->isVisible())
                window->reject();
        });
        child<QPushButton>(m_dialog.get(), "sbSeek_moimstones")->click();
        // Runs only after the modal window has closed and the click has returned.
        QVERIFY(ran);
    }

    // Types the address and searches; true once the table has the rows.
    static bool search(PhoneListWindow &window, const QString &address, int rows)
    {
        child<QLineEdit>(&window, "edIpwith")->setText(address);
        child<QToolButton>(&window, "sbSeektels")->click();
        auto *grid = child<QTableView>(&window, "rdgMoimston");
        // Waits for at least rows rows and then requires exactly rows, so surplus answers fail the
        // check. For example, with rows 2, four rows make it return false.
        return QTest::qWaitFor([&] { return grid->model()->rowCount() >= rows; }, 10000)
            && grid->model()->rowCount() == rows;
    }
    // A telephone's answer to a discovery, as it arrives.
    static QByteArray queryAnswer(const QString &reply, const QString &dial = QStringLiteral("9999"))
    {
        PhoneMessage m;
        m.setText(PhoneMessage::Protocol, QString::fromLatin1(kPhoneProtocolName));
        m.setText(PhoneMessage::Version, QString::fromLatin1(kPhoneProtocolVersion));
        m.setText(PhoneMessage::Command, QStringLiteral("QUERYALIVE"));
        m.setText(PhoneMessage::Reply, reply);
        m.setText(PhoneMessage::Dial, dial);
        // The encoded message is what gets sent as a datagram; the writes below expect it to be
        // PhoneMessage::kSize bytes long.
        return m.bytes();
    }
    static QString cell(PhoneListWindow &window, int row, int column)
    {
        auto *grid = child<QTableView>(&window, "rdgMoimston");
        // Reads the display text of one grid cell through the table's model.
        return grid->model()->index(row, column).data().toString();
    }

private slots:
    void initTestCase()
    {
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        // Loopback has no real broadcast, so both peers are told to answer on this address.
        const QString broadcast = QStringLiteral("127.255.255.255");
        m_phone1 = std::make_unique<NetPhonePeer>(
            QStringList{QStringLiteral("--broadcast"), broadcast, QStringLiteral("--number"), QStringLiteral("2001")});
        QVERIFY(m_phone1->ok());
        m_phone2 = std::make_unique<NetPhonePeer>(
            QStringList{QStringLiteral("--bind"), QStringLiteral("127.0.0.12"), QStringLiteral("--port"),
                        m_phone1->portText(), QStringLiteral("--foreign"), QStringLiteral("127.0.0.13"),
                        QStringLiteral("--broadcast"), broadcast, QStringLiteral("--number"), QStringLiteral("2002")});
        QVERIFY(m_phone2->ok());
        register_phone_list_window();
        m_w = std::make_unique<MainWindow>();
        // Closing the main window neither quits the application nor asks for confirmation.
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        network_phone(*m_w, state()).setLocalAddress(QHostAddress(QStringLiteral("127.0.0.1")));
    }
    void cleanupTestCase()
    {
        register_phone_discovery({});
        // The dialog goes before the main window, and both go before the peers and the data
        // module.
        m_dialog.reset();
        m_w.reset();
        m_phone2.reset();
        m_phone1.reset();
        m_dm.close();
    }
    void init()
    {
        // Resets the dialogs helper so that last_message and set_next_answer start fresh in every
        // test.
        dialogs::reset();
        m_dialog = std::make_unique<CtiConfigDialog>(state(), m_db.db(), m_dm->settings().user,
                                                     QStringList{QStringLiteral("quorvic")});
        m_dialog->setSystemPorts({});
        m_dialog->show();
        // The dialog's port becomes the first peer's port; typedAddressFindsTheTelephone expects
        // the search window to report this same port.
        dialogEdit("edVoipport")->setText(m_phone1->portText());
        // These known values let closeChangesNothing and applyWithoutAddress show that the fields
        // stayed untouched.
        dialogEdit("edVoipip")->setText(QStringLiteral("192.168.0.99"));
        dialogEdit("edKeyphoneno")->setReadOnly(false);
        dialogEdit("edKeyphoneno")->setText(QStringLiteral("1234"));
    }
    void cleanup() { m_dialog.reset(); }

    // A typed address finds the telephone there; applying fills the
    // dialog's address and extension.
    void typedAddressFindsTheTelephone()
    {
        searchFromDialog([&](PhoneListWindow &w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("Moimstone Phone list"));
            QCOMPARE(w.port(), m_phone1->portText());
            // The own address comes from the network interfaces, never
            // the host name's loopback alias.
            const QString own = child<QLabel>(&w, "labIp")->text();
            QCOMPARE(own, local_ip_address());
            QVERIFY(own != QStringLiteral("127.0.1.1"));
            // A unicast query to the first peer must yield exactly one row.
            QVERIFY(search(w, QStringLiteral("127.0.0.10"), 1));
            QCOMPARE(child<QLabel>(&w, "labMsg")->text(),
                     QStringLiteral("IP : %1     PORT : %2").arg(own, m_phone1->portText()));
            // Column 0 is the row number, 1 the sender's address, 2 the port, 3 the command, 6 the
            // reply and 7 the dial number set with the first peer's --number.
            QCOMPARE(cell(w, 0, 0), QStringLiteral("1"));
            QCOMPARE(cell(w, 0, 1), QStringLiteral("127.0.0.10"));
            QCOMPARE(cell(w, 0, 2), m_phone1->portText());
            QCOMPARE(cell(w, 0, 3), QStringLiteral("QUERYALIVE"));
            QCOMPARE(cell(w, 0, 6), QStringLiteral("OK"));
            QCOMPARE(cell(w, 0, 7), QStringLiteral("2001"));
            QCOMPARE(cell(w, 0, 8), QStringLiteral("SIMPHONE"));
            QCOMPARE(cell(w, 0, 10), QStringLiteral("V1"));
            // Only the telephone at the address was asked.
            QCOMPARE(m_phone2->received(QStringLiteral("QUERYALIVE")).size(), 0);
            // Applying the row hides the window and sets okFlag to 1; the dialog's fields change
            // only after the modal window has returned.
            child<QToolButton>(&w, "sbRegist")->click();
            QVERIFY(!w.isVisible());
            QCOMPARE(w.okFlag(), 1);
        });
        QCOMPARE(dialogEdit("edVoipip")->text(), QStringLiteral("127.0.0.10"));
        QCOMPARE(dialogEdit("edKeyphoneno")->text(), QStringLiteral("2001"));
    }

    // Both telephones answer a broadcast: rows 1 and 2, numbered afresh
    // by every search; a double click applies its row.
    void twoTelephones()
    {
        QString chosenAddress;
        QString chosenNumber;
        searchFromDialog([&](PhoneListWindow &w) {
            QVERIFY(search(w, QStringLiteral("127.255.255.255"), 2));
            // Searching a second time must still give exactly 2 rows. If the list were appended
            // instead of cleared, there would be 4 rows and search would return false.
            QVERIFY(search(w, QStringLiteral("127.255.255.255"), 2));
            QCOMPARE(cell(w, 0, 0), QStringLiteral("1"));
            QCOMPARE(cell(w, 1, 0), QStringLiteral("2"));
            // The order in which the two answers arrive is not fixed, so the addresses are sorted
            // before they are compared.
            QStringList addresses{cell(w, 0, 1), cell(w, 1, 1)};
            addresses.sort();
            QCOMPARE(addresses, (QStringList{QStringLiteral("127.0.0.10"), QStringLiteral("127.0.0.12")}));
            // A fixed size keeps the screenshot the same from run to run.
            w.resize(788, 421);
            QVERIFY(save_shot(&w, QStringLiteral("phone_discovery_two.png")));

            auto *grid = child<QTableView>(&w, "rdgMoimston");
            // The row's values are read before the double click closes the window.
            chosenAddress = cell(w, 1, 1);
            chosenNumber = cell(w, 1, 7);
            const QModelIndex second = grid->model()->index(1, 1);
            grid->setCurrentIndex(second);
            const QPoint at = grid->visualRect(second).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
            QVERIFY(!w.isVisible());
        });
        QCOMPARE(dialogEdit("edVoipip")->text(), chosenAddress);
        QCOMPARE(dialogEdit("edKeyphoneno")->text(), chosenNumber);
        // Each address maps to the number its peer was started with: .10 gives 2001 and .12 gives
        // 2002.
        QCOMPARE(chosenNumber, chosenAddress.endsWith(QLatin1String(".10")) ? QStringLiteral("2001")
                                                                            : QStringLiteral("2002"));
    }

    // "닫기" hands nothing back, also after a search found telephones.
    void closeChangesNothing()
    {
        searchFromDialog([&](PhoneListWindow &w) {
            QVERIFY(search(w, QStringLiteral("127.0.0.10"), 1));
            child<QToolButton>(&w, "sbSelect")->click();
            QVERIFY(!w.isVisible());
            QCOMPARE(w.okFlag(), 0);
        });
        QCOMPARE(dialogEdit("edVoipip")->text(), QStringLiteral("192.168.0.99"));
        QCOMPARE(dialogEdit("edKeyphoneno")->text(), QStringLiteral("1234"));
    }

    // While searching, only telephones' answers from other hosts are
    // listed: neither something from this host (the own query coming back)
    // nor another workstation's query.
    void onlyAnswersFromOtherHosts()
    {
        searchFromDialog([&](PhoneListWindow &w) {
            QVERIFY(search(w, QStringLiteral("127.0.0.10"), 1));
            const quint16 port = quint16(m_phone1->port());
            auto datagram = [](const QString &reply) { return queryAnswer(reply); };
            QUdpSocket own;
            QVERIFY(own.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
            QCOMPARE(own.writeDatagram(datagram(QStringLiteral("OK")), QHostAddress(QStringLiteral("127.0.0.1")), port),
                     qint64(PhoneMessage::kSize));
            QUdpSocket other;
            // The sender is a different host, but its empty reply makes the datagram look like a
            // query rather than an answer.
            QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.14")), 0));
            QCOMPARE(other.writeDatagram(datagram(QString()), QHostAddress(QStringLiteral("127.0.0.1")), port),
                     qint64(PhoneMessage::kSize));
            // A later answer of the telephone shows the two were read.
            QVERIFY(m_phone1->command(QStringLiteral("event QUERYALIVE _ reply=OK dial=2001")));
            auto *grid = child<QTableView>(&w, "rdgMoimston");
            // Two rows mean the first search's row plus the peer's later answer; neither injected
            // datagram was listed.
            QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 2, 10000);
            QCOMPARE(cell(w, 1, 1), QStringLiteral("127.0.0.10"));
            QCOMPARE(cell(w, 1, 0), QStringLiteral("2"));
            child<QToolButton>(&w, "sbSelect")->click();
        });
    }

    // Answers are listed only while the search window is open, and a flood
    // of them fills the list only up to its bound.
    void answersOnlyWhileTheWindowIsOpen()
    {
        const quint16 port = quint16(m_phone1->port());
        searchFromDialog([&](PhoneListWindow &w) {
            QVERIFY(search(w, QStringLiteral("127.0.0.10"), 1));
            for (int i = 0; i < 600; ++i) {
                const QHostAddress sender(QStringLiteral("127.0.%1.%2").arg(1 + i / 200).arg(1 + i % 200));
                const QByteArray answer = queryAnswer(QStringLiteral("OK"), QString::number(3000 + i));
                // Each answer is handed straight to the link, with no socket involved.
                link().takeDatagram(answer, sender, port);
            }
            // Both the state's list and the grid stop at kFoundPhoneLimit, and the last row
            // carries that limit as its number.
            QCOMPARE(int(state().mtUTP.size()), kFoundPhoneLimit);
            auto *grid = child<QTableView>(&w, "rdgMoimston");
            QCOMPARE(grid->model()->rowCount(), kFoundPhoneLimit);
            QCOMPARE(cell(w, kFoundPhoneLimit - 1, 0), QString::number(kFoundPhoneLimit));
            child<QToolButton>(&w, "sbSelect")->click();
        });
        // The window is closed; the link still points at the search target.
        const size_t listed = state().mtUTP.size();
        const QHostAddress other(QStringLiteral("127.0.0.12"));
        // Once the window has closed, an answer from a host other than the search target is
        // refused, and the list keeps its size.
        QVERIFY(!link().takeDatagram(queryAnswer(QStringLiteral("OK")), other, port));
        QCOMPARE(state().mtUTP.size(), listed);
    }

    // Applying on a row without an address says so and keeps the window.
    void applyWithoutAddress()
    {
        searchFromDialog([&](PhoneListWindow &w) {
            // This row has a number but no address and replaces the whole list; refresh rebuilds
            // the grid from the state.
            UtpMessageRow blank;
            blank.mfNO = 1;
            state().mtUTP.assign(1, blank);
            w.refresh();
            // Queues an Ok answer so that the message box does not block the test.
            dialogs::set_next_answer(QMessageBox::Ok);
            child<QToolButton>(&w, "sbRegist")->click();
            // The expected message includes its trailing space. The window stays open and okFlag
            // stays 0.
            QCOMPARE(dialogs::last_message(), QStringLiteral("전화번호 검색이 되지 않았거나 준비되지 않았습니다 "));
            QVERIFY(w.isVisible());
            QCOMPARE(w.okFlag(), 0);
        });
        QCOMPARE(dialogEdit("edVoipip")->text(), QStringLiteral("192.168.0.99"));
    }
};

// QTEST_MAIN creates the application and runs the private slots in order; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPhoneDiscovery)
#include "tst_phone_discovery.moc"

/*
 * Tests the dial window, the ring window and the call log's delete-scope dialog against the test
 * database and a main window, with FakeCentrex put in place of the centrex control by
 * register_centrex_dialer. Each dial test builds its window through shownDialWindow, which writes
 * the device kind into the shared TelephonyState before the window is made. init puts back the
 * dialogs, the fake, the CTI settings, the dial target and the state label, so no test sees
 * another's leftovers. Centrex outside lines are rows of the items table written by
 * setOutsideLine. Modal windows are answered by ModalAnswerer callbacks that read their widgets
 * and then click them shut.
 */
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "data/record_set.h"
#include "shell/main_window.h"
#include "telephony/main_telephony.h"
#include "telephony/outgoing_call.h"
#include "telephony/recent_calls.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/call_log_delete_dialog.h"
#include "telephony/windows/dial_window.h"
#include "widgets/dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace quorvic;
using namespace qtest;

namespace {

// The centrex control as the dial window drives it: every call recorded.
class FakeCentrex : public CentrexDialer
{
public:
    // Returned by lineBusy. When it is true, sbTel is expected to give a hang-up instead of a
    // call.
    bool busy = false;
    // Handed back unchanged by remoteLogin. Every shown test leaves it at 1, and the centrex rows
    // then expect the remote call to follow the login.
    std::optional<int> loginResult = 1;
    // The log of every call the dial window made. centrexLines compares it joined with '|'. init
    // clears it by assigning a fresh FakeCentrex.
    QStringList calls;
    bool lineBusy() const override { return busy; }
    void clickToCall(const QString &number) override { calls << QStringLiteral("click ") + number; }
    void hangUp() override { calls << QStringLiteral("hangup"); }
    std::optional<int> remoteLogin(const QString &id, const QString &password, const QString &domain) override
    {
        // The password is logged only as "pw" or "-", so the expected strings never hold its
        // value. An empty domain is logged as "-", as in "login 07011112222 pw -".
        calls << QStringLiteral("login %1 %2 %3").arg(id, password.isEmpty() ? QStringLiteral("-") : QStringLiteral("pw"),
                                                      domain.isEmpty() ? QStringLiteral("-") : domain);
        return loginResult;
    }
    bool remoteCall(const QString &a, const QString &b, const QString &c, const QString &d) override
    {
        // The arguments are logged in order. The third is in brackets so that an empty value still
        // shows, as "[]".
        calls << QStringLiteral("remote %1 %2 [%3] %4").arg(a, b, c, d);
        return true;
    }
    void markRemoteCall(const QString &target) override { calls << QStringLiteral("mark ") + target; }
};

// Gives the cbTel combo's items joined by '|' and then " @" and the current index. For example,
// "|회. 031) 777-1212 @1" is an empty first item, the phone as the second item, and the second item
// selected. w must hold a combo named cbTel.
QString combo_items(QWidget *w)
{
    auto *cb = w->findChild<QComboBox *>(QStringLiteral("cbTel"));
    QStringList items;
    for (int i = 0; i < cb->count(); ++i)
        items << cb->itemText(i);
    return items.join(QLatin1Char('|')) + QStringLiteral(" @") + QString::number(cb->currentIndex());
}

} // namespace

// The dial window, the ring window and the call log's delete-scope dialog
// as the user meets them: keypad, short numbers, device kinds that only
// close, the centrex's line choice, dragging, the openers' number lists,
// the ring window's delayed sound and its closing of the dial window.
class TestDialWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
    TestDatabase m_db;
    std::unique_ptr<TempProgramFolder> m_home;
    ConnectedDataModule m_dm;
    std::unique_ptr<MainWindow> m_w;
    FakeCentrex m_centrex;

    TelephonyState &state() { return telephony_state(*m_dm); }
    MainTelephony &tel() { return main_telephony(*m_w); }

    // The device kind is written before the window is made. setNumbers gets an empty first entry
    // and selects the given number at index 1. A window that never becomes exposed gives nullptr,
    // so every caller checks the result with QVERIFY.
    std::unique_ptr<DialWindow> shownDialWindow(int kind, const QString &number)
    {
        state().cti.device_offset = kind;
        auto w = std::make_unique<DialWindow>(*m_dm, state());
        w->setNumbers({QString(), number}, 1);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        return w;
    }
    // Deletes any earlier row of the same slot for user u01 and item 9 before inserting, so
    // repeated data rows replace the line instead of adding a second one. The row's OID is
    // "line-<slot>".
    void setOutsideLine(int slot, const QString &title, const QString &doc, const QString &gubun,
                        const QString &ext1doc, int ext1num)
    {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("DELETE FROM items WHERE userid = 'u01' AND itemoid = 9 AND sortno = ?"));
        q.addBindValue(slot);
        QVERIFY(q.exec());
        q.prepare(QStringLiteral("INSERT INTO items (OID, USERID, OFFICEID, ITEMOID, SORTNO, DOC, EXT1GUBUN, "
                                 "EXT1TITLE, EXT1DOC, EXT1NUM) VALUES (?, 'u01', 'o1', 9, ?, ?, ?, ?, ?, ?)"));
        // The values are bound in the INSERT's column order after its literal user, office and
        // item: doc goes to DOC, gubun to EXT1GUBUN, title to EXT1TITLE, then EXT1DOC and EXT1NUM.
        for (const QVariant &v : QVariantList{QStringLiteral("line-%1").arg(slot), slot, doc, gubun, title, ext1doc,
                                               ext1num})
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastQuery()));
    }

private slots:
    void initTestCase()
    {
        // The program is opened first. The user id u01 set here must match the userid that
        // setOutsideLine writes.
        QTEST_OPEN_PROGRAM(m_config, m_home, m_db, m_dm);
        m_dm->settings().user.USERID = QStringLiteral("u01");
        m_dm->settings().user.NAME = QStringLiteral("상담원");
        m_w = std::make_unique<MainWindow>();
        // The main window neither ends the application nor asks before closing, so cleanupTestCase
        // can destroy it.
        m_w->setQuitOnClose(false);
        m_w->setCloseWithoutAsking(true);
        m_w->resize(1000, 700);
        // Calling tel() makes the telephony part of the main window before any test uses it.
        tel();
        // The factory ignores the window it is given and always hands back the test's single fake.
        register_centrex_dialer([this](MainWindow *) { return &m_centrex; });
    }
    void cleanupTestCase()
    {
        // The factory is removed before the window and the data module go, so nothing is left
        // holding the fake.
        register_centrex_dialer({});
        m_w.reset();
        m_dm.close();
    }
    void init()
    {
        dialogs::reset();
        // A fresh fake empties the call log and puts busy back to false and loginResult back to 1.
        m_centrex = FakeCentrex();
        state().cti = CtiSettings();
        // ringWindowSound expects this file to play once the ring window's delay has passed.
        state().cti.cti_connect_sound2_file = QStringLiteral("/snd/dingdong.wav");
        state().serverDeviceKind = 0;
        state().dialTarget.clear();
        // Clears the state label, so the labState checks start from an empty text.
        tel().setStateText(QString(), Qt::white);
    }
    // ringWindowSound fixes the clock. Clearing the override after every test gives the others the
    // real time again.
    void cleanup() { Clock::clearOverride(); }

    // ------------------------------------------------------------ the number box

    void keypadStopsAtTwenty()
    {
        auto w = shownDialWindow(4, QString());
        QVERIFY(w);
        w->findChild<QToolButton *>(QStringLiteral("sbClear"))->click();
        const QStringList keys{"sbNum1", "sbNum2", "sbNumStar", "sbNum0", "sbNumSharp"};
        // The 25 clicks cycle through the five keys, but only the first 20 characters are kept:
        // four rounds of "12*0#".
        for (int i = 0; i < 25; ++i)
            w->findChild<QToolButton *>(keys.at(i % keys.size()))->click();
        QCOMPARE(w->numberBox()->currentText(), QStringLiteral("12*0#12*0#12*0#12*0#"));
        // Typing is held to the same length.
        w->numberBox()->lineEdit()->clear();
        // 22 digits are typed, and the box keeps kMaxNumberLength of them, the same limit the
        // keypad reached.
        QTest::keyClicks(w->numberBox()->lineEdit(), QStringLiteral("0101234567890123456789"));
        QCOMPARE(w->numberBox()->currentText().size(), DialWindow::kMaxNumberLength);
        w->findChild<QToolButton *>(QStringLiteral("sbClear"))->click();
        QVERIFY(w->numberBox()->currentText().isEmpty());
    }

    void shortNumberStaysOpen()
    {
        // A two-digit number is refused with kDialNumberTooShort. The window stays open and no
        // dial target is taken.
        auto w = shownDialWindow(4, QStringLiteral("12"));
        QVERIFY(w);
        w->findChild<QPushButton *>(QStringLiteral("sbTel"))->click();
        QCOMPARE(dialogs::last_message(), kDialNumberTooShort);
        QVERIFY(w->isVisible());
        QVERIFY(state().dialTarget.TELNO.isEmpty());
    }

    // The kinds 15, 0 and 17 run with serverDeviceKind left at 0. Pressing dial only closes the
    // window.
    void kindsThatOnlyClose_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("IP exchange 15") << 15;
        QTest::newRow("no device") << 0;
        QTest::newRow("central server kind 17") << 17;
    }
    void kindsThatOnlyClose()
    {
        QFETCH(int, kind);
        auto w = shownDialWindow(kind, QStringLiteral("02-555-0101"));
        QVERIFY(w);
        w->findChild<QPushButton *>(QStringLiteral("sbTel"))->click();
        QVERIFY(!w->isVisible());
        QVERIFY(dialogs::messages().isEmpty());
        QVERIFY(m_centrex.calls.isEmpty());
        QCOMPARE(m_w->findChild<QLabel *>(QStringLiteral("labState"))->text(), QString());
        // The dial target takes the window's record with the number.
        QCOMPARE(state().dialTarget.SUBAL, kDirectionOutgoing);
        QVERIFY(state().dialTarget.TELNO.contains(QLatin1String("555")));
    }

    // Kind 17 with a server-reported kind of 16 is expected to act like kind 16. Only kind 11 also
    // shows the ring window.
    void unbuiltLinksSayNotAvailable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("serverKind");
        QTest::newRow("exchange manager interface") << 16 << 0;
        QTest::newRow("central server reports the exchange") << 17 << 16;
        QTest::newRow("USB box of the phoneCall model") << 11 << 0;
    }
    void unbuiltLinksSayNotAvailable()
    {
        QFETCH(int, kind);
        QFETCH(int, serverKind);
        state().serverDeviceKind = serverKind;
        // The device model is set for every row.
        state().cti.cti_device_in_model = QStringLiteral("13h: SPCID-M2");
        bool ringSeen = false;
        // Clicking OK ends the ring window's modal run. ringSeen records whether it appeared at
        // all.
        ModalAnswerer answer([&](QWidget *m) {
            if (m->objectName() == QLatin1String("frmCtiHangup_ring")) {
                ringSeen = true;
                m->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
            }
        });
        auto w = shownDialWindow(kind, QStringLiteral("01012345678"));
        QVERIFY(w);
        w->findChild<QPushButton *>(QStringLiteral("sbTel"))->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(m_w->findChild<QLabel *>(QStringLiteral("labState"))->text(), kDeviceNotAvailableText);
        QCOMPARE(ringSeen, kind == 11);
    }

    // ------------------------------------------------------------ centrex lines

    void centrexLines_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("doc");
        QTest::addColumn<QString>("gubun");
        QTest::addColumn<QString>("ext1doc");
        QTest::addColumn<int>("ext1num");
        QTest::addColumn<QString>("id070");
        QTest::addColumn<int>("firstring");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("message");
        QTest::newRow("own line") << 0 << "" << "" << "" << "" << 0 << "" << 0 << "click 010)1234-5678" << "";
        QTest::newRow("line 2 without a title") << 2 << "" << "301" << "" << "pw" << 1 << "" << 0
                                                << "click 010)1234-5678" << "";
        // A line with a title but neither DOC nor EXT1GUBUN, or with no password in EXT1DOC, makes
        // no centrex call and gives kOutsideLineNotSet.
        QTest::newRow("line without DOC and EXT1GUBUN") << 2 << "지점" << "" << "" << "pw" << 0 << "" << 0 << ""
                                                        << kOutsideLineNotSet;
        QTest::newRow("line without password") << 2 << "지점" << "301" << "07011112222" << "" << 0 << "" << 0 << ""
                                               << kOutsideLineNotSet;
        // The login id is DOC with its dash removed, "02-301" becoming "02301", and the domain is
        // cti_lg_ip. The eight-character 070 id goes first in the remote call, and firstring is 0.
        QTest::newRow("login by the line's number, 070 id of 8")
            << 3 << "본사" << "02-301" << "" << "pw" << 1 << "07012345" << 0
            << "login 02301 pw dcs.example|remote 07012345 RNUM [] 01012345678|mark 01012345678" << "";
        // With DOC empty, EXT1GUBUN "070-1111-2222" gives the login id "07011112222", logged with
        // the domain "-". With a seven-character id and firstring 1, the remote call gets the
        // callee number first and 201 last.
        QTest::newRow("login by EXT1GUBUN, 070 id of 7, callee first")
            << 3 << "본사" << "" << "070-1111-2222" << "pw" << 0 << "0701234" << 1
            << "login 07011112222 pw -|remote 01012345678 RNUM [] 201|mark 01012345678" << "";
    }
    void centrexLines()
    {
        QFETCH(int, line);
        QFETCH(QString, title);
        QFETCH(QString, doc);
        QFETCH(QString, gubun);
        QFETCH(QString, ext1doc);
        QFETCH(int, ext1num);
        QFETCH(QString, id070);
        QFETCH(int, firstring);
        QFETCH(QString, calls);
        QFETCH(QString, message);
        if (line > 0)
            setOutsideLine(line, title, doc, gubun, ext1doc, ext1num);
        state().cti.cti_lg_070id = id070;
        state().cti.cti_lg_id = QStringLiteral("2-0-1");
        state().cti.cti_lg_ip = QStringLiteral("dcs.example");
        state().cti.cti_remotecall_firstring = firstring;
        auto w = shownDialWindow(1, QStringLiteral("010-1234-5678"));
        QVERIFY(w);
        // Kind 1 shows the line buttons, and the window is 305 pixels high. Kind 4 in
        // lineButtonsOnlyForCentrex gives 270.
        QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("rbTel3"))->isVisible());
        QCOMPARE(w->height(), 305);
        if (line > 0)
            w->findChild<QRadioButton *>(QStringLiteral("rbTel%1").arg(line))->click();
        // lineNumber reports the checked button, which is 0 when no line button was clicked.
        QCOMPARE(w->lineNumber(), line);
        w->findChild<QPushButton *>(QStringLiteral("sbTel"))->click();
        QCOMPARE(m_centrex.calls.join(QLatin1Char('|')), calls);
        QCOMPARE(dialogs::last_message(), message);
        // The window closes after every attempt, including the refused ones.
        QVERIFY(!w->isVisible()); // closed after every attempt
        // The centrex's ring event makes the call's record.
        QVERIFY(state().dialTarget.TELNO.isEmpty());
    }

    void centrexBusyAndHangUp()
    {
        // While the line is busy, the two clicks together log exactly one hang-up and no call.
        m_centrex.busy = true;
        auto w = shownDialWindow(2, QStringLiteral("010-1234-5678"));
        QVERIFY(w);
        w->findChild<QPushButton *>(QStringLiteral("sbCancel"))->click();
        QVERIFY(w->isVisible()); // a hang-up leaves the window open
        w->findChild<QPushButton *>(QStringLiteral("sbTel"))->click();
        QCOMPARE(m_centrex.calls, QStringList{QStringLiteral("hangup")});
        QVERIFY(dialogs::messages().isEmpty());
        QVERIFY(!w->isVisible());
    }

    void lineButtonsOnlyForCentrex()
    {
        auto w = shownDialWindow(4, QStringLiteral("02-555-0101"));
        QVERIFY(w);
        QVERIFY(!w->findChild<QRadioButton *>(QStringLiteral("rbTel0"))->isVisible());
        QCOMPARE(w->height(), 270);
        QVERIFY(save_shot(w.get(), QStringLiteral("dial_window.png")));
        w->close();
        // Two lines are written before the centrex window is made, so rbTel1 shows the first
        // line's EXT1TITLE.
        setOutsideLine(1, QStringLiteral("본사 대표"), QStringLiteral("301"), QString(), QStringLiteral("pw"), 1);
        setOutsideLine(2, QStringLiteral("지점"), QStringLiteral("302"), QString(), QStringLiteral("pw"), 1);
        auto c = shownDialWindow(1, QStringLiteral("02-555-0101"));
        QVERIFY(c);
        c->setMember(QStringLiteral("m-1"), QStringLiteral("김철수"), QStringLiteral("한빛협동조합"));
        QCOMPARE(c->findChild<QRadioButton *>(QStringLiteral("rbTel1"))->text(), QStringLiteral("본사 대표"));
        // Setting the member does not change the line choice: the own line stays checked.
        QVERIFY(c->findChild<QRadioButton *>(QStringLiteral("rbTel0"))->isChecked());
        QVERIFY(save_shot(c.get(), QStringLiteral("dial_window_lines.png")));
    }

    // ------------------------------------------------------------ dragging

    void dragKeepsWithinTheWorkArea()
    {
        auto w = shownDialWindow(4, QStringLiteral("123"));
        QVERIFY(w);
        w->move(200, 100);
        QTRY_COMPARE(w->pos(), QPoint(200, 100));
        auto *img = w->findChild<QLabel *>(QStringLiteral("imgPhone"));
        // The press point (20, 10) in the phone image is the point every later drag is measured
        // from.
        QTest::mousePress(img, Qt::LeftButton, {}, QPoint(20, 10));
        // Towards the top: the top would come within 5 pixels, so it stays;
        // the left follows the mouse.
        QMouseEvent move(QEvent::MouseMove, QPointF(70, -200), img->mapToGlobal(QPointF(70, -200)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(img, &move);
        // The move is 50 across and 210 up from the press. The left goes from 200 to 250, but a
        // top of -110 would come within 5 pixels of the area's top, so the top stays at 100.
        QCOMPARE(w->pos(), QPoint(250, 100));
        // Within the area both follow.
        w->dragWindow(QPoint(10, 30));
        // (10, 30) less the press point (20, 10) is (-10, 20), so the window goes from (250, 100)
        // to (240, 120).
        QCOMPARE(w->pos(), QPoint(240, 120));
        // Far beyond the right edge: the left stays.
        const int width = w->screen()->availableGeometry().width();
        // Moving across by the whole available width would carry the window past the right edge,
        // so the left stays. The vertical offset is 0, so the top stays too.
        w->dragWindow(QPoint(20 + width, 10));
        QCOMPARE(w->pos(), QPoint(240, 120));
        QTest::mouseRelease(img, Qt::LeftButton, {}, QPoint(20, 10));
        // The release itself moves nothing.
        QCOMPARE(w->pos(), QPoint(240, 120));
    }

    // ------------------------------------------------------------ openers

    void dialWindowItems_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("phones"); // HPHONE TEL1 TEL2 TEL3
        QTest::addColumn<QStringList>("items");
        // HPHONE is labelled "휴.", TEL1 "집.", and TEL2 and TEL3 "회.". The first item is always the
        // given number, which is empty when no number is given.
        QTest::newRow("all four") << "" << QStringList{"010)1234-5678", "02) 555-0101", "031) 777-1212", "1588-0000"}
                                  << QStringList{"", "휴. 010)1234-5678", "집. 02) 555-0101", "회. 031) 777-1212",
                                                 "회. 1588-0000"};
        // A TEL1 of only spaces is dropped like an empty one.
        QTest::newRow("only TEL2") << "" << QStringList{"", "  ", "031) 777-1212", ""}
                                   << QStringList{"", "회. 031) 777-1212"};
        QTest::newRow("given number, trimmed values")
            << "0212345678" << QStringList{" 010)1234-5678 ", "", "", ""}
            << QStringList{"0212345678", "휴. 010)1234-5678"};
        // With no member numbers, only the given number is listed.
        QTest::newRow("no numbers") << "114" << QStringList{"", "", "", ""} << QStringList{"114"};
    }
    void dialWindowItems()
    {
        QFETCH(QString, number);
        QFETCH(QStringList, phones);
        QFETCH(QStringList, items);
        QCOMPARE(dial_window_items(number, phones.at(0), phones.at(1), phones.at(2), phones.at(3)), items);
    }

    void openDialWindowForMember()
    {
        // The doubled quote is stored as one quote, and the office's % and _ are kept as they are.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, OFFICE, ADDR, AGE, HPHONE, TEL1, TEL2, TEL3) VALUES "
            "('m-dial', '오''하나', '한빛%_조합', '서울', 37, '', '', '031) 777-1212', '')")));
        RecordSet rs(m_dm->db());
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM addr WHERE OID = 'm-dial' ORDER BY ID")));
        QString seen;
        QString name;
        QString addroid;
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmCtiHangup"))
                return;
            seen = combo_items(w);
            name = w->findChild<QLabel *>(QStringLiteral("labName"))->text();
            addroid = w->findChild<QLabel *>(QStringLiteral("labAddroid"))->text();
            w->findChild<QPushButton *>(QStringLiteral("sbClose"))->click();
        });
        // An empty number with a member's record gives an empty first item, with the member's one
        // phone selected at index 1. The dial target takes the member's id, office and age, the
        // age as the text "37".
        open_dial_window(QString(), &rs);
        QCOMPARE(seen, QStringLiteral("|회. 031) 777-1212 @1"));
        QCOMPARE(name, QStringLiteral("오'하나"));
        QCOMPARE(addroid, QStringLiteral("m-dial"));
        const CallRecord &target = state().dialTarget;
        QCOMPARE(target.SUBAL, kDirectionOutgoing);
        QCOMPARE(target.ADDROID, QStringLiteral("m-dial"));
        QCOMPARE(target.OFFICE, QStringLiteral("한빛%_조합"));
        QCOMPARE(target.AGE, QStringLiteral("37"));
        // Without a member only the given number.
        open_dial_window(QStringLiteral("0212345678"), nullptr);
        QCOMPARE(seen, QStringLiteral("0212345678 @0"));
        QVERIFY(state().dialTarget.ADDROID.isEmpty());
        QVERIFY(!m_dm->forms().frmCtiHangup);
    }

    void recentCallLineOpensTheDialWindow()
    {
        QComboBox *cb = tel().recentCalls();
        cb->clear();
        // A recent unknown incoming call's line, when opened from the combo's pmCti menu, gives
        // the dial window that number at index 1 and the name "..".
        tel().addRecentCall(RecentIncomingUnknown, format_caller_line(QStringLiteral("02) 555-0101")));
        QString seen;
        QString labName;
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmCtiHangup"))
                return;
            seen = combo_items(w);
            labName = w->findChild<QLabel *>(QStringLiteral("labName"))->text();
            w->findChild<QPushButton *>(QStringLiteral("sbClose"))->click();
        });
        cb->findChild<QMenu *>(QStringLiteral("pmCti"))->findChild<QAction *>(QStringLiteral("nnCti_hangup"))->trigger();
        QCOMPARE(seen, QStringLiteral("|02) 555-0101 @1"));
        QCOMPARE(labName, QStringLiteral(".."));
    }

    // ------------------------------------------------------------ ring window

    void ringWindowSound_data()
    {
        QTest::addColumn<int>("sound");
        QTest::newRow("sound on") << 1;
        QTest::newRow("sound off") << 0;
    }
    void ringWindowSound()
    {
        QFETCH(int, sound);
        // The clock is fixed, so only Clock::advance can let the ring window's sound delay pass.
        Clock::setOverride(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        state().cti.cti_connect_sound = sound;
        MainTelephony &t = tel();
        // A distinct sound is played first, so lastSound shows whether the ring window's sound has
        // played since.
        t.playSound(QStringLiteral("/snd/none.wav"), SoundUse::RingWindow);
        // A dial window already open, which the ring window is expected to close.
        auto dial = shownDialWindow(11, QStringLiteral("123"));
        QVERIFY(dial);
        RingWindow ring(*m_dm, state());
        ring.setNumber(QStringLiteral("&8205#"));
        ring.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ring));
        // The open dial window is closed once the event loop runs.
        QTRY_VERIFY(!dial->isVisible());
        // A sound is waiting only when cti_connect_sound is 1.
        QCOMPARE(ring.soundPending(), sound == 1);
        // A real wait while the fixed clock stands still: the ring sound must not have played yet.
        QTest::qWait(120);
        QCOMPARE(t.lastSound(), QStringLiteral("/snd/none.wav"));
        // Advancing by kSoundDelayMs lets the waiting sound play the file set in init.
        Clock::advance(RingWindow::kSoundDelayMs);
        if (sound == 1) {
            QTRY_COMPARE(t.lastSound(), QStringLiteral("/snd/dingdong.wav"));
            QVERIFY(!ring.soundPending());
            QVERIFY(save_shot(&ring, QStringLiteral("ring_window.png")));
        } else {
            QTest::qWait(120);
            QCOMPARE(t.lastSound(), QStringLiteral("/snd/none.wav"));
        }
        // While it is shown, the ring window is the one held in the forms as frmCtiHangup_ring.
        QCOMPARE(m_dm->forms().frmCtiHangup_ring.data(), &ring);
        // A second ring window does not open while this one is there.
        show_ring_form();
        ring.findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
        QVERIFY(!ring.isVisible());
    }

    // ------------------------------------------------------------ delete scope

    void deleteScopeDialog_data()
    {
        QTest::addColumn<QString>("choice"); // radio button to check, or "" for none
        QTest::addColumn<QString>("action"); // bcmdDelete, bcmdCancel, close
        QTest::addColumn<int>("result");
        // The scopes: left untouched, rbAlone stays checked and gives 0; rbBlock gives 1; rbSelect
        // gives 2; cancelling or closing gives -1.
        QTest::newRow("untouched") << "" << "bcmdDelete" << 0;
        QTest::newRow("marked rows") << "rbBlock" << "bcmdDelete" << 1;
        QTest::newRow("all found rows") << "rbSelect" << "bcmdDelete" << 2;
        QTest::newRow("cancel") << "rbSelect" << "bcmdCancel" << -1;
        QTest::newRow("closed") << "rbBlock" << "close" << -1;
    }
    void deleteScopeDialog()
    {
        QFETCH(QString, choice);
        QFETCH(QString, action);
        QFETCH(int, result);
        CallLogDeleteScopeDialog dialog(m_w.get());
        bool shot = false;
        // Only this dialog is answered. The screenshot is taken once, for the untouched row.
        ModalAnswerer answer([&](QWidget *w) {
            if (w != &dialog)
                return;
            QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("rbAlone"))->isChecked());
            if (!shot && choice.isEmpty())
                shot = save_shot(w, QStringLiteral("call_log_delete_scope.png"));
            if (!choice.isEmpty())
                w->findChild<QRadioButton *>(choice)->setChecked(true);
            if (action == QLatin1String("close"))
                w->close();
            else
                w->findChild<QPushButton *>(action)->click();
        });
        // exec returns once the answerer has clicked or closed the dialog.
        dialog.exec();
        QCOMPARE(dialog.scope(), result);
    }
};

QTEST_MAIN(TestDialWindow)
#include "tst_dial_window.moc"

// The composer's recipient lists against a fresh test database: the number
// fields of the three pages, single and bulk additions, removal, the check
// before a send, the member search panel of the hosted composer (quick and
// detailed search, double click, add-all with its options) and the
// one-recipient opener of the main window.
#include "base/phone_text.h"
#include "data/data_module.h"
#include "data/record_set.h"
#include "members/windows/record_editor.h"
#include "messaging/recipient_items.h"
#include "messaging/windows/message_composer.h"
#include "shell/view_registry.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace quorvic;

namespace {

// Gathers the text of every row in list order, so a comparison catches wrong order and duplicates
// as well as wrong content.
QStringList items_of(QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Clicks a label the way a user does (the labels act on release).
void click_label(QWidget *composer, const char *name)
{
    // The name passed in also serves as the failure message when the label is missing.
    auto *label = composer->findChild<QLabel *>(QLatin1String(name));
    QVERIFY2(label, name);
    QTest::mouseClick(label, Qt::LeftButton);
}

} // namespace

// Each slot builds its own composer, while the database, program folder and data module are shared
// and opened once in initTestCase. The seven member rows inserted there are only read afterwards,
// so every test can count on the same names, numbers and owners.
class TestComposerRecipients : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Filled once in initTestCase; the member panel and every add-all read its addr rows.
    qtest::TestDatabase m_db;
    // Program folder the data module is opened with; setMode writes the sending mode into its
    // system folder.
    qtest::TempProgramFolder m_home;
    // Connected to m_db and m_home in initTestCase and closed in cleanupTestCase; its settings
    // hold the session user that the scope test changes and restores.
    qtest::ConnectedDataModule m_dm;

    // Writes a one-key ini with CRLF line ends; init puts mode 3 in place before each test, and
    // validateMessage writes 1 or 2 over it.
    void setMode(int mode)
    {
        QVERIFY(m_home.writeFile(QStringLiteral("system/smsclient.ini"),
                                 "[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=" + QByteArray::number(mode) + "\r\n"));
    }

    // A free composer (no member panel), shown on the page.
    std::unique_ptr<MessageComposer> freeComposer(ComposerPage page)
    {
        // Hosted 0 with a hidden pnNames is the same pair oneRecipientOpener checks to recognise a
        // free window.
        auto composer = std::make_unique<MessageComposer>();
        composer->setHosted(0);
        composer->findChild<QWidget *>(QStringLiteral("pnNames"))->hide();
        // The page is set before showing, so the composer comes up on the page whose list and
        // fields the test then uses.
        composer->setActivePage(page);
        composer->resize(900, 640);
        composer->show();
        return composer;
    }

    // A hosted composer with its member panel, its query open.
    std::unique_ptr<MessageComposer> hostedComposer(ComposerPage page)
    {
        // Unlike freeComposer, the hosted state and the pnNames panel are left as the composer
        // makes them, so the member grid, its query and the search controls are present.
        auto composer = std::make_unique<MessageComposer>();
        composer->setActivePage(page);
        composer->resize(1180, 720);
        composer->show();
        return composer;
    }

    QStringList namesOf(MessageComposer &composer)
    {
        // fetchAll comes first so rowCount covers every matching row; the names come back in the
        // query's own order, which the panel tests compare against.
        RecordSet *rs = composer.memberQuery();
        rs->fetchAll();
        QStringList names;
        for (int row = 0; row < rs->rowCount(); ++row)
            names << rs->value(row, QStringLiteral("NAME")).toString();
        return names;
    }

    // Runs the add-all with the options dialog answered.
    void addAll(MessageComposer &composer, bool fromCurrent, bool withHome)
    {
        // Set only when the options dialog actually appeared; QVERIFY(asked) fails the caller when
        // add-all adds without asking.
        bool asked = false;
        // The answerer sees every modal widget; the object-name check leaves any other dialog
        // unanswered.
        qtest::ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmSmsSend_mode"))
                return;
            asked = true;
            // cbAfter starts the add-all at the current member row instead of the first, and
            // cbHome also adds the TEL1 column, as addAllFromTheCurrentRow and
            // addAllWithHomeNumbers show.
            w->findChild<QCheckBox *>(QStringLiteral("cbAfter"))->setChecked(fromCurrent);
            w->findChild<QCheckBox *>(QStringLiteral("cbHome"))->setChecked(withHome);
            w->findChild<QPushButton *>(QStringLiteral("bcmdSend"))->click();
        });
        // The answerer stays alive to the end of this function, so it is in place while the click
        // opens the dialog.
        composer.findChild<QPushButton *>(QStringLiteral("sbAddhphone"))->click();
        QVERIFY(asked);
    }

private slots:
    void initTestCase()
    {
        // Qt's settings on platforms that read XDG_CONFIG_HOME now land in the temporary
        // directory, so the run neither reads nor changes the user's own configuration.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QTEST_REQUIRE_DB(m_db);
        // The module's error text becomes the failure message when it cannot open.
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        register_composer_views();
        // The member records give the composer their search dialog.
        register_member_dialogs();
        // Members of two owners in two teams; names in Hangul, one with a quote, a home
        // number holding a mobile number, fax numbers of several lengths.
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO addr (OID, NAME, HPHONE, TEL1, FAX2, OFFICE, DDNAME, SOSOCK) VALUES "
            "('c01', '가나다', '010-1111-0001', '010-2222-0001', '02-123-4567', '한빛협동조합', '김철수', '1팀'),"
            "('c02', '나라', '010-1111-0002', '02-555-0002', '123456', '새벽상사', '이영희', '1팀'),"
            "('c03', '다솜', '011-111-0003', '', '1234-5678', '한빛협동조합', '이영희', '2팀'),"
            "('c04', '라온', '', '010-2222-0004', '', 'Acme''s', '김철수', '1팀'),"
            "('c05', '마루', '010-1111-0005', '', '031-123-4567', '새벽상사', '이영희', '2팀'),"
            "('c06', '바다', '010-1111-0006', '', '', '100%상사', '이영희', ''),"
            "('c07', 'O''Neil', '010-1111-0007', '', '', 'Dublin Co', '이영희', '2팀')")));
    }
    void init()
    {
        // Clears the recorded messages so each test's checks on dialogs::messages start from an
        // empty record.
        dialogs::reset();
        set_phone_autoform(1);
        // Mode 3 is the default for every test; only validateMessage writes another mode.
        setMode(3);
    }
    void cleanupTestCase() { m_dm.close(); }

    // ------------------------------------------------------------ number fields

    void typedNumberTwice()
    {
        // A free composer, so only the recipient fields and lists are involved.
        auto composer = freeComposer(ComposerPage::Sms);
        auto *edTel = composer->findChild<QLineEdit *>(QStringLiteral("edTel"));
        QTest::keyClicks(edTel, QStringLiteral("010-1234-5678"));
        composer->findChild<QToolButton *>(QStringLiteral("sbSmsadd"))->click();
        // A typed number is listed under a fixed label padded to eight bytes, with the number as
        // the phone format lays it out: the typed 010-1234-5678 is stored as 010)1234-5678.
        QCOMPARE(items_of(composer->recipientList(ComposerPage::Sms)), QStringList{QStringLiteral("수신자  :010)1234-5678")});
        // labTel shows the count of the text page's list.
        QCOMPARE(composer->findChild<QLabel *>(QStringLiteral("labTel"))->text(), QStringLiteral("1"));
        QVERIFY(edTel->text().isEmpty());
        QVERIFY(dialogs::messages().isEmpty());
        // Again, this time with Enter in the field.
        QTest::keyClicks(edTel, QStringLiteral("010-1234-5678"));
        // The duplicate message is modal, so its answer is queued before the key press that raises
        // it.
        dialogs::set_next_answer(QMessageBox::Ok);
        QTest::keyClick(edTel, Qt::Key_Return);
        // The same number typed again is refused with a message, yet the field still empties and
        // the list keeps one item.
        QCOMPARE(dialogs::last_message(), QStringLiteral("이미 등록된 번호 입니다"));
        QCOMPARE(composer->recipientList(ComposerPage::Sms)->count(), 1);
        QVERIFY(edTel->text().isEmpty());
        QVERIFY(qtest::save_shot(composer.get(), QStringLiteral("frmSmsMain_recipients.png")));
    }

    void numberFields_data()
    {
        // page is the ComposerPage value: 0 text, 1 voice, 2 fax.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted by the field test
        QTest::addColumn<QString>("item");    // empty: not added
        // A 070 number passes the field test on the text page but is not added, while the voice
        // page adds it.
        QTest::newRow("070 on the text page") << int(ComposerPage::Sms) << QStringLiteral("070-1234-5678") << QString()
                                              << QString();
        QTest::newRow("070 on the voice page") << int(ComposerPage::Voice) << QStringLiteral("070-1234-5678")
                                               << QString() << QStringLiteral("수신자  :%1");
        // Nine digits fail the field test on both pages, with or without dashes.
        QTest::newRow("9 digits on the text page") << int(ComposerPage::Sms) << QStringLiteral("010123456")
                                                   << QStringLiteral("전화번호를 다시 확인해 주세요") << QString();
        QTest::newRow("9 digits on the voice page") << int(ComposerPage::Voice) << QStringLiteral("010-123-456")
                                                     << QStringLiteral("전화번호를 다시 확인해 주세요") << QString();
        // A Seoul number is refused on the text page but accepted on the fax page in the next row.
        QTest::newRow("a Seoul number on the text page") << int(ComposerPage::Sms) << QStringLiteral("02-123-4567")
                                                         << QStringLiteral("전화번호를 다시 확인해 주세요") << QString();
        QTest::newRow("fax number") << int(ComposerPage::Fax) << QStringLiteral("02-123-4567") << QString()
                                    << QStringLiteral("수신자  :%1");
        // Six digits fail the fax field, although faxPage shows a six-byte fax taken by a double
        // click.
        QTest::newRow("fax too short") << int(ComposerPage::Fax) << QStringLiteral("123456")
                                       << QStringLiteral("팩스번호를 다시 확인해 주세요") << QString();
    }
    void numberFields()
    {
        QFETCH(int, page);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, item);
        auto composer = freeComposer(ComposerPage(page));
        // Field names carry the page number except on page 0: edTel, edTel1, edTel2.
        const QString suffix = page == 0 ? QString() : QString::number(page);
        auto *edit = composer->findChild<QLineEdit *>(QStringLiteral("edTel") + suffix);
        QTest::keyClicks(edit, typed);
        // An answer is queued only when a refusal dialog is expected, so a surprise dialog is left
        // unanswered.
        if (!message.isEmpty())
            dialogs::set_next_answer(QMessageBox::Ok);
        QTest::keyClick(edit, Qt::Key_Return);
        // Exactly the expected message, or none at all.
        QCOMPARE(dialogs::messages(), message.isEmpty() ? QStringList() : QStringList{message});
        // A number that passed the field test leaves the field, added or not.
        QCOMPARE(edit->text().isEmpty(), message.isEmpty());
        // The list holds the number as the phone format lays it out.
        QCOMPARE(items_of(composer->recipientList(ComposerPage(page))),
                 item.isEmpty() ? QStringList() : QStringList{item.arg(format_phone(typed))});
    }

    // 9 and 15 digits are refused in either mode without a word; the
    // digits count, not the characters.
    void digitCounts_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("bulk");
        // Pages 0 and 1 each in single and bulk form, four rows.
        for (int page : {0, 1})
            for (bool bulk : {false, true})
                QTest::addRow("page %d %s", page, bulk ? "bulk" : "single") << page << bulk;
    }
    void digitCounts()
    {
        QFETCH(int, page);
        QFETCH(bool, bulk);
        auto composer = freeComposer(ComposerPage(page));
        // Nine digits: refused without a message.
        composer->addRecipient(QStringLiteral("가"), QStringLiteral("010-123-456"), bulk);
        // Fifteen digits: refused without a message.
        composer->addRecipient(QStringLiteral("가"), QStringLiteral("010-1234-5678-9012"), bulk);
        // Ten digits spread over nineteen characters are accepted and listed exactly as passed,
        // spaces kept, since addRecipient does not reformat the number.
        composer->addRecipient(QStringLiteral("가"), QStringLiteral("0 1 0 1 2 3 4 5 6 7"), bulk);
        QCOMPARE(items_of(composer->recipientList(ComposerPage(page))),
                 QStringList{QStringLiteral("가      :0 1 0 1 2 3 4 5 6 7")});
        QVERIFY(dialogs::messages().isEmpty());
    }

    void bulkSkipsListedItems()
    {
        auto composer = freeComposer(ComposerPage::Sms);
        composer->addRecipient(QStringLiteral("홍길동"), QStringLiteral("010-1234-5678"), true);
        // The identical name and number a second time is skipped without a word.
        composer->addRecipient(QStringLiteral("홍길동"), QStringLiteral("010-1234-5678"), true);
        // The same number under another name is a new item, so bulk skipping compares the whole
        // item, not the number alone.
        composer->addRecipient(QStringLiteral("김길동"), QStringLiteral("010-1234-5678"), true);
        QVERIFY(dialogs::messages().isEmpty());
        QCOMPARE(items_of(composer->recipientList(ComposerPage::Sms)),
                 (QStringList{QStringLiteral("홍길동  :010-1234-5678"), QStringLiteral("김길동  :010-1234-5678")}));
        // labTel counts two items, one per distinct entry.
        QCOMPARE(composer->findChild<QLabel *>(QStringLiteral("labTel"))->text(), QStringLiteral("2"));
        // Each page keeps its own list.
        QCOMPARE(composer->recipientList(ComposerPage::Voice)->count(), 0);
    }

    // "Del" removes the selected items of the active page, "Clear" all of
    // them; the other pages' lists stay.
    void deleteAndClear()
    {
        auto composer = freeComposer(ComposerPage::Voice);
        // addRecipient fills the active page's list, so three items go to the voice page here.
        for (int i = 0; i < 3; ++i)
            composer->addRecipient(QStringLiteral("회원%1").arg(i), QStringLiteral("010-0000-000%1").arg(i), true);
        // The page is switched so one item lands on the text page, where it must survive the voice
        // page's Clear.
        composer->setActivePage(ComposerPage::Sms);
        composer->addRecipient(QStringLiteral("남는분"), QStringLiteral("010-9999-0000"), true);
        composer->setActivePage(ComposerPage::Voice);
        QListWidget *voice = composer->recipientList(ComposerPage::Voice);
        // Only the middle item is selected, so Del must leave the first and third.
        voice->item(1)->setSelected(true);
        // Label95 is the Del label.
        click_label(composer.get(), "Label95");
        QCOMPARE(items_of(voice), (QStringList{QStringLiteral("회원0   :010-0000-0000"),
                                               QStringLiteral("회원2   :010-0000-0002")}));
        // labTel1 is the voice page's counter and follows the removal.
        QCOMPARE(composer->findChild<QLabel *>(QStringLiteral("labTel1"))->text(), QStringLiteral("2"));
        // Label94 is the Clear label.
        click_label(composer.get(), "Label94");
        QCOMPARE(voice->count(), 0);
        QCOMPARE(composer->findChild<QLabel *>(QStringLiteral("labTel1"))->text(), QStringLiteral("0"));
        QCOMPARE(composer->recipientList(ComposerPage::Sms)->count(), 1);
    }

    // The check before a send reads the prepared text, the picture and
    // voice file labels and the active page's list.
    void validateMessage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("refusal");
        // Mode 2 accepts three bytes of text when a picture is set.
        QTest::newRow("xroshot 3 bytes and a picture") << 2 << 0 << QStringLiteral("abc") << QStringLiteral("/tmp/a.jpg")
                                                       << QString();
        // Mode 1 refuses the same text and picture.
        QTest::newRow("surem 3 bytes and a picture") << 1 << 0 << QStringLiteral("abc") << QStringLiteral("/tmp/a.jpg")
                                                     << QStringLiteral("전송할 문자가 최소한 5자 이상 이어야 합니다.");
        // On the voice page a voice file alone is enough.
        QTest::newRow("voice file without text") << 2 << 1 << QString() << QStringLiteral("/tmp/a.wav") << QString();
        QTest::newRow("voice 4 bytes without a file")
            << 2 << 1 << QStringLiteral("가나") << QString()
            << QStringLiteral("전송할 문자가 최소한 5자 이상 이거나 음성파일이 있어야 합니다.");
    }
    void validateMessage()
    {
        QFETCH(int, mode);
        QFETCH(int, page);
        QFETCH(QString, text);
        QFETCH(QString, attachment);
        QFETCH(QString, refusal);
        // The mode is written before the composer is made, over the mode 3 that init put in place.
        setMode(mode);
        auto composer = freeComposer(ComposerPage(page));
        // One recipient is listed, so the outcome rests on the text and the attachment.
        composer->addRecipient(QStringLiteral("가"), QStringLiteral("010-1234-5678"), true);
        if (page == 0) {
            // The text page's text goes in through message().text, while the voice page uses the
            // mmData1 editor.
            composer->message().text = text;
            composer->findChild<QLabel *>(QStringLiteral("labJpg"))->setText(attachment);
        } else {
            composer->findChild<QPlainTextEdit *>(QStringLiteral("mmData1"))->setPlainText(text);
            composer->findChild<QLabel *>(QStringLiteral("labWav"))->setText(attachment);
        }
        if (!refusal.isEmpty())
            dialogs::set_next_answer(QMessageBox::Ok);
        // validateMessage returns true exactly when no refusal is expected.
        QCOMPARE(composer->validateMessage(), refusal.isEmpty());
        QCOMPARE(dialogs::messages(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    }

    // ------------------------------------------------------------ member panel

    void memberPanelSearches()
    {
        auto composer = hostedComposer(ComposerPage::Sms);
        // The panel's query opens ordered by name.
        QCOMPARE(composer->memberOrder(), QStringLiteral("ORDER BY NAME"));
        QCOMPARE(namesOf(*composer), (QStringList{QStringLiteral("O'Neil"), QStringLiteral("가나다"),
                                                  QStringLiteral("나라"), QStringLiteral("다솜"), QStringLiteral("라온"),
                                                  QStringLiteral("마루"), QStringLiteral("바다")}));
        // QTRY_COMPARE polls, since the count label may update after the query opens.
        QTRY_COMPARE(composer->findChild<QLabel *>(QStringLiteral("labCount"))->text(), QStringLiteral("7"));
        QVERIFY(qtest::save_shot(composer.get(), QStringLiteral("frmSmsMain_hosted.png")));

        // The quick search: a quote is a plain character.
        auto *edName = composer->findChild<QLineEdit *>(QStringLiteral("edName"));
        // Focus first, so the field's own clearing on entry happens before typing.
        edName->setFocus();
        QTest::keyClicks(edName, QStringLiteral("O'Neil"));
        QTest::keyClick(edName, Qt::Key_Return);
        QVERIFY(dialogs::messages().isEmpty());
        // The quote matched as a plain character and caused no error message.
        QCOMPARE(namesOf(*composer), QStringList{QStringLiteral("O'Neil")});
        QCOMPARE(composer->findChild<QLabel *>(QStringLiteral("labCount"))->text(), QStringLiteral("1"));

        // Part of a company name finds by company; '%' keeps its meaning.
        edName->setText(QStringLiteral("한빛"));
        QTest::keyClick(edName, Qt::Key_Return);
        // "한빛" matches the company of c01 and c03 only.
        QCOMPARE(namesOf(*composer), (QStringList{QStringLiteral("가나다"), QStringLiteral("다솜")}));
        // Entering the field empties it.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
        // A focus-in event is sent directly to show that entering the field clears the previous
        // search text.
        QApplication::sendEvent(edName, &focusIn);
        QVERIFY(edName->text().isEmpty());
        QTest::keyClicks(edName, QStringLiteral("0%"));
        QTest::keyClick(edName, Qt::Key_Return);
        // Only c06's company contains "0%".
        QCOMPARE(namesOf(*composer), QStringList{QStringLiteral("바다")});

        // Every member again, in the saved order.
        composer->findChild<QToolButton *>(QStringLiteral("bcmdAllseek"))->click();
        QCOMPARE(namesOf(*composer).size(), 7);
        QVERIFY(composer->memberCondition().isEmpty());

        // The detailed search keeps the order set at showing.
        bool asked = false;
        {
            // The answerer lives only in this block, so later dialogs in the test are not answered
            // by it.
            qtest::ModalAnswerer answer([&](QWidget *w) {
                if (w->objectName() != QLatin1String("frmSeekdata"))
                    return;
                asked = true;
                // "새벽" matches the company of c02 and c05.
                w->findChild<QLineEdit *>(QStringLiteral("edOffice"))->setText(QStringLiteral("새벽"));
                w->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
            });
            composer->findChild<QToolButton *>(QStringLiteral("sbSeek"))->click();
        }
        QVERIFY(asked);
        QCOMPARE(composer->memberOrder(), QStringLiteral("ORDER BY NAME"));
        // The detailed search leaves a WHERE condition while the name order stays.
        QVERIFY(composer->memberCondition().startsWith(QStringLiteral(" WHERE ( ")));
        QCOMPARE(namesOf(*composer), (QStringList{QStringLiteral("나라"), QStringLiteral("마루")}));
    }

    // The panel follows the user's data scope as the member list does, on
    // every road: the list at showing, the quick and the detailed search,
    // all members again, and "add all" (which reads the search again). A
    // user whose scope holds no member sees none and adds no number.
    void memberPanelFollowsTheDataScope_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("team");
        QTest::addColumn<QStringList>("visible"); // in the panel's order (by name)
        // A user name that owns no row: own-row access shows nothing.
        QTest::newRow("own rows, none of them") << int(AccessOwnRows) << QStringLiteral("박영수") << QString()
                                                << QStringList();
        // The owner of c01 and c04 sees just those two.
        QTest::newRow("own rows") << int(AccessOwnRows) << QStringLiteral("김철수") << QString()
                                  << QStringList{QStringLiteral("가나다"), QStringLiteral("라온")};
        // Team access shows the 2팀 rows c03, c05 and c07, although the user owns none of them.
        QTest::newRow("team rows") << int(AccessTeamRows) << QStringLiteral("박영수") << QStringLiteral("2팀")
                                   << QStringList{QStringLiteral("O'Neil"), QStringLiteral("다솜"),
                                                  QStringLiteral("마루")};
        QTest::newRow("every row") << int(AccessAll) << QStringLiteral("박영수") << QString()
                                   << QStringList{QStringLiteral("O'Neil"), QStringLiteral("가나다"),
                                                  QStringLiteral("나라"), QStringLiteral("다솜"),
                                                  QStringLiteral("라온"), QStringLiteral("마루"),
                                                  QStringLiteral("바다")};
    }
    void memberPanelFollowsTheDataScope()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QString, team);
        QFETCH(QStringList, visible);
        SessionUser &user = m_dm->settings().user;
        // The saved copy is taken when the guard is made, so the session user is restored even
        // when a check ends the test early.
        const auto restore = qScopeGuard([&user, saved = user] { user = saved; });
        user.AccessMode = mode;
        user.NAME = name;
        user.SOSOCK = team;
        // Cuts an unscoped expectation down to the members this scope shows, keeping its order.
        const auto within = [&visible](const QStringList &names) {
            QStringList out;
            for (const QString &n : names)
                if (visible.contains(n))
                    out << n;
            return out;
        };

        auto composer = hostedComposer(ComposerPage::Sms);
        QCOMPARE(namesOf(*composer), visible);
        QTRY_COMPARE(composer->findChild<QLabel *>(QStringLiteral("labCount"))->text(),
                     QString::number(visible.size()));

        auto *edName = composer->findChild<QLineEdit *>(QStringLiteral("edName"));
        edName->setText(QStringLiteral("한빛"));
        QTest::keyClick(edName, Qt::Key_Return);
        QCOMPARE(namesOf(*composer), within({QStringLiteral("가나다"), QStringLiteral("다솜")}));

        {
            qtest::ModalAnswerer answer([&](QWidget *w) {
                if (w->objectName() != QLatin1String("frmSeekdata"))
                    return;
                w->findChild<QLineEdit *>(QStringLiteral("edOffice"))->setText(QStringLiteral("새벽"));
                w->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
            });
            composer->findChild<QToolButton *>(QStringLiteral("sbSeek"))->click();
        }
        QCOMPARE(namesOf(*composer), within({QStringLiteral("나라"), QStringLiteral("마루")}));

        composer->findChild<QToolButton *>(QStringLiteral("bcmdAllseek"))->click();
        QCOMPARE(namesOf(*composer), visible);
        QVERIFY(dialogs::messages().isEmpty());
        // With an empty scope the test ends here.
        if (visible.isEmpty())
            return; // nothing listed: "add all" has nothing to add
        addAll(*composer, false, false);
        // c04 is absent because it has no mobile, so a visible c04 adds no item.
        const QHash<QString, QString> mobiles{
            {QStringLiteral("O'Neil"), QStringLiteral("010-1111-0007")}, {QStringLiteral("가나다"), QStringLiteral("010-1111-0001")},
            {QStringLiteral("나라"), QStringLiteral("010-1111-0002")},   {QStringLiteral("다솜"), QStringLiteral("011-111-0003")},
            {QStringLiteral("마루"), QStringLiteral("010-1111-0005")},   {QStringLiteral("바다"), QStringLiteral("010-1111-0006")}};
        QStringList items;
        for (const QString &n : visible)
            if (mobiles.contains(n))
                items << recipient_item(n, mobiles.value(n));
        QCOMPARE(items_of(composer->recipientList(ComposerPage::Sms)), items);
    }

    void addAllWithHomeNumbers_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("items");
        // On the text page c01 yields two items: its mobile and its TEL1.
        QTest::newRow("text page") << int(ComposerPage::Sms)
                                   << QStringList{QStringLiteral("가나다  :010-1111-0001"),
                                                  QStringLiteral("가나다  :010-2222-0001")};
        // The voice page takes only the mobile, though TEL1 is also mobile-shaped.
        QTest::newRow("voice page") << int(ComposerPage::Voice)
                                    << QStringList{QStringLiteral("가나다  :010-1111-0001")};
    }
    void addAllWithHomeNumbers()
    {
        QFETCH(int, page);
        QFETCH(QStringList, items);
        auto composer = hostedComposer(ComposerPage(page));
        // Narrows the panel to c01 alone; the second argument is left empty.
        QVERIFY(composer->openMemberQuery(QStringLiteral("OID = 'c01'"), QString()));
        addAll(*composer, false, true);
        QCOMPARE(items_of(composer->recipientList(ComposerPage(page))), items);
        QVERIFY(dialogs::messages().isEmpty());
    }

    // From the fifth row on: the first four members are left out; a second
    // add-all skips what is listed without a word.
    void addAllFromTheCurrentRow()
    {
        auto composer = hostedComposer(ComposerPage::Voice);
        QCOMPARE(namesOf(*composer).size(), 7);
        // Rows count from zero in name order, so row 4 is the fifth member, after O'Neil, 가나다, 나라
        // and 다솜.
        QVERIFY(composer->memberQuery()->setCurrentRow(4)); // 라온, without a mobile number
        // From 라온 on, only 마루 and 바다 have mobiles.
        addAll(*composer, true, false);
        QCOMPARE(items_of(composer->recipientList(ComposerPage::Voice)),
                 (QStringList{QStringLiteral("마루    :010-1111-0005"), QStringLiteral("바다    :010-1111-0006")}));
        // Back to the first row, so the second add-all covers all seven members.
        QVERIFY(composer->memberQuery()->first());
        addAll(*composer, false, false);
        // The two already listed are skipped; the others are appended in query order, with 라온
        // again left out for lack of a mobile.
        QCOMPARE(items_of(composer->recipientList(ComposerPage::Voice)),
                 (QStringList{QStringLiteral("마루    :010-1111-0005"), QStringLiteral("바다    :010-1111-0006"),
                              QStringLiteral("O'Neil  :010-1111-0007"), QStringLiteral("가나다  :010-1111-0001"),
                              QStringLiteral("나라    :010-1111-0002"), QStringLiteral("다솜    :011-111-0003")}));
        QVERIFY(dialogs::messages().isEmpty());
    }

    // A cancelled options dialog adds nothing.
    void addAllCancelled()
    {
        auto composer = hostedComposer(ComposerPage::Sms);
        qtest::ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() == QLatin1String("frmSmsSend_mode"))
                w->findChild<QPushButton *>(QStringLiteral("bcmdCancel"))->click();
        });
        // The click handler is called directly; the cancel answer must leave the list empty.
        composer->sbAddhphoneClick();
        QCOMPARE(composer->recipientList(ComposerPage::Sms)->count(), 0);
    }

    // On the fax page a fax number of 6 to 9 bytes is taken by a double
    // click but left out by the add-all; the mobile and home columns hide.
    void faxPage()
    {
        auto composer = hostedComposer(ComposerPage::Fax);
        auto *grid = composer->findChild<DataGrid *>(QStringLiteral("rdgSms"));
        // On the fax page the mobile and home columns hide and the fax column stays.
        QVERIFY(grid->isColumnHidden(grid->columnOfField(QStringLiteral("HPHONE"))));
        QVERIFY(grid->isColumnHidden(grid->columnOfField(QStringLiteral("TEL1"))));
        QVERIFY(!grid->isColumnHidden(grid->columnOfField(QStringLiteral("FAX2"))));
        // locate makes c02 the current row, which the double click then acts on.
        QVERIFY(composer->memberQuery()->locate(QStringLiteral("OID"), QStringLiteral("c02")));
        const QModelIndex cell = grid->model()->index(composer->memberQuery()->currentRow(), 0);
        // A double click is a press, a release and the double click.
        const QPoint at = grid->visualRect(cell).center();
        // A plain click first, so the double click arrives as a user's would.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        // c02's fax of six bytes is taken by the double click.
        QCOMPARE(items_of(composer->recipientList(ComposerPage::Fax)), QStringList{QStringLiteral("나라    :123456")});
        addAll(*composer, false, false);
        // Add-all in name order: 가나다's fax is added, 나라's is already listed and skipped, 다솜's
        // nine-character fax is left out, 마루's is added, and members without a fax add nothing.
        QCOMPARE(items_of(composer->recipientList(ComposerPage::Fax)),
                 (QStringList{QStringLiteral("나라    :123456"), QStringLiteral("가나다  :02-123-4567"),
                              QStringLiteral("마루    :031-123-4567")}));
        QVERIFY(qtest::save_shot(composer.get(), QStringLiteral("frmSmsMain_fax_members.png")));
        // Back on the text page the columns show again.
        composer->setActivePage(ComposerPage::Sms);
        // Leaving the fax page shows the mobile column again.
        QVERIFY(!grid->isColumnHidden(grid->columnOfField(QStringLiteral("HPHONE"))));
    }

    // A double click on the text page takes a mobile number only.
    void doubleClickOnTheTextPage()
    {
        auto composer = hostedComposer(ComposerPage::Sms);
        for (const char *oid : {"c04", "c03"}) {
            // c04 has only a TEL1 and is tried first; c03 has a mobile.
            QVERIFY(composer->memberQuery()->locate(QStringLiteral("OID"), QLatin1String(oid)));
            // The handler is called directly on the current row.
            composer->rdgSmsDblClick();
        }
        // Only c03's mobile is listed; c04's TEL1 is not taken on the text page.
        QCOMPARE(items_of(composer->recipientList(ComposerPage::Sms)), QStringList{QStringLiteral("다솜    :011-111-0003")});
    }

    // ------------------------------------------------------------ openers

    // The main window's one-recipient composer: a free window on the text
    // page with the number when it has more than 9 characters.
    void oneRecipientOpener_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("items");
        // Thirteen characters, more than nine: the number is listed.
        QTest::newRow("mobile") << QStringLiteral("010-3333-4444") << QStringList{QStringLiteral("홍길동  :010-3333-4444")};
        // Exactly nine characters is not enough, so the list stays empty.
        QTest::newRow("9 characters") << QStringLiteral("010333444") << QStringList();
    }
    void oneRecipientOpener()
    {
        QFETCH(QString, number);
        QFETCH(QStringList, items);
        const SmsComposerOpener open = sms_composer();
        // The opener is checked before use, so a missing one fails here instead of crashing.
        QVERIFY(open);
        QStringList seen;
        bool free = false;
        int page = -1;
        // The composer arrives at the answerer, so everything is read inside the callback before
        // it is closed.
        qtest::ModalAnswerer answer([&](QWidget *w) {
            if (auto *composer = qobject_cast<MessageComposer *>(w)) {
                seen = items_of(composer->recipientList(ComposerPage::Sms));
                free = composer->hosted() == 0 && !composer->findChild<QWidget *>(QStringLiteral("pnNames"))->isVisible();
                page = int(composer->activePage());
                // Closing ends the modal run, so open returns to the checks below.
                composer->close();
            }
        });
        // No parent widget is given, only the name and the number.
        open(nullptr, QStringLiteral("홍길동"), number);
        QVERIFY(free);
        QCOMPARE(page, int(ComposerPage::Sms));
        QCOMPARE(seen, items);
    }
};

// Provides main, which creates the application and runs every private slot in order.
QTEST_MAIN(TestComposerRecipients)
#include "tst_composer_recipients.moc"

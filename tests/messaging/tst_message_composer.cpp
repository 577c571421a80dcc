// The composer window against a fresh test database and a temp program
// folder: reservation boxes from the pinned clock, byte counters and the
// memo's limit, the text page's aids, the provider mode's controls and its
// file, the callback numbers, and the views and menu item that open it.
#include "base/clock.h"
#include "base/profile_file.h"
#include "messaging/windows/byte_limited_memo.h"
#include "messaging/windows/message_composer.h"
#include "shell/main_window.h"
#include "shell/view_registry.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/widget_lookup.h"
#include "widgets/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace quorvic;

namespace {

// The texts of all entries, in index order. It is empty for an empty box.
QStringList items_of(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The counters show their state through the WindowText colour of their palette.
QColor colour_of(QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// The texts of the five reservation boxes of a page ("" for the text page, "1", "2").
QStringList reservation_of(QWidget *composer, const QString &suffix)
{
    QStringList texts;
    // In the order year, month, day, hour, minute, for the page named by the suffix.
    for (const char *name : {"cbYear", "cbMonth", "cbDay", "cbSi", "cbBun"})
        texts << composer->findChild<QComboBox *>(QLatin1String(name) + suffix)->currentText();
    return texts;
}

// A text of exactly `bytes` message bytes with Hangul and line breaks.
QString mixed_text(int bytes)
{
    // The prefix counts Hangul as 2 bytes and each newline as 2. The text therefore needs bytes of
    // at least 18, or the result is longer than asked.
    QString text = QStringLiteral("안녕하세요\n오늘\n"); // 10 + 2 + 4 + 2 = 18
    int used = 18;
    // Syllables are added while at least one byte would be left over, then the rest is filled with
    // single-byte 'a', so odd and even sizes both come out exact. For 91: syllables take it to 90,
    // then one 'a'. For 90: syllables stop at 88, then two 'a'.
    while (used + 2 <= bytes - 1) {
        text += QStringLiteral("가");
        used += 2;
    }
    while (used < bytes) {
        text += QLatin1Char('a');
        ++used;
    }
    return text;
}

// Types the text key by key (QTest::keyClicks only types Latin-1).
void type_text(QWidget *widget, const QString &text)
{
    // A newline goes as the Return key, so the memo's own key handling counts it. Every other
    // character is sent as the text of a key event.
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

} // namespace

// A single database, program folder and data module serve the whole run. init resets the dialogs
// and rewrites the settings in mode 3. cleanup drops any pinned clock, so a test's time can't
// reach the next one.
class TestMessageComposer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    qtest::TestDatabase m_db;
    qtest::TempProgramFolder m_home;
    // Opened against m_home and m_db in initTestCase and closed in cleanupTestCase.
    qtest::ConnectedDataModule m_dm;

    void writeIni(const QByteArray &body)
    {
        // Replaces the whole file, adding the section header in front of body.
        QVERIFY(m_home.writeFile(QStringLiteral("system/smsclient.ini"), "[EMAIL_INFO]\r\n" + body));
    }

    // A fixed size keeps the screenshots comparable. The window is shown because key events and
    // visibility checks need it on screen.
    std::unique_ptr<MessageComposer> shownComposer(ComposerPage page = ComposerPage::Sms)
    {
        auto composer = std::make_unique<MessageComposer>();
        composer->setActivePage(page);
        composer->resize(1100, 720);
        composer->show();
        return composer;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        // The views have to be registered before a main window can host the composer for views 9
        // to 11.
        register_composer_views();
    }
    void init()
    {
        dialogs::reset();
        writeIni("SMS_CORPORATION_MODE=3\r\n");
    }
    void cleanup() { Clock::clearOverride(); }
    void cleanupTestCase() { m_dm.close(); }

    // The window as a whole: names, captions, pages and start values.
    void construction()
    {
        auto c = shownComposer();
        QCOMPARE(c->objectName(), QStringLiteral("frmSmsMain"));
        QCOMPARE(c->windowTitle(), QStringLiteral("휴대폰 문자 메시지 보내기"));
        // A composer built directly reports hosted() as 1, the same value the main window's views
        // give below.
        QCOMPARE(c->hosted(), 1);
        auto *pcSms = qtest::child<QTabWidget>(c.get(), "pcSms");
        const QStringList names{"tsSms", "tsVoice", "tsFax", "tsCallback", "tsConfig", "tsLog"};
        const QStringList captions{"(문자)서비스", "(음성)설문조사", "FAX 주고/받기", "자동알림 서비스", "환경설정", "결과"};
        QCOMPARE(pcSms->count(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(pcSms->widget(i)->objectName(), names.at(i));
            QCOMPARE(pcSms->tabText(i), captions.at(i));
        }
        for (const char *name : {"pnNames", "rdgSms", "pnBase", "pnClose", "bcmdClose", "labName", "labClear",
                                 "Label6", "Label21", "sbSeekcharge", "sbCharge", "pcSample", "tsSmssample",
                                 "rgSmscorporation", "pnSurem", "pnXroshot", "mmLog", "sbLogclear"})
            QVERIFY2(c->findChild<QWidget *>(QLatin1String(name)), name);
        // The suffixes name the pages: none for text, 1 for voice, 2 for fax. Each page has its
        // own number, recipient list, reservation and callback widgets.
        for (const QString suffix : {"", "1", "2"}) {
            for (const char *name : {"edTel", "lbTels", "labTel", "rbBalsong", "rbPro", "cbYear", "cbMonth", "cbDay",
                                     "cbSi", "cbBun", "cbSendtel"})
                QVERIFY2(c->findChild<QWidget *>(QLatin1String(name) + suffix), qPrintable(name + suffix));
            QVERIFY(c->findChild<QRadioButton *>("rbBalsong" + suffix)->isChecked());
            QCOMPARE(c->findChild<QLabel *>("labTel" + suffix)->text(), QStringLiteral("0"));
            QCOMPARE(c->findChild<QRadioButton *>("rbPro" + suffix)->text(), QStringLiteral("예약"));
        }
        QCOMPARE(qtest::child<QLabel>(c.get(), "labDatacount")->text(), QStringLiteral("0/1000"));
        QCOMPARE(qtest::child<QLabel>(c.get(), "labDatacount1")->text(), QStringLiteral("0/1000"));
        // The fax page has no memo of its own.
        QVERIFY(!c->findChild<QWidget *>("mmData2"));
        // Hosted: the close panel is hidden, the member panel shown.
        QVERIFY(qtest::child<QWidget>(c.get(), "pnClose")->isHidden());
        QVERIFY(!qtest::child<QWidget>(c.get(), "pnNames")->isHidden());
        QCOMPARE(c->memberOrder(), QStringLiteral("ORDER BY NAME"));
        // 48 symbol buttons, numbered from 1. A 49th must not exist.
        QCOMPARE(qtest::child<QToolButton>(c.get(), "sbSimbol1")->text(), QStringLiteral("＆"));
        QCOMPARE(qtest::child<QToolButton>(c.get(), "sbSimbol48")->text(), QStringLiteral(")"));
        QVERIFY(!c->findChild<QToolButton *>("sbSimbol49"));

        // Limits in bytes: a 15th byte can't be typed into edTel, a 21st not into edTel2.
        auto *edTel = qtest::child<QLineEdit>(c.get(), "edTel");
        // Sixteen digits are typed and only the first 14 stay.
        QTest::keyClicks(edTel, QStringLiteral("0101234567890123"));
        QCOMPARE(edTel->text(), QStringLiteral("01012345678901"));
        auto *edTel2 = qtest::child<QLineEdit>(c.get(), "edTel2");
        // 22 digits are typed and 20 stay.
        QTest::keyClicks(edTel2, QStringLiteral("0212345678901234567890"));
        QCOMPARE(edTel2->text().size(), 20);
        auto *edTitle = qtest::child<QLineEdit>(c.get(), "edTitle");
        edTitle->setFocus();
        // 30 syllables are typed and 25 stay: the title is limited in bytes, 50 of them at 2 per
        // syllable.
        type_text(edTitle, QString(30, QChar(u'가')));
        QCOMPARE(edTitle->text(), QString(25, QChar(u'가')));

        // The send log.
        c->appendLog(QStringLiteral("전송 완료"));
        QVERIFY(qtest::child<QPlainTextEdit>(c.get(), "mmLog")->isReadOnly());
        qtest::child<QPushButton>(c.get(), "sbLogclear")->click();
        QVERIFY(qtest::child<QPlainTextEdit>(c.get(), "mmLog")->toPlainText().isEmpty());
    }

    void reservation_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("boxes");
        // Boxes start at the next full hour. At 23:40 the hour wraps to 00 but the day stays the
        // 10th.
        QTest::newRow("23:40 gives 00 of the same day")
            << QDateTime(QDate(2026, 3, 10), QTime(23, 40)) << QStringList{"26", "03", "10", "00", "00"};
        QTest::newRow("09:15 gives 10")
            << QDateTime(QDate(2026, 3, 10), QTime(9, 15)) << QStringList{"26", "03", "10", "10", "00"};
        // At 14:05 on the last day of a year the boxes give 15:00 that same day.
        QTest::newRow("31 December") << QDateTime(QDate(2031, 12, 31), QTime(14, 5))
                                     << QStringList{"31", "12", "31", "15", "00"};
        QTest::newRow("29 February") << QDateTime(QDate(2028, 2, 29), QTime(0, 30))
                                     << QStringList{"28", "02", "29", "01", "00"};
    }
    void reservation()
    {
        QFETCH(QDateTime, now);
        QFETCH(QStringList, boxes);
        Clock::setOverride(now);
        auto c = shownComposer();
        for (const QString suffix : {"", "1", "2"})
            QCOMPARE(reservation_of(c.get(), suffix), boxes);
        // The current year is always offered, and the list reaches next year.
        auto *cbYear = qtest::child<QComboBox>(c.get(), "cbYear");
        // The year list starts at 03 and ends at next year, given in two digits: 2031 ends at 32.
        QCOMPARE(cbYear->itemText(0), QStringLiteral("03"));
        QCOMPARE(cbYear->itemText(cbYear->count() - 1),
                 QStringLiteral("%1").arg((now.date().year() + 1) % 100, 2, 10, QLatin1Char('0')));
        QVERIFY(!cbYear->isEditable());
        QVERIFY(qtest::child<QComboBox>(c.get(), "cbSi")->isEditable());
        QVERIFY(qtest::child<QComboBox>(c.get(), "cbBun")->isEditable());
        // The day box holds as many days as the current month.
        QCOMPARE(qtest::child<QComboBox>(c.get(), "cbDay")->count(), now.date().daysInMonth());
    }

    void februaryAfterTheThirtyFirst_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("lastDay");
        QTest::newRow("leap year") << 2028 << 29;
        QTest::newRow("common year") << 2027 << 28;
    }
    void februaryAfterTheThirtyFirst()
    {
        QFETCH(int, year);
        QFETCH(int, lastDay);
        // Pinned to 31 January, so the day box starts at 31.
        Clock::setOverride(QDateTime(QDate(year, 1, 31), QTime(10, 0)));
        auto c = shownComposer();
        auto *cbDay = qtest::child<QComboBox>(c.get(), "cbDay");
        QCOMPARE(cbDay->currentText(), QStringLiteral("31"));
        // Index 1 is February. The day list shrinks to 29 or 28 and the chosen day moves to its
        // last entry.
        qtest::child<QComboBox>(c.get(), "cbMonth")->setCurrentIndex(1);
        QCOMPARE(cbDay->count(), lastDay);
        QCOMPARE(cbDay->currentIndex(), lastDay - 1);
        // Back to March the day stays where it was moved.
        qtest::child<QComboBox>(c.get(), "cbMonth")->setCurrentIndex(2);
        // March has 31 days again, but the day stays at the February one it was moved to.
        QCOMPARE(cbDay->count(), 31);
        QCOMPARE(cbDay->currentText(), QString::number(lastDay));
        // The voice page's boxes are its own.
        QCOMPARE(qtest::child<QComboBox>(c.get(), "cbDay1")->currentText(), QStringLiteral("31"));
    }

    // A resize keeps what was typed and chosen on the fax page; a page
    // change resets the reservation to the next hour.
    void resizeKeepsTheFaxPage()
    {
        Clock::setOverride(QDateTime(QDate(2026, 5, 20), QTime(11, 20)));
        auto c = shownComposer(ComposerPage::Fax);
        QCOMPARE(c->activePage(), ComposerPage::Fax);
        auto *edTel2 = qtest::child<QLineEdit>(c.get(), "edTel2");
        QTest::keyClicks(edTel2, QStringLiteral("02-1234-5678"));
        qtest::child<QRadioButton>(c.get(), "rbPro2")->setChecked(true);
        // These choices show as 17, 30 and the 25th, as the chosen list states.
        qtest::child<QComboBox>(c.get(), "cbSi2")->setCurrentIndex(17);
        qtest::child<QComboBox>(c.get(), "cbBun2")->setCurrentIndex(6);
        qtest::child<QComboBox>(c.get(), "cbDay2")->setCurrentIndex(24);
        const QStringList chosen{"26", "05", "25", "17", "30"};
        QCOMPARE(reservation_of(c.get(), "2"), chosen);

        // The clock moves on before the resizes, so a resize that reset the boxes would show a new
        // hour.
        Clock::setOverride(QDateTime(QDate(2026, 5, 20), QTime(13, 50)));
        for (const QSize size : {QSize(1300, 860), QSize(900, 640), QSize(1024, 700)}) {
            c->resize(size);
            QTRY_COMPARE(c->size(), size);
            QCOMPARE(edTel2->text(), QStringLiteral("02-1234-5678"));
            QCOMPARE(reservation_of(c.get(), "2"), chosen);
            QVERIFY(qtest::child<QRadioButton>(c.get(), "rbPro2")->isChecked());
        }
        c->setActivePage(ComposerPage::Sms);
        // Changing the page resets the fax reservation to the next hour of the current clock:
        // 13:50 gives 14:00 on the 20th.
        QCOMPARE(reservation_of(c.get(), "2"), (QStringList{"26", "05", "20", "14", "00"}));
        QCOMPARE(edTel2->text(), QStringLiteral("02-1234-5678"));
    }

    void counters_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QColor>("colour");
        // Blue up to 90 bytes. From 91 the counter turns magenta for a long message, up to 1000.
        QTest::newRow("90 bytes short message") << 90 << QColor(0, 0, 255);
        QTest::newRow("91 bytes long message") << 91 << QColor(255, 0, 255);
        QTest::newRow("1000 bytes") << 1000 << QColor(255, 0, 255);
    }
    void counters()
    {
        QFETCH(int, bytes);
        QFETCH(QColor, colour);
        auto c = shownComposer();
        auto *mmData = qtest::child<ByteLimitedMemo>(c.get(), "mmData");
        const QString text = mixed_text(bytes);
        QVERIFY(text.contains(QLatin1Char('\n')));
        // Typed, as a user would.
        mmData->setFocus();
        type_text(mmData, text);
        QCOMPARE(mmData->toPlainText(), text);
        auto *labDatacount = qtest::child<QLabel>(c.get(), "labDatacount");
        QCOMPARE(labDatacount->text(), QStringLiteral("%1/1000").arg(bytes));
        QCOMPARE(colour_of(labDatacount), colour);
    }

    // Typing and pasting stop at 1000 bytes; a longer sample put in by the
    // program shows red.
    void memoLimit()
    {
        auto c = shownComposer();
        auto *mmData = qtest::child<ByteLimitedMemo>(c.get(), "mmData");
        auto *labDatacount = qtest::child<QLabel>(c.get(), "labDatacount");
        mmData->setFocus();
        mmData->setPlainText(QString(999, QLatin1Char('x')));
        mmData->moveCursor(QTextCursor::End);
        // At 999 bytes neither the 2-byte syllable nor Return fits, so both are refused.
        type_text(mmData, QStringLiteral("가"));
        QTest::keyClick(mmData, Qt::Key_Return);
        QCOMPARE(mmData->byteLength(), 999);
        // Of "yz" only y fits into the last byte.
        QTest::keyClicks(mmData, QStringLiteral("yz"));
        QCOMPARE(mmData->byteLength(), 1000);
        QVERIFY(mmData->toPlainText().endsWith(QStringLiteral("xy")));

        // A paste is cut to what fits, never splitting a syllable.
        mmData->setPlainText(QString(990, QLatin1Char('x')));
        mmData->moveCursor(QTextCursor::End);
        // 990 bytes plus seven syllables of 2 bytes each: only five syllables, 10 bytes, fit.
        QApplication::clipboard()->setText(QStringLiteral("가나다라마바사"));
        QTest::keyClick(mmData, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(mmData->byteLength(), 1000);
        QVERIFY(mmData->toPlainText().endsWith(QStringLiteral("가나다라마")));
        // Over a selection the selection's bytes are free again.
        mmData->selectAll();
        // Pasting over a selection frees the selection's bytes first, so all 14 bytes fit.
        QTest::keyClick(mmData, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(mmData->toPlainText(), QStringLiteral("가나다라마바사"));

        // A symbol that no longer fits is not added.
        mmData->setPlainText(QString(999, QLatin1Char('x')));
        // The first symbol needs 2 bytes, and only 1 is free.
        qtest::child<QToolButton>(c.get(), "sbSimbol1")->click();
        QCOMPARE(mmData->byteLength(), 999);

        // A sample of 1,001 bytes, put in by the program.
        mmData->setPlainText(mixed_text(1001));
        QCOMPARE(labDatacount->text(), QStringLiteral("1001/1000"));
        QCOMPARE(colour_of(labDatacount), QColor(255, 0, 0));
    }

    void voiceCounter()
    {
        auto c = shownComposer(ComposerPage::Voice);
        auto *mmData1 = qtest::child<ByteLimitedMemo>(c.get(), "mmData1");
        auto *labDatacount1 = qtest::child<QLabel>(c.get(), "labDatacount1");
        // The voice counter stays blue at 1000 bytes and turns red only past the limit.
        mmData1->setPlainText(mixed_text(1000));
        QCOMPARE(labDatacount1->text(), QStringLiteral("1000/1000"));
        QCOMPARE(colour_of(labDatacount1), QColor(0, 0, 255));
        mmData1->setPlainText(mixed_text(1001));
        QCOMPARE(labDatacount1->text(), QStringLiteral("1001/1000"));
        QCOMPARE(colour_of(labDatacount1), QColor(255, 0, 0));
        // The text page's counter is its own.
        QCOMPARE(qtest::child<QLabel>(c.get(), "labDatacount")->text(), QStringLiteral("0/1000"));
        QCOMPARE(colour_of(qtest::child<QLabel>(c.get(), "labDatacount")), QColor(0, 0, 255));
    }

    void textPageAids()
    {
        auto c = shownComposer();
        auto *mmData = qtest::child<ByteLimitedMemo>(c.get(), "mmData");
        auto *labName = qtest::child<QLabel>(c.get(), "labName");
        mmData->setPlainText(QStringLiteral("안녕하세요 님"));
        QTextCursor cursor = mmData->textCursor();
        // Position 6 is just after the five syllables and the space, before 님.
        cursor.setPosition(6);
        mmData->setTextCursor(cursor);
        QTest::mouseClick(labName, Qt::LeftButton);
        QCOMPARE(mmData->toPlainText(), QStringLiteral("안녕하세요 {받는분}님"));
        QVERIFY(dialogs::messages().isEmpty());
        dialogs::set_next_answer(QMessageBox::Ok);
        // A second placeholder is refused with a message, and the text keeps its one placeholder.
        QTest::mouseClick(labName, Qt::LeftButton);
        QCOMPARE(dialogs::last_message(), QStringLiteral("이름 자동입력 부분은 1회만 사용이 가능합니다"));
        QCOMPARE(mmData->toPlainText().count(QStringLiteral("{받는분}")), 1);
        // The original text is 13 bytes (five syllables, the space and 님). The placeholder adds 8:
        // two braces and three syllables.
        QCOMPARE(qtest::child<QLabel>(c.get(), "labDatacount")->text(), QStringLiteral("%1/1000").arg(13 + 8));

        // Symbols go to the end of the text, whatever the caret.
        cursor.setPosition(0);
        mmData->setTextCursor(cursor);
        // These two buttons add ☞ and ㈜ at the end of the text, although the caret is at 0.
        qtest::child<QToolButton>(c.get(), "sbSimbol12")->click();
        qtest::child<QToolButton>(c.get(), "sbSimbol46")->click();
        QVERIFY(mmData->toPlainText().endsWith(QStringLiteral("님☞㈜")));

        // Each of the three labels clears the text and the title.
        for (const char *label : {"labClear", "Label6", "Label21"}) {
            mmData->setPlainText(QStringLiteral("본문"));
            qtest::child<QLineEdit>(c.get(), "edTitle")->setText(QStringLiteral("제목"));
            QTest::mouseClick(qtest::child<QLabel>(c.get(), label), Qt::LeftButton);
            QVERIFY2(mmData->toPlainText().isEmpty(), label);
            QVERIFY2(qtest::child<QLineEdit>(c.get(), "edTitle")->text().isEmpty(), label);
        }
    }

    void providerControls_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("surem");   // pnSurem, sbSeekcharge, sbCharge, tsCallback
        QTest::addColumn<bool>("xroshot"); // pnXroshot, tsVoice, tsFax
        // Mode 0 shows the same controls as mode 3.
        QTest::newRow("0 no service") << 0 << true << true;
        QTest::newRow("1 Surem only") << 1 << true << false;
        QTest::newRow("2 Xroshot only") << 2 << false << true;
        QTest::newRow("3 both") << 3 << true << true;
    }
    void providerControls()
    {
        QFETCH(int, mode);
        QFETCH(bool, surem);
        QFETCH(bool, xroshot);
        auto check = [&](MessageComposer *c) {
            auto *pcSms = c->pcSms();
            for (const char *name : {"pnSurem", "sbSeekcharge", "sbCharge"})
                QCOMPARE(c->findChild<QWidget *>(QLatin1String(name))->isHidden(), !surem);
            QCOMPARE(pcSms->isTabVisible(int(ComposerPage::Callback)), surem);
            QCOMPARE(c->findChild<QWidget *>("pnXroshot")->isHidden(), !xroshot);
            QCOMPARE(pcSms->isTabVisible(int(ComposerPage::Voice)), xroshot);
            QCOMPARE(pcSms->isTabVisible(int(ComposerPage::Fax)), xroshot);
            QVERIFY(pcSms->isTabVisible(int(ComposerPage::Sms)));
            QVERIFY(pcSms->isTabVisible(int(ComposerPage::Config)));
            QVERIFY(!c->findChild<QWidget *>("labName")->isHidden());
        };

        // From the file when the window starts.
        writeIni("SMS_CORPORATION_MODE=" + QByteArray::number(mode) + "\r\nRTEL1=02-555-1234\r\n");
        {
            auto c = shownComposer(ComposerPage::Config);
            QVERIFY(c->findChild<QRadioButton *>(QStringLiteral("rgSmscorporation_%1").arg(mode))->isChecked());
            check(c.get());
            QVERIFY(qtest::save_shot(c.get(), QStringLiteral("frmSmsMain_mode%1_config.png").arg(mode)));
            c->setActivePage(ComposerPage::Sms);
            QVERIFY(qtest::save_shot(c.get(), QStringLiteral("frmSmsMain_mode%1_sms.png").arg(mode)));
        }

        // Chosen on the settings page from another mode: written at once,
        // other keys kept.
        writeIni("SMS_CORPORATION_MODE=" + QByteArray::number((mode + 1) % 4) + "\r\nRTEL1=02-555-1234\r\n");
        auto c = shownComposer(ComposerPage::Config);
        c->findChild<QRadioButton *>(QStringLiteral("rgSmscorporation_%1").arg(mode))->click();
        check(c.get());
        const ProfileFile ini(m_home.filePath(QStringLiteral("system/smsclient.ini")));
        // The default of -9 is not a valid mode, so a missing key fails the check.
        QCOMPARE(ini.readInt(QStringLiteral("EMAIL_INFO"), QStringLiteral("SMS_CORPORATION_MODE"), -9), mode);
        // RTEL1 survives the rewrite.
        QCOMPARE(ini.readString(QStringLiteral("EMAIL_INFO"), QStringLiteral("RTEL1")), QStringLiteral("02-555-1234"));
        QCOMPARE(qtest::child<QLabel>(c.get(), "labDatacount")->text(), QStringLiteral("0/1000"));
    }

    void callbackNumbers_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("faxNumbers");
        // Numbers shorter than 8 bytes and empty ones are left out. RTEL numbers fill the text and
        // voice boxes; RFAX numbers fill the fax box.
        QTest::newRow("short ones left out")
            << QByteArray("RTEL1=1234567\r\nRTEL2=02-1234-5678\r\nRTEL3=\r\nRTEL4=010-9876-5432\r\n"
                          "RFAX1=031-123-4567\r\nRFAX2=5551234\r\n")
            << QStringList{"02-1234-5678", "010-9876-5432"} << QStringList{"031-123-4567"};
        QTest::newRow("eight bytes offered") << QByteArray("RTEL3=12345678\r\n") << QStringList{"12345678"}
                                             << QStringList{};
        QTest::newRow("none long enough") << QByteArray("RTEL1=1234567\r\nRTEL2=123\r\nRFAX1=1234567\r\n")
                                          << QStringList{} << QStringList{};
    }
    void callbackNumbers()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, faxNumbers);
        writeIni("SMS_CORPORATION_MODE=3\r\n" + ini);
        auto c = shownComposer();
        auto *cbSendtel = qtest::child<QComboBox>(c.get(), "cbSendtel");
        auto *cbSendtel1 = qtest::child<QComboBox>(c.get(), "cbSendtel1");
        auto *cbSendtel2 = qtest::child<QComboBox>(c.get(), "cbSendtel2");
        QCOMPARE(items_of(cbSendtel), numbers);
        QCOMPARE(items_of(cbSendtel1), numbers);
        QCOMPARE(items_of(cbSendtel2), faxNumbers);
        // value(0) gives an empty string when no number is offered, and the index is then -1.
        QCOMPARE(cbSendtel->currentText(), numbers.value(0));
        QCOMPARE(cbSendtel->currentIndex(), numbers.isEmpty() ? -1 : 0);
        QCOMPARE(cbSendtel1->currentText(), numbers.value(0));
        QCOMPARE(cbSendtel2->currentText(), faxNumbers.value(0));
        QVERIFY(cbSendtel->isEditable());
    }

    // Views 9, 10 and 11 host the composer on their pages in the main
    // window; "nnSmsconfig" opens it as a free window on its settings page.
    void openedByTheMainWindow()
    {
        Clock::setOverride(QDateTime(QDate(2026, 5, 20), QTime(11, 20)));
        writeIni("SMS_CORPORATION_MODE=3\r\nRTEL1=02-555-1234\r\nRFAX1=02-555-9876\r\n");
        auto w = std::make_unique<MainWindow>();
        w->setQuitOnClose(false);
        w->resize(1280, 900);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Each view opens the hosted composer on its own page.
        const QList<QPair<int, QString>> views{{ViewSms, "tsSms"}, {ViewVoice, "tsVoice"}, {ViewFax, "tsFax"}};
        QPointer<MessageComposer> previous;
        for (const auto &[view, page] : views) {
            w->openHostedForm(view);
            // The previous view's composer must be deleted before the checks, so only one composer
            // is hosted at a time.
            QTRY_VERIFY(previous.isNull());
            const QList<QWidget *> hosted = w->hostedViews();
            QCOMPARE(hosted.size(), 1);
            auto *c = qobject_cast<MessageComposer *>(hosted.first());
            QVERIFY(c);
            QCOMPARE(c->objectName(), QStringLiteral("frmSmsMain"));
            QCOMPARE(c->parentWidget(), w->viewPanel());
            QCOMPARE(c->pcSms()->currentWidget()->objectName(), page);
            QCOMPARE(c->hosted(), 1);
            QVERIFY(c->isVisible());
            QVERIFY(!c->findChild<QWidget *>("pnClose")->isVisible());
            QVERIFY(c->findChild<QWidget *>("pnNames")->isVisible());
            // The view number goes into each screenshot's name.
            QVERIFY(qtest::save_shot(w.get(), QStringLiteral("frmAddrmain_view%1.png").arg(view)));
            previous = c;
        }
        // The other pages, hosted.
        auto *c = qobject_cast<MessageComposer *>(w->hostedViews().first());
        // A log line is added so the log page's screenshot isn't empty.
        c->findChild<QPlainTextEdit *>("mmLog")->appendPlainText(QStringLiteral("[14:02] 홍길동 010-1234-5678 전송 성공"));
        for (ComposerPage page : {ComposerPage::Callback, ComposerPage::Config, ComposerPage::Log}) {
            c->setActivePage(page);
            QVERIFY(qtest::save_shot(c, QStringLiteral("frmSmsMain_%1.png").arg(c->pcSms()->currentWidget()->objectName())));
        }

        QAction *config = w->menuAction(QStringLiteral("nnSmsconfig"));
        QVERIFY(config);
        QVERIFY(config->isEnabled());
        QPointer<MessageComposer> free;
        bool seen = false;
        // Only the first modal named frmSmsMain is checked. Later ones, and other dialogs, are let
        // through.
        qtest::ModalAnswerer answer([&](QWidget *modal) {
            if (modal->objectName() != QStringLiteral("frmSmsMain") || seen)
                return;
            seen = true;
            free = qobject_cast<MessageComposer *>(modal);
            QVERIFY(free);
            QCOMPARE(free->hosted(), 0);
            QCOMPARE(free->pcSms()->currentWidget()->objectName(), QStringLiteral("tsConfig"));
            QVERIFY(free->isWindow());
            // A free window opens at 900×640, hiding the member panel and showing the close panel.
            QCOMPARE(free->size(), QSize(900, 640));
            QVERIFY(free->findChild<QWidget *>("pnNames")->isHidden());
            QVERIFY(free->findChild<QWidget *>("pnClose")->isVisible());
            QVERIFY(qtest::save_shot(free, QStringLiteral("frmSmsMain_free_config.png")));
            free->setActivePage(ComposerPage::Sms);
            QVERIFY(qtest::save_shot(free, QStringLiteral("frmSmsMain_free_sms.png")));
            // The close button ends the modal, and the window must then delete itself.
            free->findChild<QPushButton *>("bcmdClose")->click();
        });
        config->trigger();
        QVERIFY(seen);
        QTRY_VERIFY(free.isNull());
        // The hosted composer is still there.
        QCOMPARE(w->hostedViews().size(), 1);
        // Closing without asking keeps the main window from showing a confirmation modal during
        // the test.
        w->setCloseWithoutAsking(true);
        w->close();
    }
};

QTEST_MAIN(TestMessageComposer)
#include "tst_message_composer.moc"

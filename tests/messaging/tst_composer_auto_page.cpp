// The composer's automatic-message page against a temp program folder: the
// page filled from smsclient.ini, the first-caller options, the pictures and
// their placeholders, the texts cut to their fields, and when the page's
// edits reach the data module and the file.
#include "base/codepage.h"
#include "base/profile_file.h"
#include "messaging/messaging_state.h"
#include "messaging/windows/composer_auto_page.h"
#include "messaging/windows/message_composer.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "support/widget_lookup.h"
#include "widgets/dialogs.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace quorvic;

namespace {

// Encodes a solid-colour image of the given size as JPEG bytes in memory, so the program folder
// gets real .jpg files the page can load and scale.
QByteArray jpeg(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

// All tests share one program folder, database and data module; init rewrites smsclient.ini before
// each one, so edits a test writes never reach the next.
class TestComposerAutoPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Declared before the folder and the module, so the module is destroyed first and never
    // outlives the folder and database it was opened over.
    qtest::TestDatabase m_db;
    qtest::TempProgramFolder m_home;
    qtest::ConnectedDataModule m_dm;

    QString callbackValue(const QString &key) const
    {
        return ProfileFile(smsclient_ini_path()).readString(QStringLiteral("SMS_URLCALLBACK_INFO"), key,
                                                            QStringLiteral("<none>"));
    }

    // The composer is shown on the given page without waiting for exposure; the caller owns it,
    // and it is destroyed at the end of the test unless released.
    std::unique_ptr<MessageComposer> shownComposer(ComposerPage page)
    {
        auto composer = std::make_unique<MessageComposer>();
        composer->setActivePage(page);
        composer->resize(1100, 720);
        composer->show();
        return composer;
    }

    template<typename T>
    static T *child(QWidget *w, const char *name)
    {
        return qtest::child<T>(w, name);
    }

private slots:
    // XDG_CONFIG_HOME points at the temp directory before the data module opens, so no setting is
    // read from the real user's configuration.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        // The placeholders that come with the program.
        for (const char *name : {"noPicture_welcome.jpg", "noPicture_map.jpg", "noPicture_sorry.jpg"})
            QVERIFY(QFile::copy(QStringLiteral(QUORVIC_SOURCE_DIR "/data/system/") + QLatin1String(name),
                                m_home.filePath(QStringLiteral("system/") + QLatin1String(name))));
        // A 300 by 200 picture, wider than the picture controls, so scaling it to fit leaves a
        // white margin; init names it as the ring picture.
        QVERIFY(m_home.writeFile(QStringLiteral("MmsSample/약도.jpg"), jpeg(300, 200, Qt::darkGreen)));
        QVERIFY(m_home.writeFile(QStringLiteral("MmsSample/Welcome.JPG"), jpeg(100, 160, Qt::darkBlue)));
        // Only the GIF header bytes: the page must turn it down by its extension, not by reading
        // it.
        QVERIFY(m_home.writeFile(QStringLiteral("MmsSample/인사.gif"), QByteArray("GIF89a")));
    }
    // %1 is an existing .jpg, %2 a .gif and %3 a path never written, which gives the three picture
    // cases filledFromTheFile checks; END_OF_ITEM ends each group's numbered text lines.
    void init()
    {
        dialogs::reset();
        const QByteArray ini = QStringLiteral(
                                   "[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=1\r\nRTEL1=02-123-4567\r\nRTEL2=031-555-0101\r\n"
                                   "[SMS_URLCALLBACK_INFO]\r\nautosend_firstcall=1\r\nautosend_already_seek_mode=1\r\n"
                                   "autosend_already_seek_days=45\r\nautosend_callback_tel=031-555-0101\r\n"
                                   "autosend_callring=1\r\nautosend_callring_title=환영\r\n"
                                   "autosend_callring_img=%1\r\n"
                                   "autosend_callring_0=전화 주셔서 감사합니다.\r\nautosend_callring_1=한빛협동조합\r\n"
                                   "autosend_callring_2=END_OF_ITEM\r\n"
                                   "autosend_callafter=0\r\nautosend_callafter_img=%2\r\n"
                                   "autosend_callafter_0=상담 감사합니다\r\nautosend_callafter_1=END_OF_ITEM\r\n"
                                   "autosend_ringafter=1\r\nautosend_ringafter_img=%3\r\n")
                                   .arg(m_home.filePath(QStringLiteral("MmsSample/약도.jpg")),
                                        m_home.filePath(QStringLiteral("MmsSample/인사.gif")),
                                        m_home.filePath(QStringLiteral("MmsSample/없음.jpg")))
                                   .toUtf8();
        // Written afresh before every test, so each test starts from the same values.
        QVERIFY(m_home.writeFile(QStringLiteral("system/smsclient.ini"), ini));
    }
    // Closes the data module while the folder and database it uses still exist.
    void cleanupTestCase() { m_dm.close(); }

    // The page shows what smsclient.ini holds; pictures that are no .jpg or
    // no longer there show their placeholder.
    void filledFromTheFile()
    {
        auto c = shownComposer(ComposerPage::Callback);
        // The automatic-message tab is visible when the composer opens on it.
        QVERIFY(c->pcSms()->isTabVisible(int(ComposerPage::Callback)));
        QWidget *page = child<QWidget>(c.get(), "tsCallback");
        QVERIFY(page);
        QVERIFY(child<QCheckBox>(page, "cbFirstcall")->isChecked());
        // autosend_already_seek_mode=1 with the first-call box ticked, so both the look-up choice
        // and the period panel show.
        QVERIFY(child<QRadioButton>(page, "rgAready_seekmode_1")->isChecked());
        QVERIFY(child<QWidget>(page, "rgAready_seekmode")->isVisibleTo(page));
        QVERIFY(child<QWidget>(page, "pnAlready_gugan")->isVisibleTo(page));
        QCOMPARE(child<QComboBox>(page, "cbFirst_gugan")->currentText(), QStringLiteral("45"));
        auto *callback = child<QComboBox>(page, "cbUrlCallback_tel");
        // The list holds the two RTEL numbers; the current text is autosend_callback_tel, which
        // matches RTEL2.
        QCOMPARE(callback->count(), 2);
        QCOMPARE(callback->itemText(0), QStringLiteral("02-123-4567"));
        QCOMPARE(callback->currentText(), QStringLiteral("031-555-0101"));

        QVERIFY(child<QCheckBox>(page, "cbUrl_ring")->isChecked());
        // autosend_callafter=0 leaves the box unticked though the group has text.
        QVERIFY(!child<QCheckBox>(page, "cbUrl_callafter")->isChecked());
        QVERIFY(child<QCheckBox>(page, "cbUrl_ringafter")->isChecked());
        // The numbered lines autosend_callring_0 and _1 are joined with a newline, and the
        // END_OF_ITEM line is not shown.
        QCOMPARE(child<QPlainTextEdit>(page, "mmUrlMemo_ring")->toPlainText(),
                 QStringLiteral("전화 주셔서 감사합니다.\n한빛협동조합"));
        QCOMPARE(child<QLineEdit>(page, "edUrlTitle_ring")->text(), QStringLiteral("환영"));
        QCOMPARE(child<QPlainTextEdit>(page, "mmUrlMemo_callafter")->toPlainText(), QStringLiteral("상담 감사합니다"));

        auto *ring = child<QLabel>(page, "imgUrl_ring");
        QCOMPARE(ComposerAutoPage::picturePath(ring), m_home.filePath(QStringLiteral("MmsSample/약도.jpg")));
        QCOMPARE(ring->toolTip(), ComposerAutoPage::picturePath(ring));
        // Scaled to fit: the whole control, white around the picture.
        QCOMPARE(ring->pixmap().size(), ring->size());
        // The corner pixel lies in the margin left by scaling the wide picture to fit.
        QCOMPARE(ring->pixmap().toImage().pixelColor(2, 2), QColor(Qt::white));
        // The .gif of the call-after group and the missing file of the ring-after group both leave
        // an empty path and the unscaled placeholder.
        for (const char *name : {"imgUrl_callafter", "imgUrl_ringafter"}) {
            auto *img = child<QLabel>(page, name);
            QVERIFY(ComposerAutoPage::picturePath(img).isEmpty());
            QCOMPARE(img->pixmap().size(), QSize(120, 150)); // the placeholder, unscaled
        }
        QVERIFY(qtest::save_shot(c.get(), QStringLiteral("composer_auto_page.png")));
    }

    // The look-up choice shows with cbFirstcall ticked, the period only
    // when the look-up is in the call log.
    void firstCallerOptions_data()
    {
        QTest::addColumn<bool>("firstCall");
        QTest::addColumn<int>("seekMode");
        QTest::addColumn<bool>("choiceShown");
        QTest::addColumn<bool>("periodShown");
        // Of the four rows only ticked with the call-log look-up shows the period panel.
        QTest::newRow("unticked, call log") << false << 1 << false << false;
        QTest::newRow("unticked, members") << false << 0 << false << false;
        QTest::newRow("ticked, call log") << true << 1 << true << true;
        QTest::newRow("ticked, members") << true << 0 << true << false;
    }
    void firstCallerOptions()
    {
        QFETCH(bool, firstCall);
        QFETCH(int, seekMode);
        QFETCH(bool, choiceShown);
        QFETCH(bool, periodShown);
        auto c = shownComposer(ComposerPage::Callback);
        QWidget *page = c->autoPage();
        auto *cbFirstcall = child<QCheckBox>(page, "cbFirstcall");
        // Start from the other state, then click into the row's.
        cbFirstcall->setChecked(!firstCall);
        // The other radio button is set first, so the later click really changes the choice and
        // runs its handlers.
        child<QRadioButton>(page, seekMode == 1 ? "rgAready_seekmode_0" : "rgAready_seekmode_1")->setChecked(true);
        // The box was set to the opposite state, so this click brings it to firstCall.
        cbFirstcall->click();
        child<QRadioButton>(page, seekMode == 1 ? "rgAready_seekmode_1" : "rgAready_seekmode_0")->click();
        // isVisibleTo checks visibility relative to the page, whichever page is active.
        QCOMPARE(child<QWidget>(page, "rgAready_seekmode")->isVisibleTo(page), choiceShown);
        QCOMPARE(child<QWidget>(page, "pnAlready_gugan")->isVisibleTo(page), periodShown);
    }

    // "사진": a .jpg (in any case) is kept with its path as chosen; a .gif
    // leaves the group without a picture; the clear button forgets it.
    void pictures()
    {
        auto c = shownComposer(ComposerPage::Callback);
        ComposerAutoPage *page = c->autoPage();
        auto *img = child<QLabel>(page, "imgUrl_callafter");
        const QString upper = m_home.filePath(QStringLiteral("MmsSample/Welcome.JPG"));
        // The next file picker returns this path, as if the user had chosen it.
        dialogs::set_next_file(upper);
        child<QPushButton>(page, "sbUrlGetimage_callafter")->click();
        // Exactly one picker was opened, with this caption.
        QCOMPARE(dialogs::picker_captions(), QStringList{QStringLiteral("이미지 선택( *.jpg,   *.gif )")});
        // An upper-case .JPG is accepted, and its path is kept with its case as chosen.
        QCOMPARE(ComposerAutoPage::picturePath(img), upper);

        dialogs::set_next_file(m_home.filePath(QStringLiteral("MmsSample/인사.gif")));
        child<QPushButton>(page, "sbUrlGetimage_callafter")->click();
        // Choosing the .gif drops the earlier .jpg rather than keeping it.
        QVERIFY(ComposerAutoPage::picturePath(img).isEmpty());
        MessagingSettings stored;
        // A stale value, so the test sees storeAutoNotify overwrite it with the empty path.
        stored.autosend_callafter.picture = QStringLiteral("old.jpg");
        page->storeAutoNotify(stored);
        QCOMPARE(stored.autosend_callafter.picture, QString());

        // Cancelling the dialog keeps the picture there is.
        dialogs::set_next_file(upper);
        child<QPushButton>(page, "sbUrlGetimage_callafter")->click();
        // An empty path is a cancelled picker.
        dialogs::set_next_file(QString());
        child<QPushButton>(page, "sbUrlGetimage_callafter")->click();
        QCOMPARE(ComposerAutoPage::picturePath(img), upper);
        page->storeAutoNotify(stored);
        QCOMPARE(stored.autosend_callafter.picture, upper);

        // The clear button forgets the path and shows the 120 by 150 placeholder again.
        child<QPushButton>(page, "sbUrlImageClear_callafter")->click();
        QVERIFY(ComposerAutoPage::picturePath(img).isEmpty());
        QCOMPARE(img->pixmap().size(), QSize(120, 150));
        // Without its placeholder file the control stays empty.
        QVERIFY(QFile::rename(m_home.filePath(QStringLiteral("system/noPicture_sorry.jpg")),
                              m_home.filePath(QStringLiteral("system/away.jpg"))));
        child<QPushButton>(page, "sbUrlImageClear_ringafter")->click();
        QVERIFY(child<QLabel>(page, "imgUrl_ringafter")->pixmap().isNull());
        // Renamed back, because the placeholders are copied once in initTestCase and later tests
        // share the folder.
        QVERIFY(QFile::rename(m_home.filePath(QStringLiteral("system/away.jpg")),
                              m_home.filePath(QStringLiteral("system/noPicture_sorry.jpg"))));
    }

    // The picture field holds 79 bytes: a chosen picture whose path is
    // longer is refused with a message (the group keeps what it had), never
    // kept and cut into another path.
    void pictureThatDoesntFitItsField_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("79 bytes") << 79 << true;
        QTest::newRow("80 bytes") << 80 << false;
        QTest::newRow("80 bytes with Hangul") << 80 << false;
    }
    void pictureThatDoesntFitItsField()
    {
        QFETCH(int, bytes);
        QFETCH(bool, kept);
        // The Hangul row is picked by its data tag, as the row has no column of its own for it.
        const bool hangul = QByteArray(QTest::currentDataTag()).contains("Hangul");
        // "<home>/P/<name>.jpg" of exactly `bytes` code-page bytes.
        const QString folder = m_home.filePath(QStringLiteral("P")) + u'/';
        // Name bytes left after the folder and the 4 bytes of ".jpg"; with a 40-byte folder and 80
        // bytes wanted, room is 36.
        const int room = bytes - cp949_length(folder) - 4;
        // The temp folder path must be short enough to leave a name of more than 4 bytes.
        QVERIFY(room > 4);
        // Each Hangul syllable takes 2 CP949 bytes, so room / 2 of them plus an 'x' for an odd
        // room fill it exactly: room 37 gives 18 syllables and one 'x'.
        const QString name = hangul ? QString(room / 2, QChar(0xC0AC)) + QString(room % 2, QLatin1Char('x'))
                                    : QString(room, QLatin1Char('x'));
        const QString path = folder + name + QStringLiteral(".jpg");
        // Checks the arithmetic: the path is exactly the row's byte count.
        QCOMPARE(cp949_length(path), bytes);
        // The file exists, so a refusal can only come from the path's length.
        QVERIFY(
            m_home.writeFile(QStringLiteral("P/") + name + QStringLiteral(".jpg"), jpeg(40, 40, Qt::red)));

        auto c = shownComposer(ComposerPage::Callback);
        ComposerAutoPage *page = c->autoPage();
        auto *img = child<QLabel>(page, "imgUrl_ring");
        // The picture set by init from smsclient.ini, which a refused choice must leave in place.
        const QString before = ComposerAutoPage::picturePath(img);
        // The answer for the refusal's message box is queued before the click, so the modal box
        // does not block the test.
        dialogs::set_next_answer(QMessageBox::Ok);
        dialogs::set_next_file(path);
        child<QPushButton>(page, "sbUrlGetimage_ring")->click();
        // 79 bytes is kept; 80, in ASCII or in Hangul, leaves the earlier picture.
        QCOMPARE(ComposerAutoPage::picturePath(img), kept ? path : before);
        if (kept) {
            QVERIFY(dialogs::messages().isEmpty());
        } else {
            QCOMPARE(dialogs::messages().size(), 1);
            QVERIFY2(
                dialogs::messages().first().startsWith(QStringLiteral("사진 파일의 경로가 너무 깁니다.")),
                qPrintable(dialogs::messages().first()));
            QVERIFY(dialogs::messages().first().contains(path));
        }
        // What the automatic sender will read names the whole file.
        c->setActivePage(ComposerPage::Sms);
        QCOMPARE(callbackValue(QStringLiteral("autosend_callring_img")), kept ? path : before);
        QVERIFY(QFileInfo(callbackValue(QStringLiteral("autosend_callring_img"))).isFile());
    }

    // "지우기" empties its group's title and text only.
    void clearLabel()
    {
        auto c = shownComposer(ComposerPage::Callback);
        QWidget *page = c->autoPage();
        // Clicking the group's label does the clearing; the picture and the other groups are
        // untouched.
        QTest::mouseClick(child<QLabel>(page, "labUrl_ring"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(page, "edUrlTitle_ring")->text(), QString());
        QCOMPARE(child<QPlainTextEdit>(page, "mmUrlMemo_ring")->toPlainText(), QString());
        QVERIFY(!ComposerAutoPage::picturePath(child<QLabel>(page, "imgUrl_ring")).isEmpty());
        QCOMPARE(child<QPlainTextEdit>(page, "mmUrlMemo_callafter")->toPlainText(), QStringLiteral("상담 감사합니다"));
    }

    // Leaving the page for the text page stores and writes; a change
    // between other pages writes nothing; a typed period and the texts are
    // stored as typed, cut to their fields.
    void leavingThePageWrites()
    {
        auto c = shownComposer(ComposerPage::Callback);
        QWidget *page = c->autoPage();
        // Typed into the combo's edit rather than chosen from its items.
        child<QComboBox>(page, "cbFirst_gugan")->setEditText(QStringLiteral("17"));
        child<QCheckBox>(page, "cbUrl_callafter")->setChecked(true);
        child<QPlainTextEdit>(page, "mmUrlMemo_callafter")->setPlainText(QStringLiteral("첫 줄\n둘째 줄"));
        // 60 syllables are 120 CP949 bytes; the written title keeps 40 of them, 80 bytes.
        child<QLineEdit>(page, "edUrlTitle_ringafter")->setText(QString(60, QChar(0xAC00))); // 120 bytes
        // A 25-digit number, of which the written callback keeps the first 21.
        child<QComboBox>(page, "cbUrlCallback_tel")->setEditText(QStringLiteral("0212345678901234567890123"));

        c->setActivePage(ComposerPage::Sms);
        QCOMPARE(callbackValue(QStringLiteral("autosend_already_seek_days")), QStringLiteral("17"));
        QCOMPARE(callbackValue(QStringLiteral("autosend_callafter")), QStringLiteral("1"));
        // A multi-line text is written as numbered keys, one per line, while the record at 851
        // keeps it joined with CRLF.
        QCOMPARE(callbackValue(QStringLiteral("autosend_callafter_0")), QStringLiteral("첫 줄"));
        QCOMPARE(callbackValue(QStringLiteral("autosend_callafter_1")), QStringLiteral("둘째 줄"));
        QCOMPARE(callbackValue(QStringLiteral("autosend_ringafter_title")), QString(40, QChar(0xAC00)));
        QCOMPARE(callbackValue(QStringLiteral("autosend_callback_tel")), QStringLiteral("021234567890123456789"));
        const MessagingSettings &record = session_messaging_settings();
        QCOMPARE(record.autosend_already_seek_days, QStringLiteral("17"));
        QCOMPARE(record.autosend_callafter.text, QStringLiteral("첫 줄\r\n둘째 줄"));

        // Text page to voice page: nothing written.
        QVERIFY(QFile::remove(smsclient_ini_path()));
        // The voice tab is hidden until made visible here.
        c->pcSms()->setTabVisible(int(ComposerPage::Voice), true);
        c->setActivePage(ComposerPage::Voice);
        QVERIFY(!QFile::exists(smsclient_ini_path()));
        // The settings page writes as the automatic-message page does.
        c->setActivePage(ComposerPage::Config);
        // Moving from the voice page to the settings page writes nothing.
        QVERIFY(!QFile::exists(smsclient_ini_path()));
        // Leaving the settings page writes the stored values, so the file comes back with the
        // typed period.
        c->setActivePage(ComposerPage::Log);
        QCOMPARE(callbackValue(QStringLiteral("autosend_already_seek_days")), QStringLiteral("17"));
    }

    // "적용" stores and writes at once; closing the window from the page
    // loses edits not applied.
    void applyAndClose()
    {
        auto c = shownComposer(ComposerPage::Callback);
        QWidget *page = c->autoPage();
        child<QLineEdit>(page, "edUrlTitle_ring")->setText(QStringLiteral("어서 오세요"));
        // Answers the "적용 되었습니다." box the apply button shows.
        dialogs::set_next_answer(QMessageBox::Ok);
        child<QPushButton>(page, "sbUrl_apply")->click();
        QCOMPARE(dialogs::last_message(), QStringLiteral("적용 되었습니다."));
        QCOMPARE(callbackValue(QStringLiteral("autosend_callring_title")), QStringLiteral("어서 오세요"));
        QCOMPARE(session_messaging_settings().autosend_callring.title, QStringLiteral("어서 오세요"));

        // An edit made after applying, which closing must not keep.
        child<QLineEdit>(page, "edUrlTitle_ring")->setText(QStringLiteral("바뀐 제목"));
        c->close();
        c.release(); // it frees itself
        // Runs the window's deferred deletion, so the checks see the state after the window is
        // gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // File and record still hold the applied title, not the edit made before closing.
        QCOMPARE(callbackValue(QStringLiteral("autosend_callring_title")), QStringLiteral("어서 오세요"));
        QCOMPARE(session_messaging_settings().autosend_callring.title, QStringLiteral("어서 오세요"));
    }
};

// Creates the application object and runs every private slot of the class in order, each data row
// as its own run.
QTEST_MAIN(TestComposerAutoPage)
#include "tst_composer_auto_page.moc"

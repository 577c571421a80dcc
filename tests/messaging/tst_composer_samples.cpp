// The composer's sample messages and sample pictures against a fresh test
// database and a temp program folder with the stand-in libraries: what each
// data scope sees, what a save writes (rows, keys, stamps, picture copies),
// the rights, a click on a sample, the picture folder and its list, the
// preview, deleting, and a sample picture sent through both services.
#include "base/clock.h"
#include "composer_fixture.h"
#include "data/data_module.h"
#include "data/record_set.h"
#include "messaging/sample_store.h"
#include "messaging/windows/byte_limited_memo.h"
#include "messaging/windows/message_composer.h"
#include "messaging/windows/sample_views.h"
#include "standin_folder.h"
#include "support/dm_fixture.h"
#include "support/screenshots.h"
#include "widgets/dialogs.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <memory>

using namespace quorvic;

namespace {

// Encodes a solid-colour image of the given size as JPEG bytes in memory. The picture tests write
// these bytes to disk and later check their colour and size. If the JPEG writer fails, the
// returned array is empty.
QByteArray jpeg(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Reads the animated GIF fixture from the source tree. A missing file gives an empty array, so the
// frame-count check fails later instead of the test crashing here.
QByteArray animated_gif()
{
    QFile f(QStringLiteral(QUORVIC_SOURCE_DIR "/tests/messaging/data/animated.gif"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks a child widget up by object name and type. It returns null when no child matches, and most
// callers dereference the result at once.
template<typename T>
T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QLatin1String(name));
}

// One sample row as the database holds it.
struct SampleRow
{
    // The fields are in the same order as the columns selected in rows(): OID, USERID, TABOID,
    // TITLE, DOC, SOSOCK, DDNAME.
    QString oid, userId, tab, title, doc, sosock, ddname;
};

} // namespace

class TestComposerSamples : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // One database serves every test. init() empties smsexam so that row counts start at zero.
    qtest::TestDatabase m_db;
    // Created only after the database check in initTestCase. It is released after the data module
    // is closed, because the module was opened on this folder.
    std::unique_ptr<qtest::StandinFolder> m_folder;
    qtest::ConnectedDataModule m_dm;

    // Writes smsclient.ini with CR LF line ends, and mode becomes SMS_CORPORATION_MODE. The
    // account names and passwords match the ones init() gives the surem and xroshot scripts. If
    // the write fails, QVERIFY records the failure and returns only from this helper.
    void writeSettings(int mode)
    {
        QVERIFY(m_folder->writeFile(QStringLiteral("system/smsclient.ini"),
                                    "[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=" + QByteArray::number(mode)
                                        + "\r\nXID=xr01\r\nXPWD=xpw\r\nXID_SUREM=coop01\r\nXPWD_SUREM=pw1\r\n"
                                          "RTEL1=02-123-4567\r\nXROSHOT_WAIT_SECONDS=2\r\n"));
    }

    // The logged-in user: name, team, scope and rights.
    void setUser(int mode, const QString &name = QStringLiteral("김철수"), const QString &team = QStringLiteral("상담1팀"),
                 int write = 1, int del = 1)
    {
        // Changes the session user in place, so only composers opened after this call see the new
        // scope and rights. USERID is always kim01 and READOK is always 1.
        SessionUser &u = m_dm->settings().user;
        u.USERID = QStringLiteral("kim01");
        u.NAME = name;
        u.ownerName = name;
        u.SOSOCK = team;
        u.AccessMode = mode;
        u.WRITEOK = write;
        u.DELETEOK = del;
        u.READOK = 1;
    }

    // Opens the composer on the SMS page at 1000×680, which is also the first size gridLayout
    // checks.
    std::unique_ptr<MessageComposer> composer() { return qtest::open_composer(ComposerPage::Sms, QSize(1000, 680)); }

    // The where text is spliced into the SQL as it is, so callers pass only fixed literals. Rows
    // come back ordered by OID, which lets keys() read the saves in key order. A failed query only
    // warns and returns an empty list, so the caller's comparison fails.
    QList<SampleRow> rows(const QString &where = QStringLiteral("1=1"))
    {
        QList<SampleRow> out;
        QSqlQuery q(m_db.db());
        if (!q.exec(QStringLiteral("SELECT OID, USERID, TABOID, TITLE, DOC, SOSOCK, DDNAME FROM smsexam WHERE ")
                    + where + QStringLiteral(" ORDER BY OID")))
            qWarning() << q.lastError().text();
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString(), q.value(6).toString()});
        return out;
    }

    // Reads titles from the composer's own record set rather than the table, so the result is what
    // the grid is bound to. A closed record set gives an empty list. All rows are fetched before
    // they are counted.
    QStringList titlesShown(MessageComposer &c)
    {
        QStringList titles;
        RecordSet *rs = c.sampleQuery();
        if (!rs->isOpen())
            return titles;
        rs->fetchAll();
        for (int row = 0; row < rs->rowCount(); ++row)
            titles << rs->value(row, QStringLiteral("TITLE")).toString();
        return titles;
    }

    // Lists only the files directly in MmsSample, sorted by name. Subfolders are left out.
    QStringList folderFiles()
    {
        return QDir(m_folder->filePath(QStringLiteral("MmsSample"))).entryList(QDir::Files, QDir::Name);
    }

    // Clicks a cell of a sample grid: on its text, or on its "x".
    void clickCell(SampleGrid *grid, int row, bool onDelete = false)
    {
        // Scrolling first gives rows below the fold a valid visual rect. The click then lands at
        // the centre of the cell's text area or of its delete mark, as chosen.
        const QModelIndex index = grid->model()->index(row, grid->modelColumn());
        grid->scrollTo(index);
        const QRect cell = grid->visualRect(index);
        QVERIFY(cell.isValid());
        const QPoint at = onDelete ? SampleGrid::deleteRect(cell).center() : SampleGrid::textRect(cell).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    }

    // Presses "보내기" with the confirmation and the totals answered.
    bool send(MessageComposer &c)
    {
        // The confirmation dialog, found by its object name, is accepted through its send button.
        // Any other modal dialog, such as the totals, is rejected so the send can run to its end.
        bool confirmed = false;
        qtest::ModalAnswerer answer([&](QWidget *w) {
            const QString name = w->objectName();
            if (name == QLatin1String("frmSms_mms_check")) {
                confirmed = true;
                w->findChild<QPushButton *>(QStringLiteral("bcmdSend"))->click();
            } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
                dialog->reject();
            }
        });
        // After the click, the helper polls isSending for up to 60 seconds. A timeout only warns,
        // and the checks that follow then fail on their own.
        child<QPushButton>(c, "sbSend")->click();
        // An Xroshot send's answers are awaited on a thread: it ends later.
        if (!QTest::qWaitFor([&c] { return !c.isSending(); }, 60000))
            qWarning("the send did not end");
        // The result tells only whether the confirmation appeared, not whether anything was
        // delivered.
        return confirmed;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QTEST_REQUIRE_DB(m_db);
        m_folder = std::make_unique<qtest::StandinFolder>();
        QVERIFY(m_folder->isValid());
        QVERIFY2(m_dm.open(m_folder->folder(), m_db), qPrintable(m_dm.error()));
        // The placeholder picture as an installation provides it.
        QFile placeholder(QStringLiteral(QUORVIC_SOURCE_DIR "/data/system/NoMmsPicture.jpg"));
        QVERIFY(placeholder.open(QIODevice::ReadOnly));
        QVERIFY(m_folder->writeFile(QStringLiteral("system/NoMmsPicture.jpg"), placeholder.readAll()));
    }
    // Each test starts with no recorded dialogs, the real clock, mode 1 settings, a user who sees
    // all rows, an empty smsexam, and no MmsSample or outside folder. The Surem script gets the
    // coop01 account, a price and callback groups that spell RTEL1. The Xroshot script gets the
    // xr01 account.
    void init()
    {
        dialogs::reset();
        Clock::clearOverride();
        writeSettings(1);
        setUser(AccessAll);
        QVERIFY(m_db.exec(QStringLiteral("DELETE FROM smsexam")));
        QDir(m_folder->filePath(QStringLiteral("MmsSample"))).removeRecursively();
        QDir(m_folder->filePath(QStringLiteral("outside"))).removeRecursively();
        const QJsonObject account{{"password", "pw1"}, {"balance", 100000}};
        QVERIFY(m_folder->setScript("surem", QJsonObject{{"accounts", QJsonObject{{"coop01", account}}},
                                                         {"price", 22},
                                                         {"callback_groups", QJsonArray{"02", "123", "4567"}}}));
        QVERIFY(m_folder->setScript("xroshot", QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}}}));
    }
    // Clears the fixed time even when keys() fails midway, so later tests read the real clock.
    void cleanup() { Clock::clearOverride(); }
    // The module is closed before the folder it was opened on is removed.
    void cleanupTestCase()
    {
        m_dm.close();
        m_folder.reset();
    }

    // ------------------------------------------------------------ the scope

    void scope_data()
    {
        // Mode 0 shows all rows. Mode 1 matches DDNAME to the user's name: USERID is always kim01,
        // yet O'Neil sees the row stored under on01. Mode 2 matches SOSOCK to the team. Titles
        // come back sorted, for example "가입 인사" before "모임 안내" before "생일 축하".
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("all, tab 0") << 0 << "김철수" << 0 << QStringList{"가입 인사", "모임 안내", "생일 축하"};
        QTest::newRow("all, tab 3") << 0 << "김철수" << 3 << QStringList{"송년회", "총회"};
        QTest::newRow("own, tab 0") << 1 << "김철수" << 0 << QStringList{"가입 인사", "생일 축하"};
        QTest::newRow("own, tab 3") << 1 << "김철수" << 3 << QStringList{"총회"};
        // The stored name is O'Neil, written as 'O''Neil' in the insert, so the scope must match a
        // name that contains a quote.
        QTest::newRow("own, quoted name") << 1 << "O'Neil" << 0 << QStringList{"모임 안내"};
        QTest::newRow("own, empty tab") << 1 << "O'Neil" << 3 << QStringList{};
        QTest::newRow("team, tab 3") << 2 << "누구" << 3 << QStringList{"송년회"};
    }
    void scope()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(int, tab);
        QFETCH(QStringList, titles);
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO smsexam (OID, USERID, TABOID, TITLE, DOC, SOSOCK, DDNAME) VALUES "
            "('a1', 'kim01', 'TAB0', '생일 축하', '생일 축하합니다', '상담1팀', '김철수'),"
            "('a2', 'kim01', 'TAB0', '가입 인사', '환영합니다', '상담1팀', '김철수'),"
            "('a3', 'on01', 'TAB0', '모임 안내', '모임이 있습니다', '상담3팀', 'O''Neil'),"
            "('a4', 'kim01', 'TAB3', '총회', '총회 안내', '상담1팀', '김철수'),"
            "('a5', 'lee01', 'TAB3', '송년회', '송년회 안내', '상담2팀', '이영희')")));
        // Every row uses team 상담2팀, which only the team scope in mode 2 reads. That scope finds
        // just a5, 송년회.
        setUser(mode, name, QStringLiteral("상담2팀"));
        auto c = composer();
        auto *tcExam = child<QTabBar>(*c, "tcExam");
        QVERIFY(tcExam);
        // The first category opens with the window; another by its tab.
        tcExam->setCurrentIndex(tab);
        QCOMPARE(titlesShown(*c), titles);
        // The grid must show exactly as many cells as the query has rows.
        QCOMPARE(child<SampleGrid>(*c, "dcgExam")->model()->rowCount(), titles.size());
    }

    // ------------------------------------------------------------ saving

    void save_data()
    {
        // newRows is the number of smsexam rows after the save. copied says whether the picture
        // lands in MmsSample. message is the last dialog text, where empty means none was shown. A
        // picture with no title and no text is copied without a row. An empty title with text
        // blocks the whole save, picture included. The trailing spaces in the messages are part of
        // the expected text.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<int>("write");
        QTest::addColumn<int>("newRows");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("message");
        QTest::newRow("text only") << "총회 안내" << "총회가 열립니다" << false << 1 << 1 << false << "";
        QTest::newRow("picture only") << "" << "" << true << 1 << 0 << true << "";
        QTest::newRow("text and picture") << "행사" << "행사 사진입니다" << true << 1 << 1 << true << "";
        QTest::newRow("empty title") << "" << "제목이 없는 글" << true << 1 << 0 << false << "제목을 입력해 주세요 ";
        QTest::newRow("nothing") << "제목만" << "" << false << 1 << 0 << false
                                 << "내용 또는 이미지파일이 없습니다. 내용을 입력해 주세요 ";
        QTest::newRow("no write right") << "총회 안내" << "총회가 열립니다" << true << 0 << 0 << false
                                        << "자료를 저장할 권한이 없습니다.";
    }
    void save()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, picture);
        QFETCH(int, write);
        QFETCH(int, newRows);
        QFETCH(bool, copied);
        QFETCH(QString, message);
        // The user sees only their own rows, and write is 1 or 0 according to the row.
        setUser(AccessOwnRows, QStringLiteral("김철수"), QStringLiteral("상담1팀"), write);
        const QString source = m_folder->filePath(QStringLiteral("outside/행사.jpg"));
        QVERIFY(m_folder->writeFile(QStringLiteral("outside/행사.jpg"), jpeg(200, 100, Qt::darkCyan)));
        auto c = composer();
        // Saving while category 4 is shown stores the row with TABOID TAB4.
        child<QTabBar>(*c, "tcExam")->setCurrentIndex(4);
        child<QLineEdit>(*c, "edTitle")->setText(title);
        child<QPlainTextEdit>(*c, "mmData")->setPlainText(text);
        // The picture is attached from the outside folder, so a save has to copy it into
        // MmsSample.
        if (picture)
            c->showMmsImage(source);
        child<QToolButton>(*c, "sbSave")->click();

        QCOMPARE(dialogs::last_message(), message);
        const QList<SampleRow> saved = rows();
        QCOMPARE(saved.size(), newRows);
        // Each saved field is checked against the session user: USERID, DDNAME and SOSOCK come
        // from setUser.
        if (newRows == 1) {
            const SampleRow &r = saved.first();
            QCOMPARE(r.tab, QStringLiteral("TAB4"));
            QCOMPARE(r.title, title);
            QCOMPARE(r.doc, text);
            QCOMPARE(r.userId, QStringLiteral("kim01"));
            QCOMPARE(r.ddname, QStringLiteral("김철수"));
            QCOMPARE(r.sosock, QStringLiteral("상담1팀"));
            // The saved sample shows in its category at once.
            QCOMPARE(titlesShown(*c), QStringList{title});
        }
        QCOMPARE(folderFiles(), copied ? QStringList{QStringLiteral("행사.jpg")} : QStringList{});
        // The picture list is refreshed at once and points at the copy inside MmsSample, not at
        // the outside source.
        QCOMPARE(c->samplePictures()->paths(),
                 copied ? QStringList{m_folder->filePath(QStringLiteral("MmsSample/행사.jpg"))} : QStringList{});
        // The copy must match the source byte for byte.
        if (copied)
            QCOMPARE(m_folder->readFile(QStringLiteral("MmsSample/행사.jpg")),
                     m_folder->readFile(QStringLiteral("outside/행사.jpg")));
        // What was typed stays in the window.
        QCOMPARE(child<QPlainTextEdit>(*c, "mmData")->toPlainText(), text);
    }

    // Two saves in one second: consecutive numbers from the window's random
    // start; a number taken by another workstation meanwhile is skipped.
    void keys()
    {
        // Fixing the clock at 2026-03-05 14:07:09 makes every key in this test start with
        // "260305:140709:".
        Clock::setOverride(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
        auto c = composer();
        auto save = [&](const QString &title) {
            child<QLineEdit>(*c, "edTitle")->setText(title);
            child<QPlainTextEdit>(*c, "mmData")->setPlainText(QStringLiteral("본문"));
            child<QToolButton>(*c, "sbSave")->click();
        };
        save(QStringLiteral("첫째"));
        save(QStringLiteral("둘째"));
        QList<SampleRow> saved = rows();
        QCOMPARE(saved.size(), 2);
        const QString prefix = QStringLiteral("260305:140709:");
        QVERIFY(saved[0].oid.startsWith(prefix));
        // The number after the prefix is the window's random start. The second save in the same
        // second takes the next number.
        const int first = saved[0].oid.mid(prefix.size()).toInt();
        QCOMPARE(saved[1].oid, OidText::make(Clock::now(), first + 1));

        // Another workstation took the next number in the same second.
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO smsexam (OID, TABOID, TITLE) VALUES ('%1', 'TAB0', '남의 것')")
                              .arg(OidText::make(Clock::now(), first + 2))));
        // first+2 is taken, so the third save moves on to first+3 without any dialog. For example,
        // with a start of 500 the keys are 500, 501 and 503.
        save(QStringLiteral("셋째"));
        QVERIFY(dialogs::messages().isEmpty());
        QCOMPARE(rows(QStringLiteral("TITLE = '셋째'")).value(0).oid, OidText::make(Clock::now(), first + 3));
    }

    // A sample with quotes, wildcards, Hangul and line breaks goes into the
    // database and comes back by a click whole; the counter follows.
    void clickSample()
    {
        const QString title = QStringLiteral("김's \"특가\" 100%_안내");
        const QString text = QStringLiteral("안녕하세요 O'Neil님\n\"할인\" 50%\\행사\n끝");
        {
            // This window is destroyed at the end of the block, so the second window below has to
            // load the sample from the database.
            auto c = composer();
            child<QLineEdit>(*c, "edTitle")->setText(title);
            child<QPlainTextEdit>(*c, "mmData")->setPlainText(text);
            child<QToolButton>(*c, "sbSave")->click();
            QVERIFY(dialogs::messages().isEmpty());
        }
        // Kept with CR LF line breaks.
        QCOMPARE(rows().value(0).doc, QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        auto c = composer();
        QCOMPARE(titlesShown(*c), QStringList{title});
        // The fields are filled with other text first, so the click must replace both of them.
        child<QLineEdit>(*c, "edTitle")->setText(QStringLiteral("다른 제목"));
        child<QPlainTextEdit>(*c, "mmData")->setPlainText(QStringLiteral("다른 글"));
        clickCell(child<SampleGrid>(*c, "dcgExam"), 0);
        QCOMPARE(child<QLineEdit>(*c, "edTitle")->text(), title);
        QCOMPARE(child<QPlainTextEdit>(*c, "mmData")->toPlainText(), text);
        // The counter shows the memo's byte length out of 1000, with the text's CR LF breaks
        // counted.
        QCOMPARE(child<QLabel>(*c, "labDatacount")->text(),
                 QStringLiteral("%1/1000").arg(child<ByteLimitedMemo>(*c, "mmData")->byteLength()));
        // Loading a sample by a click writes no new row.
        QVERIFY(rows().size() == 1);
    }

    void deleteSample_data()
    {
        // del is the delete right and yes is the answer to the confirmation. In the "no" row the
        // question is asked and refused, so both rows stay.
        QTest::addColumn<int>("del");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << 1 << true << true;
        QTest::newRow("no") << 1 << false << false;
        QTest::newRow("no delete right") << 0 << true << false;
    }
    void deleteSample()
    {
        QFETCH(int, del);
        QFETCH(bool, yes);
        QFETCH(bool, deleted);
        QVERIFY(m_db.exec(QStringLiteral("INSERT INTO smsexam (OID, USERID, TABOID, TITLE, DOC, SOSOCK, DDNAME) VALUES "
                                         "('d1', 'kim01', 'TAB0', '가', '하나', '상담1팀', '김철수'),"
                                         "('d2', 'kim01', 'TAB0', '나', '둘', '상담1팀', '김철수')")));
        setUser(AccessAll, QStringLiteral("김철수"), QStringLiteral("상담1팀"), 1, del);
        auto c = composer();
        // The answer is queued before the click because the confirmation is modal.
        dialogs::set_next_answer(yes ? QMessageBox::Yes : QMessageBox::No);
        // Row 1 is "나", since titles are sorted, and the click lands on its delete mark.
        clickCell(child<SampleGrid>(*c, "dcgExam"), 1, true);
        QCOMPARE(rows().size(), deleted ? 1 : 2);
        QCOMPARE(titlesShown(*c), deleted ? QStringList{"가"} : (QStringList{"가", "나"}));
        // With the right, the first message is the confirmation question. Without it, the refusal
        // is shown instead of the question.
        if (del == 1)
            QCOMPARE(dialogs::messages().value(0),
                     QStringLiteral("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구 할 수 없습니다."));
        else
            QCOMPARE(dialogs::last_message(), QStringLiteral("자료를 삭제할 권한이 없습니다."));
        // Deleting is not a click on the sample.
        QVERIFY(child<QLineEdit>(*c, "edTitle")->text().isEmpty());
    }

    // A save the database refuses: the reason in the program's words,
    // nothing copied, and what was typed stays for the next try.
    void saveRefused()
    {
        // The picture is written before the window opens so it can be attached for the failing
        // save.
        QVERIFY(m_folder->writeFile(QStringLiteral("outside/행사.jpg"), jpeg(200, 100, Qt::darkCyan)));
        auto c = composer();
        // The query is already open before the table is moved aside, so the failure comes from the
        // save itself and not from loading.
        QVERIFY(c->sampleQuery()->isOpen());
        // The table is moved away only for the one save and put back at once, so the checks below
        // and later tests see it again.
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE smsexam TO smsexam_away")));
        child<QLineEdit>(*c, "edTitle")->setText(QStringLiteral("총회 안내"));
        child<QPlainTextEdit>(*c, "mmData")->setPlainText(QStringLiteral("총회가 열립니다"));
        c->showMmsImage(m_folder->filePath(QStringLiteral("outside/행사.jpg")));
        child<QToolButton>(*c, "sbSave")->click();
        QVERIFY(m_db.exec(QStringLiteral("RENAME TABLE smsexam_away TO smsexam")));
        QVERIFY2(dialogs::last_message().startsWith(QStringLiteral("문자 샘플을 저장하지 못했습니다.")),
                 qPrintable(dialogs::last_message()));
        QVERIFY(rows().isEmpty());
        // No copy of the picture is left in MmsSample after the refused save.
        QVERIFY(folderFiles().isEmpty());
        QCOMPARE(titlesShown(*c), QStringList{});
        QCOMPARE(child<QLineEdit>(*c, "edTitle")->text(), QStringLiteral("총회 안내"));
        QCOMPARE(child<QPlainTextEdit>(*c, "mmData")->toPlainText(), QStringLiteral("총회가 열립니다"));
        // The attached path is still shown, so the retry can save the same picture.
        QCOMPARE(child<QLabel>(*c, "labJpg")->text(), m_folder->filePath(QStringLiteral("outside/행사.jpg")));

        // Once the table is back the same save goes through.
        dialogs::reset();
        // Messages were reset before this click, so the emptiness check sees only this retry.
        child<QToolButton>(*c, "sbSave")->click();
        QVERIFY(dialogs::messages().isEmpty());
        QCOMPARE(rows().size(), 1);
        QCOMPARE(folderFiles(), QStringList{QStringLiteral("행사.jpg")});
    }

    // ------------------------------------------------------------ pictures

    void pictureFolder()
    {
        // thumbs.db is not a picture and stays out of the list. CAT.JPG is listed although its
        // extension is in upper case.
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/thumbs.db"), QByteArray(100, 't')));
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/CAT.JPG"), jpeg(300, 150, Qt::darkGreen)));
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/춤.gif"), animated_gif()));
        auto c = composer();
        const QString cat = m_folder->filePath(QStringLiteral("MmsSample/CAT.JPG"));
        const QString gif = m_folder->filePath(QStringLiteral("MmsSample/춤.gif"));
        // Listed with the case of their names, with their bytes.
        QCOMPARE(c->samplePictures()->paths(), (QStringList{cat, gif}));
        // Each listed picture carries the file's bytes.
        QCOMPARE(c->samplePictures()->picture(0).bytes, m_folder->readFile(QStringLiteral("MmsSample/CAT.JPG")));

        // Nothing attached: the placeholder at its own size.
        auto *img = child<QLabel>(*c, "imgJpg");
        auto *gifImg = child<QLabel>(*c, "rxgifImg");
        auto *labJpg = child<QLabel>(*c, "labJpg");
        QVERIFY(labJpg->text().isEmpty());
        QCOMPARE(img->pixmap().size(), QSize(120, 150));

        // The pictures tab is index 1.
        child<QTabWidget>(*c, "pcSample")->setCurrentIndex(1);
        auto *grid = child<SampleGrid>(*c, "dcgMmsexam");
        clickCell(grid, 0);
        QCOMPARE(labJpg->text(), cat);
        // Scaled to fit on white: the middle is the picture, the top band white.
        const QImage shown = img->pixmap().toImage();
        QVERIFY(!shown.isNull());
        QVERIFY(gifImg->isHidden());
        // JPEG encoding can shift colours slightly, so the middle is only required to be clearly
        // green. The wide 300×150 picture is letterboxed, which leaves the band near the top
        // white.
        QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)).green() > 60, true);
        QCOMPARE(QColor(shown.pixel(shown.width() / 2, 2)), QColor(Qt::white));

        clickCell(grid, 1);
        QCOMPARE(labJpg->text(), gif);
        QVERIFY(gifImg->isVisible());
        QVERIFY(gifImg->movie());
        // The fixture GIF has three frames and starts playing as soon as it is chosen.
        QCOMPARE(gifImg->movie()->frameCount(), 3);
        QCOMPARE(gifImg->movie()->state(), QMovie::Running);

        // Clearing restores the placeholder and hides the GIF label. collectImages is false when
        // nothing is attached.
        child<QToolButton>(*c, "sbJpg_clear")->click();
        QVERIFY(labJpg->text().isEmpty());
        QVERIFY(gifImg->isHidden());
        QCOMPARE(img->pixmap().size(), QSize(120, 150));
        QVERIFY(!c->collectImages());
    }

    // "사진" and a double click on the picture choose a file in the picture
    // folder; the path is kept as chosen; cancelling changes nothing.
    void chooseImage()
    {
        // Upper-case extensions are written so the test shows the picker's choice is accepted in
        // any case.
        QVERIFY(m_folder->writeFile(QStringLiteral("outside/Poster.JPG"), jpeg(80, 120, Qt::magenta)));
        QVERIFY(m_folder->writeFile(QStringLiteral("outside/움직임.GIF"), animated_gif()));
        const QString still = m_folder->filePath(QStringLiteral("outside/Poster.JPG"));
        const QString moving = m_folder->filePath(QStringLiteral("outside/움직임.GIF"));
        auto c = composer();
        auto *labJpg = child<QLabel>(*c, "labJpg");
        // The next file dialog returns this path without showing anything.
        dialogs::set_next_file(moving);
        child<QToolButton>(*c, "sbGetimage")->click();
        QCOMPARE(dialogs::picker_captions(), QStringList{QStringLiteral("이미지 선택( *.jpg,   *.gif )")});
        QCOMPARE(labJpg->text(), moving);
        QVERIFY(child<QLabel>(*c, "rxgifImg")->isVisible());

        dialogs::set_next_file(still);
        // A double click on the picture opens the same file dialog as the "사진" button.
        QTest::mouseDClick(child<QLabel>(*c, "imgJpg"), Qt::LeftButton);
        QCOMPARE(labJpg->text(), still);
        QVERIFY(child<QLabel>(*c, "rxgifImg")->isHidden());

        // An empty answer stands for a cancel, so the picture chosen before is kept.
        dialogs::set_next_file(QString());
        child<QToolButton>(*c, "sbGetimage")->click();
        QCOMPARE(labJpg->text(), still);
        QVERIFY(c->collectImages());
        // pictureList holds the path exactly as it was chosen, still in the outside folder.
        QCOMPARE(c->pictureList(), QStringList{still});
    }

    // A picture whose name (in any case) is in the folder already is
    // neither copied nor listed again.
    void saveKnownName()
    {
        // The folder already holds CAT.JPG. The outside cat.jpg differs only in case and has
        // different content, so a copy would overwrite it.
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/CAT.JPG"), jpeg(300, 150, Qt::darkGreen)));
        QVERIFY(m_folder->writeFile(QStringLiteral("outside/cat.jpg"), jpeg(30, 30, Qt::red)));
        const QByteArray before = m_folder->readFile(QStringLiteral("MmsSample/CAT.JPG"));
        auto c = composer();
        c->showMmsImage(m_folder->filePath(QStringLiteral("outside/cat.jpg")));
        child<QToolButton>(*c, "sbSave")->click();
        // A picture-only save writes no row and shows no message, as in the save test.
        QVERIFY(dialogs::messages().isEmpty());
        QCOMPARE(folderFiles(), QStringList{QStringLiteral("CAT.JPG")});
        QCOMPARE(m_folder->readFile(QStringLiteral("MmsSample/CAT.JPG")), before);
        // The list still has one entry, so the known name is not added twice.
        QCOMPARE(c->samplePictures()->rowCount(), 1);
        QVERIFY(rows().isEmpty());
    }

    // Uses the same rows as deleteSample: right, answer and outcome.
    void deletePicture_data() { deleteSample_data(); }
    void deletePicture()
    {
        QFETCH(int, del);
        QFETCH(bool, yes);
        QFETCH(bool, deleted);
        setUser(AccessAll, QStringLiteral("김철수"), QStringLiteral("상담1팀"), 1, del);
        // a.jpg is already in the folder. The attached picture joins it through the save below.
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/a.jpg"), jpeg(40, 40, Qt::blue)));
        QVERIFY(m_folder->writeFile(QStringLiteral("outside/행사.jpg"), jpeg(200, 100, Qt::darkCyan)));
        auto c = composer();
        // Attached from elsewhere and saved: the folder gets its copy.
        c->showMmsImage(m_folder->filePath(QStringLiteral("outside/행사.jpg")));
        child<QToolButton>(*c, "sbSave")->click();
        QCOMPARE(folderFiles(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("행사.jpg")}));

        child<QTabWidget>(*c, "pcSample")->setCurrentIndex(1);
        // Row 1 is 행사.jpg, which sorts after a.jpg. Clicking it makes it both the selection and
        // the attachment.
        clickCell(child<SampleGrid>(*c, "dcgMmsexam"), 1);
        dialogs::set_next_answer(yes ? QMessageBox::Yes : QMessageBox::No);
        child<QPushButton>(*c, "bcmdDel_mmssample")->click();
        QCOMPARE(folderFiles(), deleted ? QStringList{QStringLiteral("a.jpg")}
                                        : (QStringList{QStringLiteral("a.jpg"), QStringLiteral("행사.jpg")}));
        QCOMPARE(c->samplePictures()->rowCount(), deleted ? 1 : 2);
        // The file it was attached from stays.
        QVERIFY(QFileInfo::exists(m_folder->filePath(QStringLiteral("outside/행사.jpg"))));
        // A successful delete also clears the attachment. A refused or declined delete leaves it.
        QCOMPARE(child<QLabel>(*c, "labJpg")->text().isEmpty(), deleted);
        if (del == 0)
            QCOMPARE(dialogs::last_message(), QStringLiteral("자료를 삭제할 권한이 없습니다."));
    }

    // Another picture is saved under a listed sample's name (at another desk
    // sharing the folder) before the delete: the picture chosen is gone
    // already, and the newer one stays, with the reason told.
    void deleteLeavesAPictureSavedUnderItsName()
    {
        // The list is built with the original b.jpg before the file is replaced underneath it.
        setUser(AccessAll, QStringLiteral("김철수"), QStringLiteral("상담1팀"), 1, 1);
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/a.jpg"), jpeg(40, 40, Qt::blue)));
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/b.jpg"), jpeg(50, 50, Qt::red)));
        auto c = composer();
        child<QTabWidget>(*c, "pcSample")->setCurrentIndex(1);
        QCOMPARE(c->samplePictures()->rowCount(), 2);
        const QByteArray newer = jpeg(60, 30, Qt::green);
        QVERIFY(m_folder->writeFile(QStringLiteral("outside/b.jpg"), newer));
        // std::rename returns 0 on success and swaps in the new file under the same name, as a
        // save at another desk would.
        QCOMPARE(std::rename(QFile::encodeName(m_folder->filePath(QStringLiteral("outside/b.jpg"))).constData(),
                             QFile::encodeName(m_folder->filePath(QStringLiteral("MmsSample/b.jpg"))).constData()),
                 0);
        clickCell(child<SampleGrid>(*c, "dcgMmsexam"), 1);
        dialogs::set_next_answer(QMessageBox::Yes);
        child<QPushButton>(*c, "bcmdDel_mmssample")->click();
        // Both files remain and b.jpg keeps the newer bytes. The message is checked only by a
        // fragment.
        QCOMPARE(folderFiles(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
        QCOMPARE(m_folder->readFile(QStringLiteral("MmsSample/b.jpg")), newer);
        QVERIFY2(dialogs::last_message().contains(QStringLiteral("바뀌어")), qPrintable(dialogs::last_message()));
    }

    // Only a file right in the picture folder is ever deleted.
    void removeOnlyInsideTheFolder_data()
    {
        QTest::addColumn<QString>("path"); // below the program folder
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("stays");   // the named file is still there afterwards
        // A file already gone counts as removed with no error. A path through "..", a file in a
        // subfolder, a file outside, and the folder itself are all refused.
        QTest::newRow("in the folder") << "MmsSample/a.jpg" << true << false;
        QTest::newRow("outside") << "outside/b.jpg" << false << true;
        QTest::newRow("dot-dot") << "MmsSample/../outside/b.jpg" << false << true;
        QTest::newRow("sub-folder") << "MmsSample/sub/c.jpg" << false << true;
        QTest::newRow("the folder itself") << "MmsSample" << false << true;
        QTest::newRow("gone already") << "MmsSample/gone.jpg" << true << false;
    }
    void removeOnlyInsideTheFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, removed);
        QFETCH(bool, stays);
        // All three files are written for every row, so each path exists before the removal is
        // tried.
        for (const char *name : {"MmsSample/a.jpg", "outside/b.jpg", "MmsSample/sub/c.jpg"})
            QVERIFY(m_folder->writeFile(QLatin1String(name), "x"));
        const QString full = m_folder->filePath(path);
        QString error;
        // The error text is filled exactly when the removal is refused.
        QCOMPARE(remove_sample_picture(full, m_folder->filePath(QStringLiteral("MmsSample")), &error), removed);
        QCOMPARE(error.isEmpty(), removed);
        QCOMPARE(QFileInfo::exists(full), stays);
    }

    // A sample picture attached and sent: the Surem picture message carries
    // its path; through Xroshot it is a picture request with one picture.
    void sendSamplePicture_data()
    {
        // Modes 1 and 2 pick the Surem or the Xroshot service through writeSettings.
        QTest::addColumn<int>("mode");
        QTest::newRow("surem") << 1;
        QTest::newRow("xroshot") << 2;
    }
    void sendSamplePicture()
    {
        QFETCH(int, mode);
        writeSettings(mode);
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/약도.jpg"), jpeg(160, 120, Qt::darkYellow)));
        const QString path = m_folder->filePath(QStringLiteral("MmsSample/약도.jpg"));
        // The file size is read before the send so it can be compared with the size the service
        // receives.
        const qint64 size = QFileInfo(path).size();
        auto c = composer();
        child<QTabWidget>(*c, "pcSample")->setCurrentIndex(1);
        clickCell(child<SampleGrid>(*c, "dcgMmsexam"), 0);
        QCOMPARE(child<QLabel>(*c, "labJpg")->text(), path);
        c->addRecipient(QStringLiteral("회원1"), QStringLiteral("010-1000-0001"), true);
        child<QPlainTextEdit>(*c, "mmData")->setPlainText(QStringLiteral("오시는 길"));
        // The send must have shown the confirmation, which the send helper accepts.
        QVERIFY(send(*c));
        if (mode == 1) {
            const QList<QJsonObject> sent = m_folder->calls("surem", QStringLiteral("MMSSend"));
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().value("picture").toString(), path);
            QCOMPARE(sent.first().value("picture_size").toInteger(), size);
        } else {
            const QList<QJsonObject> submits = m_folder->calls("xroshot", QStringLiteral("submit"));
            QCOMPARE(submits.size(), 1);
            // There must be exactly one submit, whose content lists one picture with the sample's
            // path and size.
            QCOMPARE(submits.first().value("kind").toInt(), 2);
            QCOMPARE(submits.first().value("content").toObject().value("pictures").toArray(),
                     (QJsonArray{QJsonObject{{"path", path}, {"size", size}}}));
            // The picture list still holds the sample path after the send.
            QCOMPARE(c->pictureList(), QStringList{path});
        }
    }

    // ------------------------------------------------------------ layout

    void gridLayout()
    {
        // A text cell is at least 170×125 and a picture cell at least 135×120, with at least one
        // column and one row. Each text cell then takes an equal share of the viewport. For
        // example, an 850-pixel width gives 5 columns of 170, and a 900-pixel width gives 5
        // columns of 180.
        auto c = composer();
        auto *text = child<SampleGrid>(*c, "dcgExam");
        auto *pictures = child<SampleGrid>(*c, "dcgMmsexam");
        child<QTabWidget>(*c, "pcSample")->setCurrentIndex(1);
        for (const QSize size : {QSize(1000, 680), QSize(1280, 900)}) {
            c->resize(size);
            // The resize may be applied later, so the test waits for it. pcSmsChange is then
            // called to lay the grids out again at the new size.
            QTRY_COMPARE(c->size(), size);
            c->pcSmsChange();
            const QSize area = text->viewport()->size();
            QCOMPARE(text->cellColumns(), qMax(1, area.width() / 170));
            QCOMPARE(text->cellRows(), qMax(1, area.height() / 125));
            QCOMPARE(text->gridSize(), QSize(area.width() / text->cellColumns(), area.height() / text->cellRows()));
            const QSize parea = pictures->viewport()->size();
            QCOMPARE(pictures->cellColumns(), qMax(1, parea.width() / 135));
            QCOMPARE(pictures->cellRows(), qMax(1, parea.height() / 120));
        }
    }

    // Both sample tabs with Korean samples and pictures, for a person to look at.
    void screenshot()
    {
        // The ini is written as UTF-8 here so that the EXAMTITLE values name the first three
        // sample tabs.
        QVERIFY(m_folder->writeFile(QStringLiteral("system/smsclient.ini"),
                                    QStringLiteral("[EMAIL_INFO]\r\nSMS_CORPORATION_MODE=1\r\nRTEL1=02-123-4567\r\n"
                                                   "EXAMTITLE0=인사\r\nEXAMTITLE1=행사\r\nEXAMTITLE2=생일\r\n")
                                        .toUtf8()));
        QVERIFY(m_db.exec(QStringLiteral(
            "INSERT INTO smsexam (OID, USERID, TABOID, TITLE, DOC, SOSOCK, DDNAME) VALUES "
            "('s1', 'kim01', 'TAB0', '가입 환영', '조합원이 되신 것을 진심으로 환영합니다. 궁금하신 점은 언제든 "
            "연락 주세요.', '상담1팀', '김철수'),"
            "('s2', 'kim01', 'TAB0', '새해 인사', '새해 복 많이 받으세요!\r\n올해도 함께해요 ♥', '상담1팀', '김철수'),"
            "('s3', 'kim01', 'TAB0', '감사 인사', '바쁘신 중에 상담에 응해 주셔서 감사합니다.', '상담1팀', '김철수'),"
            "('s4', 'kim01', 'TAB0', '모임 안내', '이번 달 조합원 모임은 셋째 주 목요일 오후 2시입니다.', '상담1팀', '김철수'),"
            "('s5', 'kim01', 'TAB0', '교육 안내', '협동조합 기초 교육이 다음 주에 열립니다. ☎ 문의 주세요.', '상담1팀', '김철수')")));
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/약도.jpg"), jpeg(300, 200, QColor(0x2E, 0x8B, 0x57))));
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/행사.JPG"), jpeg(120, 200, QColor(0xCD, 0x85, 0x3F))));
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/축하.gif"), animated_gif()));
        QVERIFY(m_folder->writeFile(QStringLiteral("MmsSample/안내.jpg"), jpeg(200, 200, QColor(0x46, 0x82, 0xB4))));
        auto c = composer();
        c->resize(1100, 700);
        QTRY_COMPARE(c->size(), QSize(1100, 700));
        c->pcSmsChange();
        // The first tab's title comes from EXAMTITLE0.
        QCOMPARE(child<QTabBar>(*c, "tcExam")->tabText(0), QStringLiteral("인사"));
        // The second sample is clicked so the editor and counter show it in the screenshot.
        clickCell(child<SampleGrid>(*c, "dcgExam"), 1);
        // The layout follows the new counter text before the picture is taken.
        QCoreApplication::sendPostedEvents();
        QVERIFY(qtest::save_shot(c.get(), QStringLiteral("frmSmsMain_tsSmssample.png")));
        child<QTabWidget>(*c, "pcSample")->setCurrentIndex(1);
        // A picture is chosen so the preview shows it rather than the placeholder.
        clickCell(child<SampleGrid>(*c, "dcgMmsexam"), 3);
        QCoreApplication::sendPostedEvents();
        QVERIFY(qtest::save_shot(c.get(), QStringLiteral("frmSmsMain_tsMmssample.png")));
    }
};

// The composer is made of widgets, so a full application is needed.
QTEST_MAIN(TestComposerSamples)
#include "tst_composer_samples.moc"

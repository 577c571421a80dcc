#include "support/screenshots.h"
#include "support/dm_fixture.h"
#include "admin/user_admin.h"
#include "shell/login_dialog.h"
#include "settings/program_settings.h"
#include <QSqlQuery>
#include "data/data_module.h"
#include "shell/main_window.h"
#include "shell/exit_question.h"
#include "base/profile_file.h"
#include "shell/alarm_dialog.h"
#include "settings/alarm_settings.h"
#include "base/clock.h"
#include "base/version.h"
#include "data/db_link.h"
#include "data/link_text.h"
#include "shell/main_clock.h"
#include "shell/view_registry.h"
#include "support/temp_program_folder.h"
#include "support/test_db.h"

#include <QtTest>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSqlError>
#include <QTcpServer>

using namespace quorvic;

// Stand-ins for the views of other subsystems, named as their windows are:
// the host knows views by objectName.
namespace stub {
// Counts refreshes through the hook registered in initTestCase, so viewSwitch can tell a refresh
// of the open list from a newly made list.
class MemberList : public QWidget
{
    Q_OBJECT
public:
    explicit MemberList(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("frmListdata")); }
    // Starts at 0 in each new instance, so a reading of 0 after reopening proves a fresh list
    // rather than a refreshed one.
    int refreshes = 0;
};
class CallLogView : public QWidget
{
    Q_OBJECT
public:
    explicit CallLogView(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("frmCtiLog")); }
};
class Composer : public QWidget
{
    Q_OBJECT
public:
    // page keeps the view number the factory was called with, so one stub class serves the SMS,
    // voice and fax pages and a test can read which page opened.
    Composer(QWidget *parent, int page) : QWidget(parent), page(page) { setObjectName(QStringLiteral("frmSmsMain")); }
    int page;
};
class VisitList : public QWidget
{
    Q_OBJECT
public:
    explicit VisitList(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("frmVisit")); }
};
class FollowUpList : public QWidget
{
    Q_OBJECT
public:
    explicit FollowUpList(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("frmTrace")); }
};
} // namespace stub

namespace {
// Keeps the hosted views that qobject_cast accepts as T, in hostedViews order; the cast works only
// because each stub declares Q_OBJECT. An empty list means none of that type is open.
template<typename T>
QList<T *> views_of(MainWindow &w)
{
    QList<T *> found;
    for (QWidget *v : w.hostedViews()) {
        if (auto *t = qobject_cast<T *>(v))
            found.append(t);
    }
    return found;
}

// A missing button fails the test with the name as message and returns without clicking.
void click(MainWindow &w, const char *button)
{
    auto *b = w.findChild<QToolButton *>(QLatin1String(button));
    QVERIFY2(b, button);
    b->click();
}

// Answers the next modal dialog (the exit question or the alarm dialog) by
// pressing the named button, and remembers that one was shown.
struct ModalAnswer
{
    // The filler runs on the found dialog before its button is pressed, which is how alarm tests
    // set the check box, combo boxes and text.
    explicit ModalAnswer(QString buttonName, std::function<void(QWidget *)> filler = {})
        : button(std::move(buttonName)), fill(std::move(filler))
    {
    }

    QString button;
    std::function<void(QWidget *)> fill;
    // Set as soon as any modal widget is found, even when the named button is not in it.
    bool shown = false;
    // The polls stop with the object: one still waiting when a test ends
    // must not answer the next test's dialog through a dead object.
    QObject alive;

    // Must be called before the call that opens the dialog: exec blocks the caller, and the zero
    // timer then fires inside the dialog's own event loop.
    void arm()
    {
        QTimer::singleShot(0, &alive, [this] { poll(0); });
    }
    // Checks for a modal widget every 10 ms for up to 200 retries, about two seconds, then stops
    // and leaves shown false, so a test can check that no dialog appeared.
    void poll(int tries)
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            if (tries < 200)
                QTimer::singleShot(10, &alive, [this, tries] { poll(tries + 1); });
            return;
        }
        shown = true;
        if (fill)
            fill(modal);
        // Without the named button the dialog is closed instead, which still ends its modal loop
        // so the test does not hang.
        if (auto *b = modal->findChild<QPushButton *>(button))
            b->click();
        else
            modal->close();
    }
};
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and deleted in cleanupTestCase; it lives for the whole run so every
    // test shares one program folder.
    qtest::TempProgramFolder *m_home = nullptr;
    // XDG_CONFIG_HOME points here so per-user settings written by the tests land in a folder that
    // is removed after the run.
    QTemporaryDir m_config;
    qtest::TestDatabase m_db;

    // Each test gets its own window; the unique_ptr destroys it when the test function returns,
    // including when a check fails early.
    std::unique_ptr<MainWindow> makeWindow()
    {
        auto w = std::make_unique<MainWindow>();
        w->setQuitOnClose(false);
        return w;
    }

private slots:
    // Runs once before every test: the environment is set before any window reads settings, and
    // the view factories registered here stay in place for the whole run.
    void initTestCase()
    {
        // Per-user values go to a folder of this test, not the user's own.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_home = new qtest::TempProgramFolder;
        QVERIFY(m_home->isValid());
        // The second lambda is the member list's refresh hook; it gets the open view and only
        // bumps its counter.
        register_view(ViewMemberList, [](QWidget *panel, int) { return new stub::MemberList(panel); },
                      [](QWidget *open) { ++static_cast<stub::MemberList *>(open)->refreshes; });
        register_view(ViewCallLog, [](QWidget *panel, int) { return new stub::CallLogView(panel); });
        // The three composer pages share one factory that passes the view number on, so the stub
        // records which page it was opened on.
        for (int page : {ViewSms, ViewVoice, ViewFax})
            register_view(page, [](QWidget *panel, int view) { return new stub::Composer(panel, view); });
        register_view(ViewVisit, [](QWidget *panel, int) { return new stub::VisitList(panel); });
        register_view(ViewTrace, [](QWidget *panel, int) { return new stub::FollowUpList(panel); });
    }
    void cleanupTestCase()
    {
        // Cleared here as well because a test whose check fails returns before its own
        // clearOverride line.
        Clock::clearOverride();
        delete m_home;
    }

    void layoutAndMenus()
    {
        auto w = makeWindow();
        // Looked up as QObject so widgets, actions and menus all count as found.
        for (const char *name : {"pnMaintoolbar", "tbBase", "pnBasetime", "pnView", "pnState", "pnDebug", "slDebug",
                                 "labVersion", "labTotalcount", "labState", "labSubcmd", "pnCallerinfo", "mmledH",
                                 "mmledM", "mmledS", "mmAm", "sbClock", "sbMini", "sbClose", "tbData", "tbOffice",
                                 "tbPrecedent", "tbEducation", "tsTrace", "tbCtilog", "tbSms", "tbSmssurvey", "tbFax",
                                 "tbVisit", "tbMainbrowse", "pmList", "pmCtilog", "pmTray"})
            QVERIFY2(w->findChild<QObject *>(QLatin1String(name)), name);
        QCOMPARE(w->findChild<QToolButton *>("sbMini")->toolTip(), QStringLiteral("최소화"));
        QCOMPARE(w->findChild<QToolButton *>("sbClose")->toolTip(), QStringLiteral("종료"));

        // Each pair is an object name and the exact text its menu item must show, spacing
        // included.
        const QList<QPair<QString, QString>> items{
            {"nnBackup", "자료 보관하기 (백업)"},
            {"nnRestore", "자료 가져오기 (복구)"},
            {"Info", "Quorvic  About"},
            {"nnUpgradeinfo", "업그레이드 정보"},
            {"Homepage1", "Quorvic 고객지원 Homepage"},
            {"N1", "종료"},
            {"N16", "프린트 환경 설정"},
            {"N7", "프린트 용지 여백 설정"},
            {"N33", "사용자 기초환경 설정"},
            {"nnSmsconfig", "SMS 문자/FAX 발송서비스 환경설정"},
            {"nnPrnconfig", "프린트 환경설정"},
            {"nnCticonfig", "발신자 표시 (녹취) 환경설정"},
            {"nnSpecdays", "국경일/기념일 설정"},
            {"nnUser", "사용자 관리     (추가/수정/삭제)"},
            {"nnDbchange", "DATABASE (경로)변경"},
            {"MsExcel1", "Excel 자료 등록 (협동조합현황)"},
            {"N14", "현재 시스템 정보"},
            {"resturctrbdMake1", "DATABASE TABLE 재구성"},
            {"miList", "고객 리스트"},
            {"nnCtiReport", "통계 자료 (통화/상담)"},
        };
        for (const auto &item : items) {
            QAction *a = w->menuAction(item.first);
            QVERIFY2(a, qPrintable(item.first));
            QCOMPARE(a->text(), item.second);
        }
        QCOMPARE(w->menuAction("nnBackup")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
        QCOMPARE(w->menuAction("nnRestore")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QCOMPARE(w->menuAction("Info")->shortcut(), QKeySequence(Qt::Key_F1));

        w->show();
        // Hidden after the first showing.
        for (const char *name : {"nnRestore", "nnSpecdays", "N19", "nnBackup", "nnUser", "nnTools"})
            QVERIFY2(!w->menuAction(QLatin1String(name))->isVisible(), name);
        QVERIFY(w->findChild<QToolButton *>("tbData")->isVisible());
        QVERIFY(!w->findChild<QWidget *>("pnDebug")->isVisible());
        QVERIFY(w->findChild<QWidget *>("pnState")->isVisible());
        w->setCloseWithoutAsking(true);
    }

    // Ctrl+R must fire the restore item once while it is hidden, and still only once per press
    // after it is shown, so the count goes 1 then 2 rather than 3.
    void hiddenItemsKeepTheirShortcuts()
    {
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QAction *restore = w->menuAction("nnRestore");
        QVERIFY(!restore->isVisible());
        QSignalSpy fired(restore, &QAction::triggered);
        QTest::keyClick(w.get(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(fired.count(), 1);
        // Shown again, the item's own shortcut answers, once.
        restore->setVisible(true);
        QTest::keyClick(w.get(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(fired.count(), 2);
        w->setCloseWithoutAsking(true);
    }

    void viewSwitch()
    {
        auto w = makeWindow();
        w->show(); // the first showing opens the member list
        QCOMPARE(views_of<stub::MemberList>(*w).size(), 1);
        // QPointer turns null when the view is deleted, which lets the later QTRY_VERIFY wait for
        // the removal.
        QPointer<stub::MemberList> list = views_of<stub::MemberList>(*w).first();
        QCOMPARE(list->parentWidget(), w->viewPanel());
        QVERIFY(list->isVisible());

        // Choosing the open member list refreshes it instead of a second one.
        click(*w, "tbData");
        QCOMPARE(views_of<stub::MemberList>(*w).size(), 1);
        QCOMPARE(list->refreshes, 1);

        // Another view replaces it.
        click(*w, "tbCtilog");
        // QTRY_VERIFY keeps processing events until the pointer clears, so a removal deferred to
        // the event loop still passes.
        QTRY_VERIFY(list.isNull());
        QCOMPARE(w->hostedViews().size(), 1);
        QPointer<stub::CallLogView> log = views_of<stub::CallLogView>(*w).first();

        // The composer's three buttons open it on their pages, one at a time.
        click(*w, "tbSms");
        QTRY_VERIFY(log.isNull());
        QCOMPARE(views_of<stub::Composer>(*w).first()->page, int(ViewSms));
        // Switching between two composer pages replaces the view too: still one hosted view, now
        // on the fax page.
        click(*w, "tbFax");
        QCOMPARE(w->hostedViews().size(), 1);
        QCOMPARE(views_of<stub::Composer>(*w).first()->page, int(ViewFax));

        // A view that no subsystem has registered closes the others and
        // opens nothing.
        click(*w, "tbOffice");
        QVERIFY(w->hostedViews().isEmpty());

        // The member list comes back through its drop-down item too.
        w->menuAction("miList")->trigger();
        QCOMPARE(views_of<stub::MemberList>(*w).size(), 1);
        // A refresh count of 0 shows the drop-down item made a new list rather than refreshing an
        // old one.
        QCOMPARE(views_of<stub::MemberList>(*w).first()->refreshes, 0);

        // The visits window is closed by a switch like the others.
        w->openHostedForm(ViewVisit);
        QCOMPARE(views_of<stub::VisitList>(*w).size(), 1);
        w->openHostedForm(ViewCallLog);
        QCOMPARE(views_of<stub::VisitList>(*w).size(), 0);
        QCOMPARE(views_of<stub::CallLogView>(*w).size(), 1);
        QCOMPARE(views_of<stub::MemberList>(*w).size(), 0);
        w->setCloseWithoutAsking(true);
    }

    // The follow-up and visit buttons are on the tool bar with the other
    // view buttons and open their views.
    void followUpAndVisitButtons()
    {
        auto w = makeWindow();
        w->show();
        for (const char *name : {"tbData", "tbOffice", "tbPrecedent", "tbEducation", "tsTrace", "tbCtilog",
                                 "tbSms", "tbSmssurvey", "tbFax", "tbVisit"}) {
            // The tool bar holds each button through an action named after the button with
            // "Action" appended; the action's visibility is what the bar shows.
            auto *action = w->findChild<QAction *>(QLatin1String(name) + QStringLiteral("Action"));
            QVERIFY2(action && action->isVisible(), name);
        }
        click(*w, "tsTrace");
        QCOMPARE(views_of<stub::FollowUpList>(*w).size(), 1);
        QVERIFY(views_of<stub::FollowUpList>(*w).first()->isVisible());
        click(*w, "tbVisit");
        QCOMPARE(views_of<stub::FollowUpList>(*w).size(), 0);
        QCOMPARE(views_of<stub::VisitList>(*w).size(), 1);
        QVERIFY(views_of<stub::VisitList>(*w).first()->isVisible());
        w->setCloseWithoutAsking(true);
    }

    // The one-recipient composer gets the number only when it is long enough.
    void sendSmsTo_data()
    {
        // Rows: 9 characters hands on an empty number, 10 hands on the number itself, and a
        // hyphenated number is handed on unchanged.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("handedOn");
        QTest::newRow("9 characters") << QStringLiteral("010123456") << QString();
        QTest::newRow("10 characters") << QStringLiteral("0101234567") << QStringLiteral("0101234567");
        QTest::newRow("formatted") << QStringLiteral("010-1234-5678") << QStringLiteral("010-1234-5678");
    }
    void sendSmsTo()
    {
        QFETCH(QString, number);
        QFETCH(QString, handedOn);
        auto w = makeWindow();
        // Starting at "-" tells a composer never called apart from one called with an empty
        // number.
        QString gotName = QStringLiteral("-"), gotNumber = QStringLiteral("-");
        QWidget *gotOwner = nullptr;
        register_sms_composer([&](QWidget *owner, const QString &name, const QString &n) {
            gotOwner = owner;
            gotName = name;
            gotNumber = n;
        });
        w->sendSmsTo(QStringLiteral("홍길동"), number);
        // Clearing the hook right after the call keeps the lambda, which captures this test's
        // locals, from running once they are gone.
        register_sms_composer({});
        QCOMPARE(gotOwner, w.get());
        QCOMPARE(gotName, QStringLiteral("홍길동"));
        QCOMPARE(gotNumber, handedOn);
        w->setCloseWithoutAsking(true);
    }

    void clockFace_data()
    {
        // The hour shown is the 12-hour value: 0 stays 0, 12 stays 12 with PM, 13 shows 1 and 23
        // shows 11, as the rows trace.
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("ampm");
        QTest::newRow("midnight") << QTime(0, 0, 0) << 0 << "AM:";
        QTest::newRow("morning") << QTime(9, 5, 7) << 9 << "AM:";
        QTest::newRow("before noon") << QTime(11, 59, 59) << 11 << "AM:";
        QTest::newRow("noon") << QTime(12, 0, 0) << 12 << "PM:";
        QTest::newRow("13 o'clock") << QTime(13, 0, 1) << 1 << "PM:";
        QTest::newRow("last hour") << QTime(23, 59, 59) << 11 << "PM:";
    }
    void clockFace()
    {
        QFETCH(QTime, time);
        QFETCH(int, hour);
        QFETCH(QString, ampm);
        auto w = makeWindow();
        Clock::setOverride(QDateTime(QDate(2026, 3, 2), time));
        // Called directly so the display updates at once from the overridden clock instead of
        // waiting for the real timer.
        w->timeTimeTimer();
        QCOMPARE(w->findChild<QLCDNumber *>("mmledH")->intValue(), hour);
        QCOMPARE(w->findChild<QLCDNumber *>("mmledM")->intValue(), time.minute());
        QCOMPARE(w->findChild<QLCDNumber *>("mmledS")->intValue(), time.second());
        QCOMPARE(w->findChild<QLabel *>("mmAm")->text(), ampm);
        Clock::clearOverride();
        w->setCloseWithoutAsking(true);
    }

    void alarmRule_data()
    {
        // The alarm rings when its second falls after previous and at or before now: 14 to 15
        // rings, 15 to 15 does not, and 14 to 16 still rings after a skipped tick.
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QTime>("previous");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("rings");
        // Alarm set for 10:30:15.
        QTest::newRow("exact") << false << QTime(10, 30, 14) << QTime(10, 30, 15) << true;
        QTest::newRow("other hour") << false << QTime(11, 30, 14) << QTime(11, 30, 15) << false;
        // Repeat rows use hour 12 in the alarm while the ticks are at 11 and 0, so they prove the
        // hour is ignored with repeat on, while the minute still has to match.
        QTest::newRow("repeat, other hour") << true << QTime(11, 30, 14) << QTime(11, 30, 15) << true;
        QTest::newRow("repeat, midnight hour") << true << QTime(0, 30, 14) << QTime(0, 30, 15) << true;
        QTest::newRow("repeat, other minute") << true << QTime(11, 31, 14) << QTime(11, 31, 15) << false;
        QTest::newRow("a second before") << false << QTime(10, 30, 13) << QTime(10, 30, 14) << false;
        QTest::newRow("late tick skipped it") << false << QTime(10, 30, 14) << QTime(10, 30, 16) << true;
        QTest::newRow("same second again") << false << QTime(10, 30, 15) << QTime(10, 30, 15) << false;
    }
    void alarmRule()
    {
        QFETCH(bool, repeat);
        QFETCH(QTime, previous);
        QFETCH(QTime, now);
        QFETCH(bool, rings);
        // The fields run on, repeat, hour, minute, second, as the later uses of alarm.on and
        // alarm.repeat show.
        AlarmTime alarm{true, repeat, repeat ? 12 : 10, 30, 15};
        const QDate day(2026, 3, 2);
        QCOMPARE(alarm_rings_between(alarm, QDateTime(day, previous), QDateTime(day, now)), rings);
        // Switched off, the alarm must not ring for any row, including those that rang above.
        alarm.on = false;
        QVERIFY(!alarm_rings_between(alarm, QDateTime(day, previous), QDateTime(day, now)));
    }

    // The alarm set through its dialog rings on the injected clock: with the
    // repeat box every hour, without it once a day.
    void alarmThroughTheDialog()
    {
        auto w = makeWindow();
        const QColor lime(0x00, 0xFF, 0x00);
        const QDate day(2026, 3, 2);
        // Each tick sets the override first so timeTimeTimer reads that time as now.
        auto tickAt = [&](const QDateTime &t) {
            Clock::setOverride(t);
            w->timeTimeTimer();
        };
        // The answer is armed before sbClockClick because the alarm dialog runs modally and blocks
        // until answered.
        auto setAlarm = [&](bool repeat, const QString &hour, const QString &minute, const QString &second,
                            const QString &button) {
            ModalAnswer answer(button, [=](QWidget *dialog) {
                dialog->findChild<QCheckBox *>("cbLoop")->setChecked(repeat);
                dialog->findChild<QComboBox *>("cbSi")->setCurrentText(hour);
                dialog->findChild<QComboBox *>("cbBun")->setCurrentText(minute);
                dialog->findChild<QComboBox *>("cbCho")->setCurrentText(second);
                dialog->findChild<QLineEdit *>("edAlram_doc")->setText(QStringLiteral("회의 시간"));
            });
            answer.arm();
            w->sbClockClick();
            QVERIFY(answer.shown);
        };

        tickAt(QDateTime(day, QTime(9, 0, 0)));
        // With the repeat box on, the chosen hour "05" is not kept: the alarm's hour reads 12
        // below.
        setAlarm(true, "05", "30", "15", "sbSet");
        QCOMPARE(w->alarm().repeat, true);
        QCOMPARE(w->alarm().hour, 12);
        QCOMPARE(w->alarm().minute, 30);
        QCOMPARE(w->alarm().second, 15);
        QVERIFY(w->alarm().on);
        QCOMPARE(w->alarmSettings().doc, QStringLiteral("회의 시간"));
        // Written to its file, where the next dialog starts from.
        AlarmSettings stored;
        read_alarm_settings(stored);
        QCOMPARE(stored.isloop, 1);
        QCOMPARE(stored.bun, 30);
        QCOMPARE(stored.cho, 15);
        QCOMPARE(stored.isalram, 0); // never read back as on

        // Ticks at seconds 13 to 17 in hours 9, 10 and 11; the colour is reset to white before
        // each tick so only a tick that rings turns it lime, and that must be second 15.
        int rings = 0;
        for (int hour = 9; hour < 12; ++hour) {
            for (int s = 13; s <= 17; ++s) {
                w->setClockColor(Qt::white);
                tickAt(QDateTime(day, QTime(hour, 30, s)));
                if (w->clockColor() == lime) {
                    ++rings;
                    QCOMPARE(s, 15);
                }
            }
        }
        QCOMPARE(rings, 3); // once in each hour

        // Closed without its set button, the dialog leaves the alarm as it was.
        setAlarm(false, "07", "00", "00", "sbClose");
        QCOMPARE(w->alarm().repeat, true);
        QCOMPARE(w->alarm().minute, 30);
        // Opening the dialog stops the ringing colour.
        QCOMPARE(w->clockColor(), QColor(Qt::white));

        // Without the repeat box: only at that hour, on each day.
        setAlarm(false, "10", "30", "15", "sbSet");
        QCOMPARE(w->alarm().repeat, false);
        QCOMPARE(w->alarm().hour, 10);
        rings = 0;
        for (const QDateTime &t : {QDateTime(day, QTime(9, 30, 15)), QDateTime(day, QTime(10, 30, 15)),
                                   QDateTime(day, QTime(11, 30, 15)), QDateTime(day.addDays(1), QTime(10, 30, 15))}) {
            w->setClockColor(Qt::white);
            // A tick one second earlier comes first so each check covers exactly the one second
            // ending at the time.
            tickAt(t.addSecs(-1));
            tickAt(t);
            if (w->clockColor() == lime)
                ++rings;
        }
        QCOMPARE(rings, 2);
        Clock::clearOverride();
        w->setCloseWithoutAsking(true);
    }

    // setValues with a minute not on the list still shows "03", and a value that is not an hour
    // falls back to item 12, shown as "12".
    void alarmDialogFill()
    {
        AlarmDialog dialog;
        AlarmDialogValues v;
        v.hour = 7;
        v.minute = 3; // typed earlier, not on the list
        v.second = 40;
        v.soundFile = QStringLiteral("/tmp/Ring.WAV");
        dialog.setValues(v);
        QCOMPARE(dialog.findChild<QComboBox *>("cbSi")->currentText(), QStringLiteral("07"));
        QCOMPARE(dialog.findChild<QComboBox *>("cbBun")->currentText(), QStringLiteral("03"));
        QCOMPARE(dialog.findChild<QComboBox *>("cbCho")->currentText(), QStringLiteral("40"));
        QCOMPARE(dialog.values().soundFile, QStringLiteral("/tmp/Ring.WAV"));
        QCOMPARE(dialog.findChild<QComboBox *>("cbSi")->count(), 24);
        QCOMPARE(dialog.findChild<QComboBox *>("cbBun")->count(), 12);
        // Filling the dialog does not accept it: its result stays 0.
        QCOMPARE(dialog.result(), 0);

        v.hour = 99; // not an hour: the list's item 12
        v.repeat = true;
        dialog.setValues(v);
        QCOMPARE(dialog.findChild<QComboBox *>("cbSi")->currentText(), QStringLiteral("12"));
        // With repeat on, the hour box is hidden, matching the alarm ignoring the hour.
        QVERIFY(dialog.findChild<QComboBox *>("cbSi")->isHidden());
    }

    // Both the close button and the N1 menu item ask first; Continue keeps the window, Exit hides
    // it, so no setCloseWithoutAsking is needed at the end.
    void exitQuestion()
    {
        auto w = makeWindow();
        w->show();
        QSignalSpy goneSpy(w.get(), &QObject::destroyed);

        ModalAnswer keepWorking{QStringLiteral("bcmdContinue")};
        keepWorking.arm();
        w->findChild<QToolButton *>("sbClose")->click();
        QVERIFY(keepWorking.shown);
        QVERIFY(w->isVisible());

        ModalAnswer exitNow{QStringLiteral("bcmdExit")};
        exitNow.arm();
        w->menuAction("N1")->trigger();
        QVERIFY(exitNow.shown);
        QVERIFY(!w->isVisible());
    }

    // Message 1234 closes without asking: the guard is armed to catch any dialog, and the 50 ms
    // wait gives its polls time to find one.
    void closeMessageDoesNotAsk()
    {
        auto w = makeWindow();
        w->show();
        ModalAnswer guard{QStringLiteral("bcmdContinue")};
        guard.arm();
        w->dispatch(1234);
        QVERIFY(!w->isVisible());
        QTest::qWait(50);
        QVERIFY(!guard.shown);
    }

    // Message 1134 brings a minimized window back, and maximized; QTRY waits because the window
    // manager state changes through events.
    void restoreMessage()
    {
        auto w = makeWindow();
        w->show();
        w->showMinimized();
        QTRY_VERIFY(w->isMinimized());
        w->dispatch(1134);
        QTRY_VERIFY(!w->isMinimized());
        QVERIFY(w->isVisible());
        QVERIFY(w->isMaximized());
        w->setCloseWithoutAsking(true);
    }

    // The first showing with the data module: settings loaded into it, the
    // version line, the administrator's menus, today's check date saved; the
    // end of the session and the closing disconnect the database.
    void firstShowWithDataModule()
    {
        // Needs a reachable test database; the connection data comes from the fixture.
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(m_home->writeFile(QStringLiteral("system/version.ini"),
                                  "[VERSION]\nversion=Ver:03.20_2026/02/01:7\n"));
        QVERIFY(m_home->writeFile(QStringLiteral("system/browse.ini"),
                                  "[SHOW_MODE]\nshow_url=1\n[WEB_LINK]\nwww_home=http://127.0.0.1:9/\n"));
        // Fixes today for the check date saved on the first showing, written as yyyy-MM-dd.
        Clock::setOverride(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0)));
        DataModule dm;
        // The data module registers itself as the instance the window finds; the check makes sure
        // this one is used.
        QCOMPARE(DataModule::instance(), &dm);
        dm.settings().user.DUTY = 1; // from the login, never from a file
        dm.db().setHostName(m_db.host());
        dm.db().setPort(m_db.port());
        dm.db().setDatabaseName(m_db.name());
        dm.db().setUserName(m_db.user());
        dm.db().setPassword(m_db.password());
        QVERIFY(dm.db().open());

        auto w = makeWindow();
        w->show();
        // The version of the build, not an older installation's file.
        QCOMPARE(w->findChild<QLabel *>("labVersion")->text(), QLatin1Char(' ') + QString::fromUtf8(program_version()));
        QCOMPARE(dm.browserLinks().show_url, 1);
        QCOMPARE(dm.browserLinks().www_home, QStringLiteral("http://127.0.0.1:9/"));
        // DUTY set to 1 before showing is what makes the administrator's items visible, while
        // restore stays hidden.
        for (const char *name : {"nnBackup", "nnUser", "nnTools"})
            QVERIFY2(w->menuAction(QLatin1String(name))->isVisible(), name);
        QVERIFY(!w->menuAction("nnRestore")->isVisible());
        ProfileFile address(m_home->filePath(QStringLiteral("system/address.ini")));
        QVERIFY(address.exists());
        QCOMPARE(dm.settings().upgrade_lastcheckdate, QStringLiteral("2026-03-02"));

        // Message 22 with 0 leaves the database open; with 1 it closes the connection.
        w->dispatch(22, 0); // the end was not confirmed
        QVERIFY(dm.db().isOpen());
        w->dispatch(22, 1);
        QVERIFY(!dm.db().isOpen());

        // Reopened so the closing by 1234 has an open connection to close.
        QVERIFY(dm.db().open());
        w->dispatch(1234);
        QVERIFY(!w->isVisible());
        QVERIFY(!dm.db().isOpen());
        Clock::clearOverride();
    }

    // A link known down says one sentence: the state line's is the one a
    // statement fails with. A connect not tried while it is down keeps the
    // reason of the connect that failed.
    void linkDownSaysOneSentence()
    {
        // Listening on port 0 takes a free port, and closing the server leaves that port with no
        // listener, so connects are refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        QVERIFY(m_home->writeFile(QStringLiteral("system/__MYSQL_CONNECT.inf"),
                                  QStringLiteral("Server=127.0.0.1\nPort=%1\nDatabase=x\nUser_Name=y\nPassword=z\n")
                                      .arg(closedPort)
                                      .toUtf8()));
        // Removes the connection file even if a check returns early, so later tests do not connect
        // to the dead port.
        auto removeOverride = qScopeGuard(
            [this] { QFile::remove(m_home->filePath(QStringLiteral("system/__MYSQL_CONNECT.inf"))); });
        DataModule dm;
        QVERIFY(!dm.connectDatabase(false));
        QVERIFY(dm.linkDown());
        const QString reason = dm.lastConnectError();
        QVERIFY(!reason.isEmpty());
        QVERIFY(!dm.connectDatabase(false));
        QCOMPARE(dm.lastConnectError(), reason);

        auto w = makeWindow();
        w->show();
        auto *labState = w->findChild<QLabel *>(QStringLiteral("labState"));
        QSqlQuery q(dm.db());
        QSqlError error;
        // A statement on the down link fails, and the state label shows the text made from that
        // failure, which must equal the link-down sentence.
        QVERIFY(!run_statement(dm.db(), q, QStringLiteral("SELECT 1"), StatementKind::Read, {}, &error));
        QCOMPARE(labState->text(), database_error_text(error));
        QCOMPARE(labState->text(), link_down_text());
        w->setCloseWithoutAsking(true);
    }

    // Two subsystems may register the same step: both run, in the order they
    // registered, among the steps' numbers.
    void sharedStepsRunInRegistrationOrder()
    {
        // Cleared before so only these three steps run, and after so later windows do not call
        // lambdas that captured the gone list.
        clear_main_window_steps();
        QStringList ran;
        // Registered first but run last: steps run by their step numbers, and within one number in
        // registration order.
        register_main_window_step(FirstShowErrorClear, [&](MainWindow &) { ran << QStringLiteral("error clear"); });
        register_main_window_step(FirstShowTelephony, [&](MainWindow &) { ran << QStringLiteral("first"); });
        register_main_window_step(FirstShowTelephony, [&](MainWindow &) { ran << QStringLiteral("second"); });
        {
            auto w = makeWindow();
            w->show();
            // QTRY_COMPARE because the steps may run after show returns, from the event loop.
            QTRY_COMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                           QStringLiteral("error clear")}));
        }
        clear_main_window_steps();
    }

    // The real road: a login through the dialog with the password not
    // remembered, then the main window's first showing loads address.ini
    // again. The session keeps the login's password, so saving one's own row
    // without typing it refreshes the rights at once.
    void dialogLoginKeepsThePasswordThroughTheReload()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY(qtest::point_at_test_db(*m_home, m_db));
        // show_save_pwd=0 means the password is not remembered; the lines end in CR LF.
        QVERIFY(m_home->writeFile(QStringLiteral("system/address.ini"),
                                  "[USER_INFO]\r\nuser_id=admin\r\nshow_save_pwd=0\r\n"));
        DataModule dm;
        QVERIFY(dm.connectDatabase(false));
        load_program_settings(dm.settings());
        QVERIFY(!dm.settings().user.loggedIn);

        {
            int dialogs = 0;
            // The typed property keeps a dialog from being filled twice, and the click is queued
            // with a zero timer so it runs inside the dialog's own event loop.
            qtest::ModalAnswerer answer([&dialogs](QWidget *modal) {
                auto *dlg = qobject_cast<LoginDialog *>(modal);
                if (!dlg || dlg->property("typed").toBool())
                    return;
                dlg->setProperty("typed", true);
                ++dialogs;
                dlg->edId->setText(QStringLiteral("admin"));
                dlg->edPassword->setText(QStringLiteral("quillmop"));
                QTimer::singleShot(0, dlg, [dlg] { dlg->sbGo->click(); });
            });
            QVERIFY(show_login_dialog(QStringLiteral("admin"), QString(), 3));
            QCOMPARE(dialogs, 1);
        }
        QVERIFY(dm.settings().user.loggedIn);
        // Not remembered: the file holds no password.
        ProgramSettings fromFile;
        load_program_settings(fromFile);
        // The file must not hold the typed password, since remembering was off.
        QVERIFY(fromFile.user.USERPWD != QStringLiteral("quillmop"));

        auto w = makeWindow();
        w->show();
        // After the first showing reloaded address.ini, the session still holds the password typed
        // at the login.
        QCOMPARE(dm.settings().user.USERPWD, QStringLiteral("quillmop"));
        QCOMPARE(dm.settings().user.USERID, QStringLiteral("admin"));

        QSqlQuery q(m_db.db());
        // DELETEOK is flipped in the database, then refreshing the own session with an empty
        // password picks up the change at once; the next UPDATE puts it back for other tests.
        QVERIFY(q.exec(QStringLiteral("UPDATE userinfo SET DELETEOK = 'F' WHERE USERID = 'admin'")));
        QCOMPARE(dm.settings().user.DELETEOK, 1);
        QVERIFY(refresh_own_session(dm.settings(), QString()));
        QCOMPARE(dm.settings().user.DELETEOK, 0);
        QVERIFY(q.exec(QStringLiteral("UPDATE userinfo SET DELETEOK = 'T' WHERE USERID = 'admin'")));
        w->setCloseWithoutAsking(true);
        // The window goes first so nothing reads the files while they are removed.
        w.reset();
        QFile::remove(m_home->filePath(QStringLiteral("system/__MYSQL_CONNECT.inf")));
        QFile::remove(m_home->filePath(QStringLiteral("system/address.ini")));
    }

    // Fixed size, clock and count text make the pictures the same on each run; the 100 ms wait
    // lets layout and painting settle before grab.
    void screenshot()
    {
        auto w = makeWindow();
        w->resize(1280, 800);
        Clock::setOverride(QDateTime(QDate(2026, 3, 2), QTime(14, 7, 9)));
        w->showNormal();
        w->setGeometry(0, 0, 1280, 800);
        w->timeTimeTimer();
        w->labTotalcount()->setText(QStringLiteral(" 1234 건"));
        QTest::qWait(100);
        QVERIFY(w->grab().save(qtest::shot_path(QStringLiteral("main_window.png"))));
        // The dialogs are grabbed without exec, so no modal loop is needed.
        ExitQuestion question(w.get());
        question.adjustSize();
        QVERIFY(question.grab().save(qtest::shot_path(QStringLiteral("exit_question.png"))));
        AlarmDialog alarmDialog(w.get());
        // Sound file, text, repeat off, and 14:30:00 as hour, minute and second.
        alarmDialog.setValues(AlarmDialogValues{QStringLiteral("/opt/quorvic/System/alram01.wav"),
                                                QStringLiteral("회의"), false, 14, 30, 0});
        alarmDialog.adjustSize();
        QVERIFY(alarmDialog.grab().save(qtest::shot_path(QStringLiteral("alarm_dialog.png"))));
        Clock::clearOverride();
        w->setCloseWithoutAsking(true);
    }
};

// Creates the application object and runs every private slot of the class as a test, in order of
// declaration.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"

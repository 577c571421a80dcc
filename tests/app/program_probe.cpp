// The program itself, as its main runs it, with a probe that acts inside it
// as a user would and reports what it saw on standard output, one line at a
// time ("key text"). The scenario comes from QUORVIC_PROBE:
//   close <window>  once the main window shows: the window is hidden (as in
//                   the tray), a parentless window ("unregistered" or
//                   "about") is opened and closed, then the program is
//                   closed by the close message. Lines: shown, hidden,
//                   closed, alive, closing, quit.
//   captions        once the main window shows: a parentless and an owned
//                   window are shown beside it; "window <id> <caption>" for
//                   each, then "ready". Ends by SIGTERM.
//   browser         once the main window shows ("shown"): "홈페이지" from the menu
//                   (the homepage setting of system/address.ini); "opened
//                   <x> <y> <width> <height>" with the place of its page on
//                   the screen once it is there, "unanswered <text>" when
//                   the view gives up waiting for the page's server. Ends by
//                   SIGTERM.
//   automessage     once the main window shows: an automatic message after
//                   a call is asked for; once the service library is in its
//                   call ("in library"), the program is closed by the close
//                   message ("close asked").
//   xroshot         once the main window shows: a text to three recipients
//                   is sent from the hosted composer through Xroshot; once
//                   the request is handed over ("awaiting"), the program is
//                   closed by the close message ("close asked").
//   surem <where> <how>
//                   once the main window shows: a text to three recipients
//                   is sent through Surem from the composer (<where>:
//                   "hosted" in the main window, "free" the modal composer
//                   the member list opens with its recipients); once the
//                   service library is in its call, a 100 ms timer runs on
//                   the window's thread for 2 s ("stall <ms>", its longest
//                   gap), then the program is closed (<how>: "sigterm" the
//                   signal, "close" the close boxes as the window system
//                   delivers them, modality honoured: the free composer's
//                   first ("main blocked" when the main window's refused
//                   meanwhile; its stop question and the totals answered;
//                   "composer closed <ms>" once it is gone), then the main
//                   window's with the exit question confirmed) ("close
//                   asked").
//   stop <service> <where>
//                   once the main window shows: a text to three recipients
//                   is sent through <service> ("surem", "xroshot") from the
//                   composer (<where> as above); once the service library
//                   is in its call, the progress window's close box is
//                   clicked and its question answered Yes ("stop asked").
//                   "totals <ms> <total> <sent> <failed>" and "note <text>"
//                   once the totals show (ms since the stop), answered with
//                   "닫기"; then the composer is closed by its close box
//                   (free: "composer closed <ms>" once it is gone) and the
//                   main window by its close box, the exit question
//                   confirmed ("close asked").
//   sendquestion <which> <where>
//                   once the main window shows: a text is sent from the
//                   composer (<where> as above) and, with the question
//                   <which> on screen ("caution" the send rules, "totals"
//                   the send's totals) unanswered, SIGTERM comes ("close
//                   asked"). <which> "exit": no send; the main window's
//                   close box asks its exit question, and SIGTERM comes then.
//   shown           once the main window shows: "shown", then it is closed
//                   by the close message.
//   longread        once the main window shows: a long read for it that the
//                   server holds for minutes; once the server runs it ("in
//                   read"), the program is closed by the close message
//                   ("close asked"); "read stopped" when it was told
//                   stopped, "read told" for another outcome.
//   quitwhen <file> once the main window shows ("shown") and the program
//                   folder holds <file> (the test makes it): the user closes
//                   the main window from the window system and answers its
//                   exit question with a click ("close asked").
//   hungsends <file>
//                   once the main window shows: a Surem and an Xroshot send
//                   of the main window's, whose library calls do not come
//                   back (the stand-ins' scripts say so); once both are in
//                   their call ("in library") and the program folder holds
//                   <file> (the test makes it), the main window is closed as
//                   in quitwhen ("close asked").
//   stoppedread [search]
//                   once the main window shows (with "search": after a member
//                   search held by the server was stopped with Esc, "search
//                   stopped", and is gone from the server; the server holds a
//                   search only over a table with rows): a long read that
//                   the server runs for minutes and ends only when asked; once
//                   the server runs it ("in read"), the user closes the main
//                   window from the window system and answers its exit
//                   question with a click ("close asked"); "read stopped" when
//                   it was told stopped, "read told" for another outcome.
//   sound <file>    once the main window shows: whether the media library
//                   is in the process ("before 0|1"), then the main window
//                   plays the sound file as an alarm or a ring does, then
//                   "after 0|1" and "module loaded" or "module missing";
//                   it plays it twice more, then "told <n>": how many
//                   messages said the sound module is missing; then it is
//                   closed by the close message.
//   replayfrozen <pid> <port>
//                   once the main window shows: a call is kept in the call
//                   journal, the database server (process <pid>, listening
//                   on <port>) is frozen (SIGSTOP) and the kept calls are
//                   replayed; once the replay's connection to the server is
//                   made (the server answers nothing on it), the program is
//                   closed by the close message ("closing <ms>", the
//                   monotonic clock's milliseconds just before).
//   serverdown <file>
//                   once the main window shows ("shown"): each message
//                   the user is told from then on ("told <text>"), each
//                   time the link monitor is about to try a link that is
//                   down ("tried") and each time it finds one up again
//                   ("up"); once the program folder holds <file>
//                   (the test makes it when it has ended or stopped the
//                   folder's server), a new member is saved ("first saved"
//                   or "first failed <text>"), and once it holds
//                   <file>.again, another ("second saved" or "second
//                   failed <text>"). Ends as the test closes it.
//   forkhung        as soon as the start holds the single-instance lock (its
//                   splash is up): the program forks a child that hangs
//                   before any exec, as a library's helper may ("forked
//                   <pid>"); the start goes on as it would.
//   translations    in the login dialog: the program's locale, the texts of
//                   Qt's own buttons and dialogs ("text <what> <text>") and
//                   the file dialog's date as the locale writes it ("expect
//                   file-date <text>"); then the login is given up.
#include "app/program.h"

#include "data/data_module.h"
#include "data/db_link.h"
#include "data/long_read.h"
#include "data/record_set.h"

#include "messaging/auto_message.h"
#include "messaging/surem_send_task.h"
#include "messaging/xroshot_send.h"
#include "members/windows/member_list.h"
#include "messaging/windows/message_composer.h"
#include "shell/alarm_dialog.h"
#include "shell/view_registry.h"
#include "platform/instance_channel.h"
#include "platform/program_folder.h"
#include "shell/sound_output.h"
#include "shell/splash_screen.h"
#include "shell/main_window.h"
#include "support/screenshots.h"
#include "support/window_close.h"
#include "telephony/call_journal.h"
#include "telephony/windows/unregistered_number_dialog.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeView>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <functional>

#include <time.h>
#include <unistd.h>

using namespace quorvic;

namespace {

void say(const QString &key, const QString &text = QString())
{
    const QByteArray line = (text.isEmpty() ? key : key + QLatin1Char(' ') + text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Calls `then` once `ready` holds, looking every 20 ms.
void when(std::function<bool()> ready, std::function<void()> then)
{
    if (ready()) {
        then();
        return;
    }
    QTimer::singleShot(20, qApp, [ready = std::move(ready), then = std::move(then)]() mutable {
        when(std::move(ready), std::move(then));
    });
}

// Runs `step` on a later turn of the event loop, after what is queued now.
void later(std::function<void()> step)
{
    QMetaObject::invokeMethod(qApp, std::move(step), Qt::QueuedConnection);
}

bool main_window_shown()
{
    MainWindow *w = MainWindow::instance();
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

void close_scenario(const QString &window)
{
    when(main_window_shown, [window] {
        say(QStringLiteral("shown"));
        // The recent calls were read at the first showing: the file is
        // written again only by the program's closing steps.
        QFile::remove(system_path(QStringLiteral("history_temp.txt")));
        MainWindow *main = MainWindow::instance();
        main->hide();
        say(QStringLiteral("hidden"));
        if (window == QLatin1String("about")) {
            // The About box runs modally until it is closed.
            when([] { return QApplication::activeModalWidget() != nullptr; },
                 [] { QApplication::activeModalWidget()->close(); });
            main->menuAction(QStringLiteral("Info"))->trigger();
        } else {
            UnregisteredNumberDialog *d = show_unregistered_number(QStringLiteral("01012345678"));
            d->close();
        }
        say(QStringLiteral("closed"), window);
        later([] {
            later([] {
                say(QStringLiteral("alive"));
                if (MainWindow *w = MainWindow::instance()) {
                    say(QStringLiteral("closing"));
                    w->dispatch(MessageClose);
                }
            });
        });
    });
}

void close_by_message()
{
    if (MainWindow *w = MainWindow::instance()) {
        w->dispatch(MessageClose);
        say(QStringLiteral("close asked"));
    }
}

void automessage_scenario()
{
    when(main_window_shown, [] {
        MessagingSettings s;
        s.SMS_CORPORATION_MODE = int(ProviderMode::Surem);
        s.XID_SUREM = QStringLiteral("coop01");
        s.XPWD_SUREM = QStringLiteral("비밀1");
        s.autosend_callback_tel = QStringLiteral("02-123-4567");
        s.autosend_callafter.on = 1;
        s.autosend_callafter.text = QStringLiteral("상담 전화 감사합니다. 한빛협동조합");
        send_after_call_message(copy_sms_settings(s), QStringLiteral("010-2345-6789"));
        when([] { return QFileInfo::exists(program_path(QStringLiteral("standin_waiting.log"))); }, [] {
            say(QStringLiteral("in library"));
            close_by_message();
        });
    });
}

// Whether the server runs a statement whose text is like `pattern`.
bool server_runs(const QString &pattern)
{
    QSqlDatabase db = DataModule::instance()->db();
    QSqlQuery q(db);
    return run_statement(
               db, q,
               QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE ? "
                              "AND ID <> CONNECTION_ID()"),
               StatementKind::Read, [&pattern](QSqlQuery &query) { query.addBindValue(pattern); })
           && q.next() && q.value(0).toInt() > 0;
}

// A long read of the main window's that the server runs for long: once
// the server runs it ("in read"), `then`; "read stopped" when it was told
// stopped, "read told" for another outcome.
void probe_read(const QString &sql, const QString &running, std::function<void()> then)
{
    long_read::Request request;
    request.db = DataModule::instance()->db();
    request.owner = MainWindow::instance();
    request.kind = QStringLiteral("probe");
    long_read::start(
        request,
        [sql](QSqlDatabase &db, QSqlError *error) {
            QSqlQuery q(db);
            return run_statement(db, q, sql, StatementKind::Read, {}, error);
        },
        [](long_read::Outcome outcome, const QSqlError &) {
            say(outcome == long_read::Outcome::Stopped ? QStringLiteral("read stopped") : QStringLiteral("read told"));
        });
    when([running] { return server_runs(running); }, [then] {
        say(QStringLiteral("in read"));
        then();
    });
}

void longread_scenario()
{
    when(main_window_shown, [] {
        probe_read(QStringLiteral("SELECT SLEEP(300) AS probe_long_read"), QStringLiteral("%probe_long_read%"),
                   close_by_message);
    });
}

void xroshot_scenario()
{
    when(main_window_shown, [] {
        MainWindow *main = MainWindow::instance();
        main->openHostedForm(ViewSms);
        auto *composer = main->viewPanel()->findChild<MessageComposer *>();
        if (!composer) {
            say(QStringLiteral("no composer"));
            return;
        }
        for (int i = 1; i <= 3; ++i)
            composer->addRecipient(QStringLiteral("회원%1").arg(i), QStringLiteral("010-1000-000%1").arg(i), true);
        composer->findChild<QPlainTextEdit *>(QStringLiteral("mmData"))->setPlainText(QStringLiteral("총회 안내입니다"));
        // The send rules are confirmed as a user confirms them.
        auto *rules = new QTimer(qApp);
        QObject::connect(rules, &QTimer::timeout, [rules] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QLatin1String("frmSms_mms_check"))
                return;
            rules->stop();
            modal->findChild<QPushButton *>(QStringLiteral("bcmdSend"))->click();
        });
        rules->start(20);
        later([composer] { composer->findChild<QPushButton *>(QStringLiteral("sbSend"))->click(); });
        when(
            [] {
                QFile journal(program_path(QStringLiteral("xroshot_standin.log")));
                return journal.open(QIODevice::ReadOnly) && journal.readAll().contains("\"submit\"");
            },
            [] {
                say(QStringLiteral("awaiting"));
                close_by_message();
            });
    });
}

// The hosted composer (the text view of the main window), or null.
MessageComposer *hosted_composer()
{
    MainWindow *main = MainWindow::instance();
    main->openHostedForm(ViewSms);
    return main->viewPanel()->findChild<MessageComposer *>();
}

void fill_composer(MessageComposer *composer)
{
    for (int i = 1; i <= 3; ++i)
        composer->addRecipient(QStringLiteral("회원%1").arg(i), QStringLiteral("010-1000-000%1").arg(i), true);
    composer->findChild<QPlainTextEdit *>(QStringLiteral("mmData"))->setPlainText(QStringLiteral("총회 안내입니다"));
}

// Answers every modal window of `name` by clicking its `button`, as a user
// does, from now on.
void keep_answering(const QString &name, const QString &button)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [name, button] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name)
            if (auto *b = modal->findChild<QPushButton *>(button))
                b->click();
    });
    timer->start(20);
}

void raise_termination()
{
    say(QStringLiteral("close asked"));
    ::kill(::getpid(), SIGTERM);
}

// Opens the composer (`where`: "hosted" in the main window, "free" the
// modal composer the member list opens with its recipients, running until
// it closes) and hands it to `then`.
void with_composer(const QString &where, std::function<void(MessageComposer *)> then)
{
    if (where == QLatin1String("hosted")) {
        if (MessageComposer *composer = hosted_composer())
            then(composer);
        else
            say(QStringLiteral("no composer"));
        return;
    }
    later([] { open_free_composer(MainWindow::instance(), ComposerPage::Sms, {}); });
    when([] { return MainWindow::instance()->findChild<MessageComposer *>() != nullptr; },
         [then] { then(MainWindow::instance()->findChild<MessageComposer *>()); });
}

// The composer open now: the free one (a window of its own), else the
// hosted one.
MessageComposer *open_composer()
{
    MessageComposer *hosted = nullptr;
    for (MessageComposer *c : MainWindow::instance()->findChildren<MessageComposer *>()) {
        if (c->isWindow())
            return c;
        hosted = c;
    }
    return hosted;
}

bool modal_shown(const QString &name)
{
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->objectName() == name && modal->isVisible();
}

// The main window's close box, its exit question confirmed.
void close_main_window()
{
    keep_answering(QStringLiteral("frmExit_program"), QStringLiteral("bcmdExit"));
    say(QStringLiteral("close asked"));
    qtest::close_by_window_system(MainWindow::instance());
}

void quit_when_scenario(const QString &file)
{
    when(main_window_shown, [file] {
        say(QStringLiteral("shown"));
        when([file] { return QFileInfo::exists(program_path(file)); }, close_main_window);
    });
}

// The lines the stand-in libraries write before each call that waits.
int calls_waiting()
{
    QFile waiting(program_path(QStringLiteral("standin_waiting.log")));
    return waiting.open(QIODevice::ReadOnly) ? int(waiting.readAll().count('\n')) : 0;
}

void hung_sends_scenario(const QString &file)
{
    when(main_window_shown, [file] {
        say(QStringLiteral("shown"));
        MainWindow *main = MainWindow::instance();
        QList<Recipient> recipients;
        for (int i = 1; i <= 3; ++i)
            recipients << make_recipient(QStringLiteral("회원%1").arg(i),
                                         QStringLiteral("010-1000-000%1").arg(i));
        SuremSendJob surem;
        surem.recipients = recipients;
        surem.settings.XID_SUREM = QStringLiteral("coop01");
        surem.settings.XPWD_SUREM = QStringLiteral("pw1");
        surem.text = QStringLiteral("총회 안내입니다");
        surem.callbackBox = QStringLiteral("02-123-4567");
        (new SuremSendTask(surem, main))->start(OutgoingMessage());
        XroshotSendJob xroshot;
        xroshot.recipients = recipients;
        xroshot.callback = QStringLiteral("021234567");
        xroshot.text = QStringLiteral("총회 안내입니다");
        xroshot.loginId = QStringLiteral("xr01");
        xroshot.loginPassword = QStringLiteral("xpw");
        (new XroshotSendTask(xroshot, std::chrono::seconds(20), main))->start(OutgoingMessage());
        when([] { return calls_waiting() >= 2; }, [file] {
            say(QStringLiteral("in library"));
            when([file] { return QFileInfo::exists(program_path(file)); }, close_main_window);
        });
    });
}

void stopped_read_scenario(const QString &before)
{
    when(main_window_shown, [before] {
        // Many short waits, as a statistic over many rows: the server ends
        // it when asked, not when its client goes (that is found only once
        // rows would be sent).
        const auto read = [] {
            probe_read(QStringLiteral("SELECT SLEEP(0.5) AS probe_stopped_read FROM seq_1_to_1200"),
                       QStringLiteral("%probe_stopped_read%"), close_main_window);
        };
        if (before != QLatin1String("search")) {
            read();
            return;
        }
        MainWindow *main = MainWindow::instance();
        main->openHostedForm(ViewMemberList);
        auto *list = main->viewPanel()->findChild<MemberList *>();
        if (!list) {
            say(QStringLiteral("no member list"));
            return;
        }
        list->openMembers(QStringLiteral(" (SELECT SLEEP(60) AS probe_stopped_search) = 0 "));
        when([] { return server_runs(QStringLiteral("%probe_stopped_search%")); }, [list, read] {
            QTest::keyClick(list->grid(), Qt::Key_Escape);
            say(QStringLiteral("search stopped"));
            when([] { return !server_runs(QStringLiteral("%probe_stopped_search%")); }, read);
        });
    });
}

// Closes the free composer by its close box, as a user must before the main
// window takes a close (`sending`: its stop question answered Yes, the
// totals of the stopped send closed), then the main window; the hosted
// composer goes with the main window.
void close_composer_then_main(bool sending)
{
    MessageComposer *composer = open_composer();
    if (!composer || !composer->isWindow()) {
        close_main_window();
        return;
    }
    if (!qtest::close_by_window_system(MainWindow::instance()) && MainWindow::instance()->isVisible())
        say(QStringLiteral("main blocked"));
    keep_answering(QStringLiteral("frmSmsSendResult"), QStringLiteral("bcmdClose"));
    QPointer<MessageComposer> alive(composer);
    auto *since = new QElapsedTimer;
    since->start();
    if (sending)
        dialogs::set_next_answer(QMessageBox::Yes);
    later([composer] { qtest::close_by_window_system(composer); });
    when([alive] { return alive.isNull(); }, [since] {
        say(QStringLiteral("composer closed"), QString::number(since->elapsed()));
        delete since;
        later(close_main_window);
    });
}

void stop_scenario(const QString &service, const QString &where)
{
    when(main_window_shown, [service, where] {
        keep_answering(QStringLiteral("frmSms_mms_check"), QStringLiteral("bcmdSend"));
        with_composer(where, [](MessageComposer *composer) {
            fill_composer(composer);
            later([composer] { composer->findChild<QPushButton *>(QStringLiteral("sbSend"))->click(); });
        });
        when([] { return QFileInfo::exists(program_path(QStringLiteral("standin_waiting.log"))); }, [where] {
            say(QStringLiteral("in library"));
            MessageComposer *composer = open_composer();
            auto *progress = composer ? composer->findChild<QDialog *>(QStringLiteral("frmSmsSending")) : nullptr;
            if (!progress) {
                say(QStringLiteral("no progress window"));
                return;
            }
            auto *since = new QElapsedTimer;
            since->start();
            // Its close box asks whether to stop; the user says Yes.
            dialogs::set_next_answer(QMessageBox::Yes);
            qtest::close_by_window_system(progress);
            say(QStringLiteral("stop asked"));
            when([] { return modal_shown(QStringLiteral("frmSmsSendResult")); }, [since, where] {
                QWidget *totals = QApplication::activeModalWidget();
                QStringList figures;
                for (const char *label : {"labTotal", "labSend_true", "labSend_false"})
                    figures << totals->findChild<QLabel *>(QLatin1String(label))->text();
                say(QStringLiteral("totals"),
                    QString::number(since->elapsed()) + QLatin1Char(' ') + figures.join(u' '));
                say(QStringLiteral("note"),
                    totals->findChild<QLabel *>(QStringLiteral("labStopped"))->text().simplified());
                delete since;
                totals->findChild<QPushButton *>(QStringLiteral("bcmdClose"))->click();
                when([] { MessageComposer *c = open_composer(); return !c || !c->isSending(); },
                     [] { later([] { close_composer_then_main(false); }); });
            });
        });
    });
}

void surem_scenario(const QString &where, const QString &how)
{
    when(main_window_shown, [where, how] {
        keep_answering(QStringLiteral("frmSms_mms_check"), QStringLiteral("bcmdSend"));
        with_composer(where, [](MessageComposer *composer) {
            fill_composer(composer);
            later([composer] { composer->findChild<QPushButton *>(QStringLiteral("sbSend"))->click(); });
        });
        when([] { return QFileInfo::exists(program_path(QStringLiteral("standin_waiting.log"))); }, [how] {
            say(QStringLiteral("in library"));
            // The window's thread while the send goes on: each gap between
            // two ticks of a 100 ms timer.
            auto *beat = new QTimer(qApp);
            auto *since = new QElapsedTimer;
            auto *clock = new QElapsedTimer;
            auto *longest = new qint64(0);
            since->start();
            clock->start();
            QObject::connect(beat, &QTimer::timeout, [=] {
                *longest = qMax(*longest, since->restart());
                if (clock->elapsed() < 2000)
                    return;
                beat->stop();
                say(QStringLiteral("stall"), QString::number(*longest));
                if (how != QLatin1String("close")) {
                    raise_termination();
                    return;
                }
                // As a user closes it: the main window's close box while the
                // modal composer is up does nothing; the composer's own asks
                // whether to stop the send and goes once it has ended.
                later([] { close_composer_then_main(true); });
            });
            beat->start(100);
        });
    });
}

void send_question_scenario(const QString &which, const QString &where)
{
    when(main_window_shown, [which, where] {
        if (which == QLatin1String("exit")) {
            when(
                [] {
                    QWidget *modal = QApplication::activeModalWidget();
                    return modal && modal->objectName() == QLatin1String("frmExit_program") && modal->isVisible();
                },
                [] { later(raise_termination); });
            later([] { qtest::close_by_window_system(MainWindow::instance()); });
            return;
        }
        const QString question = which == QLatin1String("caution") ? QStringLiteral("frmSms_mms_check")
                                                                   : QStringLiteral("frmSmsSendResult");
        if (which != QLatin1String("caution"))
            keep_answering(QStringLiteral("frmSms_mms_check"), QStringLiteral("bcmdSend"));
        when(
            [question] {
                QWidget *modal = QApplication::activeModalWidget();
                return modal && modal->objectName() == question && modal->isVisible();
            },
            [] { later(raise_termination); });
        with_composer(where, [](MessageComposer *composer) {
            fill_composer(composer);
            later([composer] { composer->findChild<QPushButton *>(QStringLiteral("sbSend"))->click(); });
        });
    });
}

// The TCP connections of this process established with the port `port`.
int connections_to(int port)
{
    QSet<QByteArray> own;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[256] = {};
        const QByteArray path = QFile::encodeName(fds.filePath(fd));
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        const QByteArray link(target, n > 0 ? int(n) : 0);
        if (link.startsWith("socket:["))
            own.insert(link.mid(8, link.size() - 9));
    }
    int count = 0;
    for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // the heading
        while (!f.atEnd()) {
            const QList<QByteArray> fields = f.readLine().simplified().split(' ');
            if (fields.size() < 10)
                continue;
            const QByteArray remote = fields.at(2);
            bool ok = false;
            const int remotePort = remote.mid(remote.lastIndexOf(':') + 1).toInt(&ok, 16);
            if (ok && remotePort == port && fields.at(3) == "01" && own.contains(fields.at(9)))
                ++count;
        }
    }
    return count;
}

void replay_frozen_scenario(qint64 serverPid, int port)
{
    when(main_window_shown, [serverPid, port] {
        call_journal::Entry e;
        e.sql = QStringLiteral("INSERT INTO cti (OID, TELNO, CSTIME) VALUES (:o, :t, :s)");
        e.binds = {{QStringLiteral(":o"), QStringLiteral("frozen:1")},
                   {QStringLiteral(":t"), QStringLiteral("02)555-0301")},
                   {QStringLiteral(":s"), QStringLiteral("2026-12-14 10:00:00")}};
        e.checkSql = QStringLiteral("SELECT 1 FROM cti WHERE OID = :o");
        e.checkBinds = {{QStringLiteral(":o"), QStringLiteral("frozen:1")}};
        call_journal::append(e);
        const int before = connections_to(port);
        ::kill(pid_t(serverPid), SIGSTOP);
        CallJournalReplay::instance()->request(link_params(DataModule::instance()->db()));
        when([before, port] { return connections_to(port) > before; }, [] {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            say(QStringLiteral("closing"), QString::number(qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000));
            close_by_message();
        });
    });
}

// A new member saved as a window saves it: the row, its key ("p<process
// id>:<which>"), the post.
void save_member(const QString &which)
{
    RecordSet members(DataModule::instance()->db());
    members.setTable(QStringLiteral("addr"));
    members.allowWritesWithoutUserScope();
    const bool saved = members.open(QStringLiteral("SELECT * FROM addr WHERE 1 = 0")) && members.insert()
                       && members.setValue(QStringLiteral("OID"),
                                           QStringLiteral("p%1:%2").arg(::getpid()).arg(which))
                       && members.setValue(QStringLiteral("NAME"), QStringLiteral("다시 시작 ") + which)
                       && members.post();
    if (saved)
        say(which, QStringLiteral("saved"));
    else
        say(which, QStringLiteral("failed ") + members.lastError().simplified());
}

void server_down_scenario(const QString &file)
{
    when(main_window_shown, [file] {
        say(QStringLiteral("shown"));
        const int before = int(dialogs::messages().size());
        auto *told = new QTimer(qApp);
        QObject::connect(told, &QTimer::timeout, [seen = before]() mutable {
            const QStringList messages = dialogs::messages();
            for (; seen < messages.size(); ++seen)
                say(QStringLiteral("told"), messages.at(seen).simplified());
        });
        told->start(20);
        QObject::connect(LinkMonitor::instance(), &LinkMonitor::downLinkTried, qApp,
                         [] { say(QStringLiteral("tried")); });
        QObject::connect(LinkMonitor::instance(), &LinkMonitor::linkChanged, qApp,
                         [](const QString &, bool up) {
                             if (up)
                                 say(QStringLiteral("up"));
                         });
        when([file] { return QFileInfo::exists(program_path(file)); },
             [] { save_member(QStringLiteral("first")); });
        when([file] { return QFileInfo::exists(program_path(file + QStringLiteral(".again"))); },
             [] { save_member(QStringLiteral("second")); });
    });
}

void fork_hung_scenario()
{
    when([] { return startup_splash() != nullptr; }, [] {
        const pid_t child = ::fork();
        if (child == 0) {
            for (;;)
                ::pause();
        }
        say(QStringLiteral("forked"), QString::number(child));
    });
}

void shown_scenario()
{
    when(main_window_shown, [] {
        say(QStringLiteral("shown"));
        close_by_message();
    });
}

void report_window(QWidget *w)
{
    say(QStringLiteral("window"), QString::number(w->winId()) + QLatin1Char(' ') + w->windowTitle());
}

void captions_scenario()
{
    when(main_window_shown, [] {
        MainWindow *main = MainWindow::instance();
        auto *parentless = show_unregistered_number(QStringLiteral("01012345678"));
        auto *owned = new AlarmDialog(main);
        owned->setModal(false);
        owned->show();
        when(
            [parentless, owned] {
                return parentless->windowHandle() && parentless->windowHandle()->isExposed()
                       && owned->windowHandle() && owned->windowHandle()->isExposed();
            },
            [main, parentless, owned] {
                report_window(main);
                report_window(parentless);
                report_window(owned);
                say(QStringLiteral("ready"));
            });
    });
}

void browser_scenario()
{
    when(main_window_shown, [] {
        say(QStringLiteral("shown"));
        MainWindow *main = MainWindow::instance();
        main->menuAction(QStringLiteral("Homepage1"))->trigger();
        when(
            [main] {
                QWidget *page = main->findChild<QWidget *>(QStringLiteral("wbWWW"));
                return page && page->isVisible() && page->window()->windowHandle()->isExposed();
            },
            [main] {
                QWidget *page = main->findChild<QWidget *>(QStringLiteral("wbWWW"));
                const QPoint at = page->mapToGlobal(QPoint(0, 0));
                say(QStringLiteral("opened"),
                    QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(page->width()).arg(page->height()));
                when(
                    [main] {
                        QWidget *error = main->findChild<QWidget *>(QStringLiteral("labPageError"));
                        return error && error->isVisible();
                    },
                    [main] {
                        auto *error = main->findChild<QLabel *>(QStringLiteral("labPageError"));
                        say(QStringLiteral("unanswered"), error->text().simplified());
                    });
            });
    });
}

QStringList texts_of(QWidget *dialog)
{
    QStringList out{dialog->windowTitle()};
    for (QLabel *label : dialog->findChildren<QLabel *>())
        out << label->text();
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        out << button->text();
    out.removeAll(QString());
    return out;
}

// The file dialog's detail view of a folder holding one folder "문서": its
// kind and date as shown, and the date as the Korean locale writes it.
void report_file_details(const std::function<void()> &then)
{
    auto *dir = new QTemporaryDir;
    QDir(dir->path()).mkdir(QStringLiteral("문서"));
    const QDateTime stamp = QFileInfo(dir->filePath(QStringLiteral("문서"))).lastModified();
    auto *files = new QFileDialog(nullptr, QString(), dir->path());
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->setViewMode(QFileDialog::Detail);
    files->show();
    auto *view = files->findChild<QTreeView *>(QStringLiteral("treeView"));
    when([view] { return view && view->model()->rowCount(view->rootIndex()) == 1; }, [=] {
        const auto cell = [view](int column) {
            return view->model()->index(0, column, view->rootIndex()).data().toString();
        };
        say(QStringLiteral("text"), QStringLiteral("file-name ") + cell(0));
        say(QStringLiteral("text"), QStringLiteral("file-kind ") + cell(2));
        say(QStringLiteral("text"), QStringLiteral("file-date ") + cell(3));
        say(QStringLiteral("expect"),
            QStringLiteral("file-date ")
                + QLocale(QLocale::Korean, QLocale::SouthKorea).toString(stamp, QLocale::ShortFormat));
        qtest::save_shot(files, QStringLiteral("qt_ko_file_dialog_details.png"));
        delete files;
        delete dir;
        then();
    });
}

void translations_scenario()
{
    when([] {
        QWidget *modal = QApplication::activeModalWidget();
        return modal && modal->objectName() == QLatin1String("frmGetKey");
    }, [] {
        QWidget *login = QApplication::activeModalWidget();
        say(QStringLiteral("login"), login->objectName());
        // The program's locale is Korean; the desktop's stays as it was for
        // the programs it starts.
        say(QStringLiteral("locale"), QLocale::languageToCode(QLocale().language()) + QLatin1Char(' ')
                                          + QLocale::territoryToCode(QLocale().territory()));
        say(QStringLiteral("env"), QStringLiteral("LC_ALL ") + qEnvironmentVariable("LC_ALL"));
        const std::pair<const char *, QDialogButtonBox::StandardButton> buttons[] = {
            {"Yes", QDialogButtonBox::Yes},       {"No", QDialogButtonBox::No},
            {"OK", QDialogButtonBox::Ok},         {"Cancel", QDialogButtonBox::Cancel},
            {"Save", QDialogButtonBox::Save},     {"Close", QDialogButtonBox::Close}};
        for (const auto &[name, button] : buttons) {
            QDialogButtonBox box{QDialogButtonBox::StandardButtons(button)};
            say(QStringLiteral("text"), QLatin1String(name) + QLatin1Char(' ') + box.button(button)->text());
        }
        {
            QMessageBox box(QMessageBox::Question, QStringLiteral("확인"), QStringLiteral("저장할까요?"),
                            QMessageBox::Yes | QMessageBox::No);
            box.show();
            say(QStringLiteral("text"), QStringLiteral("message-box-yes ") + box.button(QMessageBox::Yes)->text());
            say(QStringLiteral("text"), QStringLiteral("message-box-no ") + box.button(QMessageBox::No)->text());
            qtest::save_shot(&box, QStringLiteral("qt_ko_message_box.png"));
        }
        {
            QFileDialog files(nullptr, QString(), QDir::tempPath());
            files.setOption(QFileDialog::DontUseNativeDialog);
            files.show();
            say(QStringLiteral("text"), QStringLiteral("file-dialog ") + texts_of(&files).join(u'|'));
            qtest::save_shot(&files, QStringLiteral("qt_ko_file_dialog.png"));
        }
        {
            QPrinter printer;
            QPrintDialog print(&printer);
            print.show();
            say(QStringLiteral("text"), QStringLiteral("print-dialog-title ") + print.windowTitle());
            say(QStringLiteral("text"), QStringLiteral("print-dialog ") + texts_of(&print).join(u'|'));
            qtest::save_shot(&print, QStringLiteral("qt_ko_print_dialog.png"));
        }
        QPointer<QWidget> dialog(login);
        report_file_details([dialog] {
            if (!dialog)
                return;
            if (auto *exit = dialog->findChild<QAbstractButton *>(QStringLiteral("sbExit")))
                exit->click();
            else
                dialog->close();
        });
    });
}

// Whether the media library is mapped into this process.
bool media_library_loaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia.so");
}

void sound_scenario(const QString &file)
{
    when(main_window_shown, [file] {
        say(QStringLiteral("before"), QString::number(int(media_library_loaded())));
        MainWindow::instance()->playSound(file, SoundUse::Alarm);
        say(QStringLiteral("after"), QString::number(int(media_library_loaded())));
        say(sound_engine() ? QStringLiteral("module loaded") : QStringLiteral("module missing"));
        // A ring and an alarm later: the user was told once, not per sound.
        MainWindow::instance()->playSound(file, SoundUse::Alarm);
        MainWindow::instance()->playSound(file, SoundUse::Alarm);
        int told = 0;
        for (const QString &text : dialogs::messages())
            told += text.contains(QStringLiteral("소리 모듈")) ? 1 : 0;
        say(QStringLiteral("told"), QString::number(told));
        later(close_by_message);
    });
}

void arm_probe()
{
    const QStringList scenario = qEnvironmentVariable("QUORVIC_PROBE").split(u' ', Qt::SkipEmptyParts);
    if (scenario.isEmpty())
        return;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { say(QStringLiteral("quit")); });
    const QString name = scenario.first();
    QTimer::singleShot(0, qApp, [name, scenario] {
        if (name == QLatin1String("close"))
            close_scenario(scenario.value(1));
        else if (name == QLatin1String("captions"))
            captions_scenario();
        else if (name == QLatin1String("browser"))
            browser_scenario();
        else if (name == QLatin1String("translations"))
            translations_scenario();
        else if (name == QLatin1String("automessage"))
            automessage_scenario();
        else if (name == QLatin1String("xroshot"))
            xroshot_scenario();
        else if (name == QLatin1String("surem"))
            surem_scenario(scenario.value(1), scenario.value(2));
        else if (name == QLatin1String("stop"))
            stop_scenario(scenario.value(1), scenario.value(2));
        else if (name == QLatin1String("sendquestion"))
            send_question_scenario(scenario.value(1), scenario.value(2));
        else if (name == QLatin1String("shown"))
            shown_scenario();
        else if (name == QLatin1String("longread"))
            longread_scenario();
        else if (name == QLatin1String("quitwhen"))
            quit_when_scenario(scenario.value(1));
        else if (name == QLatin1String("hungsends"))
            hung_sends_scenario(scenario.value(1));
        else if (name == QLatin1String("stoppedread"))
            stopped_read_scenario(scenario.value(1));
        else if (name == QLatin1String("sound"))
            sound_scenario(scenario.value(1));
        else if (name == QLatin1String("serverdown"))
            server_down_scenario(scenario.value(1));
        else if (name == QLatin1String("forkhung"))
            fork_hung_scenario();
        else if (name == QLatin1String("replayfrozen"))
            replay_frozen_scenario(scenario.value(1).toLongLong(), scenario.value(2).toInt());
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(arm_probe)

int main(int argc, char *argv[])
{
    return run_program(argc, argv);
}

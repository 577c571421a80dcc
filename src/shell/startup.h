#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace quorvic {

class InstanceLock;

// What the start-up needs from the windows that come after it.
struct StartupHooks
{
    // Creates the main window, hidden: the start-up shows it once the login
    // passed. With saved credentials it is built while their password is
    // checked, and deleted unshown when that check fails. Null: the start
    // ends once the database is connected.
    std::function<QWidget *()> createMainWindow;
    // A message from a second start or a sibling program to the main window;
    // without it 1134 brings the window to the front and 1234 closes it.
    std::function<void(QWidget *mainWindow, int message)> onWindowMessage;
};

// The whole start of the program, in one straight line on the GUI thread:
// single instance per user, splash, data module, restructure marker, start
// options, login, the once-a-day finder, the connection, the main window
// and the event loop. `arguments` are the program's arguments (the program
// name first). Returns the process result: 1 when the start ended because
// another instance holds the single-instance lock and did not answer (it
// neither took the restore message nor ended while closing) or the lock could
// not be used (the user was told each), else 0.
int run_startup(const QStringList &arguments, InstanceLock &lock, const StartupHooks &hooks = {});

// The steps, also run on their own by tests (they use DataModule::instance()).
// When the marker exists: connect (with the error dialog), and when that
// worked, disconnect and delete the marker.
void apply_restructure_marker(const QString &markerFileName);
// With "RESETPWD" in the start option: after a connect (with the error
// dialog), the database server administrator's account is asked for, and
// with it the built-in administrator gets the default password back; the
// user is told the outcome, a failure with kResetNotDoneGoesOn after it
// (the start goes on to the login). True when the password was set back, or
// when the option is not given.
bool reset_admin_password(const QStringList &arguments);

// What the start says when "RESETPWD" did not reset the password: after a
// refused account (added to the reason), and when the program was already
// running (that program is brought to the front).
inline const QString kResetNotDoneGoesOn =
    QStringLiteral("\n\nadmin 계정의 비밀번호는 바뀌지 않았습니다. 로그인 화면으로 넘어갑니다.");
inline const QString kResetWhileRunning =
    QStringLiteral("프로그램이 이미 실행 중이어서 admin 계정의 비밀번호를 되돌리지 않았습니다.\n"
                   "실행 중인 프로그램을 종료한 뒤 RESETPWD로 다시 시작해 주세요.");
// What a second start says when the program already running does not take
// its message: still starting (its main window is not up yet: it may wait
// in its login or in a question about the database connection), or up and
// not answering.
inline const QString kStillStarting =
    QStringLiteral("프로그램이 이미 시작되었지만 아직 주 화면이 열리지 않았습니다.\n"
                   "로그인 창이나 데이터베이스 연결 창이 열려 있으면 그 창에서 계속하고,\n"
                   "아니면 잠시 후 다시 실행해 주세요.");
inline const QString kRunningNotAnswering =
    QStringLiteral("프로그램이 이미 실행 중이지만 응답하지 않습니다.\n"
                   "실행 중인 프로그램을 확인하거나 잠시 후 다시 실행해 주세요.");
// Work for the GUI thread while the silent login's password is checked on
// another: `build` runs when the user's row was found, `discard` when the
// check then failed, before the login dialog asks.
struct BesideLogin
{
    std::function<void()> build;
    std::function<void()> discard;
};

// Silent login with the saved credentials where allowed, else the login
// dialog with three attempts. True when a user is logged in.
bool run_startup_login(const QStringList &arguments, const BesideLogin &beside = {});
// True when the day-events finder was started and this start must end.
bool run_day_start_finder(const QStringList &arguments);

} // namespace quorvic

#pragma once

#include "settings/alarm_settings.h"
#include "shell/browser_rules.h"
#include "shell/main_clock.h"
#include "widgets/grid_helpers.h"

#include <QHash>
#include <QStringList>
#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLCDNumber;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

namespace quorvic {

class SoundFilePlayer;
enum class SoundUse;
class TerminationSignal;
class MainWindow;
class BrowserView;

// Steps that other subsystems add to the main window's first showing and to
// its closing, run in the order of their numbers among the window's own. A
// step may carry several hooks; they run in the order they were registered.
enum MainWindowStep {
    FirstShowMessagingSettings = 2,  // settings into the data module, after the browser links
    FirstShowTelephonySettings = 3,
    FirstShowUpdateCheck = 5,        // update and notice check
    FirstShowTelephony = 12,         // caller panel, telephony start, recent calls
    FirstShowErrorClear = 13,        // CLEAR_ERROR_RECORD start option
    FirstShowLeftoverRecordings = 14,
    FirstShowAutoSendResult = 15,
    FirstShowCentrex = 16,
    CloseStopTelephony = 101,        // stop every link, save the recent calls
    CloseRegisterExePath = 102,      // the program folder for the companion program
    CloseAutoBackup = 104,           // after the database is disconnected
    DestroySaveCallHistory = 201,
};
using MainWindowHook = std::function<void(MainWindow &)>;
void register_main_window_step(MainWindowStep step, MainWindowHook hook);
void clear_main_window_steps();

// Work that the window's close waits for (a message send): whether it runs
// now, and how to ask it to end soon (`quiet`: without questions or notices,
// as when the close itself asked no one). Once it has ended it calls
// MainWindow::workEnded(), and a close asked for meanwhile goes on.
struct CloseHold
{
    // The longest a close waits for the work after asking it to stop.
    static constexpr int kGraceMs = 1500;
    std::function<bool()> running;
    std::function<void(bool quiet)> stop;
    // The work has ended and asks the user something of its end (its
    // totals): the close waits for the answer, not for a library.
    std::function<bool()> asking;
};
void register_close_hold(CloseHold hold);

// The main window: one hosted view at a time in pnView, the toolbar and
// menus that choose it, the clock with its alarm, the tray icon, the state
// line, the exit question and the messages from other instances.
class MainWindow : public QMainWindow, public CountHost
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The one main window, or null while there is none.
    static MainWindow *instance();

    // --- view host ---
    // Opens the view given by the tag (property "tag") of the sending control.
    void creatListForm();
    void openHostedForm(int view);
    // False only when it refreshed the open member list instead of closing it.
    bool closeHostedForms(int view);
    void openBrowserPage(BrowserPageKind kind);
    QWidget *viewPanel() const { return m_pnView; }
    // The hosted views open now, in the order they were created.
    QList<QWidget *> hostedViews() const;

    // --- messages from other processes and the session ---
    // 22 end of session (param 1: confirmed), 1134 restore, 1234 close
    // without asking. Returns 0. The start-up hands the messages of the
    // per-user channel (a second start, a sibling program) to it.
    int dispatch(int message, int param = 0);
    // Ends the session on SIGTERM: disconnect, then close without asking.
    void handleTerminationSignal();

    // --- closing ---
    bool askExit();
    void setCloseWithoutAsking(bool on) { m_closeWithoutAsking = on ? 1 : 0; }
    bool closeWithoutAsking() const { return m_closeWithoutAsking == 1; }
    // Whether closing also ends the application (tests switch it off).
    void setQuitOnClose(bool on) { m_quitOnClose = on; }
    // Work that held a close has ended (see register_close_hold).
    void workEnded();

    // --- clock, alarm, sound ---
    void timeTimeTimer();
    void sbClockClick();
    void setClockColor(const QColor &colour);
    QColor clockColor() const { return m_clockColour; }
    // Plays a sound file of the settings (the alarm's, a ring's; `use`). One
    // that can't be read is told once, with where it is chosen; so is a
    // sound module that did not load.
    void playSound(const QString &path, SoundUse use);
    void stopSound();
    // A notice that waits for no one (show_notice) of what a ring or a sound
    // met: shown where no other window (a caller's pop-up, a toast) hides
    // it, also once the ring's pop-up is up.
    void showPlacedNotice(const QString &name, const QString &text, const QString &title = {});
    AlarmTime alarm() const;
    const AlarmSettings &alarmSettings() const { return m_alarm; }

    // --- other subsystems ---
    void sendSmsTo(const QString &name, const QString &number);
    // Record-count label of the state panel (set by the hosted lists).
    QLabel *labTotalcount() const override { return m_labTotalcount; }
    QLabel *labState() const { return m_labState; }
    QLabel *labSubcmd() const { return m_labSubcmd; }
    // The state line's text in `colour`. The colour is the line's alone, not
    // its tip's (a tip in the line's yellow on the tip's pale yellow can't be
    // read); a line cut to its width shows its whole text as its tip.
    void setStateLine(const QString &text, const QColor &colour);
    QWidget *callerPanel() const { return m_pnCallerinfo; }
    // The state panel at the bottom: the count, the state line, the caller
    // panel and the telephony's controls beside it.
    QWidget *statePanel() const { return m_pnState; }
    // The debug panel above the state panel (the exchange's traffic switch).
    QWidget *debugPanel() const { return m_pnDebug; }
    // A control of the state panel itself, by its name, at any depth of it
    // (the state line labSubcmd and labState, the caller panel's labels, the
    // recording lamp labRec and the buttons sbRecord and sbStop beside it):
    // never a control of the same name in a hosted view or a record editor,
    // whose forms use the same names.
    QWidget *statePanelControl(const QString &objectName) const;
    QAction *menuAction(const QString &objectName) const;

    // Set by the telephony settings dialog's save; the network telephone
    // sends its volume and gain at its next registration while it is 1.
    quint8 phone_config_pending = 0;

    // The state line while the database can't be reached (`up` false, the
    // driver's detail in `text`, shown in the tip), and back as it was.
    void showLinkState(bool up, const QString &text);

    // Restores the window from the tray or the task bar and brings it to
    // the front (message 1134, the tray icon and its menu).
    void restoreApplication();
    bool trayActive() const;

signals:
    void firstShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    QWidget *buildToolbar(QWidget *parent);
    QWidget *buildClock(QWidget *parent);
    void buildStatePanel(QWidget *parent);
    void buildTray();
    void formShow();
    void formClose();
    void runSteps(int from, int to);
    // After CloseHold::kGraceMs the close goes on without the work.
    void armCloseGrace();
    void applyRightsToMenus();
    void keepShortcutWhenHidden(QAction *action);
    void showClockFace(const QDateTime &now);
    void placeNotice(const QString &name);
    void setClockPicture(const QString &file);

    QWidget *m_pnView = nullptr;
    QLabel *m_labVersion = nullptr;
    QLabel *m_labTotalcount = nullptr;
    QLabel *m_labSubcmd = nullptr;
    QLabel *m_labState = nullptr;
    QStringList m_linkSaved; // the state line as it was before the link went down
    QWidget *m_pnCallerinfo = nullptr;
    QWidget *m_pnState = nullptr;
    QWidget *m_pnDebug = nullptr;
    QSplitter *m_slDebug = nullptr;
    QLCDNumber *m_ledH = nullptr;
    QLCDNumber *m_ledM = nullptr;
    QLCDNumber *m_ledS = nullptr;
    QLabel *m_mmAm = nullptr;
    QToolButton *m_sbClock = nullptr;
    QTimer *m_timeTime = nullptr;
    QSystemTrayIcon *m_rxTray = nullptr;
    QMenu *m_pmTray = nullptr;
    std::unique_ptr<SoundFilePlayer> m_mpSound; // made at the first sound
    QHash<QString, bool> m_soundsTold;           // sound files (and uses) told missing, no output told
    TerminationSignal *m_termination = nullptr;

    QColor m_clockColour;
    // Off at every start: the record is zeroed and the on flag is never read
    // back from its file.
    AlarmSettings m_alarm{{}, {}, 0, 0, 0, 0, 0};
    QDateTime m_lastTick;
    quint8 m_closeWithoutAsking = 0;
    bool m_firstShowDone = false;
    bool m_quitOnClose = true;
    bool m_closing = false;
    // The close was confirmed (or needed no question) and waits for work.
    bool m_closeConfirmed = false;
    bool m_closeWaitsForWork = false;
    // The exit question while it is asked.
    QPointer<QDialog> m_exitQuestion;
    // The work was asked to end without questions (a close that asks no one).
    bool m_closeStoppedQuietly = false;
    // The work had its time: the close goes on without it.
    bool m_closeGraceOver = false;
    bool m_wasMaximized = true;
};

} // namespace quorvic

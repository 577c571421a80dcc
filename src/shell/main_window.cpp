#include "shell/main_window.h"

#include "shell/exit_question.h"
#include "shell/alarm_dialog.h"
#include "data/data_module.h"
#include "data/link_text.h"
#include "shell/splash_screen.h"
#include "shell/browser_view.h"
#include "settings/browser_links.h"
#include "settings/database_location.h"
#include "data/db_helpers.h"
#include "widgets/eliding_label.h"
#include "settings/print_setup.h"
#include "settings/program_settings.h"
#include "settings/user_registry.h"
#include "shell/main_menu_actions.h"
#include "base/clock.h"
#include "widgets/dialogs.h"
#include "base/version.h"
#include "shell/view_registry.h"
#include "platform/instance_channel.h"
#include "platform/instance_lock.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "shell/sound_output.h"
#include "platform/termination_signal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quorvic {

namespace {
MainWindow *g_mainWindow = nullptr;

QMultiMap<int, MainWindowHook> &step_hooks()
{
    static QMultiMap<int, MainWindowHook> hooks;
    return hooks;
}

const char *kTag = "tag";

// The name a sound file is told by: a file of the program folder by its
// name there ("system/cti_bell_00.wav"), another as the settings have it.
QString sound_file_name(const QString &path)
{
    const QString stored = program_stored_path(QFileInfo(path).absoluteFilePath());
    return QDir::isAbsolutePath(stored) ? path : stored;
}
} // namespace

void register_main_window_step(MainWindowStep step, MainWindowHook hook)
{
    // Several subsystems may share a step: theirs run in the order they were
    // registered (the end of the key's range, not QMultiMap's front).
    auto &hooks = step_hooks();
    const int key = static_cast<int>(step);
    hooks.insert(hooks.upperBound(key), key, std::move(hook));
}

void clear_main_window_steps()
{
    step_hooks().clear();
}

namespace {

QList<CloseHold> &close_holds()
{
    static QList<CloseHold> holds;
    return holds;
}

bool close_held()
{
    const QList<CloseHold> &holds = close_holds();
    return std::any_of(holds.cbegin(), holds.cend(),
                       [](const CloseHold &h) { return h.running && h.running(); });
}

} // namespace

void register_close_hold(CloseHold hold)
{
    close_holds().append(std::move(hold));
}

MainWindow *MainWindow::instance()
{
    return g_mainWindow;
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmAddrmain"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    g_mainWindow = this;

    // The window opens over the whole work area.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnMain"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *pnMaintoolbar = new QFrame(central);
    pnMaintoolbar->setObjectName(QStringLiteral("pnMaintoolbar"));
    pnMaintoolbar->setFrameShape(QFrame::StyledPanel);
    auto *toolRow = new QHBoxLayout(pnMaintoolbar);
    toolRow->setContentsMargins(2, 2, 2, 2);
    toolRow->addWidget(buildToolbar(pnMaintoolbar));
    toolRow->addStretch(1);
    toolRow->addWidget(buildClock(pnMaintoolbar));
    column->addWidget(pnMaintoolbar);

    m_pnView = new QWidget(central);
    m_pnView->setObjectName(QStringLiteral("pnView"));
    auto *viewLayout = new QVBoxLayout(m_pnView);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->setSpacing(0);
    column->addWidget(m_pnView, 1);

    m_pnDebug = new QWidget(central);
    m_pnDebug->setObjectName(QStringLiteral("pnDebug"));
    auto *debugLayout = new QVBoxLayout(m_pnDebug);
    debugLayout->setContentsMargins(0, 0, 0, 0);
    m_slDebug = new QSplitter(Qt::Horizontal, m_pnDebug);
    m_slDebug->setObjectName(QStringLiteral("slDebug"));
    auto *memo1 = new QPlainTextEdit(m_slDebug);
    memo1->setObjectName(QStringLiteral("mmDebug"));
    auto *memo2 = new QPlainTextEdit(m_slDebug);
    memo2->setObjectName(QStringLiteral("mmDebug2"));
    debugLayout->addWidget(m_slDebug);
    m_pnDebug->setFixedHeight(120);
    column->addWidget(m_pnDebug);

    buildStatePanel(central);
    column->addWidget(m_pnState);
    setCentralWidget(central);

    buildMenus();
    install_main_menu_actions(*this);
    buildTray();

    m_timeTime = new QTimer(this);
    m_timeTime->setObjectName(QStringLiteral("timeTime"));
    m_timeTime->setInterval(1000);
    connect(m_timeTime, &QTimer::timeout, this, &MainWindow::timeTimeTimer);

    setClockColor(Qt::white);
    showClockFace(Clock::now());

    // SIGTERM is how a session ends here: it gets message 22's handling.
    m_termination = new TerminationSignal(this);
    connect(m_termination, &TerminationSignal::terminationRequested, this, &MainWindow::handleTerminationSignal);

    // The state line follows the database link: down, and back.
    if (DataModule *dm = DataModule::instance()) {
        connect(dm, &DataModule::linkStateChanged, this, &MainWindow::showLinkState);
        if (dm->linkDown())
            showLinkState(false, QString());
    }
}

namespace {

// The state line's colour, for that label alone: a rule without a selector
// would colour its tip too.
QString state_line_style(const QColor &colour)
{
    return QStringLiteral("QLabel#labState { color: %1; }").arg(colour.name());
}

} // namespace

void MainWindow::setStateLine(const QString &text, const QColor &colour)
{
    m_labState->setText(text);
    m_labState->setStyleSheet(state_line_style(colour));
    // A tip set for an earlier text (the link's) would hide this one's.
    m_labState->setToolTip(QString());
    m_labState->repaint();
}

void MainWindow::showLinkState(bool up, const QString &text)
{
    const QString kDown = link_down_text();
    const bool shown = m_labState->text() == kDown;
    if (!up) {
        if (!shown) {
            m_linkSaved = {m_labSubcmd->text(), m_labState->text(), m_labState->styleSheet(),
                           m_labState->toolTip()};
        }
        m_labSubcmd->setText(QStringLiteral("데이터베이스"));
        m_labState->setText(kDown);
        m_labState->setStyleSheet(state_line_style(Qt::yellow));
        m_labState->setToolTip(text.isEmpty() ? kDown : kDown + QLatin1Char('\n') + text);
        return;
    }
    // Back: what the line said before, unless something else was said since.
    if (!shown)
        return;
    m_labSubcmd->setText(m_linkSaved.value(0));
    m_labState->setText(m_linkSaved.value(1));
    m_labState->setStyleSheet(m_linkSaved.value(2));
    m_labState->setToolTip(m_linkSaved.value(3));
    m_linkSaved.clear();
}

MainWindow::~MainWindow()
{
    runSteps(DestroySaveCallHistory, DestroySaveCallHistory);
    stopSound();
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

// ---------------------------------------------------------------- layout

QWidget *MainWindow::buildToolbar(QWidget *parent)
{
    auto *tbBase = new QToolBar(parent);
    tbBase->setObjectName(QStringLiteral("tbBase"));
    tbBase->setMovable(false);
    tbBase->setIconSize(QSize(28, 28));
    tbBase->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    auto *pmList = new QMenu(this);
    pmList->setObjectName(QStringLiteral("pmList"));
    auto *pmCtilog = new QMenu(this);
    pmCtilog->setObjectName(QStringLiteral("pmCtilog"));

    auto addMenuItem = [this](QMenu *menu, const char *name, const QString &caption, int view) {
        auto *item = menu->addAction(caption);
        item->setObjectName(QLatin1String(name));
        item->setProperty(kTag, view);
        connect(item, &QAction::triggered, this, &MainWindow::creatListForm);
        return item;
    };
    addMenuItem(pmList, "miList", QStringLiteral("고객 리스트"), ViewMemberList);
    addMenuItem(pmList, "miListGraph", QStringLiteral("통계 자료 (고객 등록 현황)"), ViewMemberReport);
    // The call-records item opens the call log it names.
    addMenuItem(pmCtilog, "nnCtolog", QStringLiteral("통화 기록 (상담관리)"), ViewCallLog);
    addMenuItem(pmCtilog, "nnCtiReport", QStringLiteral("통계 자료 (통화/상담)"), ViewCallReport);

    struct Button
    {
        const char *name;
        QString hint;
        int view;
        QStyle::StandardPixmap icon;
        QMenu *menu;
    };
    const Button buttons[] = {
        {"tbData", QStringLiteral("고객관리\n(주소록)"), ViewMemberList, QStyle::SP_FileDialogDetailedView,
         pmList},
        {"tbOffice", QStringLiteral("조합정보"), ViewOffices, QStyle::SP_DirIcon, nullptr},
        {"tbPrecedent", QStringLiteral("사례"), ViewPrecedents, QStyle::SP_FileDialogContentsView, nullptr},
        {"tbEducation", QStringLiteral("교육"), ViewEducation, QStyle::SP_FileDialogInfoView, nullptr},
        {"tsTrace", QStringLiteral("추적"), ViewTrace, QStyle::SP_ComputerIcon, nullptr},
        {"tbCtilog", QStringLiteral("통화/상담관리"), ViewCallLog, QStyle::SP_FileDialogListView, pmCtilog},
        {"tbSms", QStringLiteral("휴대폰\n문자발송"), ViewSms, QStyle::SP_MessageBoxInformation, nullptr},
        {"tbSmssurvey", QStringLiteral("휴대폰\n설문조사\n(음성메시지)"), ViewVoice,
         QStyle::SP_MessageBoxQuestion, nullptr},
        {"tbFax", QStringLiteral("FAX\n보내고\n받기"), ViewFax, QStyle::SP_FileIcon, nullptr},
        {"tbVisit", QStringLiteral("방문상담\n신청"), ViewVisit, QStyle::SP_DialogYesButton, nullptr},
    };
    for (const Button &b : buttons) {
        auto *button = new QToolButton(tbBase);
        button->setObjectName(QLatin1String(b.name));
        button->setToolTip(b.hint);
        // The buttons have standard icons only, so each also carries its
        // hint as its caption, on the hint's lines, to tell them apart.
        button->setText(b.hint);
        button->setIcon(style()->standardIcon(b.icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setProperty(kTag, b.view);
        if (b.menu) {
            button->setMenu(b.menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        connect(button, &QToolButton::clicked, this, &MainWindow::creatListForm);
        QAction *action = tbBase->addWidget(button);
        action->setObjectName(QLatin1String(b.name) + QStringLiteral("Action"));
    }
    auto *tbMainbrowse = new QToolButton(tbBase);
    tbMainbrowse->setObjectName(QStringLiteral("tbMainbrowse"));
    tbMainbrowse->setToolTip(QStringLiteral("홈페이지"));
    tbMainbrowse->setText(QStringLiteral("홈페이지"));
    tbMainbrowse->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    tbMainbrowse->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbMainbrowse->setAutoRaise(true);
    connect(tbMainbrowse, &QToolButton::clicked, this, [this] { openBrowserPage(BrowserPageKind::HomeLink); });
    tbBase->addWidget(tbMainbrowse);
    return tbBase;
}

QWidget *MainWindow::buildClock(QWidget *parent)
{
    auto *pnBasetime = new QFrame(parent);
    pnBasetime->setObjectName(QStringLiteral("pnBasetime"));
    pnBasetime->setAutoFillBackground(true);
    QPalette p = pnBasetime->palette();
    p.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::WindowText, Qt::white);
    pnBasetime->setPalette(p);
    auto *row = new QHBoxLayout(pnBasetime);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(2);

    m_mmAm = new QLabel(QStringLiteral("AM:"), pnBasetime);
    m_mmAm->setObjectName(QStringLiteral("mmAm"));
    QFont amFont = m_mmAm->font();
    amFont.setBold(true);
    m_mmAm->setFont(amFont);
    row->addWidget(m_mmAm);
    auto makeLed = [pnBasetime, row](const char *name) {
        auto *led = new QLCDNumber(2, pnBasetime);
        led->setObjectName(QLatin1String(name));
        led->setSegmentStyle(QLCDNumber::Flat);
        led->setFrameShape(QFrame::NoFrame);
        led->setFixedSize(44, 34);
        row->addWidget(led);
        return led;
    };
    m_ledH = makeLed("mmledH");
    row->addWidget(new QLabel(QStringLiteral(":"), pnBasetime));
    m_ledM = makeLed("mmledM");
    row->addWidget(new QLabel(QStringLiteral(":"), pnBasetime));
    m_ledS = makeLed("mmledS");

    auto makeButton = [this, pnBasetime, row](const char *name, const QString &hint, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(pnBasetime);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        b->setIconSize(QSize(22, 22));
        row->addWidget(b);
        return b;
    };
    m_sbClock = makeButton("sbClock", QStringLiteral("알람 설정"), QStyle::SP_MediaVolume);
    auto *sbMini = makeButton("sbMini", QStringLiteral("최소화"), QStyle::SP_TitleBarMinButton);
    auto *sbClose = makeButton("sbClose", QStringLiteral("종료"), QStyle::SP_TitleBarCloseButton);
    setClockPicture(QStringLiteral("sb_clock.bmp"));
    connect(m_sbClock, &QToolButton::clicked, this, &MainWindow::sbClockClick);
    connect(sbMini, &QToolButton::clicked, this, [this] {
        m_wasMaximized = isMaximized();
        showMinimized();
    });
    connect(sbClose, &QToolButton::clicked, this, &QWidget::close);
    return pnBasetime;
}

void MainWindow::buildStatePanel(QWidget *parent)
{
    auto *pnState = new QFrame(parent);
    m_pnState = pnState;
    pnState->setObjectName(QStringLiteral("pnState"));
    pnState->setFrameShape(QFrame::StyledPanel);
    pnState->setFixedHeight(50);
    auto *row = new QHBoxLayout(pnState);
    row->setContentsMargins(6, 2, 6, 2);

    auto *versionCaption = new QLabel(QStringLiteral("현재버젼"), pnState);
    versionCaption->setObjectName(QStringLiteral("labVersionCaption"));
    m_labVersion = new QLabel(pnState);
    m_labVersion->setObjectName(QStringLiteral("labVersion"));
    m_labVersion->setMinimumWidth(80);
    m_labTotalcount = new QLabel(pnState);
    m_labTotalcount->setObjectName(QStringLiteral("labTotalcount"));
    m_labTotalcount->setMinimumWidth(90);
    m_labTotalcount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(versionCaption);
    row->addWidget(m_labVersion);
    row->addSpacing(12);
    row->addWidget(m_labTotalcount);

    auto *pnStateSub = new QWidget(pnState);
    pnStateSub->setObjectName(QStringLiteral("pnState_sub"));
    // The devices write their state in white, yellow and green: the state
    // line is dark like the clock panel, so that they read.
    QPalette statePalette = pnStateSub->palette();
    statePalette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    statePalette.setColor(QPalette::WindowText, Qt::white);
    pnStateSub->setPalette(statePalette);
    pnStateSub->setAutoFillBackground(true);
    auto *subRow = new QHBoxLayout(pnStateSub);
    subRow->setContentsMargins(12, 0, 0, 0);
    m_labSubcmd = new QLabel(pnStateSub);
    m_labSubcmd->setObjectName(QStringLiteral("labSubcmd"));
    // Long texts (a device's or the database's) never widen the window.
    m_labState = new ElidingLabel(pnStateSub);
    m_labState->setObjectName(QStringLiteral("labState"));
    subRow->addWidget(m_labSubcmd);
    subRow->addWidget(m_labState, 1);
    row->addWidget(pnStateSub, 1);

    // The caller panel; the telephony fills and shows it.
    m_pnCallerinfo = new QWidget(pnState);
    m_pnCallerinfo->setObjectName(QStringLiteral("pnCallerinfo"));
    auto *callerRow = new QHBoxLayout(m_pnCallerinfo);
    callerRow->setContentsMargins(0, 0, 0, 0);
    m_pnCallerinfo->hide();
    row->addWidget(m_pnCallerinfo);
}

QWidget *MainWindow::statePanelControl(const QString &objectName) const
{
    // The state panel hosts no view: every control in it is the window's own.
    return m_pnState ? m_pnState->findChild<QWidget *>(objectName) : nullptr;
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    auto addMenu = [this, bar](const char *name, const QString &caption) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        return menu;
    };
    auto addItem = [this](QMenu *menu, const char *name, const QString &caption,
                          const QKeySequence &shortcut = {}) {
        QAction *item = menu->addAction(caption);
        item->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty()) {
            item->setShortcut(shortcut);
            item->setShortcutContext(Qt::WindowShortcut);
        }
        return item;
    };
    auto addSeparator = [](QMenu *menu, const char *name) {
        QAction *line = menu->addSeparator();
        line->setObjectName(QLatin1String(name));
        return line;
    };

    QMenu *n11 = addMenu("N11", QStringLiteral("Quorvic ?"));
    QAction *nnBackup = addItem(n11, "nnBackup", QStringLiteral("자료 보관하기 (백업)"), QKeySequence(Qt::CTRL | Qt::Key_B));
    QAction *nnRestore =
        addItem(n11, "nnRestore", QStringLiteral("자료 가져오기 (복구)"), QKeySequence(Qt::CTRL | Qt::Key_R));
    addSeparator(n11, "N6");
    addItem(n11, "Info", QStringLiteral("Quorvic  About"), QKeySequence(Qt::Key_F1));
    addItem(n11, "nnUpgradeinfo", QStringLiteral("업그레이드 정보"));
    QAction *homepage = addItem(n11, "Homepage1", QStringLiteral("Quorvic 고객지원 Homepage"));
    n11->addSeparator();
    QAction *n1 = addItem(n11, "N1", QStringLiteral("종료"), QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu *n15 = addMenu("N15", QStringLiteral(" 출력 "));
    addItem(n15, "N16", QStringLiteral("프린트 환경 설정"), QKeySequence(Qt::CTRL | Qt::Key_P));
    addItem(n15, "N7", QStringLiteral("프린트 용지 여백 설정"));
    // The member list's print command; hidden, its Alt+P is the list's own.
    addItem(n15, "N19", QStringLiteral("인쇄"));

    QMenu *n29 = addMenu("N29", QStringLiteral(" 환경 "));
    addItem(n29, "N33", QStringLiteral("사용자 기초환경 설정"));
    addItem(n29, "nnSmsconfig", QStringLiteral("SMS 문자/FAX 발송서비스 환경설정"));
    addItem(n29, "nnPrnconfig", QStringLiteral("프린트 환경설정"));
    addItem(n29, "nnCticonfig", QStringLiteral("발신자 표시 (녹취) 환경설정"));
    addSeparator(n29, "nnLine1");
    addItem(n29, "nnSpecdays", QStringLiteral("국경일/기념일 설정"));
    addItem(n29, "nnUser", QStringLiteral("사용자 관리     (추가/수정/삭제)"));
    addItem(n29, "nnDbchange", QStringLiteral("DATABASE (경로)변경"));

    QMenu *tools = addMenu("nnTools", QStringLiteral("Tools"));
    addItem(tools, "MsExcel1", QStringLiteral("Excel 자료 등록 (협동조합현황)"));

    QMenu *n4 = addMenu("N4", QStringLiteral(" 기타 "));
    addItem(n4, "N14", QStringLiteral("현재 시스템 정보"));
    addItem(n4, "resturctrbdMake1", QStringLiteral("DATABASE TABLE 재구성"));

    connect(homepage, &QAction::triggered, this, [this] { openBrowserPage(BrowserPageKind::Homepage); });
    connect(n1, &QAction::triggered, this, &QWidget::close);

    // Backup and restore answer their shortcuts also while their items are
    // hidden.
    keepShortcutWhenHidden(nnBackup);
    keepShortcutWhenHidden(nnRestore);
}

void MainWindow::keepShortcutWhenHidden(QAction *action)
{
    // A hidden QAction ignores its shortcut; a window shortcut stands in for
    // it while the item is hidden (never both at once, which would make the
    // key ambiguous).
    auto *shortcut = new QShortcut(action->shortcut(), this);
    shortcut->setObjectName(action->objectName() + QStringLiteral("Key"));
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setEnabled(!action->isVisible());
    connect(action, &QAction::changed, shortcut, [action, shortcut] { shortcut->setEnabled(!action->isVisible()); });
    // (A hidden QAction also reports itself disabled, so it is not asked.)
    connect(shortcut, &QShortcut::activated, action, [action] { emit action->triggered(false); });
}

QAction *MainWindow::menuAction(const QString &objectName) const
{
    const auto actions = menuBar()->findChildren<QAction *>(objectName);
    if (!actions.isEmpty())
        return actions.first();
    // The window's own pop-up menus (the tool bar's and the tray's), never
    // an action of a hosted view: their menus use the same names.
    for (QMenu *menu : findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        if (QAction *action = menu->findChild<QAction *>(objectName))
            return action;
    }
    return nullptr;
}

void MainWindow::buildTray()
{
    m_rxTray = new QSystemTrayIcon(this);
    m_rxTray->setObjectName(QStringLiteral("rxTray"));
    m_rxTray->setToolTip(QStringLiteral("Quorvic"));
    m_rxTray->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    m_pmTray = new QMenu(this);
    m_pmTray->setObjectName(QStringLiteral("pmTray"));
    QAction *run = m_pmTray->addAction(QStringLiteral("프로그램 실행"));
    run->setObjectName(QStringLiteral("pmTrayRun"));
    QAction *quit = m_pmTray->addAction(QStringLiteral("프로그램 종료"));
    quit->setObjectName(QStringLiteral("pmTrayExit"));
    m_rxTray->setContextMenu(m_pmTray);
    connect(run, &QAction::triggered, this, &MainWindow::restoreApplication);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    connect(m_rxTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            restoreApplication();
    });
}

// ---------------------------------------------------------------- first showing

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        formShow();
        emit firstShown();
    }
}

void MainWindow::runSteps(int from, int to)
{
    auto &hooks = step_hooks();
    for (auto it = hooks.lowerBound(from); it != hooks.end() && it.key() <= to; ++it) {
        MainWindowHook hook = it.value();
        if (hook)
            hook(*this);
    }
}

void MainWindow::formShow()
{
    m_pnDebug->hide();
    m_slDebug->hide();
    m_lastTick = Clock::now();
    m_timeTime->start();

    DataModule *dm = DataModule::instance();
    if (dm) {
        // Every subsystem's settings into the data module (a loader that
        // fails leaves its defaults; the first showing goes on).
        load_program_settings(dm->settings());
        if (dm->db().isOpen())
            load_field_captions(dm->settings().fieldCaptions);
        load_print_titles(dm->printTitles());
        load_browser_links(dm->browserLinks());
        runSteps(FirstShowMessagingSettings, FirstShowTelephonySettings);
        load_database_location(dm->location());

        const QString fontName = dm->settings().FONT_NAME.trimmed();
        if (!fontName.isEmpty()) {
            QFont f = font();
            f.setFamilies({fontName, QApplication::font().family()});
            setFont(f);
        }
        m_labVersion->setText(QLatin1Char(' ') + dm->settings().version.mid(4));
    }

    runSteps(FirstShowUpdateCheck, FirstShowUpdateCheck);

    if (dm) {
        dm->settings().upgrade_lastcheckdate = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
        QString error;
        if (!save_program_settings(dm->settings(), &error))
            qWarning("address.ini not saved: %s", qPrintable(error));
    }
    applyRightsToMenus();

    openHostedForm(ViewMemberList);
    setWindowTitle(QString::fromLatin1(kApplicationTitle));

    const QString readme = system_path(QStringLiteral("readme_register.htm"));
    if (QFileInfo(readme).isFile()) {
        QDir::setCurrent(program_folder());
        launch_program(program_path(QStringLiteral("PageLens.exe")), QStringList{readme});
    }
    if (SplashScreen *splash = startup_splash()) {
        splash->hide();
        set_startup_splash(nullptr);
        splash->deleteLater();
    }

    runSteps(FirstShowUpdateCheck + 1, FirstShowCentrex);
}

void MainWindow::applyRightsToMenus()
{
    for (const char *name : {"nnRestore", "nnLine1", "nnSpecdays", "N6", "N19"}) {
        if (QAction *a = menuAction(QLatin1String(name)))
            a->setVisible(false);
    }
    const DataModule *dm = DataModule::instance();
    const bool administrator = dm && dm->settings().user.DUTY == 1;
    for (const char *name : {"nnBackup", "nnUser", "nnTools"}) {
        if (QAction *a = menuAction(QLatin1String(name)))
            a->setVisible(administrator);
    }
}

// ---------------------------------------------------------------- view switch

void MainWindow::creatListForm()
{
    QObject *control = sender();
    if (!control)
        return;
    const QVariant tag = control->property(kTag);
    if (!tag.isValid())
        return;
    openHostedForm(tag.toInt());
}

QList<QWidget *> MainWindow::hostedViews() const
{
    QList<QWidget *> views;
    for (QObject *child : m_pnView->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow() && !w->property("closedView").toBool())
            views.append(w);
    }
    return views;
}

bool MainWindow::closeHostedForms(int view)
{
    if (view == ViewMemberList) {
        const ViewRefresher refresh = view_refresher(ViewMemberList);
        QWidget *openList = nullptr;
        if (DataModule *dm = DataModule::instance())
            openList = dm->forms().frmListdata;
        for (QWidget *w : hostedViews()) {
            if (!openList && w->objectName() == view_object_name(ViewMemberList))
                openList = w;
        }
        // A list closed by the last switch, not yet freed, is no open list.
        if (openList && openList->property("closedView").toBool())
            openList = nullptr;
        if (openList && refresh) {
            refresh(openList);
            return false;
        }
    }

    // The hosted views first, then free windows of the same classes (a
    // composer opened on its own), in the application's order.
    QList<QPointer<QWidget>> forms;
    for (QWidget *w : hostedViews())
        forms.append(w);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this)
            forms.append(w);
    }

    const QStringList &classes = hosted_view_names();
    bool closedAtView = false;
    for (const QPointer<QWidget> &form : forms) {
        if (!form)
            continue;
        const QString name = form->objectName();
        for (int position = 0; position < classes.size(); ++position) {
            if (classes.at(position).isEmpty() || classes.at(position) != name)
                continue;
            const bool hosted = form->parentWidget() == m_pnView;
            if (!form->close()) {
                // A hosted view that refuses to close (a send running in it)
                // stays, and the switch doesn't happen.
                if (form && hosted)
                    return false;
            } else {
                if (form && hosted) {
                    // Out of the panel at once; the window frees itself.
                    form->setProperty("closedView", true);
                    form->hide();
                    m_pnView->layout()->removeWidget(form);
                }
                if (name == view_object_name(view))
                    closedAtView = true;
            }
            break;
        }
    }
    if (closedAtView) {
        // Let the closed window go before its successor is created, so that
        // it clears what it registered before the new one registers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void MainWindow::openHostedForm(int view)
{
    if (!closeHostedForms(view))
        return;
    // The count is the view's: one that counts no rows shows none, never
    // the count of the view before it.
    m_labTotalcount->clear();
    const ViewFactory create = view_factory(view);
    if (!create)
        return;
    QWidget *window = create(m_pnView, view);
    if (!window)
        return;
    window->setParent(m_pnView);
    window->setWindowFlags(Qt::Widget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_pnView->layout()->addWidget(window);
    window->show();
}

void MainWindow::openBrowserPage(BrowserPageKind kind)
{
    // A view that refuses to close (a send running in it) keeps the panel.
    if (!closeHostedForms(ViewNone))
        return;
    m_labTotalcount->clear();
    auto *browse = new BrowserView(m_pnView);
    browse->setAttribute(Qt::WA_DeleteOnClose);
    browse->setPageKind(kind);
    if (DataModule *dm = DataModule::instance()) {
        browse->setPageAddress(kind == BrowserPageKind::Homepage ? dm->settings().homepage
                                                                 : dm->browserLinks().www_home);
        browse->setShowUrl(dm->browserLinks().show_url);
        browse->setHomeLink(dm->browserLinks().www_home);
        connect(browse, &BrowserView::currentPageChanged, this, [](const QString &address) {
            if (DataModule *dm = DataModule::instance())
                dm->browserLinks().current_page = address;
        });
    }
    m_pnView->layout()->addWidget(browse);
    browse->show();
}

// ---------------------------------------------------------------- messages

int MainWindow::dispatch(int message, int param)
{
    switch (message) {
    case 22:
        // The session ends (confirmed with 1): the database connection goes
        // first, whatever happens to the window after.
        if (param == 1) {
            if (DataModule *dm = DataModule::instance())
                dm->disconnectDatabase();
        }
        return 0;
    case MessageRestore:
        restoreApplication();
        return 0;
    case MessageClose:
        m_closeWithoutAsking = 1;
        close();
        return 0;
    default:
        return 0;
    }
}

void MainWindow::handleTerminationSignal()
{
    dispatch(22, 1);
    m_closeWithoutAsking = 1;
    // The close is asking its question now: the question ends, answered as
    // exit, and that close goes on (a close asked inside it would be lost).
    if (m_exitQuestion) {
        m_exitQuestion->reject();
        return;
    }
    close();
}

void MainWindow::restoreApplication()
{
    if (m_rxTray->isVisible())
        m_rxTray->hide();
    Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
    if (m_wasMaximized)
        state |= Qt::WindowMaximized;
    setWindowState(state | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

bool MainWindow::trayActive() const
{
    return m_rxTray && m_rxTray->isVisible();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_rxTray)
        return;
    if (isMinimized()) {
        auto *change = static_cast<QWindowStateChangeEvent *>(event);
        if (!(change->oldState() & Qt::WindowMinimized))
            m_wasMaximized = change->oldState().testFlag(Qt::WindowMaximized);
        // Into the tray where there is one; elsewhere it stays a minimised
        // window on the task bar.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            m_rxTray->show();
            QTimer::singleShot(0, this, [this] {
                if (isMinimized())
                    hide();
            });
        }
    } else if (m_rxTray->isVisible()) {
        m_rxTray->hide();
    }
}

// ---------------------------------------------------------------- closing

bool MainWindow::askExit()
{
    ExitQuestion dialog(this);
    m_exitQuestion = &dialog;
    dialog.exec();
    m_exitQuestion = nullptr;
    // SIGTERM while it was asked: exit, whatever was answered.
    return dialog.result() || m_closeWithoutAsking == 1;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // Asked once, also when the close has to wait for a send.
    if (!m_closeConfirmed) {
        if (m_closeWithoutAsking != 1 && !askExit()) {
            event->ignore();
            return;
        }
        m_closeConfirmed = true;
        // A second start from now on waits for this process's end rather
        // than bringing a window to the front that is about to go.
        InstanceLock::markHeldClosing();
    }
    if (close_held() && !m_closeGraceOver) {
        // A send stops between recipients and ends with its totals and log;
        // telephony and the database stay until it has, and the close goes
        // on then (workEnded), or after CloseHold::kGraceMs at the latest: what has
        // not ended by then ends with the program, counted and logged by
        // its owner, whatever a library call it waits for does.
        event->ignore();
        // SIGTERM during a close that waits for the user's answer (the
        // totals): the work is asked again, to end without questions.
        const bool quiet = m_closeWithoutAsking == 1;
        if (!m_closeWaitsForWork || (quiet && !m_closeStoppedQuietly)) {
            m_closeStoppedQuietly = quiet;
            for (const CloseHold &h : std::as_const(close_holds())) {
                if (h.running && h.running() && h.stop)
                    h.stop(quiet);
            }
        }
        if (!m_closeWaitsForWork) {
            m_closeWaitsForWork = true;
            armCloseGrace();
        }
        return;
    }
    m_closing = true;
    formClose();
    event->accept();
    // Ended, not asked to quit: a quit asks every window to close, and one
    // window that refuses (a composer while it sends, a dialog of another
    // window) would drop it and leave the process without a window. The
    // event loops that run now (a modal window's, a question's) end with it,
    // and none starts after it.
    if (m_quitOnClose)
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void MainWindow::armCloseGrace()
{
    QTimer::singleShot(CloseHold::kGraceMs, this, [this] {
        if (!m_closeWaitsForWork)
            return;
        const QList<CloseHold> &holds = close_holds();
        // A close that asks no one (SIGTERM, the close message) doesn't wait
        // for an answer either: the question on screen ends with the program.
        if (m_closeWithoutAsking != 1
            && std::any_of(holds.cbegin(), holds.cend(), [](const CloseHold &h) { return h.asking && h.asking(); })) {
            armCloseGrace();
            return;
        }
        m_closeWaitsForWork = false;
        m_closeGraceOver = true;
        close();
    });
}

void MainWindow::workEnded()
{
    if (!m_closeWaitsForWork || close_held())
        return;
    m_closeWaitsForWork = false;
    // After the work's own last steps have returned.
    QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::formClose()
{
    m_timeTime->stop();
    stopSound();
    runSteps(CloseStopTelephony, CloseStopTelephony);
    register_exe_path();
    runSteps(CloseStopTelephony + 1, CloseRegisterExePath);
    if (DataModule *dm = DataModule::instance())
        dm->disconnectDatabase();
    runSteps(CloseRegisterExePath + 1, CloseAutoBackup);
}

// ---------------------------------------------------------------- clock and alarm

void MainWindow::showClockFace(const QDateTime &now)
{
    const ClockFace face = clock_face(now.time());
    m_ledH->display(face.hour);
    m_ledM->display(QStringLiteral("%1").arg(face.minute, 2, 10, QLatin1Char('0')));
    m_ledS->display(QStringLiteral("%1").arg(face.second, 2, 10, QLatin1Char('0')));
    m_mmAm->setText(face.ampm);
}

void MainWindow::timeTimeTimer()
{
    const QDateTime now = Clock::now();
    showClockFace(now);
    const QDateTime previous = m_lastTick;
    m_lastTick = now;
    if (alarm_rings_between(alarm(), previous, now)) {
        playSound(m_alarm.sound_file, SoundUse::Alarm);
        setClockColor(QColor(0x00, 0xFF, 0x00));
    }
}

void MainWindow::setClockColor(const QColor &colour)
{
    m_clockColour = colour;
    for (QLCDNumber *led : {m_ledH, m_ledM, m_ledS}) {
        QPalette p = led->palette();
        p.setColor(QPalette::WindowText, colour);
        p.setColor(QPalette::Light, colour);
        p.setColor(QPalette::Dark, colour.darker());
        led->setPalette(p);
    }
}

void MainWindow::setClockPicture(const QString &file)
{
    const QString path = system_path(file);
    if (QFileInfo(path).isFile())
        m_sbClock->setIcon(QIcon(path));
    else
        m_sbClock->setIcon(style()->standardIcon(file.contains(QLatin1String("bell")) ? QStyle::SP_MessageBoxWarning
                                                                                      : QStyle::SP_MediaVolume));
}

AlarmTime MainWindow::alarm() const
{
    return AlarmTime{m_alarm.isalram == 1, m_alarm.isloop == 1, m_alarm.si, m_alarm.bun, m_alarm.cho};
}

void MainWindow::sbClockClick()
{
    stopSound();
    setClockColor(Qt::white);
    setClockPicture(QStringLiteral("sb_clock.bmp"));

    // The file holds the last alarm set; its on flag always reads as off,
    // so the alarm keeps its present state unless the dialog sets it.
    AlarmSettings stored;
    read_alarm_settings(stored);

    AlarmDialog dialog(this);
    AlarmDialogValues values;
    values.soundFile = stored.sound_file;
    values.text = stored.doc;
    values.repeat = stored.isloop == 1;
    values.hour = stored.si;
    values.minute = stored.bun;
    values.second = stored.cho;
    dialog.setValues(values);
    dialog.exec();
    if (dialog.result() != 1)
        return;
    values = dialog.values();
    m_alarm.isloop = values.repeat ? 1 : 0;
    m_alarm.si = values.hour;
    m_alarm.bun = values.minute;
    m_alarm.cho = values.second;
    m_alarm.sound_file = values.soundFile;
    m_alarm.doc = values.text;
    m_alarm.isalram = 1;
    setClockPicture(QStringLiteral("sb_bell.bmp"));
    QString error;
    if (!write_alarm_settings(m_alarm, &error)) {
        // The alarm is set for this session all the same.
        show_message(this, QStringLiteral("알람 설정을 파일에 저장하지 못했습니다.\n%1").arg(error),
                     QStringLiteral("예약 시간"), QMessageBox::Ok, QMessageBox::Warning);
    }
}

// ---------------------------------------------------------------- sound

void MainWindow::playSound(const QString &path, SoundUse use)
{
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        // A sound file the settings name that can't be read: no sound, and
        // the user is told once of each such file (and what it sounds for),
        // so that he can put it back or choose another where it is chosen.
        if (!std::exchange(m_soundsTold[QString::number(int(use)) + QLatin1Char(':') + path], true)) {
            qWarning("the sound file %s can't be read", qPrintable(path));
            const QString line = sound_file_missing_line(sound_file_name(path), use);
            const QString name = QStringLiteral("soundFileMissing");
            auto *open = findChild<QMessageBox *>(name, Qt::FindDirectChildrenOnly);
            showPlacedNotice(name, open && open->isVisible() ? open->text() + QLatin1Char('\n') + line
                                                            : sound_file_missing_text(line));
        }
        return;
    }
    stopSound();
    // The sound's module is loaded at the first sound. Without it the ring
    // and the alarm are not heard and nothing else changes; the user is
    // told once, as of a missing helper program, by a notice that waits
    // for no one (a ring goes on meanwhile), and the reasons are logged.
    QString error;
    SoundEngine *engine = sound_engine(&error);
    if (!engine) {
        static bool told = false;
        if (!std::exchange(told, true)) {
            qWarning("sounds are not played: the sound module did not load\n%s", qPrintable(error));
            showPlacedNotice(QStringLiteral("soundModuleMissing"), sound_module_missing_text());
        }
        return;
    }
    // Without an output device the sound is not heard: told once, so that
    // rings not heard are not taken for no rings. The next sound looks
    // again (a headset plugged in meanwhile plays it).
    if (!engine->hasOutput()) {
        if (!std::exchange(m_soundsTold[QStringLiteral("no output")], true)) {
            qWarning("sounds are not played: the computer has no sound output");
            showPlacedNotice(QStringLiteral("soundOutputMissing"), sound_output_missing_text());
        }
        return;
    }
    if (!m_mpSound)
        m_mpSound = engine->createFilePlayer();
    m_mpSound->play(path);
}

void MainWindow::showPlacedNotice(const QString &name, const QString &text, const QString &title)
{
    show_notice(this, name, text, title);
    placeNotice(name);
    // A ring shows its caller's pop-up after its sound: once that is up,
    // the notice moves clear of it.
    QTimer::singleShot(0, this, [this, name] { placeNotice(name); });
}

void MainWindow::placeNotice(const QString &name)
{
    auto *box = findChild<QMessageBox *>(name, Qt::FindDirectChildrenOnly);
    if (!box || !box->isVisible())
        return;
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The other windows shown now (a caller's pop-up in the middle, the
    // toasts in the corner, a dialog): the notice goes where they cover the
    // least of it, none at best, the top of the screen first.
    QList<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this && w != box && w->isVisible() && !w->isMinimized())
            shown << w;
    }
    const QSize size = box->frameGeometry().size();
    const int m = 16;
    const int left = area.left() + m;
    const int centre = area.center().x() - size.width() / 2;
    const int right = area.right() - m - size.width();
    const int top = area.top() + m;
    const int middle = area.center().y() - size.height() / 2;
    const int bottom = area.bottom() - m - size.height();
    const QPoint places[] = {{centre, top}, {left, top}, {right, top}, {left, middle},
                             {right, middle}, {left, bottom}, {centre, bottom}};
    auto covered = [&shown](const QRect &r) {
        qint64 area = 0;
        for (const QWidget *w : std::as_const(shown)) {
            const QRect both = r.intersected(w->frameGeometry());
            area += qint64(both.width()) * both.height();
        }
        return area;
    };
    QPoint chosen = places[0];
    qint64 least = covered(QRect(chosen, size));
    for (const QPoint &at : places) {
        const qint64 c = covered(QRect(at, size));
        if (c < least) {
            chosen = at;
            least = c;
        }
    }
    box->move(chosen);
    // On a screen too small to leave it a free place, it stays above the
    // windows that stay on top of the others (a caller's pop-up may).
    const QRect placed(chosen, size);
    const bool underTopmost = std::any_of(shown.cbegin(), shown.cend(), [&placed](const QWidget *w) {
        return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && w->frameGeometry().intersects(placed);
    });
    if (underTopmost && !box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box->show();
    }
    box->raise();
}

void MainWindow::stopSound()
{
    if (m_mpSound)
        m_mpSound->stop();
}

// ---------------------------------------------------------------- composer

void MainWindow::sendSmsTo(const QString &name, const QString &number)
{
    const SmsComposerOpener open = sms_composer();
    if (!open)
        return;
    open(this, name, number.size() >= 10 ? number : QString());
}

} // namespace quorvic

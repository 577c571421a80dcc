#include "shell/browser_view.h"

#include "shell/browser_engine.h"
#include "shell/program_module.h"
#include "platform/program_folder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

QT_BEGIN_NAMESPACE
// QtGui's context that every GL context of the application shares with (the
// one Qt::AA_ShareOpenGLContexts makes with the application object). QtGui
// exports it; Qt's own modules declare it this way too.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace quorvic {

namespace {

QOpenGLContext *g_shareContext = nullptr;

// The page engine renders into GL contexts shared with the application's,
// and its library warns and fails when it is loaded without them. Made here,
// before the plugin is loaded, the context costs a start nothing; it is the
// context the attribute would have made at the start.
void share_gl_contexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    g_shareContext = new QOpenGLContext;
    g_shareContext->setFormat(QSurfaceFormat::defaultFormat());
    g_shareContext->create();
    qt_gl_set_global_share_context(g_shareContext);
    // Classes like QOpenGLWidget look at the attribute.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Freed while the platform still stands: post routines run first in the
    // application's destructor, the engine's own (added later) before this.
    qAddPostRoutine([] {
        qt_gl_set_global_share_context(nullptr);
        delete g_shareContext;
        g_shareContext = nullptr;
    });
}

QToolButton *make_button(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setText(QString(hint).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(icon == QStyle::SP_CustomBase ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}
} // namespace

BrowserEngine *browser_engine(QString *error)
{
    // Loaded once; a plugin that failed is not tried again in this process.
    static QString failure;
    static BrowserEngine *const engine = [] {
        share_gl_contexts();
        return qobject_cast<BrowserEngine *>(
            load_program_module("QUORVIC_BROWSER_ENGINE", kBrowserEngineFile, QuorvicBrowserEngine_iid, &failure));
    }();
    if (error)
        *error = failure;
    return engine;
}

BrowserView::BrowserView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMainBrowse"));
    buildUi();
}

BrowserView::~BrowserView()
{
    // The page goes first: its last events must not reach a view that is
    // half gone.
    delete m_pageWidget;
}

QUrl BrowserView::pageUrl() const
{
    return m_page ? m_page->url() : QUrl();
}

void BrowserView::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Toolbar: the home button, then the page buttons.
    m_pnMenu = new QWidget(this);
    m_pnMenu->setObjectName(QStringLiteral("pnMenu"));
    auto *menuRow = new QHBoxLayout(m_pnMenu);
    menuRow->setContentsMargins(4, 2, 4, 2);
    m_sbHome = make_button(m_pnMenu, "sbHome", QStringLiteral("홈"), QStyle::SP_DirHomeIcon);
    menuRow->addWidget(m_sbHome);

    m_pnGopage = new QWidget(m_pnMenu);
    m_pnGopage->setObjectName(QStringLiteral("pnGopage"));
    auto *pageRow = new QHBoxLayout(m_pnGopage);
    pageRow->setContentsMargins(0, 0, 0, 0);
    m_tbBack = make_button(m_pnGopage, "tbBack", QStringLiteral("뒤로가기"), QStyle::SP_ArrowBack);
    m_tbBefore = make_button(m_pnGopage, "tbBefore", QStringLiteral("앞으로"), QStyle::SP_ArrowForward);
    m_tbStop = make_button(m_pnGopage, "tbStop", QStringLiteral("멈춤"), QStyle::SP_BrowserStop);
    auto *tbRefresh = make_button(m_pnGopage, "tbRefresh", QStringLiteral("다시읽기"), QStyle::SP_BrowserReload);
    auto *tbHome = make_button(m_pnGopage, "tbHome", QStringLiteral("홈"), QStyle::SP_DirHomeIcon);
    auto *tbMail = make_button(m_pnGopage, "tbMail", QStringLiteral("E-Mail\n편지쓰기"), QStyle::SP_CustomBase);
    auto *tbPrint = make_button(m_pnGopage, "tbPrint", QStringLiteral("출력"), QStyle::SP_FileIcon);
    for (QToolButton *b : {m_tbBack, m_tbBefore, m_tbStop, tbRefresh, tbHome, tbMail, tbPrint})
        pageRow->addWidget(b);
    menuRow->addWidget(m_pnGopage);
    menuRow->addStretch(1);
    outer->addWidget(m_pnMenu);

    // Address bar, hidden unless the page asks for it.
    m_pnUrl = new QWidget(this);
    m_pnUrl->setObjectName(QStringLiteral("pnUrl"));
    auto *urlRow = new QHBoxLayout(m_pnUrl);
    urlRow->setContentsMargins(4, 2, 4, 2);
    auto *urlCaption = new QLabel(QStringLiteral("주소(URL)"), m_pnUrl);
    m_cbUrl = new QComboBox(m_pnUrl);
    m_cbUrl->setObjectName(QStringLiteral("cbUrl"));
    m_cbUrl->setEditable(true);
    m_cbUrl->setInsertPolicy(QComboBox::NoInsert);
    m_cbUrl->lineEdit()->setMaxLength(80);
    m_cbUrl->installEventFilter(this);
    m_cbUrl->lineEdit()->installEventFilter(this);
    auto *sbGo = new QPushButton(QStringLiteral("Go"), m_pnUrl);
    sbGo->setObjectName(QStringLiteral("sbGo"));
    urlRow->addWidget(urlCaption);
    urlRow->addWidget(m_cbUrl, 1);
    urlRow->addWidget(sbGo);
    m_pnUrl->hide();
    outer->addWidget(m_pnUrl);

    QString engineError;
    if (BrowserEngine *engine = browser_engine(&engineError)) {
        m_page = engine->createPage(this);
        if (!m_page)
            engineError = QStringLiteral("Qt::AA_ShareOpenGLContexts");
    }
    if (m_page) {
        m_pageWidget = m_page->widget();
    } else {
        // The loader's reasons (paths, its own words) are for the log.
        qWarning("the browser view has no page engine:\n%s", qPrintable(engineError));
        auto *missing = new QLabel(QStringLiteral("웹 페이지를 보여 주는 구성 요소(%1)를 불러오지 못했습니다.\n"
                                                  "프로그램을 다시 설치해 주세요.")
                                       .arg(QString::fromLatin1(kBrowserEngineFile)),
                                   this);
        missing->setObjectName(QStringLiteral("labNoBrowser"));
        missing->setAlignment(Qt::AlignCenter);
        missing->setWordWrap(true);
        m_pageWidget = missing;
    }
    outer->addWidget(m_pageWidget, 1);
    if (m_page) {
        m_labPageError = new QLabel(this);
        m_labPageError->setObjectName(QStringLiteral("labPageError"));
        m_labPageError->setAlignment(Qt::AlignCenter);
        m_labPageError->setWordWrap(true);
        m_labPageError->setTextFormat(Qt::RichText);
        m_labPageError->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_labPageError->setAutoFillBackground(true);
        QPalette white = m_labPageError->palette();
        white.setColor(QPalette::Window, Qt::white);
        white.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
        m_labPageError->setPalette(white);
        m_labPageError->hide();
        outer->addWidget(m_labPageError, 1);
    }

    m_state = new QStatusBar(this);
    m_state->setObjectName(QStringLiteral("sbState"));
    m_state->setSizeGripEnabled(false);
    m_statusText = new QLabel(m_state);
    m_statusText->setObjectName(QStringLiteral("sbStatePanel0"));
    m_statusText->setFixedWidth(400);
    auto *panel1 = new QLabel(m_state);
    panel1->setFixedWidth(120);
    auto *panel2 = new QLabel(m_state);
    panel2->setFixedWidth(50);
    m_state->addWidget(m_statusText);
    m_state->addWidget(panel1);
    m_state->addWidget(panel2);
    outer->addWidget(m_state);

    // The engine has no home page of its own: both home buttons go to the
    // home link of the browser links.
    connect(tbHome, &QToolButton::clicked, this, [this] { navigate(m_homeLink); });
    connect(m_sbHome, &QToolButton::clicked, this, [this] { navigate(m_homeLink); });
    connect(tbMail, &QToolButton::clicked, this, [this] { navigate(QStringLiteral("mailto:")); });
    connect(sbGo, &QPushButton::clicked, this, &BrowserView::goClicked);
    connect(m_cbUrl->lineEdit(), &QLineEdit::textEdited, this, &BrowserView::urlTextChangedByUser);
    connect(m_cbUrl, &QComboBox::textActivated, this, &BrowserView::urlTextChangedByUser);
    if (!m_page) {
        for (QToolButton *b : {tbRefresh, tbHome, tbMail, tbPrint, m_sbHome})
            b->setEnabled(false);
        sbGo->setEnabled(false);
        updateCommandState();
        return;
    }
    connect(m_tbBack, &QToolButton::clicked, this, [this] { m_page->back(); });
    connect(m_tbBefore, &QToolButton::clicked, this, [this] { m_page->forward(); });
    connect(m_tbStop, &QToolButton::clicked, this, [this] { m_page->stop(); });
    // A page that never answered is asked for again; reloading would
    // reload the page before it.
    connect(tbRefresh, &QToolButton::clicked, this, [this] {
        if (m_unanswered.isEmpty())
            m_page->reload();
        else
            m_page->setUrl(m_unanswered);
    });
    connect(tbPrint, &QToolButton::clicked, this, &BrowserView::printPage);

    // The engine waits for a server that does not answer (a name that
    // is never resolved, a host that drops the connection, a server that
    // accepts and stays silent) as long as the network lets it, on a white
    // page. The view waits a bounded time for the first answer and then
    // says so in the page's place.
    m_answerWait = new QTimer(this);
    m_answerWait->setSingleShot(true);
    m_answerWait->setInterval(kAnswerWaitMs);
    connect(m_answerWait, &QTimer::timeout, this, &BrowserView::showUnanswered);

    BrowserPage::Events events;
    events.linkHovered = [this](const QString &link) { m_statusText->setText(link); };
    events.loadStarted = [this] {
        m_loading = true;
        hideUnanswered();
        m_answerWait->start();
        updateCommandState();
    };
    // The engine puts a load at 10 % when it starts; more is the page
    // arriving.
    events.loadProgress = [this](int percent) {
        if (percent > 10)
            m_answerWait->stop();
    };
    events.loadFinished = [this](bool) {
        m_answerWait->stop();
        m_loading = false;
        updateCommandState();
        // The address box follows the page the browser shows now (the one
        // that did not answer, in its place).
        m_cbUrl->setEditText((m_unanswered.isEmpty() ? m_page->url() : m_unanswered).toString());
    };
    events.historyChanged = [this] { updateCommandState(); };
    m_page->setEvents(events);
    updateCommandState();
}

void BrowserView::setPageAddress(const QString &address)
{
    m_pageAddress = address.left(255);
}

void BrowserView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        firstShow();
    }
}

void BrowserView::firstShow()
{
    const QString address = browser_start_address(m_pageAddress);
    emit currentPageChanged(address);
    const BrowserBars bars = browser_bars(m_kind, m_showUrl);
    m_sbHome->setVisible(bars.homeButton);
    m_pnMenu->setVisible(bars.menu);
    m_pnGopage->setVisible(bars.pageButtons);
    m_pnUrl->setVisible(bars.addressBar);
    m_enter = false;
    if (!m_page)
        return;
    // about:blank first, so that going back from the first page leaves the
    // view on an empty page rather than on a page of an earlier view.
    m_page->setUrl(QUrl(QStringLiteral("about:blank")));
    m_page->setUrl(QUrl::fromUserInput(address));
}

void BrowserView::navigate(const QString &address)
{
    const QString target = browser_navigate_address(address);
    m_enter = false;
    if (m_page)
        m_page->setUrl(QUrl::fromUserInput(target));
}

void BrowserView::showHomeButton(bool visible)
{
    m_sbHome->setVisible(visible);
}

void BrowserView::goClicked()
{
    const QString text = m_cbUrl->currentText();
    navigate(text);
    if (browser_go_keeps_in_history(text))
        addToHistory(text);
}

void BrowserView::addToHistory(const QString &address)
{
    const QString edit = m_cbUrl->currentText();
    m_cbUrl->addItem(address);
    // Adding the first item selects it; the typed text stays as it was.
    m_cbUrl->setEditText(edit);
}

void BrowserView::urlTextChangedByUser(const QString &text)
{
    if (m_enter)
        navigate(text);
}

bool BrowserView::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_cbUrl || watched == m_cbUrl->lineEdit()) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter) {
            const QString text = m_cbUrl->currentText();
            navigate(text);
            addToHistory(text);
            m_enter = true;
            return true;
        }
        // Only keys that type something count; arrows that pick an entry of
        // the list keep the flag.
        if (!key->text().isEmpty())
            m_enter = false;
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserView::updateCommandState()
{
    m_tbBack->setEnabled(m_page && m_page->canGoBack());
    m_tbBefore->setEnabled(m_page && m_page->canGoForward());
    m_tbStop->setEnabled(m_page && m_loading);
}

void BrowserView::showUnanswered()
{
    const QUrl address = m_page->url();
    m_page->stop();
    m_unanswered = address;
    m_labPageError->setText(QStringLiteral("<h2>페이지를 열 수 없습니다.</h2><p>%1</p>"
                                           "<p>서버가 %2초 동안 응답하지 않았습니다.<br>주소와 네트워크 연결을 "
                                           "확인한 뒤 [다시읽기]를 눌러 주세요.</p>")
                                .arg(address.toDisplayString().toHtmlEscaped())
                                .arg(kAnswerWaitMs / 1000));
    m_pageWidget->hide();
    m_labPageError->show();
    m_cbUrl->setEditText(address.toString());
}

void BrowserView::hideUnanswered()
{
    m_unanswered.clear();
    if (m_labPageError->isHidden())
        return;
    m_labPageError->hide();
    m_pageWidget->show();
}

void BrowserView::printPage()
{
    if (m_printer || !m_page)
        return; // a print is still being prepared
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_printer = std::move(printer);
    m_page->print(m_printer.get(), [this](bool) { m_printer.reset(); });
}

} // namespace quorvic

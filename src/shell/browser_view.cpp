#include "shell/browser_view.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace quorvic {

namespace {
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

BrowserView::BrowserView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMainBrowse"));
    buildUi();
}

BrowserView::~BrowserView() = default;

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

    m_www = new QWebEngineView(this);
    m_www->setObjectName(QStringLiteral("wbWWW"));
    outer->addWidget(m_www, 1);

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

    QWebEnginePage *page = m_www->page();
    connect(m_tbBack, &QToolButton::clicked, m_www, &QWebEngineView::back);
    connect(m_tbBefore, &QToolButton::clicked, m_www, &QWebEngineView::forward);
    connect(m_tbStop, &QToolButton::clicked, m_www, &QWebEngineView::stop);
    connect(tbRefresh, &QToolButton::clicked, m_www, &QWebEngineView::reload);
    // The engine has no home page of its own: both home buttons go to the
    // home link of the browser links.
    connect(tbHome, &QToolButton::clicked, this, [this] { navigate(m_homeLink); });
    connect(m_sbHome, &QToolButton::clicked, this, [this] { navigate(m_homeLink); });
    connect(tbMail, &QToolButton::clicked, this, [this] { navigate(QStringLiteral("mailto:")); });
    connect(tbPrint, &QToolButton::clicked, this, &BrowserView::printPage);
    connect(sbGo, &QPushButton::clicked, this, &BrowserView::goClicked);
    connect(m_cbUrl->lineEdit(), &QLineEdit::textEdited, this, &BrowserView::urlTextChangedByUser);
    connect(m_cbUrl, &QComboBox::textActivated, this, &BrowserView::urlTextChangedByUser);

    connect(page, &QWebEnginePage::linkHovered, m_statusText, &QLabel::setText);
    connect(page->action(QWebEnginePage::Back), &QAction::changed, this, &BrowserView::updateCommandState);
    connect(page->action(QWebEnginePage::Forward), &QAction::changed, this,
            &BrowserView::updateCommandState);
    connect(m_www, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        updateCommandState();
    });
    connect(m_www, &QWebEngineView::loadFinished, this, [this](bool) {
        m_loading = false;
        updateCommandState();
        // The address box follows the page the browser shows now.
        m_cbUrl->setEditText(m_www->url().toString());
    });
    connect(m_www, &QWebEngineView::urlChanged, this, &BrowserView::updateCommandState);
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
    // about:blank first, so that going back from the first page leaves the
    // view on an empty page rather than on a page of an earlier view.
    m_www->setUrl(QUrl(QStringLiteral("about:blank")));
    m_www->setUrl(QUrl::fromUserInput(address));
    m_enter = false;
}

void BrowserView::navigate(const QString &address)
{
    const QString target = browser_navigate_address(address);
    m_www->setUrl(QUrl::fromUserInput(target));
    m_enter = false;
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
    QWebEnginePage *page = m_www->page();
    m_tbBack->setEnabled(page->action(QWebEnginePage::Back)->isEnabled());
    m_tbBefore->setEnabled(page->action(QWebEnginePage::Forward)->isEnabled());
    m_tbStop->setEnabled(m_loading);
}

void BrowserView::printPage()
{
    if (m_printer)
        return; // a print is still being prepared
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_printer = std::move(printer);
    connect(m_www, &QWebEngineView::printFinished, this, [this](bool) { m_printer.reset(); },
            Qt::SingleShotConnection);
    m_www->print(m_printer.get());
}

} // namespace quorvic

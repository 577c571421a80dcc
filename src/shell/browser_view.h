#pragma once

#include "shell/browser_rules.h"

#include <QUrl>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QStatusBar;
class QTimer;
class QToolButton;

namespace quorvic {

class BrowserPage;

// The web browser view hosted in the main window's view panel: the page,
// a small toolbar, an optional address bar and a status bar. The page comes
// from the browser engine plugin (see browser_engine.h); without it the view
// says so in the page's place and its page commands are off.
class BrowserView : public QWidget
{
    Q_OBJECT

public:
    explicit BrowserView(QWidget *parent = nullptr);
    ~BrowserView() override;

    // Set by the opener before the view is shown.
    void setPageKind(BrowserPageKind kind) { m_kind = kind; }
    BrowserPageKind pageKind() const { return m_kind; }
    void setPageAddress(const QString &address);
    QString pageAddress() const { return m_pageAddress; }
    // The show_url switch and the home link of the browser links.
    void setShowUrl(int showUrl) { m_showUrl = showUrl; }
    void setHomeLink(const QString &link) { m_homeLink = link; }

    // Opens an address; one of fewer than 7 characters opens an empty page.
    void navigate(const QString &address);
    void showHomeButton(bool visible);

    // The address the page shows; empty without the engine.
    QUrl pageUrl() const;
    bool hasPage() const { return m_page != nullptr; }
    bool enterFlag() const { return m_enter; }
    // How long a page may wait for its server's first answer before the
    // view gives the load up and says that the page can't be opened.
    static constexpr int kAnswerWaitMs = 15000;

signals:
    // The address the view opened on its first showing (the current page of
    // the browser links).
    void currentPageChanged(const QString &address);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void firstShow();
    void goClicked();
    void urlTextChangedByUser(const QString &text);
    void addToHistory(const QString &address);
    void printPage();
    void updateCommandState();
    void showUnanswered();
    void hideUnanswered();

    BrowserPage *m_page = nullptr;
    QWidget *m_pageWidget = nullptr;
    // In the page's place when its server did not answer.
    QLabel *m_labPageError = nullptr;
    QTimer *m_answerWait = nullptr;
    QUrl m_unanswered;
    QStatusBar *m_state = nullptr;
    QLabel *m_statusText = nullptr;
    QWidget *m_pnUrl = nullptr;
    QComboBox *m_cbUrl = nullptr;
    QWidget *m_pnMenu = nullptr;
    QWidget *m_pnGopage = nullptr;
    QToolButton *m_sbHome = nullptr;
    QToolButton *m_tbBack = nullptr;
    QToolButton *m_tbBefore = nullptr;
    QToolButton *m_tbStop = nullptr;
    std::unique_ptr<QPrinter> m_printer;

    BrowserPageKind m_kind = BrowserPageKind::HomeLink;
    QString m_pageAddress;
    QString m_homeLink = QStringLiteral("about:blank");
    int m_showUrl = 0;
    bool m_enter = false;
    bool m_shown = false;
    bool m_loading = false;
};

} // namespace quorvic

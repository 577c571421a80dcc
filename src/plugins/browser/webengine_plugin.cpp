// The browser view's page engine as a plugin: loaded by the program when the
// first browser view is made, so that the program itself does not link the
// web engine and its scene graph.

#include "shell/browser_engine.h"

#include <QAction>
#include <QCoreApplication>
#include <QLocale>
#include <QObject>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

class WebEnginePage : public QWebEngineView, public quorvic::BrowserPage
{
public:
    explicit WebEnginePage(QWidget *parent) : QWebEngineView(parent)
    {
        setObjectName(QStringLiteral("wbWWW"));
        // Pages are asked for in the program's language (the engine's own
        // pages, its error pages among them, follow the program's locale).
        const QLocale locale;
        page()->profile()->setHttpAcceptLanguage(
            QStringLiteral("%1,%2;q=0.9").arg(locale.bcp47Name(), QLocale::languageToCode(locale.language())));
    }

    QWidget *widget() override { return this; }

    void setEvents(const Events &events) override
    {
        m_events = events;
        QWebEnginePage *p = page();
        connect(p, &QWebEnginePage::linkHovered, this, [this](const QString &link) {
            if (m_events.linkHovered)
                m_events.linkHovered(link);
        });
        connect(this, &QWebEngineView::loadStarted, this, [this] {
            if (m_events.loadStarted)
                m_events.loadStarted();
        });
        connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (m_events.loadFinished)
                m_events.loadFinished(ok);
        });
        connect(this, &QWebEngineView::loadProgress, this, [this](int percent) {
            if (m_events.loadProgress)
                m_events.loadProgress(percent);
        });
        auto changed = [this] {
            if (m_events.historyChanged)
                m_events.historyChanged();
        };
        connect(p->action(QWebEnginePage::Back), &QAction::changed, this, changed);
        connect(p->action(QWebEnginePage::Forward), &QAction::changed, this, changed);
        connect(this, &QWebEngineView::urlChanged, this, changed);
    }

    void setUrl(const QUrl &url) override { QWebEngineView::setUrl(url); }
    QUrl url() const override { return QWebEngineView::url(); }
    void back() override { QWebEngineView::back(); }
    void forward() override { QWebEngineView::forward(); }
    void stop() override { QWebEngineView::stop(); }
    void reload() override { QWebEngineView::reload(); }
    bool canGoBack() const override { return page()->action(QWebEnginePage::Back)->isEnabled(); }
    bool canGoForward() const override { return page()->action(QWebEnginePage::Forward)->isEnabled(); }

    void print(QPrinter *printer, std::function<void(bool)> done) override
    {
        connect(this, &QWebEngineView::printFinished, this,
                [done = std::move(done)](bool ok) {
                    if (done)
                        done(ok);
                },
                Qt::SingleShotConnection);
        QWebEngineView::print(printer);
    }

private:
    Events m_events;
};

} // namespace

class WebEngineBrowserPlugin : public QObject, public quorvic::BrowserEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvicBrowserEngine_iid)
    Q_INTERFACES(quorvic::BrowserEngine)

public:
    quorvic::BrowserPage *createPage(QWidget *parent) override
    {
        // Loaded after the application object, the engine can only render
        // into GL contexts shared with the application's (the program makes
        // the shared context before it loads this plugin); without them it
        // would crash at the first page.
        if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
            return nullptr;
        return new WebEnginePage(parent);
    }
};

#include "webengine_plugin.moc"

#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QPrinter;
class QWidget;

namespace quorvic {

// The web page of the browser view. Its engine is large (a whole browser
// with its own scene graph) and is seldom used, so it lives in a plugin
// library that is loaded when the first browser view is made: the program
// starts without it. Everything here is inline, so that the plugin needs no
// symbol of the program.
class BrowserPage
{
public:
    // What the page tells the view; set once, before any navigation.
    struct Events
    {
        std::function<void(const QString &)> linkHovered;
        std::function<void()> loadStarted;
        std::function<void(bool ok)> loadFinished;
        // How far the load has come, 0 to 100; at most 10 until the
        // server answers.
        std::function<void(int percent)> loadProgress;
        // The address, or whether back/forward can go, changed.
        std::function<void()> historyChanged;
    };

    virtual ~BrowserPage() = default;

    // The page's widget, a child of the parent given to createPage; deleting
    // it deletes the page.
    virtual QWidget *widget() = 0;
    virtual void setEvents(const Events &events) = 0;
    virtual void setUrl(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void stop() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // Prints the page on `printer`, which must live until `done` is called.
    virtual void print(QPrinter *printer, std::function<void(bool ok)> done) = 0;
};

class BrowserEngine
{
public:
    virtual ~BrowserEngine() = default;
    // Null when the engine can't run in this process (the application did
    // not share its GL contexts from its start).
    virtual BrowserPage *createPage(QWidget *parent) = 0;
};

// The engine, loaded from its plugin at the first call and kept until the
// process ends; null, with the reason in `error`, when the plugin is missing
// or does not load. The plugin is looked for in the file that
// QUORVIC_BROWSER_ENGINE names (the tests' build tree), beside the program,
// then in the program folder.
BrowserEngine *browser_engine(QString *error = nullptr);

// The plugin's file name.
inline constexpr const char *kBrowserEngineFile = "libquorvic_browser.so";

} // namespace quorvic

#define QuorvicBrowserEngine_iid "org.quorvic.BrowserEngine/2"
Q_DECLARE_INTERFACE(quorvic::BrowserEngine, QuorvicBrowserEngine_iid)

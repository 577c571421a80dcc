#pragma once

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace qtest {

// The child widget with this objectName, warning when there is none so a
// renamed widget shows up in the test log rather than as a crash report.
template<typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// A window like the main window's view area: a view under the state line's
// count ("labTotalcount"), which the lists find through their window.
struct CountedView
{
    QWidget window;
    QLabel *total = nullptr;

    explicit CountedView(const QSize &size)
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        total = new QLabel(&window);
        total->setObjectName(QStringLiteral("labTotalcount"));
        layout->addWidget(total);
    }
    template<typename T>
    T *add(T *view)
    {
        view->setParent(&window);
        window.layout()->addWidget(view);
        return view;
    }
};

} // namespace qtest

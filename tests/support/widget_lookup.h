#pragma once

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

} // namespace qtest

#pragma once

#include "data/data_module.h"

#include <QApplication>
#include <QList>
#include <QWidget>

namespace qtest {

// A member list as the telephony sees it: while one is open, callers get
// their pop-ups. It does nothing with what it is asked.
class MemberListStub : public QWidget, public quorvic::MemberListSink
{
public:
    void openMemberBySummary(const quorvic::MemberSummary &) override {}
    void appendUnknownCaller(const quorvic::CallRecord &, const quorvic::MemberSummary &) override {}
    void findByPhone(const QString &) override {}
    void openMemberByOid(const QString &) override {}
};

// The visible top-level windows with this objectName (the pop-ups).
inline QList<QWidget *> visible_windows(const char *name)
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            out << w;
    return out;
}

} // namespace qtest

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

// Which of the recording indicator labRec and the buttons sbRecord and
// sbStop a window shows, as "101" (shown where its parent is).
inline QString record_controls_shown(QWidget *w)
{
    QString s;
    for (const char *name : {"labRec", "sbRecord", "sbStop"}) {
        QWidget *c = w->findChild<QWidget *>(QLatin1String(name));
        s += c && c->isVisibleTo(c->parentWidget()) ? QLatin1Char('1') : QLatin1Char('0');
    }
    return s;
}

} // namespace qtest

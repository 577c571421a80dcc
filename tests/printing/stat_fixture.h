#pragma once

#include "support/dm_fixture.h"

#include "printing/statistics/stat_chart.h"
#include "printing/statistics/statistics_view.h"

#include <QComboBox>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>

namespace qtest {

// The logged-in user of the statistics tests: 김철수 of 1팀 in scope `mode`.
inline void set_stat_user(quorvic::DataModule &dm, int mode)
{
    quorvic::SessionUser &u = dm.settings().user;
    u.NAME = QStringLiteral("김철수");
    u.ownerName = u.NAME;
    u.SOSOCK = QStringLiteral("1팀");
    u.USERID = QStringLiteral("kcs");
    u.AccessMode = mode;
    u.READOK = u.WRITEOK = u.DELETEOK = 1;
}

// Runs statements; false with the driver's text on the first failure.
inline bool exec_all(const QSqlDatabase &db, const QStringList &statements, QString *error)
{
    QSqlQuery q(db);
    for (const QString &s : statements) {
        if (!q.exec(s)) {
            *error = q.lastError().text() + QStringLiteral(" in ") + s;
            return false;
        }
    }
    return true;
}

// The counts the window shows, as "title=count".
inline QStringList shown_counts(const quorvic::StatisticsView *view)
{
    QStringList list;
    for (const quorvic::StatRow &r : view->rows())
        list << QStringLiteral("%1=%2").arg(r.title).arg(r.count);
    return list;
}

// Until the statistic the view reads is in (or its read ended).
inline bool statistic_read(const quorvic::StatisticsView *view)
{
    return view && QTest::qWaitFor([view] { return !view->reading(); }, 60000);
}

// A view inside a host that carries the main window's count label.
struct StatHost
{
    QWidget host;
    QLabel *count = nullptr;
    StatHost()
    {
        count = new QLabel(&host);
        count->setObjectName(QStringLiteral("labTotalcount"));
        host.resize(1000, 700);
    }
};

} // namespace qtest

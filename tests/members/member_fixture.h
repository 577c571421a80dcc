#pragma once

#include "support/dm_fixture.h"

#include "data/record_set.h"
#include "members/windows/member_list.h"

#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace qtest {

// Member rows with Hangul and Latin names over two owners and two teams,
// one name with a quote and a backslash.
struct MemberRow
{
    QString oid, name, office, ddname, sosock, hphone, selec;
};

inline QList<MemberRow> fixture_members()
{
    return {
        {"m01", "가나다", "한빛협동조합", "김철수", "1팀", "010)1234-5678", "☞"},
        {"m02", "강감찬", "푸른조합", "이영희", "2팀", "", ""},
        {"m03", "나비", "한빛협동조합", "김철수", "2팀", "", "☞"},
        {"m04", "하늘", "", "이영희", "1팀", "", ""},
        {"m05", "홍길동", "", "김철수", "1팀", "011)222-3333", ""},
        {"m06", "kim", "Kanata Coop", "이영희", "2팀", "", ""},
        {"m07", "Kang", "", "김철수", "1팀", "", ""},
        {"m08", "Lee", "한빛협동조합", "이영희", "1팀", "", ""},
        {"m09", "O'Brien\\Jr", "", "김철수", "1팀", "", ""},
    };
}

inline bool insert_members(const QSqlDatabase &db, const QList<MemberRow> &rows, QString *error)
{
    QSqlQuery q(db);
    for (const MemberRow &r : rows) {
        q.prepare(QStringLiteral("INSERT INTO addr (OID, NAME, OFFICE, DDNAME, SOSOCK, HPHONE, SELEC, WDATE, EDATE) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, '2026-01-02', '2026-01-03')"));
        for (const QString &v : {r.oid, r.name, r.office, r.ddname, r.sosock, r.hphone, r.selec})
            q.addBindValue(v.isNull() ? QStringLiteral("") : v);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// A member list in a window of its own of `size`, as the main window hosts
// it, with the count label "labTotalcount" under it when `withCount`;
// shown (the test waits for it to be exposed).
struct MemberListHost
{
    QWidget window;
    quorvic::MemberList *list = nullptr;
    QLabel *count = nullptr;

    MemberListHost(const QSize &size, bool withCount)
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        list = new quorvic::MemberList(&window);
        layout->addWidget(list);
        if (withCount) {
            count = new QLabel(&window);
            count->setObjectName(QStringLiteral("labTotalcount"));
            layout->addWidget(count);
        }
        window.show();
    }
};

// The NAME of every row of the set, in its order.
inline QStringList names_of(quorvic::RecordSet *rs)
{
    return texts_of(rs, QStringLiteral("NAME"));
}

} // namespace qtest

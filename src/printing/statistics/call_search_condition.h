#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace quorvic {

// The criteria of the call search dialog ("자료찾기" of the call statistics),
// as typed.
struct CallSearchInputs
{
    QString name;  // name or cooperative of the caller
    QString staff; // DDNAME
    QString sdmode, sdgubun, sdstep, sduser, sdyoohung, sdlevel, sdpath;
    QString tel;  // other party's number (TELNO)
    QString tel1; // line number (TRUNKNUM)
    QString tel2; // extension (CALLEE)
    QString dateFrom, dateTo; // "yyyy-mm-dd"; anything else adds no term
    QString doc;
    QString memo;
    QString gubun;
    int direction = 0; // index of call_directions(); 0 "전체" adds no term
};

// The entries of the direction group "통화/상담 구분": "전체", "수신", "걸기",
// "일반", "기타".
const QStringList &call_directions();

// The condition over table cti (without WHERE; terms joined by " AND ",
// empty when nothing was filled). Values are SQL literals of `db`; LIKE
// patterns keep the '%' and '_' typed, while quotes and backslashes stay
// plain characters of the text.
QString build_call_search_condition(const QSqlDatabase &db, const CallSearchInputs &in);

} // namespace quorvic

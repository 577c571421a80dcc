#include "telephony/outside_lines.h"

#include "base/codepage.h"
#include "data/oid_insert.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace quorvic {

namespace {

// Width of the owner columns of items (USERID, OFFICEID).
constexpr int kOwnerSize = 23;

QString cut(const QString &text, int size)
{
    return cp949_left(text, size - 1);
}

void set_error(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

bool load_outside_lines(OutsideLines &lines, const QSqlDatabase &db, const QString &userId, int category,
                        QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT OID, ITEMOID, SORTNO, DOC, EXT1GUBUN, EXT1TITLE, EXT1DOC, EXT1NUM "
                                  "FROM items WHERE userid = ? AND itemoid = ? ORDER BY sortno"))) {
        set_error(error, q.lastError().text());
        return false;
    }
    q.addBindValue(userId);
    q.addBindValue(category);
    if (!q.exec()) {
        set_error(error, q.lastError().text());
        return false;
    }
    while (q.next()) {
        const int slot = q.value(2).toInt();
        if (slot < 0 || slot >= int(lines.size()))
            continue;
        OutsideLine &line = lines[std::size_t(slot)];
        line.OID = cut(q.value(0).toString(), OutsideLine::OidSize);
        line.ITEMOID = q.value(1).toInt();
        line.SORTNO = slot;
        line.DOC = cut(q.value(3).toString(), OutsideLine::DocSize);
        line.EXT1GUBUN = cut(q.value(4).toString(), OutsideLine::Ext1GubunSize);
        line.EXT1TITLE = cut(q.value(5).toString(), OutsideLine::Ext1TitleSize);
        line.EXT1DOC = cut(q.value(6).toString(), OutsideLine::Ext1DocSize);
        line.EXT1NUM = q.value(7).toInt();
    }
    if (q.lastError().type() != QSqlError::NoError) {
        set_error(error, q.lastError().text());
        return false;
    }
    return true;
}

bool save_outside_lines(const OutsideLines &lines, const QSqlDatabase &connection, const QString &userId,
                        const QString &officeId, int category, QString *error)
{
    QSqlDatabase db = connection;
    if (!db.isOpen()) {
        set_error(error, QStringLiteral("데이터베이스에 연결되어 있지 않습니다."));
        return false;
    }
    const QString user = cut(userId, kOwnerSize);
    if (user.isEmpty()) {
        // An empty user ID would make the lines nobody's.
        set_error(error, QStringLiteral("사용자 ID가 없습니다."));
        return false;
    }
    if (!db.transaction()) {
        set_error(error, db.lastError().text());
        return false;
    }
    auto fail = [&](const QString &text) {
        db.rollback();
        set_error(error, text);
        return false;
    };

    // The user's own rows of the category are replaced as a whole: they are
    // this user's settings, so neither the delete right nor the data scope
    // (which would keep rows that lack DDNAME) decides what goes.
    QSqlQuery del(db);
    if (!del.prepare(QStringLiteral("DELETE FROM items WHERE userid = ? AND itemoid = ?")))
        return fail(del.lastError().text());
    del.addBindValue(user);
    del.addBindValue(category);
    if (!del.exec())
        return fail(del.lastError().text());

    QSqlQuery ins(db);
    if (!ins.prepare(QStringLiteral("INSERT INTO items (OID, OFFICEID, USERID, ITEMOID, SORTNO, EXT1GUBUN, "
                                    "EXT1TITLE, EXT1DOC, EXT1NUM, DOC) VALUES (:OID, :OFFICEID, :USERID, "
                                    ":ITEMOID, :SORTNO, :EXT1GUBUN, :EXT1TITLE, :EXT1DOC, :EXT1NUM, :DOC)")))
        return fail(ins.lastError().text());
    // Keys keep the "yymmdd:hhnnss:NNNNNN" form; the number comes from a
    // counter with a random start, so another user's save in the same second
    // can't collide with these rows.
    OidText oid;
    for (int slot = FirstStoredOutsideLine; slot <= LastStoredOutsideLine; ++slot) {
        const OutsideLine &line = lines[std::size_t(slot)];
        ins.bindValue(QStringLiteral(":OFFICEID"), cut(officeId, kOwnerSize));
        ins.bindValue(QStringLiteral(":USERID"), user);
        ins.bindValue(QStringLiteral(":ITEMOID"), category);
        ins.bindValue(QStringLiteral(":SORTNO"), slot);
        ins.bindValue(QStringLiteral(":EXT1GUBUN"), cut(line.EXT1GUBUN, OutsideLine::Ext1GubunSize));
        ins.bindValue(QStringLiteral(":EXT1TITLE"), cut(line.EXT1TITLE, OutsideLine::Ext1TitleSize));
        ins.bindValue(QStringLiteral(":EXT1DOC"), cut(line.EXT1DOC, OutsideLine::Ext1DocSize));
        ins.bindValue(QStringLiteral(":EXT1NUM"), line.EXT1NUM);
        ins.bindValue(QStringLiteral(":DOC"), cut(line.DOC, OutsideLine::DocSize));
        QSqlError err;
        if (exec_insert_with_new_oid(oid, ins, QStringLiteral(":OID"), &err).isEmpty())
            return fail(err.text());
    }
    if (!db.commit())
        return fail(db.lastError().text());
    return true;
}

} // namespace quorvic

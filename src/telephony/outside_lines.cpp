#include "telephony/outside_lines.h"

#include "base/codepage.h"
#include "data/db_link.h"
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
    QSqlError e;
    if (!run_statement(db, q,
                       QStringLiteral("SELECT OID, ITEMOID, SORTNO, DOC, EXT1GUBUN, EXT1TITLE, EXT1DOC, EXT1NUM "
                                      "FROM items WHERE userid = ? AND itemoid = ? ORDER BY sortno"),
                       StatementKind::Read,
                       [&](QSqlQuery &b) {
                           b.addBindValue(userId);
                           b.addBindValue(category);
                       },
                       &e)) {
        set_error(error, error_with_detail(QString(), e));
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
        set_error(error, error_with_detail(QString(), q.lastError()));
        return false;
    }
    return true;
}

bool save_outside_lines(const OutsideLines &lines, const QSqlDatabase &connection, const QString &userId,
                        const QString &officeId, int category, QString *error)
{
    const QSqlDatabase &db = connection;
    if (!link_usable(db)) {
        set_error(error, QStringLiteral("데이터베이스에 연결되어 있지 않습니다."));
        return false;
    }
    const QString user = cut(userId, kOwnerSize);
    if (user.isEmpty()) {
        // An empty user ID would make the lines nobody's.
        set_error(error, QStringLiteral("사용자 ID가 없습니다."));
        return false;
    }
    // All or none: a link lost between the statements fails the whole save
    // (no statement of it runs on a new link).
    LinkTransaction transaction(db);
    QSqlError e;
    if (!transaction.begin(&e)) {
        set_error(error, error_with_detail(QString(), e));
        return false;
    }
    auto fail = [&](const QSqlError &why) {
        transaction.rollback();
        set_error(error, error_with_detail(QString(), why));
        return false;
    };

    // The user's own rows of the category are replaced as a whole: they are
    // this user's settings, so neither the delete right nor the data scope
    // (which would keep rows that lack DDNAME) decides what goes.
    QSqlQuery del(db);
    if (!run_statement(db, del, QStringLiteral("DELETE FROM items WHERE userid = ? AND itemoid = ?"),
                       StatementKind::Write,
                       [&](QSqlQuery &b) {
                           b.addBindValue(user);
                           b.addBindValue(category);
                       },
                       &e))
        return fail(e);

    const QString insert = QStringLiteral("INSERT INTO items (OID, OFFICEID, USERID, ITEMOID, SORTNO, EXT1GUBUN, "
                                          "EXT1TITLE, EXT1DOC, EXT1NUM, DOC) VALUES (:OID, :OFFICEID, :USERID, "
                                          ":ITEMOID, :SORTNO, :EXT1GUBUN, :EXT1TITLE, :EXT1DOC, :EXT1NUM, :DOC)");
    // Keys keep the "yymmdd:hhnnss:NNNNNN" form; the number comes from a
    // counter with a random start, so another user's save in the same second
    // can't collide with these rows.
    OidText oid;
    for (int slot = FirstStoredOutsideLine; slot <= LastStoredOutsideLine; ++slot) {
        const OutsideLine &line = lines[std::size_t(slot)];
        const auto bind = [&](QSqlQuery &ins) {
            ins.bindValue(QStringLiteral(":OFFICEID"), cut(officeId, kOwnerSize));
            ins.bindValue(QStringLiteral(":USERID"), user);
            ins.bindValue(QStringLiteral(":ITEMOID"), category);
            ins.bindValue(QStringLiteral(":SORTNO"), slot);
            ins.bindValue(QStringLiteral(":EXT1GUBUN"), cut(line.EXT1GUBUN, OutsideLine::Ext1GubunSize));
            ins.bindValue(QStringLiteral(":EXT1TITLE"), cut(line.EXT1TITLE, OutsideLine::Ext1TitleSize));
            ins.bindValue(QStringLiteral(":EXT1DOC"), cut(line.EXT1DOC, OutsideLine::Ext1DocSize));
            ins.bindValue(QStringLiteral(":EXT1NUM"), line.EXT1NUM);
            ins.bindValue(QStringLiteral(":DOC"), cut(line.DOC, OutsideLine::DocSize));
        };
        if (exec_insert_with_new_oid(oid, db, insert, bind, QStringLiteral(":OID"), &e).isEmpty())
            return fail(e);
    }
    if (!transaction.commit(&e)) {
        set_error(error, error_with_detail(QString(), e));
        return false;
    }
    return true;
}

} // namespace quorvic

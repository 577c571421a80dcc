#include "telephony/call_journal.h"

#include "data/db_link.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

namespace quorvic::call_journal {

namespace {

QJsonArray binds_to_json(const NamedBinds &binds)
{
    QJsonArray out;
    for (const auto &[name, value] : binds) {
        QJsonObject b;
        b.insert(QStringLiteral("n"), name);
        // Texts stay texts and numbers numbers: the column takes either.
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
            || value.typeId() == QMetaType::Double)
            b.insert(QStringLiteral("v"), value.toDouble());
        else
            b.insert(QStringLiteral("v"), value.toString());
        out.append(b);
    }
    return out;
}

NamedBinds binds_from_json(const QJsonArray &array)
{
    NamedBinds out;
    for (const QJsonValue &v : array) {
        const QJsonObject b = v.toObject();
        const QJsonValue value = b.value(QStringLiteral("v"));
        out.append({b.value(QStringLiteral("n")).toString(),
                    value.isDouble() ? QVariant(value.toDouble()) : QVariant(value.toString())});
    }
    return out;
}

QByteArray line_of(const Entry &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("sql"), e.sql);
    o.insert(QStringLiteral("binds"), binds_to_json(e.binds));
    if (!e.checkSql.isEmpty()) {
        o.insert(QStringLiteral("check"), e.checkSql);
        o.insert(QStringLiteral("checkBinds"), binds_to_json(e.checkBinds));
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

std::function<void(QSqlQuery &)> binder(const NamedBinds &binds)
{
    return [binds](QSqlQuery &q) {
        for (const auto &[name, value] : binds)
            q.bindValue(name, value);
    };
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

QString path()
{
    return system_path(QStringLiteral("call_journal.jsonl"));
}

QList<Entry> entries()
{
    QList<Entry> out;
    QFile f(path());
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        Entry e;
        e.sql = o.value(QStringLiteral("sql")).toString();
        if (e.sql.isEmpty())
            continue; // a line cut off by a crash while it was written
        e.binds = binds_from_json(o.value(QStringLiteral("binds")).toArray());
        e.checkSql = o.value(QStringLiteral("check")).toString();
        e.checkBinds = binds_from_json(o.value(QStringLiteral("checkBinds")).toArray());
        out.append(e);
    }
    return out;
}

bool isEmpty()
{
    const QFileInfo info(path());
    return !info.exists() || info.size() == 0;
}

bool append(const Entry &entry)
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QFile f(path());
    const bool created = !f.exists();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    if (created || f.permissions() != kOwnerOnly)
        f.setPermissions(kOwnerOnly);
    const QByteArray line = line_of(entry);
    return f.write(line) == line.size() && f.flush();
}

int replay(const QSqlDatabase &db)
{
    const QList<Entry> kept = entries();
    if (kept.isEmpty())
        return 0;
    int written = 0;
    qsizetype next = 0;
    for (; next < kept.size(); ++next) {
        const Entry &e = kept.at(next);
        QSqlError error;
        if (!e.checkSql.isEmpty()) {
            QSqlQuery look(db);
            if (!run_statement(db, look, e.checkSql, StatementKind::Read, binder(e.checkBinds), &error)) {
                if (is_link_lost(error))
                    break;
            } else if (look.next()) {
                continue; // it reached the server before its link was lost
            }
        }
        QSqlQuery q(db);
        if (run_statement(db, q, e.sql, StatementKind::Write, binder(e.binds), &error)) {
            ++written;
            continue;
        }
        if (is_link_lost(error))
            break;
        qWarning("call log: a kept write was refused and dropped: %s", qPrintable(error.text()));
    }
    // The rest stays, in a file that replaces the old one whole.
    QSaveFile out(path());
    if (!out.open(QIODevice::WriteOnly))
        return -1;
    for (qsizetype i = next; i < kept.size(); ++i)
        out.write(line_of(kept.at(i)));
    out.setPermissions(kOwnerOnly);
    if (!out.commit())
        return -1;
    return written;
}

} // namespace quorvic::call_journal

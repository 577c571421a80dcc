#pragma once

// Generated members for the benchmarks that read them by their numbers.

#include "bench_server.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace bench {

// Members up to the target count, made by the server from a number
// sequence: Hangul names, a mobile number "010)dddd-dddd" and an office
// number "02)ddd-dddd" with digits spread by a hash of the sequence number,
// some further numbers; their blocks of the caller lookup's phone index
// are written here, in one statement per 100,000 members (the database is
// made without the member table's insert trigger).
inline bool fill_members_to(const Server &s, QSqlDatabase &db, int target, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM addr")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    const int have = q.value(0).toInt();
    if (have >= target)
        return true;
    const QString sql = QStringLiteral(
        "INSERT INTO addr (ID, OID, NAME, OFFICE, HPHONE, TEL1, TEL2, TEL3, FAX2, DDNAME, ADDR, AGE, MEMO) "
        "SELECT seq, CONCAT('b', seq), "
        "CONCAT(ELT(1 + seq MOD 20, '김','이','박','최','정','강','조','윤','장','임','한','오','서','신','권',"
        "'황','안','송','류','홍'), ELT(1 + (seq DIV 20) MOD 10, '민','서','지','현','우','준','영','수','하','은'),"
        " ELT(1 + (seq DIV 200) MOD 10, '도','윤','진','예','성','호','연','주','아','태')), "
        "ELT(1 + seq MOD 4, '한빛협동조합','푸른사회적협동조합','새싹마을기업','나눔협동조합'), "
        "CONCAT('010)', LPAD(CRC32(CONCAT('a', seq)) MOD 10000, 4, '0'), '-', "
        "LPAD(CRC32(CONCAT('b', seq)) MOD 10000, 4, '0')), "
        "CONCAT('02)', 100 + CRC32(CONCAT('c', seq)) MOD 900, '-', LPAD(CRC32(CONCAT('d', seq)) MOD 10000, 4, '0')), "
        "'', IF(seq MOD 3 = 0, CONCAT('031)', LPAD(100 + seq MOD 900, 3, '0'), '-', LPAD(seq MOD 10000, 4, '0')), ''), "
        "IF(seq MOD 5 = 0, CONCAT('02)', LPAD(100 + seq MOD 900, 3, '0'), '-', LPAD(seq MOD 9999, 4, '0')), ''), "
        "CONCAT('담당', seq MOD 5), '서울시 마포구 월드컵로 100', 20 + seq MOD 60, '메모' "
        "FROM seq_%1_to_%2");
    for (int from = have + 1; from <= target; from += 100000) {
        const int to = std::min(target, from + 99999);
        if (!run_client(s, s.database, sql.arg(from).arg(to).toUtf8(), error))
            return false;
        // The blocks of the new members, as the insert trigger writes them,
        // made here in one statement (the trigger is dropped for the bulk
        // load: row by row it makes a million members take many minutes).
        QString blocks = QStringLiteral("INSERT IGNORE INTO addr_phone_gram (GRAM, ADDRID) "
                                        "SELECT COALESCE(SUBSTRING(CASE k.c WHEN 1 THEN a.HPHONE WHEN 2 THEN a.TEL1 "
                                        "WHEN 3 THEN a.TEL2 WHEN 4 THEN a.TEL3 ELSE a.FAX2 END, k.p, 4), ''), a.ID "
                                        "FROM addr a CROSS JOIN (");
        QStringList positions;
        for (int c = 1; c <= 5; ++c)
            for (int p : {1, 5, 9, 13, 17})
                positions << QStringLiteral("SELECT %1 AS c, %2 AS p").arg(c).arg(p);
        blocks += positions.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") k WHERE a.ID BETWEEN %1 AND %2");
        if (!run_client(s, s.database, blocks.arg(from).arg(to).toUtf8(), error))
            return false;
        std::fprintf(stderr, "  members %d\n", to);
    }
    return true;
}

} // namespace bench

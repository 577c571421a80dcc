#pragma once

#include "base/codepage.h"
#include "widgets/excel_export.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace qtest {

// What an export dialog tells at the end of its export.
struct ExportWatch
{
    bool ended = false;
    bool saved = false;

    explicit ExportWatch(quorvic::DataToExcelDialog *dialog)
    {
        QObject::connect(dialog, &quorvic::DataToExcelDialog::exportEnded, dialog, [this](bool s) {
            ended = true;
            saved = s;
        });
    }
    // Waits for the end; whether it came.
    bool wait(int ms = 120000)
    {
        return QTest::qWaitFor([this] { return ended; }, ms);
    }
};

// The record rows of an export file (the rows after its header rows): per
// row the texts of its cells, as written.
inline QList<QStringList> export_file_rows(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString html = quorvic::from_cp949(f.readAll());
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QList<QStringList> rows;
    for (const QString &part : html.split(QStringLiteral("<tr>\n")).mid(1)) {
        QStringList cells;
        for (auto it = cell.globalMatch(part.left(part.indexOf(QStringLiteral("</tr>")))); it.hasNext();)
            cells << it.next().captured(1);
        rows << cells;
    }
    return rows;
}

} // namespace qtest

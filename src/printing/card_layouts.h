#pragma once

#include "printing/print_dispatch.h"
#include "printing/report/report.h"

#include <QHash>
#include <QString>

namespace quorvic {

// The member cards on A4 portrait in two columns, on entry 0 of the print
// setup, each card framed with the member's photograph at its left:
// - with addresses ("frmPrnmode6", report "qrPrnmode6"): 346 x 202 report
//   pixels, 3 mm between the columns;
// - without addresses ("frmPrnmode6_office", report "qrPrnmode6"): 331 x
//   140 report pixels, 5 mm between the columns.
report::ReportDefinition address_card_report(const MemberPrintContext &context);
report::ReportDefinition office_card_report(const MemberPrintContext &context);

// The photographs of one folder, looked up by name without regard to case
// (photographs carried over keep their names in any case: "KIM.jpg" serves
// for "kim.JPG").
class PhotoFolder
{
public:
    explicit PhotoFolder(QString folder = QString());
    // Reads the folder's file names again (at every report start).
    void rescan();
    // The photograph of a member whose PICTURE is `picture`: picture +
    // "_prn.JPG" when that file is in the folder, else picture + ".JPG", else
    // empty. Only the file-name part of `picture` is used, so a stored name
    // never reaches outside the folder.
    QString photoFile(const QString &picture) const;

private:
    QString m_folder;
    QHash<QString, QString> m_files; // lower-case name -> name on disk
};

// The photo folder of the database location (photo_path).
QString member_photo_folder();

} // namespace quorvic

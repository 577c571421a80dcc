#pragma once

#include <QString>

namespace quorvic {

// The fixed-width copy of one row of table office that is handed to another
// window (the cooperative picker fills it for the member editor, the common
// lookup load_office_record for the member views). Texts are cut to their
// width less one byte of the Korean code page.
struct OfficeRecord
{
    QString OID;         // 22
    QString OFFICE;      // 82
    QString YOOHUNG;     // 42
    QString BRANCH;      // 42
    QString DUTY;        // 42
    QString REGNO;       // 35
    QString ONER;        // 42
    QString UPTAE;       // 102
    QString UPJONG;      // 120
    QString AREA0;       // 42
    QString AREA1;       // 42
    int MEMBERS = 0;
    int EXECUTIVES = 0;
    QString ZIP;         // 15
    QString ADDR;        // 121
    QString ADDRETC;     // 121
    QString TEL;         // 20
    QString FAX;         // 20
    QString HPAGE;       // 82
    QString OFFICEGUBUN; // 32
    QString MKDATE;      // 12
    QString MKSTEP;      // 42
    QString MKGUBUN;     // 42
    QString SOSOCK;      // 42
    QString DDNAME;      // 42
    QString DDID;        // 42
    QString EDATE;       // 22
    QString WDATE;       // 22

    void clear() { *this = OfficeRecord(); }
};

} // namespace quorvic

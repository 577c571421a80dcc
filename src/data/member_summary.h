#pragma once

#include <QMetaType>
#include <QString>

namespace quorvic {

// The fixed-width copy of one member row that a lookup fills: the duplicate
// checks of the record editor, the caller lookup and the caller display pass
// it around. Each text is cut to its capacity less one byte of the Korean
// code page: fixed fields with a terminator byte.
struct MemberSummary
{
    static constexpr int OidSize = 64;
    static constexpr int DdnameSize = 22;
    static constexpr int SosockSize = 44;
    static constexpr int NameSize = 42;
    static constexpr int OfficeSize = 85;
    static constexpr int PhoneSize = 22; // HPHONE, TEL1, TEL2, TEL3
    static constexpr int EmailSize = 42;
    static constexpr int AddrSize = 82;
    static constexpr int AgeSize = 22;

    QString OID;
    QString DDNAME;
    QString SOSOCK;
    QString NAME;
    QString OFFICE;
    QString HPHONE;
    QString TEL1;
    QString TEL2;
    QString TEL3;
    QString EMAIL;
    QString ADDR;
    QString AGE;

    void clear() { *this = MemberSummary(); }
    bool isEmpty() const
    {
        return OID.isEmpty() && DDNAME.isEmpty() && SOSOCK.isEmpty() && NAME.isEmpty() && OFFICE.isEmpty()
            && HPHONE.isEmpty() && TEL1.isEmpty() && TEL2.isEmpty() && TEL3.isEmpty() && EMAIL.isEmpty()
            && ADDR.isEmpty() && AGE.isEmpty();
    }
};

} // namespace quorvic

Q_DECLARE_METATYPE(quorvic::MemberSummary)

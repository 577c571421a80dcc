#pragma once

#include "printing/report/report.h"

namespace quorvic {

// The three families of address labels on A4 label sheets: small envelope
// labels (print mode 2, print-setup entry 1, 3 columns), large envelope
// labels (mode 3, entry 2, 2 columns) and registered-mail and parcel labels
// (mode 8, entry 3, 2 columns).
enum class LabelFamily { Small, Large, Parcel };

// The arrangement a label report prints, chosen by zipcode_position of
// print-setup entry 0: base (0, 1; parcel also 4), company-first (2, 3) and
// address-first (4; small and large only).
enum class LabelReport { Base, Company, Address };
LabelReport label_report_for(LabelFamily family, int zipcodePosition);

// The report of a family over member rows (the member list's columns PRN_ADR,
// NAME, JONCHING, DUTY, OFFICE, BRANCH, ADD11, ADD12, ADD21, ADD22, ZIP1,
// ZIP2, TEL1, TEL2, TEL3, HPHONE). At every start it reloads the print setup
// and takes margins, column gap, band height, border, font name, start cell
// (and, for small and large labels, bold and the five font sizes) from the
// family's entry, and the arrangement and label options from entry 0. A row
// whose PRN_ADR starts with neither "집" nor "직" prints no label; when no
// row prints, the user is told kNoMemberWithAddress.
report::ReportDefinition address_label_report(LabelFamily family);

// Why labels print nothing for members found: none has an address. A
// label takes the member's own (the editor's "소재지"), else that of the
// cooperative the member belongs to (its "소속"), as member_select_line
// derives them.
inline const QString kNoMemberWithAddress =
    QStringLiteral("라벨을 출력할 고객 중 주소가 있는 고객이 없습니다.\n"
                   "라벨에는 고객의 소재지를 쓰고, 소재지가 비어 있으면 소속 조합의 주소를 씁니다. "
                   "둘 다 없는 고객은 라벨을 출력하지 않습니다.");

// The layout windows' names ("frmPrnmode3", "frmPrnmode4", "frmPrnmode8").
QString address_label_layout(LabelFamily family);

} // namespace quorvic

/*
 * Paints the address labels of the three families. Each family's fixed geometry is a FamilyDesign,
 * built once by design, holding three ReportDesigns; label_report_for picks which one prints from
 * the zipcode position. address_label_report creates a LabelState shared by its callbacks. At each
 * start, beforeReport reloads the print setup, fixes position and arrangement, and sets margins,
 * column gap, band height and leading empty cells from the family's entry. beforePrint skips rows
 * whose PRN_ADR gives no address. For every other row, print builds a LabelPainter that draws
 * border, parcel memo box, postal code, address, company, name, honorific and parcel contacts.
 */
#include "printing/labels/address_labels.h"

#include "printing/labels/label_drawing.h"
#include "printing/labels/label_geometry.h"
#include "printing/labels/label_text.h"
#include "printing/print_dispatch.h"
#include "settings/print_setup.h"

#include <QColor>

#include <algorithm>
#include <memory>

namespace quorvic {

namespace {

using Anchor = LabelCanvas::Anchor;

// Which print-setup font size replaces an element's design size on small and
// large labels.
enum class SizeOf { Design, Addr, Office, Branch, Duty, Name };

// One text of a label design: its place in report pixels from the cell's
// top-left corner, how it is anchored there, its design size and style, and
// for a word-wrapped box its size.
struct Spot
{
    double x = 0;
    double y = 0;
    Anchor anchor = Anchor::Left;
    double size = 10;
    bool bold = false;
    SizeOf sizeOf = SizeOf::Design;
    // Only put looks at width: a positive width draws a wrapped box and ignores the anchor.
    double width = 0; // a word-wrapped box when width > 0
    double height = 0;
};

// The texts of one report of a family. The base report has the company label
// (OFFICE and BRANCH formatted as one text); the other two show OFFICE and
// BRANCH as two texts. Small labels print the address as one wrapped box,
// the others as two lines.
struct ReportDesign
{
    Spot zip;
    Spot address;
    Spot address2;
    bool twoAddressLines = true;
    bool companyLabel = false;
    Spot office;
    Spot branch;
    Spot name;
    Spot honorific;
};

struct FamilyDesign
{
    // Index into the print setup's entries; both beforeReport and LabelPainter read this entry's
    // options.
    int entry = 1;
    int columns = 3;
    // Upper bound for the start cell: skip_labels is clamped to 1..sheetCells.
    int sheetCells = 27;
    // Subtracted from the canvas size for the border rectangle, which starts at (1, 1).
    int borderShrinkWidth = 8;
    int borderShrinkHeight = 8;
    QColor border;
    bool setupFonts = true;  // bold and the five sizes from the entry; office options
    bool spaced = true;      // name and postal code spaced
    const char *companyFormat = "%1 %2";
    bool parcel = false;
    // Name top left with the postal code at the bottom right (position 1).
    Spot firstName;
    double firstHonorificTop = 0;
    double firstZipTop = 0;
    double firstZipRightGap = 15; // right-aligned this far from the cell's right edge
    double firstZipLeft = -1;     // left-aligned here instead (parcel)
    // Zero means no override, since fontOf applies only a positive overrideSize.
    double firstFontName = 0;     // name and postal-code sizes set for each label (parcel)
    double firstFontZip = 0;
    // Honorific after the company name (position 3).
    double honorificBelowCompany = 2;
    // Sizes forced on position 3, where the company stands alone; zero again means none.
    double thirdFontOffice = 0;
    double thirdFontZip = 0;
    ReportDesign base;
    ReportDesign company;
    ReportDesign address;
    // Band height the memo box was designed for; the box grows by however much the real band
    // exceeds it.
    int designHeight = 115;
};

// Width stays zero, so the spot prints as one anchored text.
Spot at(double x, double y, Anchor anchor, double size, bool bold, SizeOf sizeOf = SizeOf::Design)
{
    Spot s;
    s.x = x;
    s.y = y;
    s.anchor = anchor;
    s.size = size;
    s.bold = bold;
    s.sizeOf = sizeOf;
    return s;
}

Spot wrapped(double x, double y, double width, double height, double size, SizeOf sizeOf)
{
    Spot s = at(x, y, Anchor::Left, size, false, sizeOf);
    s.width = width;
    s.height = height;
    return s;
}

FamilyDesign small_design()
{
    FamilyDesign d;
    d.entry = 1;
    d.columns = 3;
    d.sheetCells = 27;
    d.borderShrinkWidth = 8;
    d.borderShrinkHeight = 8;
    d.border = QColor(228, 220, 188);
    d.companyFormat = "%1 %2";
    d.designHeight = 115;
    d.firstName = at(8, 7, Anchor::Left, 10, true, SizeOf::Name);
    d.firstHonorificTop = 10;
    d.firstZipTop = 83;
    d.honorificBelowCompany = 2;

    ReportDesign &b = d.base;
    b.zip = at(8, 7, Anchor::Left, 11, true);
    b.address = wrapped(7, 30, 224, 42, 10, SizeOf::Addr);
    b.twoAddressLines = false;
    b.companyLabel = true;
    b.office = at(85, 71, Anchor::Centre, 9, true, SizeOf::Office);
    b.name = at(153, 84, Anchor::Right, 10, true, SizeOf::Name);
    b.honorific = at(157, 86, Anchor::Left, 8, false, SizeOf::Duty);

    ReportDesign &c = d.company;
    c.zip = at(232, 86, Anchor::Right, 11, true);
    c.address = wrapped(6, 31, 224, 42, 10, SizeOf::Addr);
    c.twoAddressLines = false;
    c.office = at(6, 8, Anchor::Left, 9, true, SizeOf::Office);
    c.branch = at(229, 12, Anchor::Right, 9, false, SizeOf::Branch);
    c.name = at(135, 67, Anchor::Right, 10, true, SizeOf::Name);
    c.honorific = at(141, 69, Anchor::Left, 8, false, SizeOf::Duty);

    ReportDesign &a = d.address;
    // Address-first labels share the company design's postal-code spot.
    a.zip = c.zip;
    a.address = wrapped(6, 9, 224, 41, 10, SizeOf::Addr);
    a.twoAddressLines = false;
    a.office = at(146, 49, Anchor::Right, 9, true, SizeOf::Office);
    a.branch = at(149, 50, Anchor::Left, 9, false, SizeOf::Branch);
    a.name = at(146, 65, Anchor::Right, 10, true, SizeOf::Name);
    a.honorific = at(149, 66, Anchor::Left, 8, false, SizeOf::Duty);
    return d;
}

FamilyDesign large_design()
{
    FamilyDesign d;
    d.entry = 2;
    d.columns = 2;
    d.sheetCells = 16;
    d.borderShrinkWidth = 2;
    d.borderShrinkHeight = 6;
    d.border = QColor(228, 220, 188);
    d.companyFormat = " %1 %2";
    d.designHeight = 124;
    d.firstName = at(17, 9, Anchor::Left, 14, true, SizeOf::Name);
    d.firstHonorificTop = 15;
    d.firstZipTop = 93;
    d.honorificBelowCompany = 4;

    ReportDesign &b = d.base;
    b.zip = at(12, 9, Anchor::Left, 14, true);
    b.address = at(20, 37, Anchor::Left, 11, false, SizeOf::Addr);
    b.address2 = at(20, 55, Anchor::Left, 11, false, SizeOf::Addr);
    b.companyLabel = true;
    b.office = at(130, 75, Anchor::Centre, 11, true, SizeOf::Office);
    b.name = at(263, 93, Anchor::Right, 14, true, SizeOf::Name);
    b.honorific = at(268, 97, Anchor::Left, 10, false, SizeOf::Duty);

    ReportDesign &c = d.company;
    c.office = at(13, 9, Anchor::Left, 14, true, SizeOf::Office);
    c.branch = at(361, 13, Anchor::Right, 10, false, SizeOf::Branch);
    c.address = at(19, 35, Anchor::Left, 11, false, SizeOf::Addr);
    c.address2 = at(19, 54, Anchor::Left, 11, false, SizeOf::Addr);
    c.name = at(222, 74, Anchor::Right, 12, true, SizeOf::Name);
    c.honorific = at(228, 76, Anchor::Left, 10, false, SizeOf::Duty);
    c.zip = at(361, 94, Anchor::Right, 14, true);

    ReportDesign &a = d.address;
    a.address = at(11, 9, Anchor::Left, 11, false, SizeOf::Addr);
    a.address2 = at(11, 28, Anchor::Left, 11, false, SizeOf::Addr);
    a.office = at(221, 49, Anchor::Right, 12, true, SizeOf::Office);
    a.branch = at(227, 53, Anchor::Left, 10, false, SizeOf::Branch);
    a.name = at(223, 70, Anchor::Right, 14, true, SizeOf::Name);
    a.honorific = at(228, 72, Anchor::Left, 10, false, SizeOf::Duty);
    a.zip = c.zip;
    return d;
}

FamilyDesign parcel_design()
{
    FamilyDesign d;
    d.entry = 3;
    d.columns = 2;
    d.sheetCells = 8;
    d.borderShrinkWidth = 2;
    d.borderShrinkHeight = 6;
    // setupFonts false makes fontOf ignore the entry's bold and five sizes; spaced false keeps
    // name and postal code as stored.
    d.border = Qt::black;
    d.setupFonts = false;
    d.spaced = false;
    d.parcel = true;
    d.companyFormat = " %1 %2";
    d.designHeight = 255;
    d.firstName = at(17, 9, Anchor::Left, 16, true);
    d.firstHonorificTop = 15;
    d.firstZipTop = 101;
    d.firstZipLeft = 268;
    d.firstFontName = 16;
    d.firstFontZip = 12;
    d.honorificBelowCompany = 6;
    d.thirdFontOffice = 16;
    d.thirdFontZip = 12;

    ReportDesign &b = d.base;
    b.zip = at(17, 13, Anchor::Left, 16, true);
    b.address = at(28, 41, Anchor::Left, 12, false);
    b.address2 = at(28, 59, Anchor::Left, 12, false);
    b.companyLabel = true;
    b.office = at(125, 85, Anchor::Centre, 11, true);
    b.name = at(253, 105, Anchor::Right, 14, true);
    b.honorific = at(268, 109, Anchor::Left, 11, false);

    ReportDesign &c = d.company;
    c.office = at(13, 13, Anchor::Left, 16, true);
    c.branch = at(361, 17, Anchor::Right, 11, false);
    c.address = at(24, 42, Anchor::Left, 12, false);
    c.address2 = at(24, 60, Anchor::Left, 12, false);
    c.name = at(221, 81, Anchor::Right, 14, true);
    c.honorific = at(228, 87, Anchor::Left, 11, false);
    c.zip = at(358, 107, Anchor::Right, 12, true);
    // Keeps reportDesign complete for every value, though label_report_for returns Base, not
    // Address, for parcels at position 4.
    d.address = d.base; // parcel sheets have no address-first report
    return d;
}

// Each design is built once, on the first call; a family other than Small or Large falls through
// to the parcel design.
const FamilyDesign &design(LabelFamily family)
{
    static const FamilyDesign small = small_design();
    static const FamilyDesign large = large_design();
    static const FamilyDesign parcel = parcel_design();
    switch (family) {
    case LabelFamily::Small:
        return small;
    case LabelFamily::Large:
        return large;
    case LabelFamily::Parcel:
        break;
    }
    return parcel;
}

// Contact line and memo box of the parcel labels.
constexpr double kContactTop = 136;
constexpr double kMemoLeft = 36;
constexpr double kMemoTop = 152;
constexpr double kMemoWidth = 325;
constexpr double kMemoHeight = 85;
constexpr double kMemoPen = 5;

// What a report holds between its start and its last band.
struct LabelState
{
    // Written by beforeReport at each start and read by every band's LabelPainter; the defaults
    // hold only before the first start.
    PrintSetup setup;
    int position = 4;
    LabelReport report = LabelReport::Address;
};

class LabelPainter
{
public:
    // m_e uses m_d.entry, which works because m_d is declared, and so bound, before m_e;
    // reordering the members would read an unbound reference.
    LabelPainter(report::BandContext &c, LabelFamily family, const LabelState &state)
        : m_c(c)
        , m_canvas(c)
        , m_d(design(family))
        , m_e(state.setup.entries[m_d.entry])
        , m_o(state.setup.entries[0])
        , m_position(state.position)
        , m_report(state.report)
    {}

    void paint();

private:
    // Address, and any unlisted value, fall through to the address-first design.
    const ReportDesign &reportDesign() const
    {
        switch (m_report) {
        case LabelReport::Base:
            return m_d.base;
        case LabelReport::Company:
            return m_d.company;
        case LabelReport::Address:
            break;
        }
        return m_d.address;
    }

    // Starts from the design size. With setupFonts, the entry's size for spot.sizeOf replaces it,
    // and the entry's bold can only add boldness. A positive overrideSize then wins, and a result
    // of zero or less falls back to the design size. Example: design 10 with font_size_name 0 and
    // no override prints at 10; with font_size_name 12 and override 16 it prints at 16.
    QFont fontOf(const Spot &spot, double overrideSize = 0) const
    {
        double size = spot.size;
        bool bold = spot.bold;
        if (m_d.setupFonts) {
            switch (spot.sizeOf) {
            case SizeOf::Design:
                break;
            case SizeOf::Addr:
                size = m_e.font_size_addr;
                break;
            case SizeOf::Office:
                size = m_e.font_size_office;
                break;
            case SizeOf::Branch:
                size = m_e.font_size_branch;
                break;
            case SizeOf::Duty:
                size = m_e.font_size_duty;
                break;
            case SizeOf::Name:
                size = m_e.font_size_name;
                break;
            }
            if (m_e.font_bold)
                bold = true;
        }
        if (overrideSize > 0)
            size = overrideSize;
        if (size <= 0)
            size = spot.size;
        return m_canvas.font(size, bold);
    }

    void put(const Spot &spot, const QString &text, const QFont &font)
    {
        if (spot.width > 0)
            m_canvas.box(spot.x, spot.y, spot.width, spot.height, text, font);
        else
            m_canvas.text(spot.x, spot.y, spot.anchor, text, font);
    }

    QString field(const char *name) const { return m_c.field(QLatin1String(name)); }

    report::BandContext &m_c;
    LabelCanvas m_canvas;
    const FamilyDesign &m_d;
    const PrintModeSetup &m_e;
    const PrintModeSetup &m_o;
    int m_position;
    LabelReport m_report;
};

void LabelPainter::paint()
{
    // paint repeats the test beforePrint makes, so a row without an address draws nothing.
    const LabelAddress kind = label_address_of(field("PRN_ADR"));
    if (kind == LabelAddress::None)
        return;
    const bool home = kind == LabelAddress::Home;
    const ReportDesign &r = reportDesign();
    // Base arrangement at position 1 moves the name to the top left and the postal code to the
    // bottom.
    const bool firstName = m_report == LabelReport::Base && m_position == 1;
    // Company-first at position 3 prints no name or branch, and the honorific follows the office
    // text.
    const bool companyAlone = m_report == LabelReport::Company && m_position == 3;

    // Border and, on parcel labels, the memo box.
    if (m_e.lab_box) {
        m_canvas.rectangle(1, 1, m_canvas.widthPx() - m_d.borderShrinkWidth,
                           m_canvas.heightPx() - m_d.borderShrinkHeight, m_d.border);
    }
    if (m_d.parcel) {
        // If label_band_pixels gives 275 on a parcel sheet, the memo box is 275 - 255 + 85 = 105
        // pixels high.
        const double memoHeight = label_band_pixels(m_e.lab_height) - m_d.designHeight + kMemoHeight;
        m_canvas.rectangle(kMemoLeft, kMemoTop, kMemoWidth, memoHeight, QColor(192, 192, 192), kMemoPen);
        const QFont letter = m_canvas.font(12, true);
        const QString memo = QStringLiteral("MEMO");
        // The four letters of "MEMO" stand one under another in the left margin, 19 pixels apart
        // from top 158, centred on x 18.
        for (int i = 0; i < memo.size(); ++i)
            m_canvas.text(kMemoLeft / 2, kMemoTop + 6 + i * 19, Anchor::Centre, memo.mid(i, 1), letter);
    }

    // The texts of the row.
    QString zip = field(home ? "ZIP1" : "ZIP2");
    if (m_d.spaced)
        zip = spaced_zipcode(zip);
    const QString line1 = field(home ? "ADD11" : "ADD21");
    const QString line2 = field(home ? "ADD12" : "ADD22");
    QString name = field("NAME");
    // The name is spaced only when the family spaces texts and entry 0 asks for it through
    // name_space.
    if (m_d.spaced && m_o.name_space)
        name = space_name(name);
    const QString office = field("OFFICE");
    const QString branch = field("BRANCH");
    const QString jonching = field("JONCHING");
    // Parcels, which have no setup fonts, always show the company; other families hide it for home
    // addresses or when entry 0 sets no_officeinfo.
    const bool companyHidden = m_d.setupFonts && (home || m_o.no_officeinfo);

    QString companyLabel;
    // Only work addresses off position 2 get the joined text: office "A" and branch "B" give "A B"
    // on small labels and " A B" on large and parcel ones.
    if (!home && m_position != 2)
        companyLabel = QString::fromLatin1(m_d.companyFormat).arg(office, branch);

    QString honorific;
    // Parcel work labels join DUTY and JONCHING without a space. The small and large labels give "
    // D J" for DUTY "D" and JONCHING "J", or " J" when no_officeinfo is set.
    if (m_d.parcel) {
        if (home)
            honorific = jonching;
        else
            honorific = companyAlone ? m_o.jonching_office : field("DUTY") + jonching;
    } else if (companyAlone) {
        honorific = m_o.jonching_office;
    } else if (home) {
        honorific = jonching;
    } else {
        honorific = m_o.no_officeinfo ? QStringLiteral(" %1").arg(jonching)
                                      : QStringLiteral(" %1 %2").arg(field("DUTY"), jonching);
    }

    // Postal code.
    {
        // A copy, so the position-1 and position-3 changes never touch the shared design.
        Spot spot = r.zip;
        double size = 0;
        if (firstName) {
            spot.y = m_d.firstZipTop;
            if (m_d.firstZipLeft >= 0) {
                spot.x = m_d.firstZipLeft;
                spot.anchor = Anchor::Left;
            } else {
                // Right-aligned 15 pixels in from the cell's right edge: a cell 240 pixels wide
                // puts the anchor at 225.
                spot.x = m_canvas.widthPx() - m_d.firstZipRightGap;
                spot.anchor = Anchor::Right;
            }
            size = m_d.firstFontZip;
        } else if (companyAlone) {
            size = m_d.thirdFontZip;
        }
        // size stays 0 unless position 1 or 3 set it, leaving fontOf's usual choice.
        put(spot, zip, fontOf(spot, size));
    }

    // Address.
    if (r.twoAddressLines) {
        put(r.address, line1, fontOf(r.address));
        put(r.address2, line2, fontOf(r.address2));
    } else {
        // Small labels join both lines with a space into one wrapped box.
        put(r.address, QStringLiteral("%1 %2").arg(line1, line2), fontOf(r.address));
    }

    // Company.
    const QFont officeFont = fontOf(r.office, companyAlone ? m_d.thirdFontOffice : 0);
    if (!companyHidden) {
        // The base design prints office and branch as one text; the others print them apart and
        // drop the branch at position 3.
        if (r.companyLabel) {
            put(r.office, companyLabel, officeFont);
        } else {
            put(r.office, office, officeFont);
            if (!companyAlone)
                put(r.branch, branch, fontOf(r.branch));
        }
    }

    // Name, and the honorific after it.
    Spot nameSpot = r.name;
    Spot honorificSpot = r.honorific;
    QFont nameFont = fontOf(r.name);
    if (firstName) {
        nameSpot = m_d.firstName;
        // Keeps the arrangement's sizeOf so the entry's name size still applies to the moved name.
        nameSpot.sizeOf = r.name.sizeOf;
        nameFont = fontOf(nameSpot, m_d.firstFontName);
        honorificSpot.y = m_d.firstHonorificTop;
        // The honorific starts right where the name's measured width ends, at the family's own
        // top.
        honorificSpot.x = nameSpot.x + m_canvas.textWidthPx(name, nameFont);
    }
    // Position 3 prints no name; the honorific sits after the office text, lowered by
    // honorificBelowCompany.
    if (companyAlone) {
        honorificSpot.y = r.office.y + m_d.honorificBelowCompany;
        honorificSpot.x = r.office.x + m_canvas.textWidthPx(office, officeFont);
    } else {
        put(nameSpot, name, nameFont);
    }
    put(honorificSpot, honorific, fontOf(r.honorific));

    // Parcel labels: the contact numbers.
    if (m_d.parcel) {
        // Home labels use TEL1; work labels use TEL2 unless it is blank after trimming, then TEL3.
        QString contact;
        if (home)
            contact = field("TEL1");
        else
            contact = field("TEL2").trimmed().isEmpty() ? field("TEL3") : field("TEL2");
        const QString line = QStringLiteral("연락번호: %1 / %2").arg(field("HPHONE"), contact);
        // Aligned with the address's left edge, at the fixed contact top below it.
        m_canvas.text(r.address.x, kContactTop, Anchor::Left, line, m_canvas.font(11, false));
    }
}

} // namespace

// Positions 2 and 3 give company-first; 4 gives address-first except on parcel sheets; every other
// position gives base.
LabelReport label_report_for(LabelFamily family, int zipcodePosition)
{
    const int position = effective_zipcode_position(zipcodePosition);
    if (position == 2 || position == 3)
        return LabelReport::Company;
    if (position == 4 && family != LabelFamily::Parcel)
        return LabelReport::Address;
    return LabelReport::Base;
}

// A family other than Small or Large gets the parcel layout's name.
QString address_label_layout(LabelFamily family)
{
    switch (family) {
    case LabelFamily::Small:
        return QStringLiteral("frmPrnmode3");
    case LabelFamily::Large:
        return QStringLiteral("frmPrnmode4");
    case LabelFamily::Parcel:
        break;
    }
    return QStringLiteral("frmPrnmode8");
}

report::ReportDefinition address_label_report(LabelFamily family)
{
    auto state = std::make_shared<LabelState>();
    report::ReportDefinition r;
    // Columns are fixed when the definition is built; everything else taken from the entry is
    // reread at each start.
    r.columns = design(family).columns;
    r.beforeReport = [state, family](report::ReportDefinition &report) {
        const FamilyDesign &d = design(family);
        state->setup = PrintSetup{};
        load_print_setup(state->setup, PrintSetupSection::Normal);
        // The position is fixed once a start, so every label of a render uses the same
        // arrangement.
        state->position = effective_zipcode_position(state->setup.entries[0].zipcode_position);
        state->report = label_report_for(family, state->position);
        const PrintModeSetup &e = state->setup.entries[d.entry];
        setup_layout(report, e);
        report.columnGap = e.lab_space;
        report.detail.height = report::report_pixels_to_mm(label_band_pixels(e.lab_height));
        // A start cell beyond the sheet counts as its last cell, as the
        // print setup dialog clamps it.
        report.leadingEmptyCells = std::clamp(e.skip_labels, 1, d.sheetCells) - 1;
    };
    // Shown when beforePrint rejects every row.
    r.noRowPrintsReason = kNoMemberWithAddress;
    // Returning false here is what keeps rows without an address from printing a label.
    r.detail.beforePrint = [](report::BandContext &c) {
        return label_address_of(c.field(QStringLiteral("PRN_ADR"))) != LabelAddress::None;
    };
    // A painter per band, reading the state as the last start left it.
    r.detail.print = [state, family](report::BandContext &c) { LabelPainter(c, family, *state).paint(); };
    return r;
}

} // namespace quorvic

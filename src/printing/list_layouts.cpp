/*
 * Defines three member-list reports, a detail sheet, a telephone list and an address list, and
 * registers them together with the card layouts under their form names. Each report starts through
 * layout::setup_entry0, which reloads entry 0 of the print setup and applies its margins and font.
 * The detail sheet and telephone list copy that entry's bottom text into a ListState shared by
 * shared_ptr with their page footer, so the footer shows the setup as read at that render's start.
 * Band coordinates are millimetres: design lengths in report pixels go through px, and the
 * telephone list scales its pixel column widths to the band's real width.
 */
#include "printing/list_layouts.h"

#include "base/phone_text.h"
#include "data/login.h"
#include "printing/card_layouts.h"
#include "printing/layout_parts.h"

#include <memory>

namespace quorvic {

using layout::px;
using report::BandContext;
using report::ReportDefinition;

namespace {

// What a member list keeps from the print setup of its current render.
struct ListState
{
    // Written by beforeReport and read by the page footer of the same report.
    QString bottomText; // prn_bottom_txt of entry 0
};

// A caption and its value on one line of a band: the caption in the report's
// font at `points`, the value after it in `valueFont`.
void captioned(const BandContext &c, double x, double y, double width, double height, const QString &caption,
               double captionWidth, const QString &value, const QFont &valueFont, double points = 9)
{
    // With an empty caption, the value still starts after captionWidth and leaves that space
    // blank.
    if (!caption.isEmpty())
        c.text(x, y, captionWidth, height, caption, c.font(points), Qt::AlignLeft | Qt::AlignVCenter);
    // The value's width is floored at 0, so a slot narrower than its caption gives the value no
    // room.
    c.text(x + captionWidth, y, std::max(0.0, width - captionWidth), height, value, valueFont,
           Qt::AlignLeft | Qt::AlignVCenter);
}

QString joined(const QString &a, const QString &b)
{
    // The single blank is always added, so two empty parts give " ".
    return a + QLatin1Char(' ') + b;
}

// The bottom text of a page footer, right-aligned at size 9.
void bottom_text(const BandContext &c, const ListState &state, double height)
{
    // Spans the whole band width, so right alignment puts the text against the right margin.
    c.text(0, 0, c.bandMm().width(), height, state.bottomText, c.font(9), Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

QString sex_print_text(const QString &sex)
{
    // Anything other than "남" or "+", including an empty value, prints as "(여)".
    return sex == QStringLiteral("남") || sex == QStringLiteral("+") ? QStringLiteral("(남)") : QStringLiteral("(여)");
}

QString birth_calendar_print_text(const QString &birthchk)
{
    // Only "+" gives "(양)"; every other value, including empty, gives "(음)".
    return birthchk == QStringLiteral("+") ? QStringLiteral("(양)") : QStringLiteral("(음)");
}

QString id_number_print_text(const QString &juminno, bool mayShowFull)
{
    // The full number is shown only when the caller allows it, which for the detail sheet is when
    // the session user's HIDDENSHOW is 1; otherwise id_number_display formats it.
    return mayShowFull ? juminno : id_number_display(juminno, false);
}

ReportDefinition detail_sheet_report(const MemberPrintContext &context)
{
    auto state = std::make_shared<ListState>();
    ReportDefinition r;
    r.beforeReport = layout::setup_entry0([state](const PrintModeSetup &entry) { state->bottomText = entry.prn_bottom_txt; });

    // The heading is copied when the report is built, so a title changed later does not reach this
    // report.
    const QString heading = context.titles.titles[0];
    r.pageHeader.height = px(40);
    r.pageHeader.print = [heading](BandContext &c) {
        const double h = c.bandMm().height();
        // The heading keeps its own font whatever the setup's font is.
        c.text(0, 0, c.bandMm().width(), h, heading, c.font(22, true, QStringLiteral("Tahoma")),
               Qt::AlignHCenter | Qt::AlignVCenter);
        // The date and page line shares the header with the heading and ends half a millimetre
        // above its foot.
        layout::date_and_page(c, 0, h - 0.5);
    };

    // Sixteen lines of 4.9 mm start 1.2 mm down and end at 79.6 mm, inside the 83.08 mm that 314
    // px make at 1/96 inch, with room left for the rule.
    r.detail.height = px(314);
    r.detail.print = [](BandContext &c) {
        const double w = c.bandMm().width();
        const double h = 4.9;
        const double cap = 19;
        // Three slot columns split at 36% and 68% of the width, so a 190 mm band splits at 68.4 mm
        // and 129.2 mm.
        const double s1 = w * 0.36;
        const double s2 = w * 0.68;
        const QFont plain = c.font(9);
        const QFont bold = c.font(9, true);
        const QFont big = c.font(11, true);
        auto f = [&c](const char *name) { return c.field(QLatin1String(name)); };
        auto slot = [&](int line, double x, double width, const QString &caption, const QString &value,
                        const QFont &font) {
            captioned(c, x, 1.2 + line * h, width, h, caption, cap, value, font);
        };
        // 1
        slot(0, 0, s1, QStringLiteral("[이 름]"), f("NAME"), big);
        slot(0, s1, s2 - s1, QStringLiteral("[관리번호]"), f("NAMECODE"), bold);
        slot(0, s2, w - s2, QStringLiteral("담당자"), f("DDNAME"), bold);
        // 2
        slot(1, 0, s1, QStringLiteral("관  계"), joined(f("CONCERN1"), f("CONCERN2")), plain);
        slot(1, s1, s2 - s1, QStringLiteral("주민 No"),
             id_number_print_text(f("JUMINNO"), session_user().HIDDENSHOW == 1), plain);
        slot(1, s2, w - s2, QStringLiteral("성별:"), sex_print_text(f("SEX")), plain);
        // 3
        slot(2, 0, s1, QStringLiteral("휴대폰"), f("HPHONE"), bold);
        slot(2, s1, s2 - s1, QStringLiteral("결혼"), f("MARRYDAY"), plain);
        slot(2, s2, w - s2, QStringLiteral("I/My-Pin"), f("IPIN"), plain);
        // 4
        slot(3, 0, s1, QStringLiteral("E-Mail"), f("EMAIL"), plain);
        slot(3, s1, s2 - s1, QStringLiteral("홈Pg"), f("HPAGE"), plain);
        slot(3, s2, w - s2, QStringLiteral("생일"), joined(f("BIRTHDAY"), birth_calendar_print_text(f("BIRTHCHK"))),
             plain);
        // 5
        slot(4, 0, w, QStringLiteral("주  소"), f("ZIP1") + QStringLiteral(", ") + joined(f("ADD11"), f("ADD12")),
             plain);
        // 6
        slot(5, 0, w, QStringLiteral("[전화]"), f("TEL1"), bold);
        // 7
        slot(6, 0, s1, QStringLiteral("직장명"), f("OFFICE"), big);
        slot(6, s1, s2 - s1, QStringLiteral("부서"), f("BRANCH"), plain);
        slot(6, s2, w - s2, QStringLiteral("직위"), f("DUTY"), plain);
        // 8
        slot(7, 0, w, QStringLiteral("주업무"), f("UPMOO"), plain);
        // 9
        slot(8, 0, w, QStringLiteral("주  소"), f("ZIP2") + QStringLiteral(", ") + joined(f("ADD21"), f("ADD22")),
             plain);
        // 10
        const double q = w / 4;
        slot(9, 0, q, QStringLiteral("[직통]"), f("TEL2"), bold);
        slot(9, q, q, QStringLiteral("대표"), f("TEL3"), bold);
        slot(9, 2 * q, q, QStringLiteral("(교환)"), f("TEL301"), plain);
        slot(9, 3 * q, q, QStringLiteral("팩스"), f("FAX2"), plain);
        // 11
        slot(10, 0, w, QStringLiteral("검색어"), f("SEEKSTR"), plain);
        // 12: the five user lines, and beside them the user fields and dates.
        const char *ext[] = {"EXTSTR1", "EXTSTR2", "EXTSTR3", "EXTSTR4", "EXTSTR5"};
        // The user lines stop 2 mm short of s2 so they do not run into the side column.
        for (int i = 0; i < 5; ++i)
            slot(11 + i, 0, s2 - 2, QStringLiteral("사용자"), f(ext[i]), plain);
        const QString side[][2] = {{QStringLiteral("사용자지정"), f("EXT1")},
                                   {QStringLiteral("사용자지정"), f("EXT2")},
                                   {QStringLiteral("최초등록일"), f("WDATE")},
                                   {QStringLiteral("최종수정일"), f("EDATE")}};
        // The four side entries sit beside the first four user lines, with 20 mm captions; the
        // fifth user line has nothing beside it.
        for (int i = 0; i < 4; ++i)
            captioned(c, s2, 1.2 + (11 + i) * h, w - s2, h, side[i][0], 20, side[i][1], plain);
        // Members are parted by a rule at the band's foot.
        c.line(0, c.bandMm().height() - 0.6, w, c.bandMm().height() - 0.6, 0.3);
    };

    r.pageFooter.height = px(21);
    r.pageFooter.print = [state](BandContext &c) { bottom_text(c, *state, c.bandMm().height()); };
    return r;
}

namespace {

// The telephone list's columns: widths in report pixels of the 681-pixel
// band, titles, fields, and whether the value is a number (right-aligned).
struct PhoneColumn
{
    // The widths add up to 70 + 60 + 5 × 95 + 76 = 681, the design width.
    double pixels;
    // A null title makes the column header use the context's office caption.
    const char *title;
    const char *field;
    bool number;
};
constexpr PhoneColumn kPhoneColumns[] = {
    {70, "이름", "NAME", false},        {60, "관리번호", "NAMECODE", false}, {95, "휴대폰", "HPHONE", true},
    {95, "전화(집)", "TEL1", true},     {95, "직통(회사)", "TEL2", true},    {95, "대표전화", "TEL3", true},
    {95, "팩스", "FAX2", true},         {76, nullptr, "OFFICE", false},
};
constexpr double kPhoneDesignWidth = 681;

template<typename Each>
void phone_columns(const BandContext &c, Each each)
{
    // Design pixels are scaled to the band, so on a 180 mm band the name column is 70 × 180 / 681
    // = 18.5 mm wide.
    const double scale = c.bandMm().width() / kPhoneDesignWidth;
    double x = 0;
    for (const PhoneColumn &column : kPhoneColumns) {
        const double width = column.pixels * scale;
        // Each column starts where the previous one ended, so the last one ends at the band's
        // right edge.
        each(column, x, width);
        x += width;
    }
}

} // namespace

ReportDefinition phone_list_report(const MemberPrintContext &context)
{
    auto state = std::make_shared<ListState>();
    ReportDefinition r;
    r.beforeReport = layout::setup_entry0([state](const PrintModeSetup &entry) { state->bottomText = entry.prn_bottom_txt; });

    // The telephone list takes its heading from the second title.
    const QString heading = context.titles.titles[1];
    r.pageHeader.height = px(54);
    r.pageHeader.print = [heading](BandContext &c) {
        const double h = c.bandMm().height();
        c.text(0, 0, c.bandMm().width(), 9, heading, c.font(16, true), Qt::AlignHCenter | Qt::AlignVCenter);
        // The date and page line fills the header below the 9 mm heading and ends half a
        // millimetre above its foot.
        layout::date_and_page(c, 9, h - 9.5);
    };

    const QString officeTitle = context.officeCaption;
    r.columnHeader.height = px(24);
    r.columnHeader.print = [officeTitle](BandContext &c) {
        const double h = c.bandMm().height();
        // The shade is painted before the frame so the frame's lines stay visible on top.
        layout::shade(c, 0, 0, c.bandMm().width(), h);
        c.frame(0, 0, c.bandMm().width(), h, 0.2);
        const QFont f = c.font(9, true);
        phone_columns(c, [&](const PhoneColumn &column, double x, double width) {
            const QString title = column.title ? QString::fromUtf8(column.title) : officeTitle;
            c.text(x, 0, width, h, title, f, Qt::AlignCenter);
        });
    };

    r.detail.height = px(21);
    r.detail.print = [](BandContext &c) {
        const double h = c.bandMm().height();
        const QFont f = c.font(8);
        phone_columns(c, [&](const PhoneColumn &column, double x, double width) {
            // The shade stays inside the rules, which the next line would
            // otherwise cover.
            if (QLatin1String(column.field) == QLatin1String("NAME"))
                layout::shade(c, x + 0.15, 0.15, width - 0.3, h - 0.3, QColor(0xF0, 0xF0, 0xF0));
            // Number columns are right-aligned and the others left-aligned.
            const int align = (column.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            // 1 mm of padding on each side keeps the text off the column rules.
            c.text(x + 1, 0, width - 2, h, c.field(QLatin1String(column.field)), f, align);
            // Each column draws its left rule, the line after the loop closes the right edge, and
            // a thinner rule underlines the row.
            c.line(x, 0, x, h, 0.2);
        });
        c.line(c.bandMm().width(), 0, c.bandMm().width(), h, 0.2);
        c.line(0, h, c.bandMm().width(), h, 0.15);
    };

    r.pageFooter.height = px(21);
    r.pageFooter.print = [state](BandContext &c) {
        // The footer is shaded behind its bottom text.
        layout::shade(c, 0, 0, c.bandMm().width(), c.bandMm().height());
        bottom_text(c, *state, c.bandMm().height());
    };
    return r;
}

ReportDefinition address_list_report(const MemberPrintContext &)
{
    ReportDefinition r;
    // Nothing is kept from entry 0, but its margins and font still apply.
    r.beforeReport = layout::setup_entry0([](const PrintModeSetup &) {});

    r.detail.height = px(53);
    r.detail.print = [](BandContext &c) {
        const double w = c.bandMm().width();
        auto f = [&c](const char *name) { return c.field(QLatin1String(name)); };
        // At the left, stacked: name, duty, branch, e-mail and fax.
        const double left = px(170);
        const QFont small = c.font(6);
        // A 3.4 mm name line and four 2.65 mm lines make 14.0 mm, about the 53 px band.
        c.text(0, 0, left, 3.4, f("NAME"), c.font(8, true));
        const QString stack[] = {f("DUTY"), f("BRANCH"), f("EMAIL"), QStringLiteral("FAX: ") + f("FAX2")};
        for (int i = 0; i < 4; ++i)
            c.text(0, 3.4 + i * 2.65, left, 2.65, stack[i], small);
        // At the right, three ruled lines.
        const double x = px(175);
        const double rw = w - x;
        // The band is split into three equal rows: office and phones on top, then the home and
        // office addresses.
        const double lh = c.bandMm().height() / 3;
        const QFont text = c.font(7);
        layout::shade(c, x, 0, rw, lh);
        // The top row splits at 42%, 67% and 77% of the ruled part's width, and its four widths
        // add up to the whole.
        c.text(x + 1, 0, rw * 0.42 - 1, lh, f("OFFICE"), c.font(7, true));
        c.text(x + rw * 0.42, 0, rw * 0.25, lh, QStringLiteral("대표☎ ") + f("TEL3"), text);
        c.text(x + rw * 0.67, 0, rw * 0.1, lh, QStringLiteral("(") + f("TEL301") + QStringLiteral(")"), text);
        c.text(x + rw * 0.77, 0, rw * 0.23, lh, f("HPHONE"), text);
        // Each row has a prefix with the postal code, the two address parts, and a phone; "H) "
        // uses the home fields and "O) " the office fields.
        const char *lines[2][5] = {{"H) ", "ZIP1", "ADD11", "ADD12", "TEL1"}, {"O) ", "ZIP2", "ADD21", "ADD22", "TEL2"}};
        for (int i = 0; i < 2; ++i) {
            const double y = (i + 1) * lh;
            c.text(x + 1, y, rw * 0.17 - 1, lh, QLatin1String(lines[i][0]) + f(lines[i][1]), text);
            c.text(x + rw * 0.17, y, rw * 0.58, lh, joined(f(lines[i][2]), f(lines[i][3])), text);
            c.text(x + rw * 0.75, y, rw * 0.25, lh, QStringLiteral("☎ ") + f(lines[i][4]), text);
        }
        // A rule runs under each of the three rows; the top row has none above it, and its shade
        // marks it instead.
        for (int i = 1; i <= 3; ++i)
            c.line(x, i * lh, w, i * lh, 0.15);
    };
    r.summary.height = px(3);
    // The summary draws one rule after the last member to close the list.
    r.summary.print = [](BandContext &c) { c.line(0, 0, c.bandMm().width(), 0, 0.3); };
    return r;
}

void register_list_and_card_layouts()
{
    // Each layout is registered under the form name the print command looks it up by.
    register_member_layout(QStringLiteral("frmPrnmode1"), detail_sheet_report);
    register_member_layout(QStringLiteral("frmPrnmode2"), phone_list_report);
    register_member_layout(QStringLiteral("frmPrnmode6"), address_card_report);
    register_member_layout(QStringLiteral("frmPrnmode6_office"), office_card_report);
    register_member_layout(QStringLiteral("frmPrnmode7"), address_list_report);
}

} // namespace quorvic

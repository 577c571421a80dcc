/*
 * Builds the two member-card reports and the photograph lookup they share. Each report gets its
 * own CardState from card_state. card_start wraps a step from layout::setup_entry0 that, at each
 * render, rebuilds the PhotoFolder from the database location's photo path and rescans it, so
 * every detail band reads the name map made at that start. A detail band frames the card and draws
 * the photograph through photo. It draws the name, relations, office, branch and duty block from
 * card_head, then the four numbers below that block. The address card also adds both addresses and
 * a shaded box with the web page and e-mail. Positions are millimetres within the band; px
 * converts the design's report pixels.
 */
#include "printing/card_layouts.h"

#include "data/data_module.h"
#include "platform/program_folder.h"
#include "printing/layout_parts.h"
#include "settings/database_location.h"

#include <QDir>
#include <QImage>
#include <QImageReader>

#include <memory>

namespace quorvic {

using layout::px;
using report::BandContext;
using report::ReportDefinition;

PhotoFolder::PhotoFolder(QString folder)
    : m_folder(std::move(folder))
{}

void PhotoFolder::rescan()
{
    // Clearing first means an unset folder leaves no names, so photoFile then returns empty for
    // every picture.
    m_files.clear();
    if (m_folder.isEmpty())
        return;
    const QDir dir(m_folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Readable | QDir::Hidden);
    for (const QString &name : names) {
        // Keys are lower-cased so lookups ignore case: "KIM_prn.JPG" is stored under
        // "kim_prn.jpg", and the on-disk name is kept as the value.
        const QString key = name.toLower();
        // Of two names that differ only in case the first in sort order
        // serves, so the choice does not depend on the listing.
        if (!m_files.contains(key))
            m_files.insert(key, name);
    }
}

QString PhotoFolder::photoFile(const QString &picture) const
{
    // The file-name part only: separators of either kind end a folder part.
    QString base = picture;
    // lastIndexOf gives -1 when a separator is absent, so cut is -1 only when neither kind occurs
    // and the whole string is kept; "a\\b/KIM" gives "KIM".
    const qsizetype cut = std::max(base.lastIndexOf(u'/'), base.lastIndexOf(u'\\'));
    if (cut >= 0)
        base = base.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    // The "_prn.JPG" form is tried first: with both "kim_prn.jpg" and "KIM.JPG" present, picture
    // "Kim" yields the folder plus "/kim_prn.jpg", the name as found on disk.
    for (const QString &suffix : {QStringLiteral("_prn.JPG"), QStringLiteral(".JPG")}) {
        const auto it = m_files.constFind((base + suffix).toLower());
        if (it != m_files.cend())
            return m_folder + QLatin1Char('/') + it.value();
    }
    return {};
}

QString member_photo_folder()
{
    QString folder;
    // A live DataModule's location is preferred; without one the saved location is loaded afresh.
    // An empty photo_path gives an empty folder, which PhotoFolder treats as holding no
    // photographs.
    if (DataModule *dm = DataModule::instance()) {
        folder = dm->location().photo_path;
    } else {
        DatabaseLocation location;
        load_database_location(location);
        folder = location.photo_path;
    }
    return folder.isEmpty() ? QString() : program_relative_path(folder);
}

namespace {

// What a card layout keeps over one render: the photo folder's names.
struct CardState
{
    PhotoFolder photos;
};

std::shared_ptr<CardState> card_state()
{
    // A fresh state for each report definition, shared by its start step and its detail lambda
    // through copies of the pointer.
    return std::make_shared<CardState>();
}

std::function<void(ReportDefinition &)> card_start(std::shared_ptr<CardState> state)
{
    return layout::setup_entry0([state](const PrintModeSetup &) {
        // Replacing the folder before rescanning picks up both a changed photo_path and changed
        // folder contents at every render.
        state->photos = PhotoFolder(member_photo_folder());
        state->photos.rescan();
    });
}

// The photograph stretched into its frame; an empty frame when the member
// has no photograph file or it can't be read.
void photo(const BandContext &c, const CardState &state, double left, double top, double width, double height)
{
    const QString file = state.photos.photoFile(c.field(QStringLiteral("PICTURE")));
    if (!file.isEmpty()) {
        QImageReader reader(file);
        // Applies the orientation stored in the image's metadata before it is stretched into the
        // frame.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull())
            c.painter().drawImage(c.rect(left, top, width, height), image);
    }
    // The frame is drawn after the image so its line stays visible on top of the photograph.
    c.frame(left, top, width, height, 0.2);
}

// "a / b"; nothing when both are empty.
QString slash(const QString &a, const QString &b)
{
    if (a.isEmpty() && b.isEmpty())
        return {};
    return a + QStringLiteral(" / ") + b;
}

QString main_number(const BandContext &c)
{
    const QString tel3 = c.field(QStringLiteral("TEL3"));
    const QString extension = c.field(QStringLiteral("TEL301"));
    // With TEL3 "02-123-4567" and TEL301 "89" this gives "02-123-4567 (89)"; an empty extension
    // leaves TEL3 alone.
    return extension.isEmpty() ? tel3 : tel3 + QStringLiteral(" (") + extension + QLatin1Char(')');
}

// The four numbers with their captions, one a line from `top`.
void numbers(const BandContext &c, double left, double top, double width, double lineHeight)
{
    const QString rows[][2] = {{QStringLiteral("휴대폰"), c.field(QStringLiteral("HPHONE"))},
                               {QStringLiteral("전화(자택)"), c.field(QStringLiteral("TEL1"))},
                               {QStringLiteral("전화(직장)"), main_number(c)},
                               {QStringLiteral("전화(직통)"), c.field(QStringLiteral("TEL2"))}};
    const QFont f = c.font(7);
    // Caption column 14 mm wide; each number takes the rest of `width`.
    const double caption = 14;
    for (int i = 0; i < 4; ++i) {
        const double y = top + i * lineHeight;
        c.text(left, y, caption, lineHeight, rows[i][0], f);
        c.text(left + caption, y, width - caption, lineHeight, rows[i][1], f);
    }
}

// Name, relations, organisation on a shaded bar, branch and duty: the head
// of both cards, from `top` at `left`.
double card_head(const BandContext &c, double left, double top, double width, double namePoints)
{
    // Returns the top for what follows: the steps 5.5 + 4.2 + 4.6 + 4.2 add 18.5, so a head
    // started at 1.2 hands 19.7 to numbers.
    double y = top;
    c.text(left, y, width, 5.5, c.field(QStringLiteral("NAME")), c.font(namePoints, true));
    y += 5.5;
    const QFont f = c.font(7);
    c.text(left, y, width, 4, slash(c.field(QStringLiteral("CONCERN1")), c.field(QStringLiteral("CONCERN2"))), f);
    y += 4.2;
    layout::shade(c, left, y, width, 4.4);
    c.text(left + 0.8, y, width - 0.8, 4.4, c.field(QStringLiteral("OFFICE")), c.font(8, true));
    y += 4.6;
    c.text(left, y, width, 4, slash(c.field(QStringLiteral("BRANCH")), c.field(QStringLiteral("DUTY"))), f);
    return y + 4.2;
}

} // namespace

ReportDefinition address_card_report(const MemberPrintContext &)
{
    auto state = card_state();
    ReportDefinition r;
    r.columns = 2;
    r.columnGap = 3;
    r.beforeReport = card_start(state);
    r.detail.height = px(202);
    r.detail.print = [state](BandContext &c) {
        // The card is capped at 346 report pixels, so a wider band leaves space at the card's
        // right.
        const double w = std::min(c.bandMm().width(), px(346));
        const double h = c.bandMm().height();
        c.frame(0, 0, w, h, 0.3);
        photo(c, *state, 1.5, 1.5, px(107), px(122));
        // The text column starts 2 mm right of the photograph, and rw keeps a 1.5 mm margin at the
        // card's right edge.
        const double x = 1.5 + px(107) + 2;
        const double rw = w - x - 1.5;
        const double y = card_head(c, x, 1.2, rw, 12);
        numbers(c, x, y, rw, 3.5);
        // Below the photograph: both addresses at size 6.
        const QFont small = c.font(6);
        const QString home = QStringLiteral("%1 %2").arg(c.field(QStringLiteral("ADD11")), c.field(QStringLiteral("ADD12")));
        const QString work = QStringLiteral("%1 %2").arg(c.field(QStringLiteral("ADD21")), c.field(QStringLiteral("ADD22")));
        c.text(1.5, 35, w - 3, 3.2, c.field(QStringLiteral("ZIP1")) + QLatin1Char(' ') + home, small);
        c.text(1.5, 38.4, w - 3, 3.2, c.field(QStringLiteral("ZIP2")) + QLatin1Char(' ') + work, small);
        // The shaded box at the foot.
        layout::shade(c, 1.5, 42.3, w - 3, h - 43.8);
        c.frame(1.5, 42.3, w - 3, h - 43.8, 0.15);
        const QFont f = c.font(7);
        c.text(2.5, 43, 14, 4, QStringLiteral("WWW :"), f);
        c.text(16.5, 43, w - 18, 4, c.field(QStringLiteral("HPAGE")), f);
        c.text(2.5, 47.3, 14, 4, QStringLiteral("E-Mail :"), f);
        c.text(16.5, 47.3, w - 18, 4, c.field(QStringLiteral("EMAIL")), f);
    };
    return r;
}

ReportDefinition office_card_report(const MemberPrintContext &)
{
    auto state = card_state();
    ReportDefinition r;
    r.columns = 2;
    r.columnGap = 5;
    r.beforeReport = card_start(state);
    r.detail.height = px(140);
    r.detail.print = [state](BandContext &c) {
        // Same construction as the address card but shorter and without addresses; numbers are
        // spaced 3.8 mm apart.
        const double w = std::min(c.bandMm().width(), px(331));
        c.frame(0, 0, w, c.bandMm().height(), 0.3);
        photo(c, *state, 1.5, 1.5, px(103), px(128));
        const double x = 1.5 + px(103) + 2;
        const double rw = w - x - 1.5;
        const double y = card_head(c, x, 1.0, rw, 11);
        numbers(c, x, y, rw, 3.8);
    };
    return r;
}

} // namespace quorvic

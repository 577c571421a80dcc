#include "printing/memo_print.h"

#include "printing/layout_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace quorvic {

using report::BandContext;
using report::ReportDefinition;

namespace {

constexpr double kHeaderMm = 16;
constexpr double kNameBlockMm = 12;

// The memo laid out once at 96 dots an inch, and where its pages break: the
// document's height range that each detail band shows.
struct MemoState
{
    QImage device{1, 1, QImage::Format_RGB32};
    QTextDocument document;
    QList<QPair<double, double>> slices;

    double dpi() const { return device.logicalDpiY(); }
    double toDoc(double mm) const { return mm / report::kMmPerInch * dpi(); }
};

// Breaks the laid-out document into ranges that fit the first page's room
// and then the room of every further page, always between two lines (a line
// taller than a page gets a range of its own and is cut).
void slice(MemoState &state, double firstRoom, double room)
{
    QList<QPair<double, double>> lines;
    for (QTextBlock block = state.document.begin(); block.isValid(); block = block.next()) {
        const double blockTop = state.document.documentLayout()->blockBoundingRect(block).top();
        const QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.append({blockTop + line.y(), blockTop + line.y() + line.height()});
        }
    }
    state.slices.clear();
    double start = 0;
    double end = 0;
    for (const auto &line : std::as_const(lines)) {
        const double capacity = state.slices.isEmpty() ? firstRoom : room;
        if (line.second - start > capacity && line.first > start) {
            state.slices.append({start, line.first});
            start = line.first;
        }
        end = line.second;
    }
    state.slices.append({start, std::max(end, start)});
}

} // namespace

report::ReportJob memo_print_job(const QString &name, const QString &office, const QString &memo)
{
    report::install_font_substitutions();
    auto state = std::make_shared<MemoState>();
    // 96 dots an inch: the text is laid out in that unit and scaled to the
    // printer's resolution when drawn.
    const int dotsPerMeter = qRound(96 / 0.0254);
    state->device.setDotsPerMeterX(dotsPerMeter);
    state->device.setDotsPerMeterY(dotsPerMeter);

    ReportDefinition r;
    r.paper = QPageSize::A4;
    r.orientation = QPageLayout::Portrait;
    r.margins = {20, 15, 15, 15};
    const double bodyWidth = std::min(layout::px(665), r.paperMm().width() - r.margins.left - r.margins.right);

    QTextDocument &doc = state->document;
    doc.documentLayout()->setPaintDevice(&state->device);
    doc.setDocumentMargin(0);
    QFont font(r.fontFamily);
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    QString text = memo;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    doc.setPlainText(text);
    doc.setTextWidth(state->toDoc(bodyWidth));

    const double bottom = r.paperMm().height() - r.margins.bottom;
    const double room = bottom - r.margins.top - kHeaderMm;
    slice(*state, state->toDoc(room - kNameBlockMm), state->toDoc(room));

    r.pageHeader.height = kHeaderMm;
    r.pageHeader.print = [](BandContext &c) {
        c.text(0, 0, c.bandMm().width(), kHeaderMm - 2, QStringLiteral("메모사항"), c.font(28, true),
               Qt::AlignCenter);
    };
    r.title.height = kNameBlockMm;
    r.title.print = [name, office](BandContext &c) {
        const double w = c.bandMm().width();
        layout::shade(c, 0, 0, w, 9);
        const QFont f = c.font(12, true);
        c.text(2, 0, 18, 9, QStringLiteral("이름 :"), f);
        c.text(20, 0, w * 0.45 - 20, 9, name, f);
        c.text(w * 0.45, 0, 18, 9, QStringLiteral("소속 :"), f);
        c.text(w * 0.45 + 18, 0, w * 0.55 - 18, 9, office, f);
    };
    // Every band after the first starts a page of its own: its height is a
    // whole page's room, and each draws only its own range of the text.
    r.detail.height = room;
    r.detail.print = [state, bodyWidth](BandContext &c) {
        const int index = c.field(QStringLiteral("SLICE")).toInt();
        if (index < 0 || index >= state->slices.size())
            return;
        const auto [top, end] = state->slices.at(index);
        QPainter &p = c.painter();
        p.save();
        p.translate(c.rect(0, 0, bodyWidth, 0).topLeft());
        const double scale = c.dots(report::kMmPerInch / state->dpi());
        p.scale(scale, scale);
        p.translate(0, -top);
        // The range is shrunk by a hair so that the lines just outside it,
        // which only touch it, are left out altogether (a clip alone would
        // hide them but keep their text in the file).
        QAbstractTextDocumentLayout::PaintContext paint;
        paint.clip = QRectF(0, top + 0.25, state->document.textWidth(), std::max(0.0, end - top - 0.5));
        paint.palette.setColor(QPalette::Text, Qt::black);
        p.setClipRect(paint.clip);
        state->document.documentLayout()->draw(&p, paint);
        p.restore();
    };

    report::ReportJob job;
    job.name = QStringLiteral("qrMemo");
    job.definition = r;
    const int count = int(state->slices.size());
    job.rows = [count](QString *) -> std::unique_ptr<report::RowCursor> {
        QList<QVariantHash> rows;
        for (int i = 0; i < count; ++i)
            rows.append({{QStringLiteral("SLICE"), i}});
        return std::make_unique<report::ListRowCursor>(rows);
    };
    return job;
}

void print_memo(QWidget *owner, const QString &name, const QString &office, const QString &memo)
{
    report::preview_report(owner, memo_print_job(name, office, memo));
}

} // namespace quorvic

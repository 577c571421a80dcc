/*
 * Lets label designs place text and outlines in report pixels on one report band. Each call
 * converts pixels to millimetres with report_pixels_to_mm, then to band coordinates through the
 * context's rect or dots. Every drawing method saves the painter, clips to the whole band, sets
 * its font and pen, draws and restores, so no clip or pen carries over to the next drawing. text
 * measures its string first to work out where the anchor puts it, while line and box intersect a
 * second clip with their own area.
 */
#include "printing/labels/label_drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace quorvic {

LabelCanvas::LabelCanvas(report::BandContext &context)
    : m_c(context)
{}

// Converts a length from report pixels to millimetres and then to device dots, so dots(1) is the
// device size of one report pixel.
double LabelCanvas::dots(double px) const
{
    return m_c.dots(report::report_pixels_to_mm(px));
}

// A zero-size rect at the converted position gives the band-relative device point as its top-left
// corner.
QPointF LabelCanvas::point(double x, double y) const
{
    return m_c.rect(report::report_pixels_to_mm(x), report::report_pixels_to_mm(y), 0, 0).topLeft();
}

double LabelCanvas::widthPx() const
{
    // The band's millimetres divided by millimetres per report pixel: at 1/96 inch per pixel, a
    // 25.4 mm band is 96 pixels.
    return m_c.bandMm().width() / report::kMmPerReportPixel;
}

double LabelCanvas::heightPx() const
{
    return m_c.bandMm().height() / report::kMmPerReportPixel;
}

QFont LabelCanvas::font(double points, bool bold) const
{
    return m_c.font(points, bold);
}

double LabelCanvas::textWidthPx(const QString &text, const QFont &font) const
{
    // Metrics for the painter's device give the advance in device units; dividing by the device
    // size of one report pixel turns it into report pixels, and a zero scale yields 0 instead of
    // dividing by zero.
    const QFontMetricsF metrics(font, m_c.painter().device());
    const double perPx = dots(1);
    return perPx > 0 ? metrics.horizontalAdvance(text) / perPx : 0;
}

void LabelCanvas::text(double x, double y, Anchor anchor, const QString &text, const QFont &font)
{
    if (text.isEmpty())
        return;
    const double width = textWidthPx(text, font);
    double left = x;
    // For a 40 px wide text at x 158, Right starts it at 118 and Centre starts it at 138.
    if (anchor == Anchor::Right)
        left = x - width;
    else if (anchor == Anchor::Centre)
        left = x - width / 2;
    QPainter &p = m_c.painter();
    // A text wholly outside the cell is not drawn at all (clipping alone
    // would leave it in the document's text).
    if (y >= heightPx() || left >= widthPx() || left + width <= 0)
        return;
    const QFontMetricsF metrics(font, p.device());
    p.save();
    p.setClipRect(m_c.rect(0, 0, m_c.bandMm().width(), m_c.bandMm().height()));
    p.setFont(font);
    p.setPen(Qt::black);
    const QPointF at = point(left, y);
    // drawText places the baseline at the given point, so adding the ascent puts the text's top at
    // y.
    p.drawText(QPointF(at.x(), at.y() + metrics.ascent()), text);
    p.restore();
}

void LabelCanvas::line(double x, double y, double width, const QString &text, const QFont &font)
{
    // A slot that starts at or past the cell's right or bottom edge, or has no width, draws
    // nothing.
    if (text.isEmpty() || width <= 0 || y >= heightPx() || x >= widthPx())
        return;
    QPainter &p = m_c.painter();
    const QFontMetricsF metrics(font, p.device());
    p.save();
    p.setClipRect(m_c.rect(0, 0, m_c.bandMm().width(), m_c.bandMm().height()));
    // This clip spans the full cell height but only x to x + width, so the text is cut at its
    // slot's right end while the first clip keeps it inside the cell.
    p.setClipRect(QRectF(point(x, 0), point(x + width, heightPx())), Qt::IntersectClip);
    p.setFont(font);
    p.setPen(Qt::black);
    const QPointF at = point(x, y);
    p.drawText(QPointF(at.x(), at.y() + metrics.ascent()), text);
    p.restore();
}

void LabelCanvas::box(double x, double y, double width, double height, const QString &text, const QFont &font)
{
    if (text.isEmpty() || y >= heightPx() || x >= widthPx())
        return;
    QPainter &p = m_c.painter();
    const QRectF r(point(x, y), point(x + width, y + height));
    p.save();
    p.setClipRect(m_c.rect(0, 0, m_c.bandMm().width(), m_c.bandMm().height()));
    p.setClipRect(r, Qt::IntersectClip);
    p.setFont(font);
    p.setPen(Qt::black);
    // Word wrap breaks the text within r, and the intersected clip hides lines that run past the
    // box's bottom.
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    p.restore();
}

void LabelCanvas::rectangle(double x, double y, double width, double height, const QColor &colour, double penPx)
{
    if (width <= 0 || height <= 0)
        return;
    QPainter &p = m_c.painter();
    p.save();
    p.setClipRect(m_c.rect(0, 0, m_c.bandMm().width(), m_c.bandMm().height()));
    QPen pen(colour);
    // The pen width is converted from report pixels to dots, mitre joins keep the corners square,
    // and no brush leaves the inside unfilled.
    pen.setWidthF(dots(penPx));
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(point(x, y), point(x + width, y + height)));
    p.restore();
}

} // namespace quorvic

#pragma once

#include "printing/report/report.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace quorvic {

// Drawing one label cell: positions and sizes are report pixels (1/96 inch)
// from the cell's top-left corner, as label designs give them; everything is
// clipped to the cell. Texts are measured with the printer's font metrics.
class LabelCanvas
{
public:
    explicit LabelCanvas(report::BandContext &context);

    enum class Anchor { Left, Right, Centre };

    double widthPx() const;
    double heightPx() const;
    QFont font(double points, bool bold) const;
    // The advance width of the text in the font, in report pixels.
    double textWidthPx(const QString &text, const QFont &font) const;
    // One line whose top is at y; x is its left edge, right edge or centre.
    void text(double x, double y, Anchor anchor, const QString &text, const QFont &font);
    // One line from x, cut off at x + width.
    void line(double x, double y, double width, const QString &text, const QFont &font);
    // Text word-wrapped inside a box.
    void box(double x, double y, double width, double height, const QString &text, const QFont &font);
    // A rectangle outline; the pen in report pixels.
    void rectangle(double x, double y, double width, double height, const QColor &colour, double penPx = 1);

private:
    QPointF point(double x, double y) const;
    double dots(double px) const;

    report::BandContext &m_c;
};

} // namespace quorvic

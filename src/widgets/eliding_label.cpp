/*
 * Paints only the first line of a QLabel's text, cut with an ellipsis to the width it has, and
 * gives the full text as a tooltip only when what is painted is cut. The size hints ask for no
 * minimum width and at most 200 pixels preferred. isElided follows the same rule as paintEvent, so
 * the tip appears just when the painted text differs from text().
 */
#include "widgets/eliding_label.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace quorvic {

ElidingLabel::ElidingLabel(QWidget *parent) : QLabel(parent)
{
    // An Ignored horizontal policy lets the layout give it any width, whatever the size hints say.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

QSize ElidingLabel::minimumSizeHint() const
{
    // Zero width but QLabel's own height, so one line of text still fits.
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidingLabel::sizeHint() const
{
    // Its whole text where there is room, but never a reason to widen.
    return {qMin(QLabel::sizeHint().width(), 200), QLabel::sizeHint().height()};
}

bool ElidingLabel::isElided() const
{
    // Multi-line text always counts as cut, since only its first line is painted.
    const QString line = text().section(QLatin1Char('\n'), 0, 0);
    return line != text() || fontMetrics().horizontalAdvance(line) > contentsRect().width();
}

void ElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    // One line: the first of the text, cut to the width.
    QString line = text().section(QLatin1Char('\n'), 0, 0);
    // Dropped lines are marked before eliding: "a\nb" is painted as "a …".
    if (line != text())
        line += QStringLiteral(" …");
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), shown,
                          foregroundRole());
}

bool ElidingLabel::event(QEvent *event)
{
    // Only when no explicit tooltip is set; a set toolTip goes through QLabel::event as usual.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // The event counts as handled; hideText removes a tip shown while the text was cut.
        return true;
    }
    return QLabel::event(event);
}

} // namespace quorvic

/*
 * Draws organisation grid cells with an optional background per column. GridRowDelegate's
 * cellColors picks the base colours. A column colour replaces the background only where those base
 * colours are the plain black-on-white ones. paint then draws the item through the widget's style
 * in the chosen colours.
 */
#include "organisation/column_colour_delegate.h"

#include <QPainter>

namespace quorvic {

ColumnColourDelegate::ColumnColourDelegate(DataGrid *grid) : GridRowDelegate(grid) {}

void ColumnColourDelegate::columnCellColors(const QModelIndex &index, QColor *text, QColor *background) const
{
    cellColors(index, text, background);
    // A cell that cellColors gave any other colours (the focused row, the selected rows) keeps
    // them. Only plain cells of a coloured column take the column's background.
    if (*background == QColor(Qt::white) && *text == QColor(Qt::black) && m_backgrounds.contains(index.column()))
        *background = m_backgrounds.value(index.column());
}

void ColumnColourDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QColor text;
    QColor background;
    columnCellColors(index, &text, &background);
    painter->fillRect(option.rect, background);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The selection and focus flags are cleared so the style draws in the colours chosen here
    // instead of its own highlight.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opt.palette.setColor(QPalette::Text, text);
    opt.palette.setColor(QPalette::WindowText, text);
    opt.backgroundBrush = background;
    const QWidget *w = opt.widget;
    // Without a widget there is no style, and only the background fill is painted.
    if (QStyle *style = w ? w->style() : nullptr)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

ColumnColourDelegate *use_column_colours(DataGrid *grid, const QColor &focusText, const QColor &focusBackground)
{
    auto *d = new ColumnColourDelegate(grid);
    d->setFocusColors(focusText, focusBackground);
    grid->setItemDelegate(d);
    return d;
}

} // namespace quorvic

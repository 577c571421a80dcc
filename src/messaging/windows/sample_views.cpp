/*
 * Lays out and paints grids of sample cells. SampleGrid works out its cell size from the viewport
 * and a base size. Both delegates return that grid size as their size hint, so layoutCells alone
 * decides how big every cell is. The painting and the click handling take their panel, mark and
 * text rectangles from the same static helpers, so what is drawn and what is clicked line up. Text
 * cells take their title from column 0 and their wrapped body from column 1. Picture cells come
 * from SamplePictureModel, which keeps a thumbnail list index-aligned with its picture list.
 */
#include "messaging/windows/sample_views.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace quorvic {

QPixmap fitted_on_white(const QImage &picture, const QSize &box)
{
    QPixmap canvas(box);
    canvas.fill(Qt::white);
    const QImage scaled = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    // The aspect ratio is kept, so one side fills the box and the other is centred by half the
    // leftover. For example, a 400x200 picture in a 100x100 box becomes 100x50, drawn at y = 25,
    // with white bands above and below.
    painter.drawImage((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled);
    return canvas;
}

namespace {

constexpr int kMark = 16;        // the "x" square
constexpr int kTitleHeight = 20; // the title line of a text sample
// append shrinks any picture wider or taller than this to fit a 240x240 square; smaller pictures
// keep their own size.
constexpr int kThumbSide = 240;  // the small copy kept of each picture

const QColor kPanel(0xFF, 0xF8, 0xDC);
const QColor kBorder(0x9C, 0xA8, 0xB8);
const QColor kMarkColour(0xC0, 0x00, 0x00);

// Draws the text wrapped into the rectangle, as many lines as fit.
void draw_wrapped(QPainter *painter, const QRect &rect, const QString &text, const QFont &font)
{
    const QFontMetrics fm(font);
    int y = rect.top();
    // Each '\n' starts a new line; within a paragraph, QTextLayout wraps at the rectangle's width.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(rect.width());
            // A line is drawn only if its whole font height fits. bottom() is the last row inside,
            // so bottom()+1 is the first row below. With top 10, height 30 (bottom 39) and a font
            // height of 14, lines go at y 10 and 24, and the third line (38+14 > 40) stops the
            // drawing. The layout is ended before returning.
            if (y + fm.height() > rect.bottom() + 1) {
                layout.endLayout();
                return;
            }
            // The line sits at the layout origin and y carries the vertical offset, so consecutive
            // paragraphs stack directly under each other.
            line.setPosition(QPointF(0, 0));
            line.draw(painter, QPointF(rect.left(), y));
            y += fm.height();
        }
        layout.endLayout();
    }
}

} // namespace

// ---------------------------------------------------------------- the grid

SampleGrid::SampleGrid(QWidget *parent) : QListView(parent)
{
    // IconMode with left-to-right flow and wrapping fills the cells row by row. Static movement
    // and disabled drag keep cells where the grid puts them. The always-on vertical bar keeps the
    // viewport width the same whether or not the rows scroll.
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSpacing(0);
}

void SampleGrid::layoutCells()
{
    const QSize area = viewport()->size();
    // Example: a 530x260 viewport with base 170x125 gives 3 columns and 2 rows, each cell 176x130,
    // so the leftover is shared out. The inner qMax guards against a zero base; the outer qMax
    // keeps at least one column and one row.
    m_columns = qMax(1, area.width() / qMax(1, m_base.width()));
    m_rows = qMax(1, area.height() / qMax(1, m_base.height()));
    // Cells never go under 20 pixels a side, even on a tiny viewport.
    const QSize cell(qMax(20, area.width() / m_columns), qMax(20, area.height() / m_rows));
    // The size is set only when it changes, so a resize that leaves the cells alone triggers no
    // relayout.
    if (gridSize() != cell)
        setGridSize(cell);
}

void SampleGrid::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    layoutCells();
}

QRect SampleGrid::panelRect(const QRect &cell)
{
    // Example: a 176x130 cell at (0,0) gives a 172x126 panel at (2,2). qMax keeps the size at
    // least 1 for cells 4 pixels or smaller.
    return QRect(cell.left() + 2, cell.top() + 2, qMax(1, cell.width() - 4), qMax(1, cell.height() - 4));
}

QRect SampleGrid::deleteRect(const QRect &cell)
{
    const QRect panel = panelRect(cell);
    // right() is left+width-1, so the panel above has right 173 and the mark spans x 156 to 171
    // from y 4. That is two pixels in from the panel's right edge and two down from its top.
    return QRect(panel.right() - kMark - 1, panel.top() + 2, kMark, kMark);
}

QRect SampleGrid::textRect(const QRect &cell)
{
    const QRect panel = panelRect(cell);
    // This leaves kTitleHeight+2 pixels for the title row and 3 on the other sides. For the
    // example panel the result is 166x101 at (5,24).
    return panel.adjusted(3, kTitleHeight + 2, -3, -3);
}

void SampleGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return;
    // The visible rectangle of the item is the cell of the grid.
    const QRect cell = visualRect(index);
    // The mark test uses the same deleteRect the text delegate paints the "x" into. With delete
    // marks off, a click anywhere in the cell, the mark area included, emits cellClicked.
    if (m_deleteMarks && deleteRect(cell).contains(at))
        emit deleteClicked(index.row());
    else
        emit cellClicked(index.row());
}

// ---------------------------------------------------------------- text samples

void TextSampleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect panel = SampleGrid::panelRect(option.rect);
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(panel, kPanel);
    painter->setPen(selected ? option.palette.color(QPalette::Highlight) : kBorder);
    // A 1-pixel pen outlines one pixel beyond the rectangle's right and bottom, so shrinking it by
    // one keeps the border inside the panel.
    painter->drawRect(panel.adjusted(0, 0, -1, -1));

    // The title, bold, beside the "x".
    QFont titleFont = option.font;
    titleFont.setBold(true);
    painter->setFont(titleFont);
    painter->setPen(QColor(0x00, 0x00, 0x80));
    const QRect mark = SampleGrid::deleteRect(option.rect);
    // The title starts 4 pixels in and ends 2 before the mark. With the example cell it is 148
    // wide; elision keeps long titles from running under the "x".
    const QRect titleRect(panel.left() + 4, panel.top() + 2, mark.left() - panel.left() - 6, kTitleHeight - 2);
    const QString title = index.data().toString();
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleRect.width()));
    painter->setPen(kMarkColour);
    painter->drawText(mark, Qt::AlignCenter, QStringLiteral("x"));

    // The text, read-only, on white.
    const QRect text = SampleGrid::textRect(option.rect);
    painter->fillRect(text, Qt::white);
    painter->setPen(kBorder);
    painter->drawRect(text.adjusted(0, 0, -1, -1));
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    // The clip holds the body inside the white box's border, while draw_wrapped itself stops at
    // the last whole line.
    painter->setClipRect(text.adjusted(2, 2, -2, -2));
    draw_wrapped(painter, text.adjusted(3, 2, -3, -2), index.siblingAtColumn(1).data().toString(), option.font);
    painter->restore();
}

QSize TextSampleDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Returning the grid size makes each item exactly one cell; 170x125 is used only outside a
    // QListView.
    if (const auto *view = qobject_cast<const QListView *>(option.widget))
        return view->gridSize();
    return QSize(170, 125);
}

// ---------------------------------------------------------------- pictures

int SamplePictureModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_pictures.size());
}

QVariant SamplePictureModel::data(const QModelIndex &index, int role) const
{
    // Rows beyond the list give an empty variant instead of reading out of range.
    if (!index.isValid() || index.row() >= m_pictures.size())
        return {};
    const SamplePicture &p = m_pictures.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(p.path).fileName();
    case Qt::ToolTipRole:
    // The tooltip and PathRole give the full path, while the display text is only the file name.
    case PathRole:
        return p.path;
    case Qt::DecorationRole:
        return m_thumbs.at(index.row());
    default:
        return {};
    }
}

void SamplePictureModel::append(const SamplePicture &picture)
{
    // Bytes that fail to decode give a null image. It is still stored, so both lists keep the same
    // length, and the delegate shows the file name instead.
    QImage image = QImage::fromData(picture.bytes);
    // Example: 1000x500 becomes 240x120, while a 200x100 picture is left as it is.
    if (!image.isNull() && (image.width() > kThumbSide || image.height() > kThumbSide))
        image = image.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int row = int(m_pictures.size());
    beginInsertRows({}, row, row);
    m_pictures.append(picture);
    m_thumbs.append(image);
    endInsertRows();
}

void SamplePictureModel::removeAt(int row)
{
    if (row < 0 || row >= m_pictures.size())
        return;
    beginRemoveRows({}, row, row);
    // Removing from both lists keeps m_thumbs aligned with m_pictures, which data() and
    // thumbnail() rely on.
    m_pictures.removeAt(row);
    m_thumbs.removeAt(row);
    endRemoveRows();
}

void SamplePictureModel::clear()
{
    beginResetModel();
    m_pictures.clear();
    m_thumbs.clear();
    endResetModel();
}

QStringList SamplePictureModel::paths() const
{
    QStringList out;
    for (const SamplePicture &p : m_pictures)
        out << p.path;
    return out;
}

void SamplePictureDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    painter->save();
    const QRect panel = SampleGrid::panelRect(option.rect);
    painter->fillRect(panel, Qt::white);
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    const QRect inner = panel.adjusted(3, 3, -3, -3);
    if (!image.isNull() && inner.isValid()) {
        // The thumbnail is rescaled to the inner area on each paint, so cells larger than 240
        // pixels show it enlarged.
        const QImage scaled = image.scaled(inner.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter->drawImage(inner.left() + (inner.width() - scaled.width()) / 2,
                           inner.top() + (inner.height() - scaled.height()) / 2, scaled);
    } else {
        painter->setPen(Qt::gray);
        painter->drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, index.data().toString());
    }
    const bool selected = option.state & QStyle::State_Selected;
    QPen pen(selected ? option.palette.color(QPalette::Highlight) : kBorder);
    // A selected cell gets a 2-pixel outline in the highlight colour.
    pen.setWidth(selected ? 2 : 1);
    painter->setPen(pen);
    painter->drawRect(panel.adjusted(0, 0, -1, -1));
    painter->restore();
}

QSize SamplePictureDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    if (const auto *view = qobject_cast<const QListView *>(option.widget))
        return view->gridSize();
    return QSize(135, 120);
}

} // namespace quorvic

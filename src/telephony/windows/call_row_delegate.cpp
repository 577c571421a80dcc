/*
 * Colours and paints the cells of call grids: call_cell_colours picks a text and background colour
 * from the cell's field and its row's SUBAL, GUBUN and RECFILE values, and CallRowDelegate feeds
 * it those values from the GridModel's record set plus the view's current and selected rows. The
 * current row overrides everything, then a marked row in the call log, then the per-column rules.
 */
#include "telephony/windows/call_row_delegate.h"

#include "data/record_set.h"
#include "widgets/grid_model.h"

#include <QPainter>
#include <QTableView>

namespace quorvic {

CallCellColours call_cell_colours(CallGridStyle style, const QString &field, const QString &subal,
                                  const QString &gubun, const QString &recfile, bool marked, bool current)
{
    const QColor lightYellow(255, 255, 128);
    CallCellColours c{Qt::black, Qt::white};
    if (current) {
        if (style == CallGridStyle::CallLog)
            return {Qt::white, QColor(79, 138, 64)};
        return {Qt::black, QColor(0xE2, 0xEF, 0xD1)};
    }
    // In the member calls grid a selected row keeps its column colours.
    if (marked && style == CallGridStyle::CallLog)
        return {Qt::black, lightYellow};
    if (field.compare(QLatin1String("SUBAL"), Qt::CaseInsensitive) == 0) {
        // Every SUBAL cell here starts with white text; for example, "저장" keeps white text on
        // silver, while the call log shows it black on silver.
        if (style == CallGridStyle::MemberCalls)
            c.text = Qt::white;
        if (subal == QStringLiteral("수신"))
            c = {Qt::black, lightYellow};
        else if (subal == QStringLiteral("저장"))
            c.background = QColor(192, 192, 192);
        else if (subal == QStringLiteral("걸기"))
            c = {Qt::white, QColor(0, 217, 0)};
        else if (subal == QStringLiteral("일반"))
            c = {Qt::black, Qt::white};
        return c;
    }
    // A recording counts when RECFILE is non-empty or GUBUN already says "녹취".
    if (field.compare(QLatin1String("GUBUN"), Qt::CaseInsensitive) == 0
        && (!recfile.isEmpty() || gubun == QStringLiteral("녹취")))
        return {Qt::white, QColor(223, 130, 151)};
    // The number column of the member's calls is blue.
    if (style == CallGridStyle::MemberCalls && field.compare(QLatin1String("TELNO"), Qt::CaseInsensitive) == 0)
        c.text = Qt::blue;
    return c;
}

CallRowDelegate::CallRowDelegate(QTableView *view, CallGridStyle style, const QSet<QString> &bold)
    : QStyledItemDelegate(view), m_view(view), m_style(style), m_bold(bold)
{
}

CallCellColours CallRowDelegate::colours(const QModelIndex &index) const
{
    const auto *model = qobject_cast<const GridModel *>(index.model());
    RecordSet *rs = model ? model->records() : nullptr;
    // Without a GridModel and its record set, cells fall back to black on white.
    if (!rs || !index.isValid())
        return {Qt::black, Qt::white};
    const int row = index.row();
    const QModelIndex currentIndex = m_view->currentIndex();
    const bool current = currentIndex.isValid() && currentIndex.row() == row;
    const bool marked = m_view->selectionModel() && m_view->selectionModel()->isRowSelected(row, {});
    auto text = [&](const char *f) { return rs->value(row, QLatin1String(f)).toString(); };
    return call_cell_colours(m_style, model->fieldOfColumn(index.column()), text("SUBAL"), text("GUBUN"),
                             text("RECFILE"), marked, current);
}

void CallRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CallCellColours c = colours(index);
    painter->fillRect(option.rect, c.background);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Selection and focus states are cleared so the style does not draw its own highlight over the
    // computed colours.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opt.palette.setColor(QPalette::Text, c.text);
    opt.palette.setColor(QPalette::WindowText, c.text);
    // The background is also set as the option's brush because drawControl paints it again.
    opt.backgroundBrush = c.background;
    const auto *model = qobject_cast<const GridModel *>(index.model());
    if (model && m_bold.contains(model->fieldOfColumn(index.column())))
        opt.font.setBold(true);
    const QWidget *w = opt.widget;
    // Without a widget there is no style to draw with, so only the background fill is painted.
    if (QStyle *style = w ? w->style() : nullptr)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

} // namespace quorvic

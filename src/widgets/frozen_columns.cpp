/*
 * Pins the first columns of a table view by laying a second table view over the grid's left edge.
 * The constructor builds that overlay as a child of the grid and wires the signals. rebind gives
 * it the grid's model, selection and delegate, or drops the model when the count is 0. sync copies
 * column order, widths and visibility, then calls place, which sizes the overlay and calls
 * followRows to copy the grid's vertical scroll position. Scrolling flows one way, from grid to
 * overlay, and m_syncing keeps widths copied by sync from being written back to the grid.
 */
#include "widgets/frozen_columns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace quorvic {

// Both this object and the overlay are children of the grid, so both are destroyed with it.
FrozenColumns::FrozenColumns(QTableView *grid) : QObject(grid), m_grid(grid), m_view(new QTableView(grid))
{
    m_view->setObjectName(grid->objectName() + QStringLiteral("_fixed"));
    // The overlay never takes focus, so keys stay with the grid; clicks still select because both
    // views share one selection model.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The 2-pixel right border is the line between frozen and scrolling columns; place adds 2 to
    // the width for it.
    m_view->setStyleSheet(QStringLiteral("QTableView { border-right: 2px solid #808080; }"));
    // Scrolling the grid by pixels lets a column slide partly under the overlay instead of jumping
    // by whole columns.
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The overlay must lie above the grid's viewport; place also raises it on every layout.
    grid->viewport()->stackUnder(m_view);
    // Watching the grid catches Resize and Show for place; watching the overlay's viewport catches
    // wheel turns.
    grid->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);

    // The overlay follows the grid's rows one way and takes the grid's
    // range: its own range is laid out later than the grid's (or not at all
    // while hidden), and must never clamp the grid back to an older extent.
    m_view->setAutoScroll(false);
    QScrollBar *rows = grid->verticalScrollBar();
    connect(rows, &QScrollBar::valueChanged, this, &FrozenColumns::followRows);
    connect(rows, &QScrollBar::rangeChanged, this, &FrozenColumns::followRows);
    // When the overlay lays out its own range, the grid's range is applied again over it.
    connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, &FrozenColumns::followRows);
    QHeaderView *h = grid->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, [this] { sync(); });
    connect(h, &QHeaderView::sectionMoved, this, [this] { sync(); });
    connect(h, &QHeaderView::geometriesChanged, this, [this] { place(); });
    // A width dragged on the overlay's own titles goes to the grid.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // sync sets m_syncing while copying widths, so only widths the user drags on the overlay
        // reach the grid; m_grid is null once the grid is gone.
        if (!m_syncing && m_grid)
            m_grid->setColumnWidth(logical, size);
    });
    m_view->hide();
    rebind();
}

FrozenColumns::~FrozenColumns() = default;

void FrozenColumns::rebind()
{
    if (!m_grid)
        return;
    // A hidden overlay holds no model: it would lay out every change of a
    // large result for nothing.
    if (m_count <= 0) {
        if (m_view->model())
            m_view->setModel(nullptr);
        m_view->hide();
        return;
    }
    // Sharing the selection model keeps the current row and selection the same in both views.
    m_view->setModel(m_grid->model());
    m_view->setSelectionModel(m_grid->selectionModel());
    m_view->setItemDelegate(m_grid->itemDelegate());
    m_view->setSelectionBehavior(m_grid->selectionBehavior());
    m_view->setSelectionMode(m_grid->selectionMode());
    m_view->setEditTriggers(m_grid->editTriggers());
    // Equal row heights keep the overlay's rows level with the grid's.
    m_view->verticalHeader()->setDefaultSectionSize(m_grid->verticalHeader()->defaultSectionSize());
    m_view->verticalHeader()->setMinimumSectionSize(m_grid->verticalHeader()->minimumSectionSize());
    if (QAbstractItemModel *m = m_grid->model()) {
        // UniqueConnection keeps repeated rebind calls from connecting the same model twice.
        connect(m, &QAbstractItemModel::modelReset, this, &FrozenColumns::sync, Qt::UniqueConnection);
        connect(m, &QAbstractItemModel::columnsInserted, this, &FrozenColumns::sync, Qt::UniqueConnection);
        connect(m, &QAbstractItemModel::layoutChanged, this, &FrozenColumns::sync, Qt::UniqueConnection);
    }
    sync();
}

void FrozenColumns::setCount(int columns)
{
    // Only crossing zero changes the model: 0 to 2 calls rebind, 2 to 3 only syncs, and a negative
    // count becomes 0.
    const bool wasShown = m_count > 0;
    m_count = qMax(0, columns);
    if (wasShown != (m_count > 0))
        rebind();
    else
        sync();
}

void FrozenColumns::followRows()
{
    if (!m_grid || m_count <= 0)
        return;
    const QScrollBar *from = m_grid->verticalScrollBar();
    QScrollBar *to = m_view->verticalScrollBar();
    // The range is set before the value, or the value would be clamped to the overlay's older
    // maximum.
    to->setRange(from->minimum(), from->maximum());
    to->setValue(from->value());
}

void FrozenColumns::sync()
{
    if (!m_grid || !m_grid->model() || m_syncing)
        return;
    // A model that differs means the grid got a new model without rebind; the overlay stays hidden
    // until then.
    if (m_count <= 0 || m_view->model() != m_grid->model()) {
        m_view->setVisible(false);
        return;
    }
    m_syncing = true;
    QHeaderView *gh = m_grid->horizontalHeader();
    QHeaderView *vh = m_view->horizontalHeader();
    vh->setFont(gh->font());
    m_view->setFont(m_grid->font());
    const int columns = m_grid->model()->columnCount();
    // The overlay's titles in the grid's order.
    for (int visual = 0; visual < columns; ++visual) {
        const int logical = gh->logicalIndex(visual);
        const int at = vh->visualIndex(logical);
        if (at != visual && at >= 0)
            vh->moveSection(at, visual);
    }
    for (int logical = 0; logical < columns; ++logical) {
        // A hidden column among the first m_count positions still takes a place, so count 2 with
        // position 1 hidden shows one column.
        const bool frozen = gh->visualIndex(logical) < m_count && !gh->isSectionHidden(logical);
        m_view->setColumnHidden(logical, !frozen);
        if (frozen)
            m_view->setColumnWidth(logical, m_grid->columnWidth(logical));
    }
    m_syncing = false;
    m_view->setVisible(m_count > 0);
    place();
}

int FrozenColumns::frozenWidth() const
{
    if (!m_grid || !m_grid->model() || m_count <= 0)
        return 0;
    QHeaderView *gh = m_grid->horizontalHeader();
    int width = 0;
    // Example: two frozen columns 80 and 120 wide give 200.
    for (int visual = 0; visual < m_count && visual < gh->count(); ++visual) {
        const int logical = gh->logicalIndex(visual);
        if (!gh->isSectionHidden(logical))
            width += gh->sectionSize(logical);
    }
    return width;
}

void FrozenColumns::place()
{
    if (!m_grid || m_count <= 0)
        return;
    const int frame = m_grid->frameWidth();
    const int left = frame + (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0);
    m_view->horizontalHeader()->setFixedHeight(m_grid->horizontalHeader()->height());
    // Starts past the frame and any row header, and covers the title row plus the viewport's
    // height.
    m_view->setGeometry(left, frame, frozenWidth() + 2,
                        m_grid->viewport()->height() + m_grid->horizontalHeader()->height());
    followRows();
    m_view->raise();
}

int FrozenColumns::leftColumn() const
{
    if (!m_grid)
        return 0;
    QHeaderView *gh = m_grid->horizontalHeader();
    // Example: frozen width 200, scroll value 150, offset 350; sections at 300 and 400 give the
    // one at 400.
    const int offset = m_grid->horizontalScrollBar()->value() + frozenWidth();
    for (int visual = m_count; visual < gh->count(); ++visual) {
        const int logical = gh->logicalIndex(visual);
        if (gh->isSectionHidden(logical))
            continue;
        if (gh->sectionPosition(logical) >= offset)
            return visual;
    }
    // With no section past the offset, the last column is returned, but never less than m_count.
    return qMax(m_count, gh->count() - 1);
}

void FrozenColumns::setLeftColumn(int position)
{
    if (!m_grid)
        return;
    QHeaderView *gh = m_grid->horizontalHeader();
    position = qBound(m_count, position, gh->count() - 1);
    if (position < 0)
        return;
    const int logical = gh->logicalIndex(position);
    // Scrolls so the column starts just right of the frozen part: a section at 400 with frozen
    // width 200 gives value 200.
    m_grid->horizontalScrollBar()->setValue(qMax(0, gh->sectionPosition(logical) - frozenWidth()));
}

bool FrozenColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    // Wheel turns over the overlay scroll the grid.
    if (m_grid && watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        // The grid's viewport takes the wheel and scrolls; returning true keeps the overlay from
        // scrolling by itself.
        QCoreApplication::sendEvent(m_grid->viewport(), event);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvic

#include "widgets/data_grid.h"

#include "widgets/dialogs.h"

#include "widgets/grid_model.h"
#include "data/record_set.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPainter>
#include <QStyleOptionSlider>

#include <cmath>
#include <utility>

namespace quorvic {

QColor color_from_bgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// ---------------------------------------------------------------- delegate

GridRowDelegate::GridRowDelegate(QTableView *view) : QStyledItemDelegate(view), m_view(view) {}

void GridRowDelegate::setFocusColors(const QColor &text, const QColor &background)
{
    m_focusText = text;
    m_focusBackground = background;
    if (m_view)
        m_view->viewport()->update();
}

void GridRowDelegate::cellColors(const QModelIndex &index, QColor *text, QColor *background) const
{
    *text = Qt::black;
    *background = Qt::white;
    if (!m_view || !index.isValid())
        return;
    const QModelIndex current = m_view->currentIndex();
    bool focused;
    if (m_view->selectionBehavior() == QAbstractItemView::SelectRows)
        focused = current.isValid() && current.row() == index.row();
    else
        focused = current == index;
    if (focused) {
        *text = m_focusText;
        *background = m_focusBackground;
        return;
    }
    if (m_view->selectionModel() && m_view->selectionModel()->isSelected(index))
        *background = color_from_bgr(0x80FFFF);
}

void GridRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QColor text;
    QColor background;
    cellColors(index, &text, &background);
    painter->fillRect(option.rect, background);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Our colours replace the style's selection and focus drawing.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opt.palette.setColor(QPalette::Text, text);
    opt.palette.setColor(QPalette::WindowText, text);
    opt.backgroundBrush = background;
    const QWidget *w = opt.widget;
    QStyle *style = w ? w->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

QWidget *GridRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const auto *model = qobject_cast<const GridModel *>(index.model());
    if (model && !model->pickList(index.column()).isEmpty()) {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(model->pickList(index.column()));
        return combo;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void GridRowDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridRowDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// ---------------------------------------------------------------- grid

namespace {

// A part of a vertical scroll bar as its style lays it out (the option a
// QScrollBar paints with).
QRect bar_part(const QScrollBar *bar, QStyle::SubControl part)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

// The position of a vertical bar that puts the thumb's point at `grab`
// (0..1 of its length) at `y`, as the bar's own drag reckons it.
int position_under(const QScrollBar *bar, int y, double grab)
{
    const QRect groove = bar_part(bar, QStyle::SC_ScrollBarGroove);
    const int length = bar_part(bar, QStyle::SC_ScrollBarSlider).height();
    const int top = y - int(std::lround(grab * length));
    return QStyle::sliderValueFromPosition(bar->minimum(), bar->maximum(), top - groove.top(),
                                           groove.height() - length, bar->invertedAppearance());
}

} // namespace

DataGrid::DataGrid(QWidget *parent) : QTableView(parent), m_delegate(new GridRowDelegate(this))
{
    // A thumb released while the number of rows is still being read: its
    // place on the track is kept and taken to the whole result when the
    // number comes, unless the view was moved meanwhile.
    // Let go with the mouse, the place is where the pointer let it go: the
    // thumb the user moved stood for the rows read so far and was larger
    // than the whole list's, so its share of its track is not the pointer's.
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        const RecordSet *records = recordSet();
        const QScrollBar *bar = verticalScrollBar();
        const bool byMouse = thumbDraggedByMouse();
        m_thumbDrag = false;
        m_keptPointer = -1;
        if (!records || !records->isCountPending() || (bar->maximum() <= 0 && !byMouse)) {
            m_keptThumb = -1;
            return;
        }
        // The position, not the value: a slider without tracking takes it
        // as its value only after this signal.
        m_keptThumb = bar->maximum() > 0 ? double(bar->sliderPosition()) / double(bar->maximum()) : 0;
        m_keptThumbValue = bar->sliderPosition();
        if (byMouse) {
            m_keptPointer = m_pointerY;
            m_keptGrab = m_grab;
        }
    });
    verticalScrollBar()->installEventFilter(this);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setVisible(false);
    setAlternatingRowColors(false);
}

void DataGrid::setRecordSet(RecordSet *records)
{
    GridModel *old = m_model;
    QItemSelectionModel *oldSelection = selectionModel();
    if (old && old->records())
        disconnect(old->records(), nullptr, this, nullptr);
    m_keptThumb = -1;
    m_model = records ? new GridModel(records, this) : nullptr;
    setModel(m_model);
    delete oldSelection;
    delete old;
    if (!records)
        return;
    connect(records, &RecordSet::currentRowChanged, this, &DataGrid::followRecordSet);
    connect(records, &RecordSet::resetDone, this, [this] {
        m_keptThumb = -1; // a place in the rows that went
        // A press on rows that went marks none of the rows that came.
        if (m_pressHeld)
            m_pressOnNoRow = true;
        restoreMarks(View::FollowCurrent);
    });
    // Marked rows beyond the first page are known once the keys are in.
    connect(records, &RecordSet::countKnown, this, [this, records] {
        // The track spans the whole result from now on, not from the view's
        // next turn: a thumb pressed before that would move over the rows
        // read so far.
        // A thumb held meanwhile keeps its share of the track when the range
        // grows under it (that place is what the user holds, not a row), and
        // the rows at that place show from now on: they were held back while
        // the track stood for a number not known.
        // Held with the mouse, the thumb stays under the pointer.
        QScrollBar *bar = verticalScrollBar();
        const double held =
            bar->isSliderDown() && bar->maximum() > 0 ? double(bar->sliderPosition()) / bar->maximum() : -1;
        const bool byMouse = thumbDraggedByMouse() && bar->isSliderDown();
        executeDelayedItemsLayout();
        if (byMouse || held >= 0) {
            bar->setSliderPosition(byMouse ? position_under(bar, m_pointerY, m_grab)
                                           : int(std::lround(held * bar->maximum())));
            QTableView::verticalScrollbarValueChanged(bar->value());
        }
        if (records->markCount() > 0)
            restoreMarks(View::StayPut);
        placeKeptThumb();
    });
    connect(records, &RecordSet::rowsNamed, this, [this, records] {
        if (records->markCount() > 0)
            restoreMarks(View::StayPut);
    });
    // Rows of the list could not be read (the keys of a long list, a first
    // page read aside): told without stopping anything, the list keeps what
    // it shows.
    connect(records, &RecordSet::readFailed, this, [this](const QString &text) {
        m_keptThumb = -1;
        show_notice(window(), QStringLiteral("msgReadFailed"), text, QStringLiteral("자료 읽기"));
    });
    followRecordSet(records->currentRow());
}

RecordSet *DataGrid::recordSet() const
{
    return m_model ? m_model->records() : nullptr;
}

void DataGrid::followRecordSet(int row)
{
    if (m_syncing || !m_model)
        return;
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
    } else {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex target = m_model->index(row, qMax(0, column));
        int selected = 0;
        for (const QItemSelectionRange &range : selectionModel()->selection())
            selected += range.height();
        const bool marking = selected > 1;
        if (currentIndex() != target) {
            selectionModel()->setCurrentIndex(target, marking ? QItemSelectionModel::NoUpdate
                                                              : QItemSelectionModel::ClearAndSelect
                                                                    | QItemSelectionModel::Rows);
        }
        // Rows just inserted before the current row (a count that came
        // after a jump to the end) are laid out by the view only in its next
        // turn; scrolling before that would be held to the old range.
        executeDelayedItemsLayout();
        scrollTo(target);
    }
    m_syncing = false;
    viewport()->update();
}

void DataGrid::placeKeptThumb()
{
    if (m_keptThumb < 0)
        return;
    const double fraction = m_keptThumb;
    m_keptThumb = -1;
    QScrollBar *bar = verticalScrollBar();
    // Moved since (a key, the wheel, another drag): the user is elsewhere.
    if (bar->value() != m_keptThumbValue || bar->isSliderDown())
        return;
    bar->setValue(m_keptPointer >= 0 ? position_under(bar, m_keptPointer, m_keptGrab)
                                     : int(std::lround(fraction * bar->maximum())));
}

bool DataGrid::thumbDraggedByMouse() const
{
    return m_thumbDrag && m_pointerY != m_pressY;
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    if (watched != bar)
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *e = static_cast<QMouseEvent *>(event);
        const RecordSet *records = recordSet();
        m_thumbDrag = false;
        if (e->button() != Qt::LeftButton || !records || !records->isCountPending())
            break;
        const QRect thumb = bar_part(bar, QStyle::SC_ScrollBarSlider);
        const QPoint at = e->position().toPoint();
        if (thumb.height() > 0 && thumb.contains(at)) {
            m_thumbDrag = true;
            m_pressY = m_pointerY = at.y();
            m_grab = double(at.y() - thumb.top()) / thumb.height();
        }
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        if (!m_thumbDrag || !bar->isSliderDown())
            break;
        const auto *e = static_cast<QMouseEvent *>(event);
        m_pointerY = int(e->position().y());
        // The bar's own drag keeps the distance from the thumb's top at which
        // it was pressed, measured on the thumb of then: on a track that has
        // grown since, that would leave the pointer off the thumb. Where it
        // was pressed, the thumb stays where it is.
        if (thumbDraggedByMouse())
            bar->setSliderPosition(position_under(bar, m_pointerY, m_grab));
        if (event->type() == QEvent::MouseMove)
            return true;
        break; // the bar's release lets the thumb go
    }
    default:
        break;
    }
    return QTableView::eventFilter(watched, event);
}

void DataGrid::verticalScrollbarValueChanged(int value)
{
    // While the thumb is held and the number of rows is not known, the track
    // stands for the whole result still to come: the next page read at its
    // end would move the thumb away from under the pointer.
    const RecordSet *records = recordSet();
    if (records && records->isCountPending() && verticalScrollBar()->isSliderDown())
        return;
    QTableView::verticalScrollbarValueChanged(value);
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Rows whose read failed are read again once they have left the view
    // and come back into it, not at every paint.
    RecordSet *records = recordSet();
    const int top = rowAt(0);
    if (dy == 0 || !records || top < 0)
        return;
    const int bottom = rowAt(viewport()->height() - 1);
    records->rowsShown(top, bottom < 0 ? m_model->rowCount() - 1 : bottom);
}

void DataGrid::mousePressEvent(QMouseEvent *event)
{
    // A press on a grid without rows (rows still to come) starts no marking
    // drag over the rows that show up under the pointer.
    m_pressHeld = event->button() == Qt::LeftButton || m_pressHeld;
    m_pressOnNoRow = m_model && m_model->rowCount() == 0;
    // A press on a row is the user's own move there, and it replaces a
    // Ctrl+End still kept for the number of rows: also on the row that is
    // current already, where no move of the set follows to drop it.
    if (RecordSet *records = recordSet(); records && indexAt(event->position().toPoint()).isValid())
        records->dropKeptLast();
    QTableView::mousePressEvent(event);
}

void DataGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressOnNoRow && (event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void DataGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressHeld = false;
    if (std::exchange(m_pressOnNoRow, false)) {
        // Nor does its release mark the row it ends on.
        setState(NoState);
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+End goes to the end of the whole result, also while the rest of
    // it is still being read: the set moves there once it knows where that
    // is, and the window paints meanwhile; the view alone knows only the
    // rows it has.
    RecordSet *records = recordSet();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (records && mods == Qt::ControlModifier && (event->key() == Qt::Key_End || event->key() == Qt::Key_Home)) {
        if (event->key() == Qt::Key_End) {
            records->lastWithoutWait();
        } else {
            records->dropKeptLast(); // an earlier Ctrl+End still kept
            records->first();
        }
        event->accept();
        return;
    }
    // So does any other key that moves the current row, also one that finds
    // nowhere to go (Up on the first row).
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (records)
            records->dropKeptLast();
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    RecordSet *records = recordSet();
    // While rows come and go the view moves its current index on its own;
    // the record set says where it stands once the change is done.
    if (m_syncing || !records || m_model->isChanging() || !current.isValid()
        || current.row() == records->currentRow())
        return;
    m_syncing = true;
    const bool editing = records->isEditing();
    // The user's own move: a row whose read failed is read once more.
    records->rowChosen(current.row());
    const bool moved = records->setCurrentRow(current.row());
    m_syncing = false;
    if (!moved) {
        // The row being edited could not be left (its save failed, or an
        // edit given up can't be settled yet): the view stays on it, and
        // the user learns why.
        followRecordSet(records->currentRow());
        if (editing && !records->lastError().isEmpty())
            show_notice(window(), QStringLiteral("msgRowKept"), records->lastError());
    }
}

void DataGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    RecordSet *records = recordSet();
    // Rows that come and go take their marks with them in the record set.
    if (!records || m_model->isChanging())
        return;
    for (const QItemSelectionRange &range : deselected)
        for (int r = range.top(); r <= range.bottom(); ++r)
            records->setMarked(r, false);
    for (const QItemSelectionRange &range : selected)
        for (int r = range.top(); r <= range.bottom(); ++r)
            records->setMarked(r, true);
}

// After a reset (a refresh) the rows still marked are selected again.
void DataGrid::restoreMarks(View view)
{
    RecordSet *records = recordSet();
    if (!records || !m_model)
        return;
    // The current row follows without being marked on its way.
    if (records->markCount() == 0 || m_model->rowCount() == 0) {
        if (view == View::FollowCurrent)
            followRecordSet(records->currentRow());
        return;
    }
    const int current = records->currentRow();
    if (current >= 0 && current < m_model->rowCount()) {
        m_syncing = true;
        // The view scrolls to a current index that changes unless told not to.
        const bool scrolls = hasAutoScroll();
        if (view == View::StayPut)
            setAutoScroll(false);
        selectionModel()->setCurrentIndex(m_model->index(current, 0), QItemSelectionModel::NoUpdate);
        setAutoScroll(scrolls);
        if (view == View::FollowCurrent)
            scrollTo(currentIndex());
        m_syncing = false;
    }
    const QList<int> rows = records->markedRows();
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    for (int i = 0; i < rows.size();) {
        int j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        selection.select(m_model->index(rows.at(i), 0), m_model->index(rows.at(j), qMax(0, lastColumn)));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool DataGrid::isRowSelected(int row) const
{
    return selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
}

int DataGrid::columnOfField(const QString &field) const
{
    return m_model ? m_model->columnOfField(field) : -1;
}

} // namespace quorvic

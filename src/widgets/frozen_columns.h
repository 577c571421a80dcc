#pragma once

#include <QObject>
#include <QPointer>

class QTableView;

namespace quorvic {

// Keeps the first n columns (in the order shown) of a table view in place
// while the view scrolls sideways: a second view over the same model and
// selection lies over the left edge of the grid, shows only those columns
// and follows the grid's rows, column widths, order and visibility. The grid
// scrolls by pixels, so the columns after the frozen ones pass beneath it.
class FrozenColumns : public QObject
{
    Q_OBJECT
public:
    // The overlay is made as a child of the grid, named "<grid>_fixed".
    explicit FrozenColumns(QTableView *grid);
    ~FrozenColumns() override;

    // 0 shows no overlay.
    void setCount(int columns);
    int count() const { return m_count; }
    QTableView *overlay() const { return m_view; }
    // Width in pixels that the frozen columns cover.
    int frozenWidth() const;

    // The first column (position in the order shown, from 0) after the
    // frozen ones that is shown at the left edge of the scrolling part, and
    // scrolling so that a given one is.
    int leftColumn() const;
    void setLeftColumn(int position);

    // Takes the grid's model and selection again (after it was given a new
    // model); a hidden overlay (count 0) lets go of the model instead.
    void rebind();
    // Copies the grid's column order, widths and visibility to the overlay.
    void sync();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void followRows();

    QPointer<QTableView> m_grid;
    QTableView *m_view;
    int m_count = 0;
    bool m_syncing = false;
};

} // namespace quorvic

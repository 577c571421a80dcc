#pragma once

#include "messaging/sample_store.h"

#include <QAbstractListModel>
#include <QImage>
#include <QList>
#include <QListView>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace quorvic {

// The picture scaled to fit the box, proportions kept, centred on white.
QPixmap fitted_on_white(const QImage &picture, const QSize &box);

// A grid of sample cells, filled row by row. The layout step gives it as
// many columns and rows as cells of the base size fit into its visible area
// (at least one each) and shares that area out among them; more rows
// scroll. A click on a cell reports its row; in a grid with delete marks, a
// click on a cell's "x" reports a delete instead.
class SampleGrid : public QListView
{
    Q_OBJECT
public:
    explicit SampleGrid(QWidget *parent = nullptr);

    void setCellBase(const QSize &base) { m_base = base; }
    // Columns: visible width / base width; rows: visible height / base
    // height; each cell (visible width / columns) x (visible height / rows).
    void layoutCells();
    int cellColumns() const { return m_columns; }
    int cellRows() const { return m_rows; }
    // The cells carry an "x" that deletes their sample.
    void setDeleteMarks(bool on) { m_deleteMarks = on; }

    // The panel of a cell: 2 pixels in from its top and left, its size less 4.
    static QRect panelRect(const QRect &cell);
    // The "x" at the top right of a cell's panel.
    static QRect deleteRect(const QRect &cell);
    // The text area under the title of a text sample's panel.
    static QRect textRect(const QRect &cell);

signals:
    void cellClicked(int row);
    void deleteClicked(int row);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize m_base{100, 100};
    int m_columns = 1;
    int m_rows = 1;
    bool m_deleteMarks = false;
};

// A text sample's cell: its title, the "x" that deletes it and its text.
// Column 0 of the model holds the title, column 1 the text.
class TextSampleDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The sample pictures in memory: each picture's full path and the bytes of
// its file, with a small copy of the picture for the cells.
class SamplePictureModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int PathRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void append(const SamplePicture &picture);
    void removeAt(int row);
    void clear();
    SamplePicture picture(int row) const { return m_pictures.value(row); }
    QImage thumbnail(int row) const { return m_thumbs.value(row); }
    QStringList paths() const;

private:
    QList<SamplePicture> m_pictures;
    QList<QImage> m_thumbs;
};

// A sample picture's cell: the picture scaled to fit, on white.
class SamplePictureDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace quorvic

#pragma once

#include <QColor>
#include <QSet>
#include <QStyledItemDelegate>

class QTableView;

namespace quorvic {

// The two grids of call rows colour their cells a little differently.
enum class CallGridStyle {
    CallLog,     // the call log view: the current row white on dark green
    MemberCalls, // the record editor's call tab: the current row black on light green
};

struct CallCellColours
{
    QColor text;
    QColor background;
    bool operator==(const CallCellColours &) const = default;
};

// The colours of one cell of a call row: a marked row light yellow; the
// direction column (SUBAL) by direction ("수신" light yellow, "저장" silver,
// "걸기" green, "일반" white); the state column (GUBUN) rose with white text
// when the row has a recording; the member calls' number column blue; the
// current row's cells over everything.
CallCellColours call_cell_colours(CallGridStyle style, const QString &field, const QString &subal,
                                  const QString &gubun, const QString &recfile, bool marked, bool current);

// Draws a DataGrid of call rows with those colours; the fields in `bold`
// are drawn in bold (the number column).
class CallRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    CallRowDelegate(QTableView *view, CallGridStyle style, const QSet<QString> &bold = {});

    CallCellColours colours(const QModelIndex &index) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QTableView *m_view;
    CallGridStyle m_style;
    QSet<QString> m_bold;
};

} // namespace quorvic

/*
 * Shows one month of visit reservations as a read-only grid with seven day columns, starting on
 * Sunday. VisitCalendar keeps the shown month in m_date. The year and month buttons and combos
 * change it, selectLists then updates the combos with their signals blocked, and showMonth loads
 * the visit rows for that month and passes them with the year and month to build_month_rows.
 * MonthModel serves those rows to the view, and MonthCellDelegate paints each cell with colours
 * from month_cell_colours, adding the focus state. Setup waits for the first showEvent: it applies
 * the caller's date text, sets up the grid, loads the month and sizes the columns, and the combo
 * handlers do nothing before then.
 */
#include "organisation/windows/visit_calendar.h"

#include "base/clock.h"
#include "base/date_helpers.h"
#include "data/data_module.h"
#include "data/db_link.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/grid_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Header titles indexed by section, so index 0 (Sunday) titles column 0, which headerData's Sunday
// colouring also assumes.
const char *const kDayTitles[7] = {"일요일", "월요일", "화요일", "수요일", "목요일", "금요일", "토요일"};

// Builds a flat, parented tool button with an object name, text and tooltip; the constructor
// connects its clicked signal.
QToolButton *nav_button(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// ---------------------------------------------------------------- model

void MonthModel::setRows(const QList<MonthRow> &rows)
{
    // The reset tells attached views to drop their cached indexes, because the row count may
    // differ from one month to the next.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int MonthModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MonthModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 7;
}

QVariant MonthModel::data(const QModelIndex &index, int role) const
{
    // Returns nothing for indexes outside the current rows or beyond the seventh column, such as
    // an index left over from before a reset.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= 7)
        return {};
    const MonthRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A cell whose optional text is empty shows an empty string.
        return row.text[index.column()].value_or(QString());
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        QColor text, background;
        // The model always reports the unfocused colours; the delegate works out the focused ones
        // itself when it paints.
        month_cell_colours(row, index.column(), false, &text, &background);
        return role == Qt::ForegroundRole ? text : background;
    }
    case Qt::UserRole:
        // UserRole hands out the cell's oid entry as the row stores it.
        return row.oid[index.column()];
    default:
        return {};
    }
}

QVariant MonthModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside 0 to 6 fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= 7)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(kDayTitles[section]);
    case Qt::ForegroundRole:
        // Only Sunday (0) and Saturday (6) get white text, on their own backgrounds; weekday
        // headers keep the style's default colours.
        return section == 0 || section == 6 ? QVariant(QColor(Qt::white)) : QVariant();
    case Qt::BackgroundRole:
        return section == 0 ? QVariant(QColor(Qt::red)) : section == 6 ? QVariant(color_from_bgr(0xFF8080)) : QVariant();
    default:
        return {};
    }
}

MonthCellDelegate::MonthCellDelegate(QTableView *view, MonthModel *model)
    : QStyledItemDelegate(view), m_view(view), m_model(model)
{
}

void MonthCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A row past the model's rows paints nothing, not even a background.
    if (index.row() >= m_model->rows().size())
        return;
    // The current cell counts as focused even when it is not selected, so the keyboard position
    // stays visible.
    const bool focused = (option.state & QStyle::State_Selected) || m_view->currentIndex() == index;
    QColor text, background;
    month_cell_colours(m_model->rows().at(index.row()), index.column(), focused, &text, &background);
    painter->fillRect(option.rect, background);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The selected and focus states are cleared so the style draws no highlight of its own over
    // the computed background; the colours travel in the palette and the background brush instead.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opt.palette.setColor(QPalette::Text, text);
    opt.backgroundBrush = background;
    const QWidget *w = opt.widget;
    // Without a widget there is no style, so only the background fill is drawn.
    if (QStyle *style = w ? w->style() : nullptr)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

// ---------------------------------------------------------------- window

VisitCalendar::VisitCalendar(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVisit_month"));
    setWindowTitle(QStringLiteral("방문 일정 보기"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(1130, 651);
    const QDate today = Clock::today();
    // Starts on today; the first showEvent may replace this with the caller's date.
    m_date = {today.year(), today.month(), today.day()};

    auto *top = new QHBoxLayout;
    auto *sbYearBefore = nav_button(this, "sbYear_before", QStringLiteral("◀◀"), QStringLiteral("전년도"));
    auto *sbMonthBefore = nav_button(this, "sbMonth_before", QStringLiteral("◀"), QStringLiteral("전달"));
    auto *sbMonthNext = nav_button(this, "sbMonth_next", QStringLiteral("▶"), QStringLiteral("다음달"));
    auto *sbYearNext = nav_button(this, "sbYear_next", QStringLiteral("▶▶"), QStringLiteral("다음년도"));
    m_cbYear = new QComboBox(this);
    m_cbYear->setObjectName(QStringLiteral("cbYear"));
    m_cbYear->setEditable(true);
    // NoInsert keeps typed years out of the list, and four characters is the longest year text
    // that can be typed.
    m_cbYear->setInsertPolicy(QComboBox::NoInsert);
    m_cbYear->lineEdit()->setMaxLength(4);
    // Years outside the listed range can still be typed; selectLists then shows the year without a
    // list entry.
    for (int y = kFirstListedYear; y <= kLastListedYear; ++y)
        m_cbYear->addItem(QString::number(y));
    m_cbMonth = new QComboBox(this);
    m_cbMonth->setObjectName(QStringLiteral("cbMonth"));
    for (int m = 1; m <= 12; ++m)
        m_cbMonth->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    m_cbHLine = new QCheckBox(QStringLiteral("가로라인 출력"), this);
    m_cbHLine->setObjectName(QStringLiteral("cbHLine"));
    // The checkbox stays hidden, but its checked state still decides the grid lines here and in
    // showEvent.
    m_cbHLine->hide();
    top->addWidget(sbYearBefore);
    top->addWidget(sbMonthBefore);
    top->addWidget(m_cbYear);
    top->addWidget(new QLabel(QStringLiteral("년"), this));
    top->addWidget(m_cbMonth);
    top->addWidget(new QLabel(QStringLiteral("월"), this));
    top->addWidget(sbMonthNext);
    top->addWidget(sbYearNext);
    top->addWidget(m_cbHLine);
    top->addStretch();

    m_model = new MonthModel(this);
    m_rdgMonth = new QTableView(this);
    m_rdgMonth->setObjectName(QStringLiteral("rdgMonth"));
    m_rdgMonth->setModel(m_model);
    // The delegate is parented to the view and reads the model's rows directly to pick its
    // colours.
    m_rdgMonth->setItemDelegate(new MonthCellDelegate(m_rdgMonth, m_model));
    m_rdgMonth->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rdgMonth->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rdgMonth->verticalHeader()->hide();
    m_rdgMonth->verticalHeader()->setDefaultSectionSize(19);
    m_rdgMonth->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_rdgMonth->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font(QStringLiteral("굴림체"));
    font.setPixelSize(12);
    m_rdgMonth->setFont(font);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnMonth"));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, color_from_bgr(0xA6C1AF));
    panel->setPalette(pal);
    auto *pv = new QVBoxLayout(panel);
    pv->setContentsMargins(4, 4, 4, 4);
    pv->addWidget(m_rdgMonth);

    auto *bcmdClose = new QPushButton(QStringLiteral("닫기(&X)"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    bcmdClose->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(bcmdClose);

    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(panel, 1);
    v->addLayout(bottom);

    const DataModule *dm = DataModule::instance();
    // Without a DataModule the grid lines are on; otherwise they are on only when the setting
    // equals 1.
    m_cbHLine->setChecked(!dm || dm->settings().is_daily_grid_line_view == 1);
    m_rdgMonth->setShowGrid(m_cbHLine->isChecked());

    connect(sbYearBefore, &QToolButton::clicked, this, &VisitCalendar::sbYearBeforeClick);
    connect(sbMonthBefore, &QToolButton::clicked, this, &VisitCalendar::sbMonthBeforeClick);
    connect(sbMonthNext, &QToolButton::clicked, this, &VisitCalendar::sbMonthNextClick);
    connect(sbYearNext, &QToolButton::clicked, this, &VisitCalendar::sbYearNextClick);
    connect(m_cbYear, &QComboBox::currentTextChanged, this, &VisitCalendar::cbYearChange);
    // Filling both combos in this constructor already changes their current item; the handlers
    // ignore those changes until m_shown is set.
    connect(m_cbMonth, &QComboBox::currentIndexChanged, this, &VisitCalendar::cbMonthChange);
    connect(m_cbHLine, &QCheckBox::clicked, this, &VisitCalendar::cbHLineClick);
    connect(bcmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

void VisitCalendar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show sets up; a later show keeps the month the user moved to.
    if (m_shown)
        return;
    m_shown = true;
    // Only a 10-character text is tried: a "yyyy-mm-dd hh:mm:ss" text of 19 characters, or one
    // that does not parse, leaves today's month.
    if (m_dateText.size() == 10) {
        const QString normal = normalize_date(m_dateText);
        const QDate d = QDate::fromString(normal, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            m_date = {d.year(), d.month(), d.day()};
    }
    // The font and grid-line choice are applied again after setup_grid, so they are the settings
    // that remain after it runs.
    setup_grid(m_rdgMonth);
    QFont font(QStringLiteral("굴림체"));
    font.setPixelSize(12);
    m_rdgMonth->setFont(font);
    m_rdgMonth->setShowGrid(m_cbHLine->isChecked());
    // The month is loaded first and then the combos are updated with signals blocked, so no
    // handler loads it a second time.
    showMonth();
    selectLists();
    sizeColumns();
}

void VisitCalendar::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Column widths are recomputed from the view's width on each resize.
    sizeColumns();
}

void VisitCalendar::selectLists()
{
    // While the flag is cleared, cbYearChange returns even if a year signal gets past the blocker.
    m_yearEnabled = false;
    {
        const QSignalBlocker block(m_cbYear);
        const int at = m_cbYear->findText(QString::number(m_date.year));
        // findText returns -1 for a year outside the list, so only the edit text changes.
        if (at >= 0)
            m_cbYear->setCurrentIndex(at);
        m_cbYear->setEditText(QString::number(m_date.year));
    }
    m_yearEnabled = true;
    // The blocker keeps cbMonthChange from reloading; each caller runs showMonth itself.
    const QSignalBlocker block(m_cbMonth);
    m_cbMonth->setCurrentIndex(m_date.month - 1);
}

QList<VisitBooking> VisitCalendar::loadMonthVisits(const QString &month)
{
    QList<VisitBooking> out;
    DataModule *dm = DataModule::instance();
    // Without a DataModule the month is shown with no visits.
    if (!dm)
        return out;
    QSqlQuery q(dm->db());
    q.setForwardOnly(true);
    QSqlError e;
    // "yyyy-MM%" matches PDATE texts that begin with the month, so this depends on dates being
    // stored as yyyy-mm-dd. The rows come ordered by date, then hour, then minute.
    if (!run_statement(dm->db(), q,
                       QStringLiteral("SELECT id, oid, name, office, vname, pdate, ptimeh, ptimem \r\nFROM visit\r\n"
                                      "WHERE PDATE LIKE ? \r\nORDER BY pdate, ptimeh, ptimem"),
                       StatementKind::Read, [&month](QSqlQuery &b) { b.addBindValue(month + QLatin1Char('%')); },
                       &e)) {
        // On a failed read the user is warned and the month is shown empty.
        show_message(this, error_with_detail(QStringLiteral("방문 일정을 읽지 못했습니다."), e), {}, QMessageBox::Ok,
                     QMessageBox::Warning);
        return out;
    }
    // Columns 1 to 7 fill each VisitBooking in select order.
    while (q.next())
        out.append({q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                    q.value(5).toString(), q.value(6).toString(), q.value(7).toString()});
    return out;
}

void VisitCalendar::showMonth()
{
    // Every path below reaches restoreOverrideCursor, so the wait cursor is never left set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_date.cutDay();
    // The year is padded to four digits and the month to two, so month 3 gives "-03", which the
    // LIKE prefix matches.
    const QString month = QStringLiteral("%1-%2").arg(m_date.year, 4, 10, QLatin1Char('0')).arg(m_date.month, 2, 10, QLatin1Char('0'));
    m_model->setRows(build_month_rows(m_date.year, m_date.month, loadMonthVisits(month)));
    QApplication::restoreOverrideCursor();
}

// Each navigation button follows the same steps: move m_date, update the combos silently, then
// reload the month.
void VisitCalendar::sbMonthBeforeClick()
{
    m_date.previousMonth();
    selectLists();
    showMonth();
}

void VisitCalendar::sbMonthNextClick()
{
    m_date.nextMonth();
    selectLists();
    showMonth();
}

void VisitCalendar::sbYearBeforeClick()
{
    m_date.previousYear();
    selectLists();
    showMonth();
}

void VisitCalendar::sbYearNextClick()
{
    m_date.nextYear();
    selectLists();
    showMonth();
}

void VisitCalendar::cbYearChange()
{
    // Ignores changes made during selectLists and any made before the first show.
    if (!m_yearEnabled || !m_shown)
        return;
    // The month is reloaded only when setYearText accepts the text, so partly typed years do
    // nothing.
    if (m_date.setYearText(m_cbYear->currentText()))
        showMonth();
}

void VisitCalendar::cbMonthChange()
{
    if (!m_shown)
        return;
    // The list index plus one gives the month, for example index 2 gives month 3.
    m_date.month = m_cbMonth->currentIndex() + 1;
    m_date.cutDay();
    showMonth();
}

void VisitCalendar::cbHLineClick()
{
    m_rdgMonth->setShowGrid(m_cbHLine->isChecked());
    // The viewport is repainted so the change to the grid lines shows at once.
    m_rdgMonth->viewport()->update();
}

void VisitCalendar::sizeColumns()
{
    const std::array<int, 7> widths = month_column_widths(m_rdgMonth->width());
    for (int c = 0; c < 7; ++c)
        m_rdgMonth->setColumnWidth(c, std::max(10, widths[c]));
}

} // namespace quorvic

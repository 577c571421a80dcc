/*
 * Builds the member list window: a toolbar, the member grid above a bottom panel with a
 * cooperative summary and three detail pages (calls, education, cases), index tabs and a
 * quick-search bar. The member set's current row drives everything else: memberRowChanged and
 * afterWrite redraw the summary and whichever detail page is showing, and changing page first
 * stores pending detail edits. Every read of members goes through openMembers, which settles a
 * pending member edit, builds the statement with m_query, and reads either in place or aside, with
 * an aside read ending in searchSettled. Column placement, frozen columns, sort and panel sizes
 * are restored on first show and stored again on change or destruction. Telephony entries find or
 * add a member and open the record editor through a short single-shot timer.
 */
#include "members/windows/member_list.h"

#include "base/clock.h"
#include "base/profile_file.h"
#include "base/text_functions.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/login.h"
#include "data/office_record.h"
#include "data/record_set.h"
#include "members/column_file.h"
#include "members/windows/field_info_dialog.h"
#include "members/windows/small_dialogs.h"
#include "members/windows/member_search_dialog.h"
#include "members/windows/record_editor.h"
#include "members/windows/postal_code_lookup.h"
#include "admin/user_settings_dialog.h"
#include "messaging/recipient_items.h"
#include "messaging/windows/found_numbers_dialog.h"
#include "messaging/windows/message_composer.h"
#include "messaging/windows/send_target_dialog.h"
#include "organisation/course_counts.h"
#include "printing/print_dispatch.h"
#include "printing/print_rows.h"
#include "telephony/windows/dial_window.h"
#include "telephony/windows/unregistered_number_dialog.h"
#include "widgets/excel_export.h"
#include "platform/program_folder.h"
#include "settings/sort_settings.h"
#include "shell/view_registry.h"
#include "telephony/call_record.h"
#include "telephony/telephony_state.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/frozen_columns.h"
#include "members/windows/folder_dialogs.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"
#include "widgets/edit_end.h"
#include "widgets/reading_notice.h"

#include <QPointer>
#include <QSqlError>
#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace quorvic {

namespace {

// Two stores: the column file holds the grid's field settings for load_grid_columns and the
// field-info dialog, and the placement file holds one "position,width" entry per field, written by
// saveLayout.
const QString kColumnFile = QStringLiteral("griddata.fini");
const QString kPlacementFile = QStringLiteral("griddata.ini");
const QString kPlacementSection = QStringLiteral("NORMAL_DATA");
// kSelectedRow is the fill of selected member rows and of received call rows, kCurrentRow the fill
// of the current member row (with white text), and kDetailCurrent the current row of the detail
// grids.
const QColor kSelectedRow(255, 255, 128);
const QColor kCurrentRow(79, 138, 64);
const QColor kDetailCurrent(226, 239, 209);

// A column's place as "위치저장" keeps it: "visual position,width".
struct SavedPlacement
{
    std::optional<int> position;
    std::optional<int> width;
};

// The two parts are checked one by one. With 16 columns, "3,150" gives both; "20,150" gives only
// the width, since position 20 is out of range; "3,3000" gives only the position. A missing entry
// splits into one part, so nothing is returned.
SavedPlacement saved_placement(const ProfileFile &ini, const QString &field, int columns)
{
    SavedPlacement p;
    const QStringList parts = ini.readString(kPlacementSection, field).split(QLatin1Char(','));
    if (parts.size() != 2)
        return p;
    bool okPos = false;
    bool okWidth = false;
    const int pos = parts.at(0).toInt(&okPos);
    const int width = parts.at(1).toInt(&okWidth);
    if (okWidth && width > 0 && width < 2000)
        p.width = width;
    if (okPos && pos >= 0 && pos < columns)
        p.position = pos;
    return p;
}

// Vertical centring is always added to the given horizontal alignment.
GridColumn column(const char *field, const QString &title, int width, Qt::Alignment align = Qt::AlignLeft)
{
    GridColumn c(QString::fromLatin1(field), title, width);
    c.alignment = align | Qt::AlignVCenter;
    return c;
}

// A width of 0 means apply_widths leaves that column at the grid's default; SEX and MEMO have 0,
// and buildUi hides MEMO.
QList<GridColumn> member_columns()
{
    return {column("SELEC", QStringLiteral("√"), 16, Qt::AlignHCenter),
            column("NAME", QStringLiteral("이름"), 124),
            column("SEX", QStringLiteral("성"), 0, Qt::AlignHCenter),
            column("AGE", QStringLiteral("연령"), 49),
            column("HPHONE", QStringLiteral("휴대폰"), 102, Qt::AlignRight),
            column("TEL1", QStringLiteral("전화"), 111, Qt::AlignRight),
            column("EMAIL", QStringLiteral("E-MAIL"), 197),
            column("BIRTHDAY", QStringLiteral("생일"), 90, Qt::AlignHCenter),
            column("OFFICE", QStringLiteral("소속"), 124),
            column("DUTY", QStringLiteral("직책"), 74),
            column("ADDR", QStringLiteral("소재지(구)"), 199),
            column("EDATE", QStringLiteral("수정일"), 99),
            column("WDATE", QStringLiteral("등록일"), 97),
            column("MEMO", QStringLiteral("MEMO"), 0),
            column("SDPATH", QStringLiteral("상담경로"), 89, Qt::AlignHCenter),
            column("SDUSER", QStringLiteral("문의주체"), 82, Qt::AlignHCenter)};
}

// Columns with width 0 are skipped, so they keep whatever width the grid gave them.
void apply_widths(DataGrid *grid)
{
    const QList<GridColumn> cols = grid->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).width > 0)
            grid->setColumnWidth(i, cols.at(i).width);
}

// Cells of the case page's flag columns: "O" for "T".
class PrecedentDelegate : public QStyledItemDelegate
{
public:
    PrecedentDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    // The grid's current row decides the fill, not the selection. Flag columns show only an "O"
    // for "T" and stay blank for any other value; every other column is drawn by the style with
    // the selection and focus states removed, so the plain fill shows through.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString field = index.data(GridModel::FieldNameRole).toString();
        const bool current = m_grid->currentIndex().row() == index.row();
        p->fillRect(option.rect, current ? kDetailCurrent : QColor(Qt::white));
        if (field.contains(QLatin1String("NECESSITY")) || field.contains(QLatin1String("PGUBUN"))) {
            if (index.data().toString() == QLatin1String("T")) {
                p->setPen(Qt::black);
                // The mark is placed by hand, 4 px left of the cell centre, with its baseline one
                // ascent plus 3 px below the top.
                p->drawText(option.rect.left() + option.rect.width() / 2 - 4,
                            option.rect.top() + 3 + option.fontMetrics.ascent(), QStringLiteral("O"));
            }
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        opt.palette.setColor(QPalette::Text, Qt::black);
        opt.backgroundBrush = current ? kDetailCurrent : QColor(Qt::white);
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    }

private:
    DataGrid *m_grid;
};

// The call page: the direction and kind columns in their colours.
class CallDelegate : public QStyledItemDelegate
{
public:
    CallDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    // SUBAL sets the fill by its value, and GUBUN "녹취" turns the text red. The current row
    // overrides both with black on kDetailCurrent, so a recorded call loses its red while it is
    // current.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString field = index.data(GridModel::FieldNameRole).toString();
        const QString v = index.data().toString();
        QColor text = Qt::black;
        QColor back = Qt::white;
        if (field == QLatin1String("SUBAL")) {
            if (v == QStringLiteral("수신"))
                back = kSelectedRow;
            else if (v == QStringLiteral("저장"))
                back = QColor(192, 192, 192);
            else if (v == QStringLiteral("걸기"))
                back = QColor(0, 217, 0);
        }
        if (field == QLatin1String("GUBUN") && v == QStringLiteral("녹취"))
            text = Qt::red;
        if (m_grid->currentIndex().row() == index.row()) {
            text = Qt::black;
            back = kDetailCurrent;
        }
        p->fillRect(option.rect, back);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        opt.palette.setColor(QPalette::Text, text);
        opt.backgroundBrush = back;
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    }

private:
    DataGrid *m_grid;
};

// The member grid selects whole rows: moving to a row never scrolls it
// sideways (the frozen columns and the chosen left column stay put).
class MemberGrid : public DataGrid
{
public:
    using DataGrid::DataGrid;
    // Only the vertical part of the base scroll survives: the horizontal position is read before
    // it and written back after it.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        const int left = horizontalScrollBar()->value();
        DataGrid::scrollTo(index, hint);
        horizontalScrollBar()->setValue(left);
    }
};

// Every button starts disabled; each caller enables the ones it uses.
QToolButton *tool_button(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(72, 44);
    b->setEnabled(false);
    return b;
}

} // namespace

// ---------------------------------------------------------------- cell colours

MemberCellDelegate::MemberCellDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// The current row comes first (white on kCurrentRow), then selection (SELEC gets the button face,
// any other column kSelectedRow), then the per-field colours of the settings. Any field not listed
// stays black on white.
void MemberCellDelegate::cellColors(const QModelIndex &index, QColor *text, QColor *background) const
{
    *text = Qt::black;
    *background = Qt::white;
    const QString field = index.data(GridModel::FieldNameRole).toString();
    const QColor face = m_grid->palette().color(QPalette::Button);
    if (m_grid->currentIndex().isValid() && m_grid->currentIndex().row() == index.row()) {
        *text = Qt::white;
        *background = kCurrentRow;
        return;
    }
    if (m_grid->isRowSelected(index.row())) {
        *background = field == QLatin1String("SELEC") ? face : kSelectedRow;
        return;
    }
    // Built once; its defaults are used when there is no DataModule to take colours from.
    static const ProgramSettings defaults;
    const ProgramSettings &s = DataModule::instance() ? DataModule::instance()->settings() : defaults;
    // The settings hold colours as integers in BGR order, which color_from_bgr turns into QColor.
    auto pair = [&](int fore, int back) {
        *text = color_from_bgr(quint32(fore));
        *background = color_from_bgr(quint32(back));
    };
    if (field == QLatin1String("SELEC"))
        *background = face;
    else if (field == QLatin1String("NAME"))
        pair(s.NAME_FCOLOR, s.NAME_BCOLOR);
    else if (field == QLatin1String("OFFICE"))
        pair(s.OFFICE_FCOLOR, s.OFFICE_BCOLOR);
    else if (field == QLatin1String("HPHONE"))
        pair(s.HPHONE_FCOLOR, s.HPHONE_BCOLOR);
    else if (field == QLatin1String("TEL1"))
        pair(s.TELH_FCOLOR, s.TELH_BCOLOR);
}

// The cell is filled before the style draws it, and the selection and focus states are removed, so
// the style's own highlight cannot cover the colours from cellColors. With no widget in the option
// only the fill is painted.
void MemberCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QColor text;
    QColor background;
    cellColors(index, &text, &background);
    painter->fillRect(option.rect, background);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opt.palette.setColor(QPalette::Text, text);
    opt.palette.setColor(QPalette::WindowText, text);
    opt.backgroundBrush = background;
    if (const QWidget *w = opt.widget)
        w->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

// ---------------------------------------------------------------- window

MemberList::MemberList(QWidget *parent)
    : QWidget(parent), m_dm(DataModule::instance()),
      m_query(m_dm ? m_dm->db() : QSqlDatabase()), m_rules(m_dm)
{
    setObjectName(QStringLiteral("frmListdata"));
    setAttribute(Qt::WA_InputMethodEnabled);
    const QSqlDatabase db = m_dm ? m_dm->db() : QSqlDatabase();
    // All four sets share the one connection. The member set writes the member table by ID, and
    // m_rules.attach runs afterWrite after each write it makes.
    m_fqrData = new RecordSet(db, this);
    // The number of rows of a large result comes before its keys.
    m_fqrData->setCountAtOnce(true);
    m_fqrData->setObjectName(QStringLiteral("fqrData"));
    m_fqrData->setTable(kMemberTable);
    m_fqrData->setKeyColumn(QStringLiteral("ID"));
    m_rules.attach(*m_fqrData, [this] { afterWrite(); });
    m_fqrCti = new RecordSet(db, this);
    m_fqrCti->setObjectName(QStringLiteral("fqrCti"));
    m_fqrCti->setTable(QStringLiteral("cti"));
    m_fqrCti->setKeyColumn(QStringLiteral("ID"));
    // The list only shows calls; calls are written from the record editor.
    m_fqrCti->setReadOnly(true);
    m_fqrEducation = new RecordSet(db, this);
    m_fqrEducation->setObjectName(QStringLiteral("fqrEducation"));
    m_fqrEducation->setTable(QStringLiteral("edumembers"));
    m_fqrEducation->setCutToColumnWidth(true);
    m_fqrPrecedent = new RecordSet(db, this);
    m_fqrPrecedent->setObjectName(QStringLiteral("fqrPrecedent"));
    m_fqrPrecedent->setTable(QStringLiteral("precedent"));
    m_fqrPrecedent->setCutToColumnWidth(true);

    const SessionUser &user = session_user();
    // The user's rights and data scope on every set this window writes.
    set_update_options(m_fqrData, user);
    // A member's detail rows follow that member's write scope, not their own.
    for (RecordSet *detail : {m_fqrEducation, m_fqrPrecedent}) {
        set_update_options(detail, user, DataScope::None);
        guard_member_details(*detail);
    }
    // A completion mark changed in the course page counts in its course.
    m_fqrEducation->setAfterPost([this](RecordSet &r) {
        QString error;
        const QString course = r.text(QStringLiteral("EDUCATIONOID"));
        if (!course.isEmpty() && !recount_course(r.database(), course, QString(), &error))
            show_message(this, QStringLiteral("교육 이수 인원을 고치지 못했습니다.\n") + error, {}, QMessageBox::Ok,
                         QMessageBox::Warning);
    });

    // Must come before the connections below, because their handlers reach the grids, panels and
    // timers that buildUi creates.
    buildUi();
    // The telephony entries open the editor from this timer, after the
    // event that called them has been handled.
    m_timEdit = new QTimer(this);
    m_timEdit->setObjectName(QStringLiteral("timEdit"));
    // A single shot of 100 ms, so several starts in a row open the editor only once, after the
    // event that started them has returned.
    m_timEdit->setInterval(100);
    m_timEdit->setSingleShot(true);
    connect(m_timEdit, &QTimer::timeout, this, [this] { sbEditClick(); });
    // Registered with the module so other windows can find this list.
    if (m_dm)
        m_dm->forms().frmListdata = this;

    connect(m_fqrData, &RecordSet::currentRowChanged, this, [this] { memberRowChanged(); });
    follow_record_count(this, m_fqrData);
    // A search read aside settles once the set has taken its first page or
    // closed without it; the rest of the open runs after the set's signal.
    connect(m_fqrData, &RecordSet::resetDone, this, [this] {
        // The signal can arrive while the first page is still being read; only a pending search
        // whose first page is done is settled, and it is settled one event-loop turn later.
        if (m_searchPending && !m_fqrData->isReadingFirstPage())
            QTimer::singleShot(0, this, [this] { searchSettled(); });
    });
    m_readingShown = new QTimer(this);
    m_readingShown->setSingleShot(true);
    m_readingShown->setInterval(500);
    // The notice appears only if the first page is still being read after 500 ms, so a fast search
    // shows none.
    connect(m_readingShown, &QTimer::timeout, this, [this] {
        if (m_fqrData->isReadingFirstPage())
            m_readingNotice = std::make_unique<ReadingNotice>(m_rdgData);
    });
    // Back in Browse after a post or cancel, the panels are drawn again for the row as it now
    // stands.
    connect(m_fqrData, &RecordSet::stateChanged, this, [this](RecordState s) {
        if (s == RecordState::Browse)
            memberRowChanged();
    });
}

MemberList::~MemberList()
{
    // Settings are stored only once formShow has loaded them, so a window that never showed leaves
    // them as they were.
    if (m_dm && m_shown) {
        ProgramSettings &s = m_dm->settings();
        s.list_pnbottom_height = m_pnBottom->height();
        s.list_pc_mode = m_pcMode->currentIndex();
        s.list_fixed_col = fixedColumns();
        save_list_settings(s);
    }
    // The detail sets go before the grids that show them.
    m_fqrCti->close();
    m_fqrData->close();
}

void MemberList::buildUi()
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    outer->addWidget(buildToolbar());

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    QLabel *header = make_window_title(this, QStringLiteral("◈ 상담자 리스트  ◈"));
    column->addWidget(header);

    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setObjectName(QStringLiteral("Splitter1"));
    // MemberGrid keeps the horizontal scroll when the current row changes.
    m_rdgData = new MemberGrid(m_split);
    m_rdgData->setObjectName(QStringLiteral("rdgData"));
    m_rdgData->setRecordSet(m_fqrData);
    m_rdgData->gridModel()->setColumns(member_columns());
    m_rdgData->setItemDelegate(new MemberCellDelegate(m_rdgData));
    m_rdgData->setColumnHidden(m_rdgData->columnOfField(QStringLiteral("MEMO")), true);
    // Sections can be moved by dragging; each move is stored at once by the sectionMoved handler
    // below.
    m_rdgData->horizontalHeader()->setSectionsMovable(true);
    m_rdgData->horizontalHeader()->setSectionsClickable(true);
    m_rdgData->horizontalHeader()->setHighlightSections(false);
    m_rdgData->setContextMenuPolicy(Qt::CustomContextMenu);
    apply_widths(m_rdgData);
    m_frozen = new FrozenColumns(m_rdgData);
    // The filter on the grid handles keys; the filter on its viewport tracks mouse presses and
    // releases for the left-column handling.
    m_rdgData->installEventFilter(this);
    m_rdgData->viewport()->installEventFilter(this);
    connect(m_rdgData, &QAbstractItemView::doubleClicked, this, &MemberList::sbEditClick);
    // The left column is remembered when the user scrolls, not when a click
    // scrolls a cell into view.
    connect(m_rdgData->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_mouseDown)
            m_leftColumn = m_frozen->leftColumn();
    });
    // Clicks on the frozen overlay's header sort as well, so the frozen columns can be sorted too.
    connect(m_rdgData->horizontalHeader(), &QHeaderView::sectionClicked, this, &MemberList::rdgDataTitleClick);
    connect(m_frozen->overlay()->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &MemberList::rdgDataTitleClick);
    // m_columnMoved makes rdgDataTitleClick treat the next title click as the end of a move: it
    // saves again and does not sort.
    connect(m_rdgData->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        m_columnMoved = true;
        saveLayout();
    });
    connect(m_rdgData, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_pmMain->popup(m_rdgData->viewport()->mapToGlobal(at)); });
    m_split->addWidget(m_rdgData);
    m_split->addWidget(buildBottom());
    // The grid takes all spare height; the bottom panel keeps its size until the user drags the
    // splitter.
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    column->addWidget(m_split, 1);

    m_tsIndex = new QTabBar(this);
    m_tsIndex->setObjectName(QStringLiteral("tsIndex"));
    m_tsIndex->setShape(QTabBar::RoundedSouth);
    m_tsIndex->setExpanding(false);
    m_tsIndex->setUsesScrollButtons(true);
    m_tsIndex->setDrawBase(false);
    for (const QString &t : member_index_tabs(kAllRowsTab))
        m_tsIndex->addTab(t);
    // m_tabSilent lets code change the tab without running a search.
    connect(m_tsIndex, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_tabSilent)
            tsIndexChange(index);
    });
    column->addWidget(m_tsIndex);
    column->addWidget(buildSearchBar());
    outer->addLayout(column, 1);

    // The grid's popup menu; the commands of other windows stay off until
    // those windows exist.
    m_pmMain = new QMenu(this);
    m_pmMain->setObjectName(QStringLiteral("pmMain"));
    // An item with a key also gets that key as a shortcut of the window, active while the list or
    // any child of it has focus, so the key works without the menu being open.
    auto item = [this](const char *name, const QString &text, const QKeySequence &key, bool enabled,
                       std::function<void()> run) {
        QAction *a = m_pmMain->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        a->setEnabled(enabled);
        if (run)
            connect(a, &QAction::triggered, this, run);
        return a;
    };
    const SessionUser &user = session_user();
    // The Insert and Delete items are shown only to users with write or delete rights; the
    // commands they run check those rights again.
    item("pmAppend", QStringLiteral("등록"), QKeySequence(Qt::Key_Insert), true, [this] { sbAppendClick(); })
        ->setVisible(user.WRITEOK == 1);
    // Enter is handled in eventFilter rather than by a shortcut.
    item("pmEdit", QStringLiteral("수정"), {}, true, [this] { sbEditClick(); }); // Enter in the grid
    item("pmDelete", QStringLiteral("삭제"), QKeySequence(Qt::Key_Delete), true, [this] { sbDeleteClick(); })
        ->setVisible(user.DELETEOK == 1);
    m_pmMain->addSeparator();
    item("N2", QStringLiteral("검색"), QKeySequence(Qt::Key_F4), true, [this] { sbSeekviewClick(); });
    m_pmMain->addSeparator();
    item("N5", QStringLiteral("현재 자료 선택/해제 (Space Key)"), {}, true, [this] { toggleMark(); });
    item("N6", QStringLiteral("전체 자료 선택"), {}, true, [this] { N6Click(true); });
    item("N7", QStringLiteral("전체 자료 선택해제"), {}, true, [this] { N6Click(false); });
    m_pmMain->addSeparator();
    item("nnHangup", QStringLiteral("전화 걸기"), {}, true, [this] { nnHangupClick(); });
    item("nnSms", QStringLiteral("휴대폰 문자 보내기"), {}, true, [this] { tbSmsClick(); });
    item("nnToExcel", QStringLiteral("Ms Excel 파일로 자료 저장"), {}, true, [this] { nnToExcelClick(); })
        ->setVisible(user.DUTY == 1);
    // The print item is hidden; its Alt+P still prints while the grid has
    // the focus.
    item("N19", QStringLiteral("인쇄"), {}, true, [this] { sbPrintClick(); })->setVisible(false);
    // A WidgetShortcut on the grid: Alt+P prints only while the grid itself has focus.
    auto *altP = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_P), m_rdgData);
    altP->setObjectName(QStringLiteral("N19Shortcut"));
    altP->setContext(Qt::WidgetShortcut);
    connect(altP, &QShortcut::activated, this, [this] { sbPrintClick(); });
    m_pmMain->addSeparator();
    // clearInputs leaves the district box as it is, so its text still goes into the search that
    // follows.
    item("N22", QStringLiteral("모두보기"), {}, true, [this] {
        clearSearch();
        searchByInputs();
    });
    item("nnVisible", QStringLiteral("필드 정보 설정( 숨김/보이기)"), {}, true, [this] { nnVisibleClick(); });
    item("N15", QStringLiteral("리스트 왼쪽 고정 컬럼 설정"), {}, true, [this] { N15Click(); });
    item("N1", QStringLiteral("위치저장"), {}, true, [this] { N1Click(); });
}

QWidget *MemberList::buildToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnTool"));
    auto *v = new QVBoxLayout(bar);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    const SessionUser &user = session_user();
    auto *append = tool_button(bar, "sbAppend", QStringLiteral("등록"), QStringLiteral("등록"));
    append->setVisible(user.WRITEOK == 1);
    append->setEnabled(true);
    connect(append, &QToolButton::clicked, this, &MemberList::sbAppendClick);
    v->addWidget(append);
    auto *editButton = tool_button(bar, "sbEdit", QStringLiteral("수정"), QStringLiteral("수정"));
    editButton->setEnabled(true);
    connect(editButton, &QToolButton::clicked, this, &MemberList::sbEditClick);
    v->addWidget(editButton);
    auto *del = tool_button(bar, "sbDelete", QStringLiteral("자료삭제"), QStringLiteral("삭제"));
    del->setVisible(user.DELETEOK == 1);
    del->setEnabled(true);
    connect(del, &QToolButton::clicked, this, &MemberList::sbDeleteClick);
    v->addWidget(del);
    auto *print = tool_button(bar, "sbPrint", QStringLiteral("프린트"), QStringLiteral("프린트"));
    print->setVisible(false);
    print->setEnabled(true);
    connect(print, &QToolButton::clicked, this, &MemberList::sbPrintClick);
    v->addWidget(print);
    auto *seek = tool_button(bar, "sbSeekview", QStringLiteral("검색"), QStringLiteral("검색"));
    seek->setEnabled(true);
    connect(seek, &QToolButton::clicked, this, &MemberList::sbSeekviewClick);
    v->addWidget(seek);
    // Not added to the layout and never shown; only its clicked signal is used.
    auto *seekRun = new QToolButton(bar); // runs the search from a shortcut elsewhere
    seekRun->setObjectName(QStringLiteral("btnSeekrun"));
    seekRun->setVisible(false);
    connect(seekRun, &QToolButton::clicked, this, &MemberList::sbSeekviewClick);
    auto *sms = tool_button(bar, "tbSms", QStringLiteral("휴대폰\n문자보내기"), QStringLiteral("휴대폰\r\n문자보내기"));
    sms->setEnabled(true);
    connect(sms, &QToolButton::clicked, this, &MemberList::tbSmsClick);
    v->addWidget(sms);
    auto *excel = tool_button(bar, "tbToExcel", QStringLiteral("MsExcel \n파일로 저장"), QStringLiteral("MsExcel \r\n파일로 저장"));
    excel->setVisible(user.DUTY == 1);
    excel->setEnabled(true);
    connect(excel, &QToolButton::clicked, this, &MemberList::nnToExcelClick);
    v->addWidget(excel);
    auto *config = tool_button(bar, "sbConfig", QStringLiteral("환경설정"), QStringLiteral("환경설정"));
    config->setEnabled(true);
    connect(config, &QToolButton::clicked, this, &MemberList::sbConfigClick);
    v->addWidget(config);
    v->addStretch();
    return bar;
}

QWidget *MemberList::buildBottom()
{
    m_pnBottom = new QWidget(m_split);
    m_pnBottom->setObjectName(QStringLiteral("pnBottom"));
    auto *h = new QHBoxLayout(m_pnBottom);
    h->setContentsMargins(0, 0, 0, 0);

    m_pnManinfo = new QWidget(m_pnBottom);
    m_pnManinfo->setObjectName(QStringLiteral("pnManinfo"));
    // The summary panel has a fixed width of 230 px; formShow hides it when the top window is 1024
    // px wide or less.
    m_pnManinfo->setFixedWidth(230);
    auto *form = new QFormLayout(m_pnManinfo);
    form->setContentsMargins(4, 2, 4, 2);
    form->setVerticalSpacing(1);
    const QList<QPair<const char *, QString>> labels{
        {"labOffice", QStringLiteral("조합명")},       {"labOfficegubun", QStringLiteral("조합 구분")},
        {"labYoohung", QStringLiteral("조합 유형")},   {"labGubun", QStringLiteral("설립 구분")},
        {"labStep", QStringLiteral("설립 단계")},      {"labMembers", QStringLiteral("조합원 수")},
        {"labMkdate", QStringLiteral("설립예정일")},   {"labEducation", QStringLiteral("교육 이수")}};
    for (const auto &[name, caption] : labels) {
        auto *value = new QLabel(m_pnManinfo);
        value->setObjectName(QLatin1String(name));
        value->setStyleSheet(QStringLiteral("color: #000080"));
        form->addRow(caption, value);
        // Kept by object name so that showOfficeSummary can set each value by name.
        m_officeLabels.insert(QLatin1String(name), value);
    }
    h->addWidget(m_pnManinfo);

    m_pcMode = new QTabWidget(m_pnBottom);
    m_pcMode->setObjectName(QStringLiteral("pcMode"));
    m_pcMode->setTabPosition(QTabWidget::South);

    // The page order matters: openDetailTab maps index 0 to calls, 1 to education and 2 to cases,
    // and formShow bounds the stored page to 0..2.
    auto *tsCti = new QWidget;
    tsCti->setObjectName(QStringLiteral("tsCti"));
    auto *ch = new QHBoxLayout(tsCti);
    ch->setContentsMargins(0, 0, 0, 0);
    m_rdgCti = new DataGrid(tsCti);
    m_rdgCti->setObjectName(QStringLiteral("rdgCti"));
    m_rdgCti->setRecordSet(m_fqrCti);
    m_rdgCti->gridModel()->setColumns({column("SUBAL", QStringLiteral("수/발"), 48),
                                       column("GUBUN", QStringLiteral("구분"), 46),
                                       column("CSTIME", QStringLiteral("통화/등록일"), 130),
                                       column("SDMODE", QStringLiteral("상담방식"), 58),
                                       column("SDSTEP", QStringLiteral("문의단계"), 62),
                                       column("SDLEVEL", QStringLiteral("문의수준"), 60),
                                       column("SDYOOHUNG", QStringLiteral("문의유형"), 65)});
    m_rdgCti->setItemDelegate(new CallDelegate(m_rdgCti));
    apply_widths(m_rdgCti);
    ch->addWidget(m_rdgCti, 3);
    auto memoBox = [tsCti](const char *name, const QString &title, QPlainTextEdit **memo) {
        auto *box = new QWidget(tsCti);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addWidget(new QLabel(title, box));
        *memo = new QPlainTextEdit(box);
        (*memo)->setObjectName(QLatin1String(name));
        (*memo)->setReadOnly(true);
        v->addWidget(*memo);
        return box;
    };
    ch->addWidget(memoBox("dbmMemo1", QStringLiteral("문의"), &m_memo1), 2);
    ch->addWidget(memoBox("dbmMemo2", QStringLiteral("답변"), &m_memo2), 2);
    // The memos follow the call set's current row, using the lower-case names that openMemberCalls
    // selects.
    connect(m_fqrCti, &RecordSet::currentRowChanged, this, [this] {
        m_memo1->setPlainText(m_fqrCti->text(QStringLiteral("memo1")));
        m_memo2->setPlainText(m_fqrCti->text(QStringLiteral("memo2")));
    });
    m_pcMode->addTab(tsCti, QStringLiteral("통화/상담"));

    auto *tsEducation = new QWidget;
    tsEducation->setObjectName(QStringLiteral("tsEducation"));
    auto *ev = new QVBoxLayout(tsEducation);
    ev->setContentsMargins(0, 0, 0, 0);
    m_rdgEducation = new DataGrid(tsEducation);
    m_rdgEducation->setObjectName(QStringLiteral("rdgEducation"));
    m_rdgEducation->setRecordSet(m_fqrEducation);
    QList<GridColumn> edu{column("EGUBUN", QStringLiteral("구분"), 56), column("EMODE", QStringLiteral("내방"), 65),
                          column("ISPASS", QStringLiteral("이수"), 56), column("ETITLE", QStringLiteral("강의명"), 323),
                          column("EINSTRUCTOR", QStringLiteral("강사"), 84),
                          column("EDUDATE", QStringLiteral("일자"), 93), column("EDUTIME", QStringLiteral("시간"), 50),
                          column("DEPOSIT", QStringLiteral("입금"), 0), column("EPOINT", QStringLiteral("평점"), 58),
                          column("EWHERE", QStringLiteral("장소"), 234)};
    // EMODE, EINSTRUCTOR and EWHERE come from the joined course table, so they are read-only;
    // every other education column can be edited in the grid.
    for (GridColumn &c : edu)
        c.readOnly = c.field == QLatin1String("EMODE") || c.field == QLatin1String("EINSTRUCTOR")
                     || c.field == QLatin1String("EWHERE");
    m_rdgEducation->gridModel()->setColumns(edu);
    m_rdgEducation->gridModel()->setEditable(true);
    m_rdgEducation->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    apply_widths(m_rdgEducation);
    ev->addWidget(m_rdgEducation);
    m_pcMode->addTab(tsEducation, QStringLiteral("교육 신청/이수"));

    auto *tsPrecedent = new QWidget;
    tsPrecedent->setObjectName(QStringLiteral("tsPrecedent"));
    auto *pv = new QVBoxLayout(tsPrecedent);
    pv->setContentsMargins(0, 0, 0, 0);
    m_rdgPrecedent = new DataGrid(tsPrecedent);
    m_rdgPrecedent->setObjectName(QStringLiteral("rdgPrecedent"));
    m_rdgPrecedent->setRecordSet(m_fqrPrecedent);
    QList<GridColumn> prec{column("WDATE", QStringLiteral("등록일"), 86)};
    // Only the registration date is read-only; each flag column is 60 px wide, centred, and drawn
    // by PrecedentDelegate.
    prec.first().readOnly = true;
    const QList<QPair<const char *, QString>> flags{
        {"PGUBUN1", QStringLiteral("시사점")},     {"PGUBUN2", QStringLiteral("관심사례")},
        {"PGUBUN3", QStringLiteral("제도이슈")},   {"PGUBUN4", QStringLiteral("자문의뢰")},
        {"NECESSITY1", QStringLiteral("교육")},    {"NECESSITY2", QStringLiteral("컨설팅")},
        {"NECESSITY3", QStringLiteral("세무/회계")}, {"NECESSITY4", QStringLiteral("인사노무")},
        {"NECESSITY5", QStringLiteral("법률법무")}, {"NECESSITY6", QStringLiteral("자금조달")}};
    for (const auto &[field, title] : flags)
        prec << column(field, title, 60, Qt::AlignHCenter);
    m_rdgPrecedent->gridModel()->setColumns(prec);
    m_rdgPrecedent->gridModel()->setEditable(true);
    m_rdgPrecedent->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_rdgPrecedent->setItemDelegate(new PrecedentDelegate(m_rdgPrecedent));
    apply_widths(m_rdgPrecedent);
    pv->addWidget(m_rdgPrecedent);
    m_pcMode->addTab(tsPrecedent, QStringLiteral("사례관리"));

    // A detail edit that cannot be stored is reported, but the new page is opened all the same.
    connect(m_pcMode, &QTabWidget::currentChanged, this, [this] {
        // A pending change of the page left is stored first.
        for (RecordSet *detail : {m_fqrEducation, m_fqrPrecedent}) {
            if (!detail->finishEdit())
                show_message(this, detail->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        }
        openDetailTab();
    });
    h->addWidget(m_pcMode, 1);
    return m_pnBottom;
}

QWidget *MemberList::buildSearchBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnSearch"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(2, 0, 2, 2);
    auto add = [bar, h](const QString &label, QWidget *input, int width) {
        h->addWidget(new QLabel(label, bar));
        input->setFixedWidth(width);
        h->addWidget(input);
    };
    m_edName = new QLineEdit(bar);
    m_edName->setObjectName(QStringLiteral("edName"));
    m_edName->setMaxLength(30);
    m_edTel = new QLineEdit(bar);
    m_edTel->setObjectName(QStringLiteral("edTel"));
    // The phone box takes at most 9 characters, so only part of a number can be searched for.
    m_edTel->setMaxLength(9);
    m_cbGu = new QComboBox(bar);
    m_cbGu->setObjectName(QStringLiteral("cbGu"));
    m_cbGu->setEditable(true);
    m_cbGu->lineEdit()->setMaxLength(20);
    m_cbUser = new QComboBox(bar);
    m_cbUser->setObjectName(QStringLiteral("cbUser"));
    m_cbUser->setEditable(true);
    m_cbUser->lineEdit()->setMaxLength(20);
    add(QStringLiteral("이름 / 소속"), m_edName, 140);
    add(QStringLiteral("☏"), m_edTel, 90);
    add(QStringLiteral("소재지(구)"), m_cbGu, 110);
    add(QStringLiteral("담당"), m_cbUser, 110);
    h->addStretch();
    // The combos' own line edits are filtered too, because they receive the keys and focus;
    // eventFilter maps them back to their combos.
    for (QWidget *w : {static_cast<QWidget *>(m_edName), static_cast<QWidget *>(m_edTel),
                       static_cast<QWidget *>(m_cbGu), static_cast<QWidget *>(m_cbUser)}) {
        w->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->lineEdit()->installEventFilter(this);
    }
    // Picking a user from the list searches at once; typed inputs search on Enter.
    connect(m_cbUser, &QComboBox::activated, this, [this] { searchByInputs(); });
    return bar;
}

// ---------------------------------------------------------------- show

void MemberList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // formShow runs only on the first show; later shows keep the rows and layout as they are.
    if (!m_shown) {
        m_shown = true;
        formShow();
    }
}

void MemberList::closeEvent(QCloseEvent *event)
{
    // A member being added or changed here ends with the list. A save of it
    // whose answer was lost is settled first and what that found is said;
    // while it can't be, the list stays with the member in it.
    if (!end_edit(this, m_fqrData)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    // The base handler may still reject the close, in which case the search is left running.
    if (!event->isAccepted())
        return;
    // A closed list's search is of use to no one: it ends, on the server
    // too, and tells the window (now another view's) nothing.
    m_searchPending = false;
    m_readingShown->stop();
    m_readingNotice.reset();
    m_fqrData->stopReading();
}

void MemberList::formShow()
{
    QWidget *top = window();
    // The summary panel is hidden only when the list sits inside a top window no wider than 1024
    // px.
    if (top && top != this && top->width() <= 1024)
        m_pnManinfo->hide();
    if (m_dm)
        load_list_settings(m_dm->settings());
    initIndexTabs();
    const ProgramSettings *s = m_dm ? &m_dm->settings() : nullptr;
    const int bottom = s ? s->list_pnbottom_height : 150;
    // The bottom panel takes its stored height (150 px without settings) and the grid gets the
    // rest, but at least 100 px. For example, a 600 px window with 150 stored gives 450 and 150.
    m_split->setSizes({qMax(100, height() - bottom), bottom});
    // Placement comes before the frozen columns and the column file, and the overlay is synced
    // after each, so the frozen copy matches the final order and widths.
    restoreLayout();
    setFixedColumns(s ? s->list_fixed_col : 0);
    load_grid_columns(m_rdgData, kColumnFile);
    m_frozen->sync();
    clearSearch();
    setup_grid(m_rdgData);
    {
        // The phone columns grow to a whole number from their design width;
        // a width the user saved stays as saved, narrower too.
        const ProfileFile placement(system_path(kPlacementFile));
        QStringList phones;
        for (const QString &field : {QStringLiteral("HPHONE"), QStringLiteral("TEL1")})
            if (!placement.exists() || !saved_placement(placement, field, m_rdgData->gridModel()->columnCount()).width)
                phones << field;
        fit_phone_columns(m_rdgData, phones);
    }
    setup_grid(m_rdgCti);
    setup_grid(m_rdgEducation);
    setup_grid(m_rdgPrecedent);
    m_frozen->sync();
    if (m_dm) {
        QStringList districts;
        // Districts come from item category 24; a failed read leaves the box as it was.
        if (fill_item_values(m_dm->db(), districts, 24, QString())) {
            m_cbGu->clear();
            m_cbGu->addItems(districts);
            m_cbGu->setCurrentIndex(0);
        }
    }
    if (s)
        m_pcMode->setCurrentIndex(qBound(0, s->list_pc_mode, 2));
    // The stored sort is loaded before the first read, so the first rows already come in that
    // order.
    loadSortSetting();
    openMembers(std::nullopt, std::nullopt, true);
    markSortTitle(m_query.sortField(), m_query.descending());
    m_rdgData->setFocus();
    showOfficeSummary();
}

void MemberList::initIndexTabs()
{
    // The first-rows tab takes its text from the settings, and openMembers later derives the row
    // limit from that text through first_rows_limit.
    const QString text = m_dm ? m_dm->settings().list_starting_maxlist : kAllRowsTab;
    m_tabSilent = true;
    m_tsIndex->setTabText(kIndexTabFirstRows, text);
    m_tsIndex->setCurrentIndex(kIndexTabFirstRows);
    m_tabSilent = false;
}

void MemberList::clearSearch()
{
    clearInputs();
    m_query.clearSearch(session_user());
}

void MemberList::clearInputs()
{
    // The user box is left with a single empty item; fillUsers refills it when it gets focus. The
    // district box is not touched here.
    m_edName->clear();
    m_edTel->clear();
    m_cbUser->clear();
    m_cbUser->addItem(QString());
    m_cbUser->setCurrentIndex(0);
}

void MemberList::fillUsers()
{
    if (!m_dm)
        return;
    QStringList names;
    // A failed read leaves the user box as it was.
    if (fill_distinct_values(m_dm->db(), QStringLiteral("userinfo"), QStringLiteral("NAME"), names, QString())) {
        m_cbUser->clear();
        m_cbUser->addItems(names);
        m_cbUser->setCurrentIndex(0);
    }
}

// ---------------------------------------------------------------- query

bool MemberList::settleEdit()
{
    // Nothing being edited means nothing to settle. While the record editor is open the list
    // refuses; otherwise Yes posts, No goes through end_edit, and Cancel or closing the box
    // refuses.
    if (!m_fqrData->isEditing())
        return true;
    // The record editor holds the rows: it ends its edit itself.
    if (m_dm && m_dm->forms().frmEditdata) {
        show_message(this, QStringLiteral("현재 고객의 상세정보가 열려 있습니다. \n상세 화면을 종료 하신 후 다시 "
                                          "사용해 주세요 ! "));
        return false;
    }
    const QMessageBox::StandardButton answer =
        show_message(this, QStringLiteral("편집 중인 자료가 있습니다. 저장하시겠습니까?"), {},
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question,
                     QMessageBox::Yes);
    // A save not confirmed is settled: kept as it was written, or still to
    // be told, which keeps the rows as they are.
    if (answer == QMessageBox::No)
        return end_edit(this, m_fqrData);
    if (answer != QMessageBox::Yes)
        return false;
    if (m_fqrData->post())
        return true;
    show_message(this, m_fqrData->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
    return false;
}

bool MemberList::membersEditing() const
{
    return m_fqrData->isEditing();
}

// Returns false when a pending edit was not settled or an in-place read failed. An aside read
// returns true at once, and its outcome arrives later through resetDone and searchSettled.
bool MemberList::openMembers(const std::optional<QString> &condition, const std::optional<QString> &order,
                             bool withScope, MemberRead read)
{
    // The rows being edited or added are never closed under their edit.
    if (!settleEdit())
        return false;
    // A search with its own condition moves to the blank tab without running it, so no index tab
    // stays marked for rows it did not choose.
    if (condition) {
        m_tabSilent = true;
        m_tsIndex->setCurrentIndex(kIndexTabBlank);
        m_tabSilent = false;
    }
    // Only the first-rows tab limits the result; any other tab reads without a limit (0).
    const int limit = m_tsIndex->currentIndex() == kIndexTabFirstRows
                          ? first_rows_limit(m_tsIndex->tabText(kIndexTabFirstRows))
                          : 0;
    const int sortMode = m_dm ? m_dm->settings().list_sort_mode : 1;
    m_lastLines = m_query.build(condition, order, withScope, session_user(), limit, sortMode);
    // A search under way is replaced by this one: it tells nothing.
    m_searchPending = false;
    m_searchStopped = false;
    m_readingShown->stop();
    m_readingNotice.reset();
    // m_searchPending is set before the read starts, so the resetDone handler can settle it.
    if (read == MemberRead::Aside) {
        m_searchPending = true;
        m_fqrData->openAside(MemberQuery::statement(m_lastLines));
        // The count label is updated at once, so it reflects the read under way.
        updateCount();
        m_readingShown->start();
        return true;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor covers only the blocking open and is restored before any message box.
    const bool ok = m_fqrData->open(MemberQuery::statement(m_lastLines));
    QApplication::restoreOverrideCursor();
    if (!ok) {
        showNoMembers();
        show_message(this, m_fqrData->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    m_fqrData->first();
    // The count of a large result follows the first screen: the set reads
    // the keys of the whole result meanwhile and reports their number.
    if (m_fqrData->isCountKnown())
        updateCount();
    return true;
}

bool MemberList::isSearching() const
{
    return m_searchPending;
}

bool MemberList::stopSearch()
{
    // The set closes empty; searchSettled() shows the list without rows
    // and says that the search was stopped.
    if (!m_searchPending)
        return false;
    // The flag is set before stopReading, so searchSettled can tell a stopped search from a failed
    // one; if the set refuses to stop, the flag is cleared and Esc goes on to its normal handling.
    m_searchStopped = true;
    if (m_fqrData->stopReading())
        return true;
    m_searchStopped = false;
    return false;
}

void MemberList::searchSettled()
{
    // Only one settle per search: the pending flag is cleared here, and a call while the first
    // page is still being read does nothing.
    if (!m_searchPending || m_fqrData->isReadingFirstPage())
        return;
    m_searchPending = false;
    m_readingShown->stop();
    m_readingNotice.reset();
    if (!m_fqrData->isOpen()) {
        // Failed (the grid has told why), or stopped: no rows, no count;
        // "0 건" alone would read as a search that found nobody.
        showNoMembers();
        // std::exchange reads the stop flag and clears it in one step, so the next search starts
        // without it.
        if (std::exchange(m_searchStopped, false)) {
            if (QLabel *label = host_count_label(this))
                label->setText(QStringLiteral(" 검색 중지 "));
        }
        return;
    }
    // The set stands on its first row since it took the first page. No move
    // to it here: this runs a turn later, and a row the user went to in
    // between (a click, a key, on a busy machine) stays current.
    // The count of a large result follows the first screen: the set reads
    // the keys of the whole result meanwhile and reports their number.
    if (m_fqrData->isCountKnown())
        updateCount();
}

bool MemberList::refuseWhileSearching()
{
    // Commands that need the rows call this first; while the first page is still being read it
    // tells the user, and the caller returns.
    if (!m_fqrData->isReadingFirstPage())
        return false;
    show_message(this, QStringLiteral("검색한 자료를 읽는 중입니다. 다 읽은 뒤에 다시 해 주세요.\n"
                                      "검색을 그만두려면 Esc 키를 눌러 주세요."));
    return true;
}

void MemberList::updateCount()
{
    QLabel *label = host_count_label(this);
    // Without a host label the count is simply not shown.
    if (label)
        show_record_count(label, m_fqrData);
}

// A search that failed shows no member: the count and the panels of the
// member shown before clear, without a statement of their own.
void MemberList::showNoMembers()
{
    // Used when a read failed or was stopped, so the screen no longer shows the member from
    // before.
    updateCount();
    clearMemberPanels();
}

void MemberList::clearMemberPanels()
{
    // With no current row, showOfficeSummary reads no office and sets the labels from an empty
    // record.
    showOfficeSummary();
    m_fqrCti->close();
    m_memo1->clear();
    m_memo2->clear();
    m_fqrEducation->close();
    m_fqrPrecedent->close();
}

void MemberList::searchByInputs()
{
    QuickSearchInputs in;
    in.name = m_edName->text();
    in.tel = m_edTel->text();
    in.district = m_cbGu->currentText();
    in.user = m_cbUser->currentText();
    // The district is read from the combo's current text, so typed text counts as well as a picked
    // item.
    openMembers(quick_search_condition(m_dm ? m_dm->db() : QSqlDatabase(), in), std::nullopt, true);
}

QStringList MemberList::gridFields() const
{
    QStringList fields;
    for (const GridColumn &c : m_rdgData->gridModel()->columns())
        fields << c.field;
    return fields;
}

// Position 1 is a visual position, so after the user drags OFFICE into second place the index tabs
// filter by OFFICE; an empty field falls back to NAME.
QString MemberList::indexField() const
{
    // The second column as the grid shows its columns.
    const int logical = m_rdgData->horizontalHeader()->logicalIndex(1);
    const QString field = m_rdgData->gridModel()->fieldOfColumn(logical);
    return field.isEmpty() ? QStringLiteral("NAME") : field;
}

void MemberList::selectIndexTab(int index)
{
    // Setting the current index to the tab already selected emits no change, so that case calls
    // tsIndexChange directly to search again.
    if (m_tsIndex->currentIndex() == index)
        tsIndexChange(index);
    else
        m_tsIndex->setCurrentIndex(index);
}

void MemberList::tsIndexChange(int index)
{
    // The blank tab stands for "no index" and never searches.
    if (index == kIndexTabBlank || index < 0)
        return;
    clearSearch();
    // searchByInputs passes a condition, so openMembers moves to the blank tab; the clicked tab is
    // then chosen again silently.
    if (index == kIndexTabAll) {
        searchByInputs();
        // The clicked tab stays selected.
        m_tabSilent = true;
        m_tsIndex->setCurrentIndex(kIndexTabAll);
        m_tabSilent = false;
        return;
    }
    if (index == kIndexTabFirstRows) {
        m_tabSilent = true;
        m_tsIndex->setCurrentIndex(kIndexTabFirstRows);
        m_tabSilent = false;
        openMembers(std::nullopt, std::nullopt, true);
        return;
    }
    // The condition is built on the field of the grid's second visual column, and the tab is
    // chosen again afterwards for the same reason as above.
    openMembers(index_tab_condition(indexField(), index), std::nullopt, true);
    m_tabSilent = true;
    m_tsIndex->setCurrentIndex(index);
    m_tabSilent = false;
}

// ---------------------------------------------------------------- sorting

void MemberList::rdgDataTitleClick(int column)
{
    // The click that arrives after a drag stores the layout instead of sorting.
    if (m_columnMoved) {
        saveLayout();
        m_columnMoved = false;
        return;
    }
    const QString field = m_rdgData->gridModel()->fieldOfColumn(column);
    // A field of two characters or fewer, including the empty name of a column that is not in the
    // model, does not sort.
    if (field.size() <= 2)
        return;
    m_query.setOrderText(m_query.makeOrderBy(field, true));
    markSortTitle(field, m_query.descending());
    openMembers(std::nullopt, std::nullopt, true);
    // The sort is stored only after the read, so the next start opens in the order that was last
    // shown.
    write_sort_setting(kSortSectionAddress, field, m_query.descending());
}

void MemberList::markSortTitle(const QString &field, bool descending)
{
    mark_sort_title(m_rdgData->gridModel(), field, descending);
}

void MemberList::redrawSortTitle()
{
    markSortTitle(m_query.sortField(), m_query.descending());
}

void MemberList::loadSortSetting()
{
    QString field;
    // The stored field has to be one of the grid's fields; NAME is used otherwise.
    const bool descending = read_sort_setting(kSortSectionAddress, &field, QStringLiteral("NAME"), gridFields());
    m_query.setDescending(descending);
    m_query.setOrderText(m_query.makeOrderBy(field, false));
}

// ---------------------------------------------------------------- rows

void MemberList::memberRowChanged()
{
    // A row being added (here or in the record editor) has no cooperative
    // and no detail rows yet; a row being edited keeps its panels.
    const RecordState state = m_fqrData->state();
    // Insert is let through so an added row clears the panels, since it has no office or detail
    // rows; Edit keeps the panels of the row being changed.
    if (state != RecordState::Browse && state != RecordState::Insert)
        return;
    // A search whose rows are still to come shows no member yet.
    if (m_fqrData->isReadingFirstPage()) {
        clearMemberPanels();
        return;
    }
    // A row whose read failed is read again as the user comes to it; while
    // it can't be, its empty values fill nothing and the user learns why.
    if (state == RecordState::Browse && m_fqrData->currentRow() >= 0 && !m_fqrData->readCurrentRow()) {
        clearMemberPanels();
        return;
    }
    showOfficeSummary();
    openDetailTab();
}

void MemberList::afterWrite()
{
    // Any pending caller is cleared once a member is written, and the panels are redrawn for the
    // written row.
    if (m_dm)
        telephony_state(*m_dm).pendingCaller = PendingCaller();
    showOfficeSummary();
    openDetailTab();
}

void MemberList::openDetailTab()
{
    // Only the visible page reads its rows; a page is read when it is shown, through the
    // currentChanged handler.
    switch (m_pcMode->currentIndex()) {
    case 0:
        openMemberCalls();
        break;
    case 1:
        openMemberEducation();
        break;
    case 2:
        openMemberPrecedents();
        break;
    default:
        break;
    }
}

void MemberList::openMemberCalls()
{
    // The set and memos are cleared first, so each early return below leaves an empty call page.
    m_fqrCti->close();
    m_memo1->clear();
    m_memo2->clear();
    // No calls are read while the bottom panel is under 90 px tall, while the member is not in
    // Browse, or while there is no current member.
    if (m_pnBottom->height() < 90 || m_fqrData->state() != RecordState::Browse || m_fqrData->isEmpty()
        || m_fqrData->currentRow() < 0)
        return;
    // An empty key names no member's calls.
    const QString member = m_fqrData->text(QStringLiteral("OID"));
    if (member.isEmpty())
        return;
    const QString sql =
        QStringLiteral("SELECT id, oid, userid, officeid, name, telno, subal, gubun, sdmode, sdstep, sdgubun, sdlevel, "
                       "sdyoohung, \r\nmemo1, memo2, addroid, cidoid, cstime\r\nFROM cti \r\n"
                       "WHERE addroid = ? ORDER BY cstime DESC");
    // With the newest-first order, last() makes the earliest call current.
    if (m_fqrCti->open(sql, {member}))
        m_fqrCti->last();
}

namespace {

// Education and cases are always opened, with this key when there is no member, so their grids
// show an open, empty set.
QString detail_key(RecordSet *members)
{
    // A key no row has: nothing is shown (a row being added has none yet,
    // and the empty key of a row that could not be read names the rows of
    // no member).
    const QString none = QStringLiteral("Not found data");
    if (members->isEmpty() || members->currentRow() < 0 || members->state() == RecordState::Insert)
        return none;
    const QString oid = members->text(QStringLiteral("OID"));
    return oid.isEmpty() ? none : oid;
}

} // namespace

void MemberList::openMemberEducation()
{
    const QString sql = QStringLiteral(
        "SELECT edumembers.*, education.EMODE, education.EINSTRUCTOR, education.EWHERE FROM edumembers \r\n"
        "LEFT JOIN education \r\nON edumembers.EDUCATIONOID = education.OID \r\n"
        "WHERE edumembers.ADDROID = ? \r\nORDER BY edumembers.edate, edumembers.OID");
    // The joined course columns come from a LEFT JOIN, so a row whose course is gone keeps its
    // row, with those three columns empty.
    if (m_fqrEducation->open(sql, {detail_key(m_fqrData)}))
        m_fqrEducation->last();
}

void MemberList::openMemberPrecedents()
{
    const QString sql = QStringLiteral("SELECT * FROM precedent\r\nWHERE ADDROID = ? \r\nORDER BY wdate, ID");
    // The key column is set again before each open, so rows can still be written by ID.
    m_fqrPrecedent->setKeyColumn(QStringLiteral("ID"));
    if (m_fqrPrecedent->open(sql, {detail_key(m_fqrData)}))
        m_fqrPrecedent->last();
}

void MemberList::showOfficeSummary()
{
    OfficeRecord office;
    const bool adding = m_fqrData->state() == RecordState::Insert;
    // An added row, or no row, names no office, so every label shows the empty record's values.
    const QString officeOid =
        m_fqrData->currentRow() >= 0 && !adding ? m_fqrData->text(QStringLiteral("OFFICEOID")) : QString();
    const QSqlDatabase db = m_dm ? m_dm->db() : QSqlDatabase();
    if (!officeOid.isEmpty())
        load_office_record(db, office, QStringLiteral("WHERE OID = %1 ").arg(sql_literal(db, officeOid)));
    m_officeLabels.value(QStringLiteral("labOffice"))->setText(office.OFFICE);
    m_officeLabels.value(QStringLiteral("labOfficegubun"))->setText(office.OFFICEGUBUN);
    m_officeLabels.value(QStringLiteral("labYoohung"))->setText(office.YOOHUNG);
    m_officeLabels.value(QStringLiteral("labGubun"))->setText(office.MKGUBUN);
    m_officeLabels.value(QStringLiteral("labStep"))->setText(office.MKSTEP);
    m_officeLabels.value(QStringLiteral("labMembers"))->setText(QString::number(office.MEMBERS));
    m_officeLabels.value(QStringLiteral("labMkdate"))->setText(office.MKDATE);
    QString kinds;
    const QString member =
        m_fqrData->currentRow() >= 0 && !adding ? m_fqrData->text(QStringLiteral("OID")) : QString();
    if (!member.isEmpty()) {
        // Only education rows whose ISPASS starts with "이수" count toward the kinds shown.
        kinds = join_education_kinds(db, QStringLiteral("edumembers"),
                                     QStringLiteral("WHERE ADDROID = %1 AND ISPASS LIKE '이수%'")
                                         .arg(sql_literal(db, member)));
    }
    m_officeLabels.value(QStringLiteral("labEducation"))->setText(kinds);
}

bool MemberList::toggleMark()
{
    if (refuseWhileSearching() || m_fqrData->isEmpty() || m_fqrData->currentRow() < 0)
        return false;
    // A row counts as marked when SELEC starts with "☞"; toggling writes "☞" or two spaces through
    // a normal edit and post of the row.
    const bool marked = m_fqrData->text(QStringLiteral("SELEC")).startsWith(QStringLiteral("☞"));
    if (!m_fqrData->edit() || !m_fqrData->setValue(QStringLiteral("SELEC"), marked ? QStringLiteral("  ") : QStringLiteral("☞"))
        || !m_fqrData->post()) {
        // Any failed step, edit, set or post, ends in end_edit with the set's error, so the row
        // does not stay half-edited.
        end_edit(this, m_fqrData, m_fqrData->lastError());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- commands

void MemberList::sbSeekviewClick()
{
    MemberSearchDialog dialog(this);
    // The global frmSeekdata points at the dialog only while it runs, and is cleared before the
    // result is used.
    frmSeekdata = &dialog;
    dialog.exec();
    // A cancelled dialog keeps the current search and rows.
    const SearchCondition result = dialog.condition();
    frmSeekdata = nullptr;
    if (!result.ok)
        return;
    clearSearch();
    openMembers(result.text, std::nullopt, true);
}

void MemberList::nnVisibleClick()
{
    // The grid reloads its columns only when the dialog returns 1.
    if (open_field_info(m_rdgData, kColumnFile, this) == 1) {
        load_grid_columns(m_rdgData, kColumnFile);
        m_frozen->sync();
    }
}

void MemberList::N15Click()
{
    FixedColumnsDialog dialog(this);
    dialog.setColumns(fixedColumns());
    dialog.exec();
    setFixedColumns(dialog.columns());
}

void MemberList::N1Click()
{
    saveLayout();
}

int MemberList::fixedColumns() const
{
    return m_frozen->count();
}

void MemberList::setFixedColumns(int columns)
{
    // The grid's fixed columns lie within its columns; a number outside
    // 0 to 3 from a settings file freezes nothing.
    m_frozen->setCount(columns >= 0 && columns <= 3 ? columns : 0);
    if (m_leftColumn < m_frozen->count())
        m_leftColumn = m_frozen->count();
}

void MemberList::scrollColumns(int step)
{
    const int left = m_frozen->leftColumn();
    const int columns = m_rdgData->model()->columnCount();
    // The left edge stops at the first unfrozen column, and the right edge stops two columns
    // before the last. For example, with 16 columns a left column of 14 does not move right.
    if (step < 0 && left <= m_frozen->count())
        return;
    if (step > 0 && left >= columns - 2)
        return;
    m_frozen->setLeftColumn(left + step);
    m_leftColumn = m_frozen->leftColumn();
}

// ---------------------------------------------------------------- layout store

void MemberList::saveLayout()
{
    // Each logical column is stored under its field as "visual position,width", the format that
    // saved_placement reads back.
    ProfileFile ini(system_path(kPlacementFile));
    QHeaderView *h = m_rdgData->horizontalHeader();
    const QList<GridColumn> cols = m_rdgData->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        ini.writeString(kPlacementSection, cols.at(i).field,
                        QStringLiteral("%1,%2").arg(h->visualIndex(i)).arg(h->sectionSize(i)));
    ini.save();
}

void MemberList::restoreLayout()
{
    ProfileFile ini(system_path(kPlacementFile));
    if (!ini.exists())
        return;
    QHeaderView *h = m_rdgData->horizontalHeader();
    const QList<GridColumn> cols = m_rdgData->gridModel()->columns();
    // Positions are sorted and placed from the lowest up, so each move only shifts sections at or
    // right of its own target and leaves those already placed alone.
    QList<QPair<int, int>> order; // visual position, logical column
    for (int i = 0; i < cols.size(); ++i) {
        const SavedPlacement p = saved_placement(ini, cols.at(i).field, cols.size());
        if (p.width)
            m_rdgData->setColumnWidth(i, *p.width);
        if (p.position)
            order.append({*p.position, i});
    }
    std::sort(order.begin(), order.end());
    // Signals are blocked so the sectionMoved handler does not store a half-restored order.
    const QSignalBlocker block(h);
    for (const auto &[pos, logical] : order) {
        const int at = h->visualIndex(logical);
        if (at != pos)
            h->moveSection(at, pos);
    }
}

// ---------------------------------------------------------------- keys

bool MemberList::eventFilter(QObject *watched, QEvent *event)
{
    // Esc in the list or its search inputs stops a search under way.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && stopSearch())
        return true;
    // Esc above is checked for every watched object before anything else. In the grid, Left and
    // Right scroll the columns instead of moving the cell, Space toggles the mark and Enter opens
    // the editor; all four are consumed.
    if (watched == m_rdgData && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            scrollColumns(key == Qt::Key_Left ? -1 : 1);
            return true;
        }
        if (key == Qt::Key_Space) {
            toggleMark();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            sbEditClick();
            return true;
        }
    }
    if (watched == m_rdgData->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A click never leaves the grid scrolled away from its left column.
        const int left = m_leftColumn;
        // The restore is deferred one turn, so it runs after the grid's own scroll to the clicked
        // cell; a left column of 0 or 1 is never restored.
        if (left > 1)
            QTimer::singleShot(0, this, [this, left] { m_frozen->setLeftColumn(left); });
    }
    // m_mouseDown keeps scroll changes made during a click out of m_leftColumn.
    if (watched == m_rdgData->viewport() && event->type() == QEvent::MouseButtonPress)
        m_mouseDown = true;
    if (watched == m_rdgData->viewport() && event->type() == QEvent::MouseButtonRelease)
        m_mouseDown = false;
    // The quick-search inputs.
    QObject *input = watched;
    if (m_cbGu && watched == m_cbGu->lineEdit())
        input = m_cbGu;
    if (m_cbUser && watched == m_cbUser->lineEdit())
        input = m_cbUser;
    if (input == m_edName || input == m_edTel || input == m_cbGu || input == m_cbUser) {
        // m_searching keeps a focus change during the search itself, such as a message box
        // closing, from clearing the inputs that were just searched for.
        if (event->type() == QEvent::FocusIn && !m_searching) {
            // A new quick search starts from empty inputs; the rows on
            // screen, and the commands on them, stay as they are.
            const QString district = m_cbGu->currentText();
            clearInputs();
            m_cbGu->setCurrentText(district);
            // The user list is read again only when the user box gets focus.
            if (input == m_cbUser)
                fillUsers();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter in any of the inputs searches with all four, and is consumed.
                m_searching = true;
                searchByInputs();
                m_searching = false;
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- commands

void MemberList::sbDeleteClick()
{
    const SessionUser &user = session_user();
    // Without delete rights, during a read, or with no rows, no dialog opens.
    if (user.DELETEOK != 1 || refuseWhileSearching() || m_fqrData->isEmpty())
        return;
    int scope = DeleteCancelled;
    {
        DeleteScopeDialog dialog(this);
        // Only users with DUTY 1 can choose to delete the whole search.
        if (user.DUTY != 1)
            dialog.hideSearchedChoice();
        dialog.exec();
        scope = dialog.result();
    }
    deleteRows(scope);
}

void MemberList::deleteRows(int scope)
{
    // Rights and the read are checked again because deleteRows can be called without the dialog.
    if (scope == DeleteCancelled || session_user().DELETEOK != 1 || refuseWhileSearching())
        return;
    const QSqlDatabase db = m_dm ? m_dm->db() : QSqlDatabase();
    const QString done = QStringLiteral("자료 삭제를 완료 했습니다. ");
    switch (scope) {
    case DeleteCurrentRow:
        // The current row is deleted through the set, and only a failure is reported.
        if (m_fqrData->currentRow() >= 0 && !m_fqrData->remove())
            show_message(this, m_fqrData->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    case DeleteMarkedRows:
    case DeleteSearchedRows: {
        if (!m_fqrData->isOpen())
            return;
        // The marked rows, or the rows on screen by their keys (rows that
        // other workstations entered since the search are not among them);
        // the data scope is added to the condition, so only the user's rows go.
        QStringList conditions{QStringLiteral("WHERE selec = '☞' ")};
        int rows = 0;
        if (scope == DeleteSearchedRows) {
            // The keys come in chunks of kKeysPerStatement, one IN list per statement, and rows
            // receives the number of rows shown; a list that could not be read whole stops the
            // delete.
            const std::optional<QStringList> keyLists = shown_key_lists(*m_fqrData, kKeysPerStatement, &rows);
            if (!keyLists) {
                show_message(this, kNotReadWhole + QLatin1Char('\n') + m_fqrData->lastError(), {},
                             QMessageBox::Ok, QMessageBox::Warning);
                return;
            }
            conditions.clear();
            for (const QString &keys : *keyLists)
                conditions << QStringLiteral("WHERE ID IN (%1) ").arg(keys);
            // The confirmation quotes the number of rows found, so nothing is asked when there are
            // none.
            if (rows <= 0) {
                show_message(this, QStringLiteral("삭제할 자료가 없습니다."));
                return;
            }
            if (!ask_yes_no(
                    this,
                    QStringLiteral("현재 화면에 검색된 자료 %1건을 삭제합니다.\n삭제된 자료는 복구할 수 "
                                   "없습니다. 삭제 하시겠습니까 ?")
                        .arg(rows),
                    {}, QMessageBox::Warning, false))
                return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_rdgData->setUpdatesEnabled(false);
        // All or none: the statements of a long list run in one transaction,
        // decided by its own key when its answer is lost.
        QString error;
        bool unconfirmed = false;
        const std::optional<QStringList> deletedKeys =
            sql_delete_keys(db, kMemberTable, QStringLiteral("ID"), conditions, &error, &unconfirmed);
        const bool ok = deletedKeys.has_value();
        const int deleted = ok ? int(deletedKeys->size()) : 0;
        // The list is read again whatever the outcome, so the screen matches what the database now
        // holds.
        openMembers(std::nullopt, std::nullopt, true);
        m_rdgData->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
        if (unconfirmed)
            show_message(this, error, {}, QMessageBox::Ok, QMessageBox::Warning);
        else if (!ok)
            show_message(this, QStringLiteral("자료 삭제에 실패했습니다. 아무 자료도 삭제하지 않았습니다.\n%1").arg(error),
                         {}, QMessageBox::Ok, QMessageBox::Warning);
        else if (scope == DeleteSearchedRows && deleted < rows)
            show_message(this,
                         QStringLiteral("%1건을 삭제했습니다.\n%2건은 다른 담당자의 고객이거나 이미 삭제되어 "
                                        "삭제하지 않았습니다.")
                             .arg(deleted)
                             .arg(rows - deleted));
        else
            show_message(this, done);
        return;
    }
    case DeleteSelectedRows: {
        // The keys are taken before any delete, because deleting shifts row numbers; each key is
        // looked up again just before its delete.
        const QList<int> rows = m_rdgData->selectedRows();
        if (rows.isEmpty()) {
            // An empty selection reports the done message without deleting anything.
            show_message(this, QStringLiteral("작업이 완료 되었습니다."));
            return;
        }
        // A row whose key could not be read would be left alone unseen.
        const std::optional<QStringList> keys = m_fqrData->keysOfRows(rows);
        if (!keys) {
            tellSelectedNotRead();
            return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QStringList failures;
        for (const QString &key : *keys) {
            const int row = m_fqrData->rowOfKey(key);
            // A key whose row is gone, or that cannot be made current, is skipped without counting
            // as a failure.
            if (row < 0 || !m_fqrData->setCurrentRow(row))
                continue;
            if (!m_fqrData->remove())
                failures << m_fqrData->lastError();
        }
        openMembers(std::nullopt, std::nullopt, true);
        QApplication::restoreOverrideCursor();
        if (!failures.isEmpty())
            show_message(this, failures.join(QLatin1Char('\n')), {}, QMessageBox::Ok, QMessageBox::Warning);
        else
            show_message(this, done);
        return;
    }
    default:
        return;
    }
}

void MemberList::N6Click(bool mark)
{
    if (!m_fqrData->isOpen() || refuseWhileSearching())
        return;
    const QSqlDatabase db = m_dm ? m_dm->db() : QSqlDatabase();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_rdgData->setUpdatesEnabled(false);
    // Every row of the result on screen by its key (also those the grid has
    // not fetched yet), all or none. A result without rows has nothing to
    // mark: that is done, too.
    const std::optional<QStringList> keyLists = shown_key_lists(*m_fqrData, kKeysPerStatement);
    bool ok = keyLists.has_value();
    QString error = ok ? QString() : kNotReadWhole + QLatin1Char('\n') + m_fqrData->lastError();
    const QString value = mark ? QStringLiteral("☞") : QStringLiteral("  ");
    bool unconfirmed = false;
    if (ok) {
        // All or none, in one transaction decided by its own key when its
        // answer is lost.
        QStringList conditions;
        for (const QString &keys : *keyLists)
            conditions << QStringLiteral("WHERE ID IN (%1) ").arg(keys);
        const WriteResult result =
            sql_update_field(db, kMemberTable, conditions, value, QStringLiteral("SELEC"), &error);
        // NoRowMatched counts as success: a result without rows has nothing to mark.
        ok = result == WriteResult::Written || result == WriteResult::NoRowMatched;
        unconfirmed = result == WriteResult::Unconfirmed;
    }
    // The list is read again in every case, so the marks on screen match the database.
    openMembers(std::nullopt, std::nullopt, true);
    m_rdgData->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    if (ok)
        show_message(this, QStringLiteral("작업을 완료 했습니다. "));
    else if (unconfirmed)
        show_message(this, error, {}, QMessageBox::Ok, QMessageBox::Warning);
    else
        show_message(this, QStringLiteral("자료를 저장하지 못했습니다.\n%1").arg(error).trimmed(), {}, QMessageBox::Ok,
                     QMessageBox::Warning);
}

void MemberList::tellSelectedNotRead()
{
    show_message(this, QStringLiteral("%1\n%2").arg(kSelectedNotRead, m_fqrData->lastError()).trimmed(), {},
                 QMessageBox::Ok, QMessageBox::Warning);
}

void MemberList::messageRecipients(int mode, bool fromCurrent,
                                   const std::function<void(const QList<QPair<QString, QString>> &)> &then)
{
    QList<QPair<QString, QString>> out;
    // Mode 2 takes the selected rows; modes 0 and 1 read the search again, with mode 1 taking
    // marked rows only.
    if (mode == 2) {
        // Every selected row, also those never shown (a range or the whole
        // list selected): a message to fewer members than chosen goes to none.
        const std::optional<QList<QVariantList>> rows = m_fqrData->valuesOfRows(
            m_rdgData->selectedRows(), {QStringLiteral("NAME"), QStringLiteral("HPHONE")});
        if (!rows) {
            tellSelectedNotRead();
            return;
        }
        for (const QVariantList &row : *rows) {
            const QString phone = row.at(1).toString().trimmed();
            // Numbers of 9 characters or fewer after trimming are dropped, so a selection can give
            // fewer recipients than rows.
            if (phone.size() > 9)
                out.append({row.at(0).toString().trimmed(), phone});
        }
        then(out);
        return;
    }
    // Every row of the search, read once more on a connection of its own
    // that a busy server may hold for long; the window paints and Esc stops.
    FoundSearch search;
    search.db = m_fqrData->database();
    search.statement = m_fqrData->statement();
    search.binds = m_fqrData->binds();
    search.markedOnly = mode == 1;
    search.trimmedLength = true;
    search.keyColumn = m_fqrData->keyColumn();
    const int current = qMax(0, m_fqrData->currentRow());
    // With fromCurrent the reading starts from the current row, found by its key; otherwise it
    // starts from row 0.
    search.key = fromCurrent ? m_fqrData->rowKey(current) : QString();
    // `then` is called from the reader's callback, only when the numbers have been read.
    read_found_numbers_told(this, search, *m_fqrData, fromCurrent ? current : 0,
                            [then](const QList<FoundNumber> &found) {
                                QList<QPair<QString, QString>> numbers;
                                for (const FoundNumber &n : found)
                                    numbers.append({n.name.trimmed(), n.number.trimmed()});
                                then(numbers);
                            });
}

void MemberList::tbSmsClick()
{
    if (refuseWhileSearching())
        return;
    int mode = -1;
    bool fromCurrent = false;
    {
        SendTargetDialog dialog(this);
        dialog.exec();
        if (dialog.resultFlag() != 1)
            return;
        mode = dialog.sendMode();
        fromCurrent = dialog.fromCurrentRow();
    }
    // A mode outside 0..2, or mode 2 with nothing selected, sends nothing.
    if (mode < 0 || mode > 2 || (mode == 2 && m_rdgData->selectedRows().isEmpty()))
        return;
    // The composer opens once the members are read (never once the list went).
    messageRecipients(mode, fromCurrent, [this](const QList<QPair<QString, QString>> &recipients) {
        open_free_composer(this, ComposerPage::Sms, recipients);
    });
}

void MemberList::nnToExcelClick()
{
    // Only users with DUTY 1 can export, and not while the first page is being read.
    if (session_user().DUTY != 1 || refuseWhileSearching())
        return;
    export_grid_to_excel(m_rdgData, QStringLiteral("주소 리스트"), false, false);
}

void MemberList::nnHangupClick()
{
    open_dial_window(QString(), m_fqrData);
}

void MemberList::sbPrintClick()
{
    if (refuseWhileSearching())
        return;
    // The print covers the search or the selected rows, as member_search_of decides.
    print_member_list(this, member_search_of(*m_fqrData, m_rdgData->selectedRows()));
}

void MemberList::sbConfigClick()
{
    if (!open_config_dialog(this))
        return;
    // The sort title is redrawn only when the settings dialog reports a change.
    redrawSortTitle();
}

// ---------------------------------------------------------------- telephony

void MemberList::findByPhone(const QString &number)
{
    // While the record editor is open the list does not replace its rows.
    if (m_dm && m_dm->forms().frmEditdata) {
        show_message(this, QStringLiteral("현재 고객의 상세정보가 열려 있습니다. \n상세 화면을 종료 하신 후 다시 "
                                          "사용해 주세요 ! "));
        return;
    }
    const QSqlDatabase db = m_dm ? m_dm->db() : QSqlDatabase();
    // The number travels as an escaped literal; members outside the user's
    // scope are found too.
    const QString like = QStringLiteral("LIKE %1").arg(like_contains(db, number));
    // The same escaped pattern is tested against all five phone columns.
    const QString condition = QStringLiteral(" ( HPHONE %1 OR TEL1 %1 OR TEL2 %1 OR TEL3 %1 OR FAX2 %1 ) ").arg(like);
    // The read is in place and without the data scope, so the found rows are there when the next
    // lines run.
    if (!openMembers(condition, QString(), false, MemberRead::InPlace))
        return;
    m_fqrData->first();
    // The first member found opens in the editor; with none, the number is offered as
    // unregistered.
    if (!m_fqrData->isEmpty()) {
        sbEditClick();
        return;
    }
    show_unregistered_number(number);
}

bool MemberList::openMemberOfKey(const QString &oid)
{
    const QSqlDatabase db = m_dm ? m_dm->db() : QSqlDatabase();
    // The key is passed as an escaped literal, the read ignores the data scope, and it happens in
    // place so the check below sees the result.
    if (!openMembers(QStringLiteral(" ( OID = %1 ) ").arg(sql_literal(db, oid)), QString(), false,
                     MemberRead::InPlace))
        return false;
    m_fqrData->first();
    if (m_fqrData->isEmpty()) {
        // Deleted at another desk since the caller was looked up: an empty
        // list alone would say nothing of it.
        show_message(this, kMemberOfCallerGone);
        return false;
    }
    // The editor opens from the timer after this call has returned.
    m_timEdit->start();
    return true;
}

bool MemberList::openMemberBySummary(const MemberSummary &summary)
{
    return openMemberOfKey(summary.OID);
}

void MemberList::openMemberByOid(const QString &oid)
{
    openMemberOfKey(oid);
}

bool MemberList::appendCallerRow()
{
    // The new row joins rows that are read, not a search still under way.
    if (!m_fqrData->isOpen() || m_fqrData->isReadingFirstPage()) {
        // A closed set, or one still reading a search, is first read again in place with the
        // default rows.
        if (!openMembers(std::nullopt, std::nullopt, true, MemberRead::InPlace))
            return false;
    }
    if (!m_fqrData->append()) {
        show_message(this, m_fqrData->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    ++m_callerCounter;
    // Each appended caller row gets a numbered name: the first is "미확인_0001", the next "미확인_0002",
    // and so on.
    m_fqrData->setValue(QStringLiteral("NAME"), QStringLiteral("미확인_%1").arg(m_callerCounter, 4, 10, QLatin1Char('0')));
    return true;
}

void MemberList::setPendingCaller(const QString &number)
{
    const QString trimmed = number.trimmed();
    // A number of 6 characters or fewer after trimming is not kept as pending.
    if (!m_dm || trimmed.size() <= 6)
        return;
    PendingCaller &pending = telephony_state(*m_dm).pendingCaller;
    pending = PendingCaller();
    // Takes the current row's OID; for a row just appended that value may still be empty.
    pending.OID = m_fqrData->text(QStringLiteral("OID"));
    pending.TELNO = trimmed;
}

void MemberList::appendUnknownCaller(const CallRecord &call, const MemberSummary &summary)
{
    if (!appendCallerRow())
        return;
    m_fqrData->setValue(QStringLiteral("HPHONE"), summary.HPHONE);
    // The caller pop-up's third telephone is the member's second.
    m_fqrData->setValue(QStringLiteral("TEL2"), summary.TEL3);
    // The panels are redrawn for the new row, and its Insert state leaves them empty.
    showOfficeSummary();
    openDetailTab();
    setPendingCaller(call.TELNO);
    m_timEdit->start();
}

void MemberList::appendCallerNumber(const CallRecord &call)
{
    if (!appendCallerRow())
        return;
    const QString number = call.TELNO;
    // A number starting with "01" goes to HPHONE and any other to TEL2; for example, "0212345678"
    // is stored in TEL2. A number of one character is not stored.
    if (number.size() > 1)
        m_fqrData->setValue(number.startsWith(QStringLiteral("01")) ? QStringLiteral("HPHONE") : QStringLiteral("TEL2"),
                            number);
    showOfficeSummary();
    openDetailTab();
    setPendingCaller(number);
    m_timEdit->start();
}

// ---------------------------------------------------------------- record editor

void MemberList::sbAppendClick()
{
    // Adding needs write rights and no first page still being read.
    if (session_user().WRITEOK != 1 || refuseWhileSearching())
        return;
    // After a search that failed the list is read again first: the new
    // member joins it once the server answers.
    if (!m_fqrData->isOpen()) {
        // A closed set is read again before adding; a refresh that fails without an error message
        // is not reported.
        if (!m_fqrData->refresh()) {
            if (!m_fqrData->lastError().isEmpty())
                show_message(this, m_fqrData->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        updateCount();
    }
    // An editor that is already open is brought forward instead of opening a second one.
    if (m_dm && m_dm->forms().frmEditdata) {
        m_dm->forms().frmEditdata->raise();
        m_dm->forms().frmEditdata->activateWindow();
        return;
    }
    RecordEditor editor(this);
    editor.setMemberSet(m_fqrData);
    // newdata_point other than 0 appends the new row at the end; 0 inserts it at the current
    // position.
    const bool atEnd = m_dm && m_dm->settings().newdata_point != 0;
    if (!(atEnd ? m_fqrData->append() : m_fqrData->insert())) {
        show_message(this, m_fqrData->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    showOfficeSummary();
    openDetailTab();
    editor.exec();
}

void MemberList::sbEditClick()
{
    // Needs an open, non-empty set and no first page still being read.
    if (!m_fqrData->isOpen() || refuseWhileSearching() || m_fqrData->isEmpty())
        return;
    if (m_dm && m_dm->forms().frmEditdata) {
        m_dm->forms().frmEditdata->show();
        m_dm->forms().frmEditdata->raise();
        m_dm->forms().frmEditdata->activateWindow();
        return;
    }
    // A member whose row could not be read is not shown as an empty one.
    if (m_fqrData->currentRow() >= 0 && !m_fqrData->readCurrentRow()) {
        show_message(this, m_fqrData->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    RecordEditor editor(this);
    editor.setMemberSet(m_fqrData);
    showOfficeSummary();
    openDetailTab();
    editor.exec();
    // The panels are redrawn after the editor closes, since it may have changed the member or its
    // detail rows.
    showOfficeSummary();
    openDetailTab();
}

// ---------------------------------------------------------------- registration

void register_member_views()
{
    // Also installs the folder picker for spreadsheet export and an address lookup for the user
    // settings dialog; the lookup answers ok only when the postal dialog returns 1.
    register_member_dialogs();
    // The spreadsheet export chooses its folder in the member folder tree.
    set_export_folder_picker(pick_folder_path);
    // The user settings dialog looks its address up in the postal lookup.
    set_config_address_lookup([](QWidget *owner, const QString &word) {
        ZipResult result;
        result.seek = word;
        AddressPick pick;
        if (open_postal_lookup(owner, result) == 1) {
            pick.ok = true;
            pick.zip = result.ZIP;
            pick.addr1 = result.address;
            pick.addr2 = result.remainder;
        }
        return pick;
    });
    // The second function runs when an existing list is opened again: it clears the search, resets
    // the index tabs and reads the default rows.
    register_view(
        ViewMemberList, [](QWidget *panel, int) -> QWidget * { return new MemberList(panel); },
        [](QWidget *open) {
            if (auto *list = qobject_cast<MemberList *>(open)) {
                list->clearSearch();
                list->initIndexTabs();
                list->openMembers(std::nullopt, std::nullopt, true);
            }
        });
}

} // namespace quorvic

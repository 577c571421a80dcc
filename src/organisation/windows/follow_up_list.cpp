/*
 * Builds and runs the follow-up window on top of EntryListWindow, which supplies the rows m_rs,
 * the entry controller m_entry and the key counter. The constructor guards the rows, has the main
 * window's count follow them, builds grid, search bar and entry panel, and clears the search
 * inputs. formShow fills the tracer and kind lists from their categories, sets up the grid and
 * opens every follow-up on the first row; a search instead builds a TraceSearch from the bar and
 * opens its rows on the last row. New rows take their key from the counter and the session user's
 * name, ids and today's date. The two category labels let the user edit a category and then refill
 * both of its lists.
 */
#include "organisation/windows/follow_up_list.h"

#include "admin/category_editor.h"
#include "base/clock.h"
#include "data/item_categories.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/login.h"
#include "data/member_scope.h"
#include "organisation/case_queries.h"
#include "organisation/list_entry.h"
#include "organisation/member_picker.h"
#include "organisation/windows/entry_widgets.h"
#include "widgets/calendar_dialog.h"
#include "widgets/data_grid.h"
#include "widgets/excel_export.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Category numbers of the two item lists; fillLists and the label handlers choose the combos by
// comparing against kTracerCategory, so any other number falls to the kind lists.
constexpr int kTracerCategory = 22;
constexpr int kKindCategory = 23;

// Cells are always centred vertically; align only sets the horizontal part.
GridColumn column(const char *field, const QString &title, int width, Qt::Alignment align = Qt::AlignLeft)
{
    GridColumn c(QString::fromLatin1(field), title, width);
    c.alignment = align | Qt::AlignVCenter;
    return c;
}

QList<GridColumn> trace_columns()
{
    GridColumn date = column("TDATE", QStringLiteral("상담일"), 76);
    // The grid is editable, but this column isn't: the follow-up date is changed through the entry
    // panel's date box.
    date.readOnly = true;
    return {date,
            column("TTITLE", QStringLiteral("주요내용"), 229),
            column("NAME", QStringLiteral("상담자"), 65),
            column("OFFICE", QStringLiteral("소속"), 300),
            column("HPHONE", QStringLiteral("휴대폰"), 103, Qt::AlignRight),
            column("TEL", QStringLiteral("전화"), 113, Qt::AlignRight),
            column("EMAIL", QStringLiteral("E-Mail"), 162)};
}

// Unlike search_combo this list is not editable, so a search can only pick one of the category's
// values.
QComboBox *search_list(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setMinimumWidth(100);
    return c;
}

} // namespace

FollowUpList::FollowUpList(QWidget *parent)
    : EntryListWindow(QStringLiteral("frmTrace"), QStringLiteral("추적관리"), QStringLiteral("trace"),
                      QStringLiteral("OID"), parent)
{
    // A follow-up is its member's: it follows that member's write scope.
    guard_member_details(*m_rs);
    followRowCount();

    buildUi();
    // Runs before formShow fills the lists, so both search lists are still empty and get index -1
    // here.
    clearSearch();
}

FollowUpList::~FollowUpList() = default;

void FollowUpList::buildUi()
{
    m_rdgTrace = new DataGrid(this);
    m_rdgTrace->setObjectName(QStringLiteral("rdgTrace"));
    // Grid and entry panel share m_rs, so moving in the grid changes the row the panel's fields
    // show and edit.
    m_rdgTrace->setRecordSet(m_rs);
    m_rdgTrace->gridModel()->setColumns(trace_columns());
    m_rdgTrace->gridModel()->setEditable(true);
    draw_grid_row(m_rdgTrace, Qt::white, color_from_bgr(0x408A4F));

    // The entry panel is built first, so its four controls are registered with m_entry before
    // buildSearchBar adds the title search input.
    QWidget *entryPanel = buildEntryPanel();
    layoutWindow(QStringLiteral("추적관리"), m_rdgTrace, buildSearchBar(), entryPanel);
}

QWidget *FollowUpList::buildSearchBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnSeek"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    m_edTtitle = new QLineEdit(bar);
    m_edTtitle->setObjectName(QStringLiteral("edTtitle"));
    m_edTtitle->setMaxLength(40);
    m_cbTracer = search_list(bar, "cbTracer");
    m_cbTgubun = search_list(bar, "cbTgubun");
    // This call provides the period inputs m_edStart and m_edEnd that clearSearch reads straight
    // after buildUi and bcmdSeekClick reads for the search period.
    const SearchButtons buttons = makePeriodAndButtons(bar, "BitBtn1", "BitBtn2");
    h->addWidget(new QLabel(QStringLiteral("주요내용"), bar));
    // The title search input takes the spare width of the bar; the lists keep their minimum width
    // of 100.
    h->addWidget(m_edTtitle, 1);
    h->addWidget(new QLabel(QStringLiteral("상담자"), bar));
    h->addWidget(m_cbTracer);
    h->addWidget(new QLabel(QStringLiteral("추적 구분"), bar));
    h->addWidget(m_cbTgubun);
    addPeriodAndButtons(h, QStringLiteral("상담일"), buttons);
    connect(buttons.seek, &QPushButton::clicked, this, &FollowUpList::bcmdSeekClick);
    connect(buttons.reset, &QPushButton::clicked, this, &FollowUpList::bitBtn1Click);
    connect(buttons.excel, &QPushButton::clicked, this, &FollowUpList::bitBtn2Click);
    // The title search input joins the entry controls too, so Enter moves on from it as from the
    // panel's inputs.
    m_entry->addEntryControl(m_edTtitle);
    return bar;
}

QWidget *FollowUpList::buildEntryPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnEdit"));
    // A fixed width keeps the panel steady, so the grid beside it takes all the remaining width.
    panel->setFixedWidth(520);
    RecordSet *rs = m_rs;
    m_dbeTtitle = new FieldLineEdit(panel);
    m_dbeTtitle->setObjectName(QStringLiteral("dbeTtitle"));
    m_dbeTtitle->bind(rs, QStringLiteral("TTITLE"));
    m_dbcbTracer = new FieldComboBox(panel);
    m_dbcbTracer->setObjectName(QStringLiteral("dbcbTracer"));
    m_dbcbTracer->bind(rs, QStringLiteral("TMAN"));
    m_dbcbTgubun = new FieldComboBox(panel);
    m_dbcbTgubun->setObjectName(QStringLiteral("dbcbTgubun"));
    m_dbcbTgubun->bind(rs, QStringLiteral("TGUBUN"));
    m_dbeTdate = new FieldDateEdit(panel);
    // The date box, its line edit and its pick button each get their own object name.
    m_dbeTdate->setObjectName(QStringLiteral("pnTdate"));
    m_dbeTdate->lineEdit()->setObjectName(QStringLiteral("dbeTdate"));
    m_dbeTdate->pickButton()->setObjectName(QStringLiteral("SpeedButton1"));
    m_dbeTdate->bind(rs, QStringLiteral("TDATE"));
    auto *sbGetmember = make_button(panel, "sbGetmember", QStringLiteral("상담자 검색"));

    auto *g = new QGridLayout;
    g->setVerticalSpacing(3);
    g->addWidget(new QLabel(QStringLiteral("주요 내용"), panel), 0, 0);
    g->addWidget(m_dbeTtitle, 0, 1, 1, 3);
    // Each label opens the category editor for its list and then refills the entry list and the
    // search list.
    g->addWidget(new ActionLabel(QStringLiteral("상 담 자 ▼"), "labTracer", panel, [this] { labTracerClick(); }), 1, 0);
    g->addWidget(m_dbcbTracer, 1, 1);
    g->addWidget(new ActionLabel(QStringLiteral("추적구분 ▼"), "labTgubun", panel, [this] { labTgubunClick(); }), 1, 2);
    g->addWidget(m_dbcbTgubun, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("상 담 일"), panel), 2, 0);
    g->addWidget(m_dbeTdate, 2, 1);
    g->addWidget(sbGetmember, 2, 2, 1, 2);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    m_pcMemo = new QTabWidget(panel);
    m_pcMemo->setObjectName(QStringLiteral("pcMemo"));
    m_pcMemo->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: 85px; }"));
    const QString captions[6] = {QStringLiteral("사업현황"), QStringLiteral("운영현황"), QStringLiteral("교육현황"),
                                 QStringLiteral("애로현황"), QStringLiteral("지원현황"), QStringLiteral("비고")};
    for (int n = 0; n < 6; ++n) {
        // Created without a parent; addTab below hands each memo to the tab widget.
        m_dbmmMemo[n] = new FieldMemo;
        m_dbmmMemo[n]->setObjectName(QStringLiteral("dbmmMemo%1").arg(n + 1));
        // Tab n shows field MEMO n+1, so captions[0] is the tab of MEMO1 and captions[5] that of
        // MEMO6.
        m_dbmmMemo[n]->bind(rs, QStringLiteral("MEMO%1").arg(n + 1));
        m_pcMemo->addTab(m_dbmmMemo[n], captions[n]);
    }

    // The append button sends the focus to the title box of the new row.
    QHBoxLayout *buttons = makeEntryButtons(panel, m_dbeTtitle);

    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(g);
    v->addWidget(m_pcMemo, 1);
    v->addLayout(buttons);

    connect(sbGetmember, &QPushButton::clicked, this, &FollowUpList::sbGetmemberClick);
    // Only these four controls are registered with the entry; the memos are not among them.
    for (QWidget *w : std::initializer_list<QWidget *>{m_dbeTtitle, m_dbcbTracer, m_dbcbTgubun, m_dbeTdate->lineEdit()})
        m_entry->addEntryControl(w);
    return panel;
}

// ---------------------------------------------------------------- show and close

void FollowUpList::formShow()
{
    fillLists(kTracerCategory);
    fillLists(kKindCategory);
    // The column widths are applied after setup_grid, so for every column with a positive width
    // its own width is the one that stays.
    setup_grid(m_rdgTrace);
    apply_column_widths(m_rdgTrace);
    // Opens every follow-up on the first row; a failure has already been shown by openRows.
    reopenQuery();
}

void FollowUpList::fillLists(int category)
{
    // The entry list and the search list of the same category are always chosen together.
    FieldComboBox *edit = category == kTracerCategory ? m_dbcbTracer : m_dbcbTgubun;
    QComboBox *search = category == kTracerCategory ? m_cbTracer : m_cbTgubun;
    // The search list is a drop-down list: it takes the entry list's values
    // and starts at its empty first entry.
    fill_category_lists(category, edit, nullptr);
    // The current search choice is read before clear() discards it.
    const QString shown = search->currentText();
    search->clear();
    // The search list copies the entry list item by item, including its empty first entry.
    for (int i = 0; i < edit->count(); ++i)
        search->addItem(edit->itemText(i));
    // A choice still present is found again and stays selected; one the refilled list lacks gives
    // -1 from findText, and qMax turns that into 0, the empty first entry.
    search->setCurrentIndex(qMax(0, search->findText(shown)));
}

// ---------------------------------------------------------------- list

bool FollowUpList::reopenQuery()
{
    const SqlCondition s = trace_all_statement();
    // Opened on the first row, so not every row has to be fetched first.
    return openRows(s, false);
}

void FollowUpList::bcmdSeekClick()
{
    TraceSearch search;
    search.title = m_edTtitle->text();
    search.person = m_cbTracer->currentText();
    search.kind = m_cbTgubun->currentText();
    search.start = m_edStart->text();
    search.end = m_edEnd->text();
    const SqlCondition s = trace_statement(search);
    // Search results open on the last row with every row fetched, unlike reopenQuery's first row.
    openRows(s, true);
}

void FollowUpList::clearSearch()
{
    m_edTtitle->clear();
    // Index 0 is the list's empty first entry once formShow has filled it; with no entries yet, -1
    // leaves nothing selected.
    m_cbTracer->setCurrentIndex(m_cbTracer->count() > 0 ? 0 : -1);
    m_cbTgubun->setCurrentIndex(m_cbTgubun->count() > 0 ? 0 : -1);
    m_edStart->clear();
    m_edEnd->clear();
}

void FollowUpList::bitBtn1Click()
{
    clearSearch();
}

void FollowUpList::bitBtn2Click()
{
    open_excel_export(m_rdgTrace, QStringLiteral("추적관리 리스트"), false, false);
}

// ---------------------------------------------------------------- rows

void FollowUpList::newRecord(RecordSet &rows)
{
    const SessionUser &user = session_user();
    // One yyyy-MM-dd text serves the follow-up date and both record dates, so a new row starts
    // with all three the same.
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    // Each new row advances the window's counter; the tracer column starts with the logged-in
    // user's name.
    rows.setValue(QStringLiteral("OID"), m_oid.next());
    rows.setValue(QStringLiteral("TMAN"), user.NAME);
    rows.setValue(QStringLiteral("USERID"), user.USERID);
    rows.setValue(QStringLiteral("OFFICEID"), user.OFFICEID);
    rows.setValue(QStringLiteral("TDATE"), today);
    rows.setValue(QStringLiteral("WDATE"), today);
    rows.setValue(QStringLiteral("EDATE"), today);
}

void FollowUpList::speedButton1Click()
{
    m_dbeTdate->pick();
}

void FollowUpList::sbGetmemberClick()
{
    pick_member_into(*m_entry, m_rs);
}

void FollowUpList::labTracerClick()
{
    DataModule *dm = DataModule::instance();
    // Without the data module there are no category slots to edit, so the click does nothing.
    if (!dm)
        return;
    ItemCategory &slot = dm->itemCategories()[kTracerCategory];
    // The shared slot is prepared for this category before pick_item_value uses it.
    init_item_category(slot, kTracerCategory);
    pick_item_value(slot, 0, this);
    // Refilling afterwards shows any edited values in both lists at once and keeps the search
    // choice when it still exists.
    fillLists(kTracerCategory);
}

void FollowUpList::labTgubunClick()
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    ItemCategory &slot = dm->itemCategories()[kKindCategory];
    init_item_category(slot, kKindCategory);
    pick_item_value(slot, 0, this);
    fillLists(kKindCategory);
}

} // namespace quorvic

/*
 * Shows the consultation cases in an editable grid, with a search bar above it and an entry panel
 * for the current case beside it. The base list window supplies the record set, the entry
 * controller, the key counter and the period fields. The constructor builds the widgets and leaves
 * the search empty. formShow fills the pick lists, restores the memo split and opens every case.
 * Each change of a search combo runs a new search at once. Before a case is stored, its kind text
 * and memo excerpt are derived from its flags and its question. A double click stores any pending
 * edit, opens the linked member and then reads the row again.
 */
#include "organisation/windows/case_list.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/login.h"
#include "members/member_rows.h"
#include "members/windows/record_editor.h"
#include "organisation/case_queries.h"
#include "organisation/list_entry.h"
#include "organisation/member_picker.h"
#include "organisation/windows/entry_widgets.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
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
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Both messages are shown only by rdgPrecedentDblClick: the first when the case has no ADDROID,
// the second when the member editor reports no member for it.
const QString kNoMemberLinked = QStringLiteral("연결된 고객 정보가 없습니다.");
const QString kMemberNotFound = QStringLiteral("연결된 고객정보를 찾을 수 없습니다.");
// Index n gives the title of grid column JM(n+1)NAME, the label and combo of area n in the entry
// panel, and entry n+1 of the area search combo, whose entry 0 is empty.
const char *const kAreaNames[5] = {"법무", "회계세무", "법률", "인사노무", "기타"};

// Without a DataModule instance this returns a default-constructed QSqlDatabase, so the helpers
// that query it get no connection.
QSqlDatabase database()
{
    return DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase();
}

// Vertical centring is always added to the horizontal alignment the caller gives.
GridColumn column(const char *field, const QString &title, int width, Qt::Alignment align = Qt::AlignLeft)
{
    GridColumn c(QString::fromLatin1(field), title, width);
    c.alignment = align | Qt::AlignVCenter;
    return c;
}

// VGUBUNSTR is read-only in the grid because beforePost overwrites it from the two kind flags on
// every store.
QList<GridColumn> case_columns()
{
    GridColumn kind = column("VGUBUNSTR", QStringLiteral("사례구분"), 155);
    kind.readOnly = true;
    QList<GridColumn> cols{kind,
                           column("NAME", QStringLiteral("상담고객"), 65),
                           column("OFFICE", QStringLiteral("소속"), 180),
                           column("HPHONE", QStringLiteral("휴대폰"), 100, Qt::AlignRight),
                           column("TEL", QStringLiteral("전화"), 100, Qt::AlignRight),
                           column("EMAIL", QStringLiteral("E-Mail"), 120),
                           column("DDNAME", QStringLiteral("상담자"), 89, Qt::AlignHCenter)};
    // For n = 0 the field is "JM1NAME" with the first area name as title, which matches the field
    // that area's combo in the entry panel binds.
    for (int n = 0; n < 5; ++n)
        cols << column(QStringLiteral("JM%1NAME").arg(n + 1).toLatin1().constData(),
                       QString::fromUtf8(kAreaNames[n]), 70, Qt::AlignHCenter);
    return cols;
}

// Null without a DataModule; every caller checks for that before reading or saving settings.
ProgramSettings *settings()
{
    return DataModule::instance() ? &DataModule::instance()->settings() : nullptr;
}

} // namespace

CaseList::CaseList(QWidget *parent)
    : EntryListWindow(QStringLiteral("frmPrecedent"), QStringLiteral("사례"), QStringLiteral("precedent"),
                      QStringLiteral("ID"), parent)
{
    // A case is its member's: it follows that member's write scope.
    guard_member_details(*m_rs, [this](RecordSet &rows, QString *error) { return beforePost(rows, error); });
    // The count beside the view panel is this list's while it is shown.
    followRowCount();

    // clearSearch resets combos that buildUi creates, so it must run after it.
    buildUi();
    clearSearch();
}

CaseList::~CaseList() = default;

void CaseList::buildUi()
{
    m_rdgPrecedent = new DataGrid(this);
    m_rdgPrecedent->setObjectName(QStringLiteral("rdgPrecedent"));
    m_rdgPrecedent->setRecordSet(m_rs);
    m_rdgPrecedent->gridModel()->setColumns(case_columns());
    m_rdgPrecedent->gridModel()->setEditable(true);
    // A double click opens the member; typing edits the cell.
    m_rdgPrecedent->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                    QAbstractItemView::SelectedClicked);
    // The grid row is drawn with white text on the colour given to color_from_bgr.
    draw_grid_row(m_rdgPrecedent, Qt::white, color_from_bgr(0x408A4F));
    connect(m_rdgPrecedent, &QAbstractItemView::doubleClicked, this, &CaseList::rdgPrecedentDblClick);

    QWidget *entryPanel = buildEntryPanel();
    layoutWindow(QStringLiteral("사례"), m_rdgPrecedent, buildSearchBar(), entryPanel);
}

QWidget *CaseList::buildSearchBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnSeek"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    m_cbPgubun = new QComboBox(bar);
    m_cbPgubun->setObjectName(QStringLiteral("cbPgubun"));
    // bcmdSeekClick passes the index, not the text, so index 0 (the empty item) and the order of
    // the two kinds decide the search.
    m_cbPgubun->addItems({QString(), QStringLiteral("제도이슈"), QStringLiteral("자문의뢰")});
    m_cbPgubun->setMinimumWidth(100);
    m_cbPnecessity = new QComboBox(bar);
    m_cbPnecessity->setObjectName(QStringLiteral("cbPnecessity"));
    // The empty first item keeps the area indexes one above the kAreaNames indexes, the same
    // offset the JM column names use.
    m_cbPnecessity->addItem(QString());
    for (const char *area : kAreaNames)
        m_cbPnecessity->addItem(QString::fromUtf8(area));
    m_cbPnecessity->setMinimumWidth(100);
    const SearchButtons buttons = makePeriodAndButtons(bar, "bcmdSeekinitial", "bcmdExcel");
    h->addWidget(new QLabel(QStringLiteral("사례구분"), bar));
    h->addWidget(m_cbPgubun);
    h->addWidget(new QLabel(QStringLiteral("자문대상"), bar));
    h->addWidget(m_cbPnecessity);
    addPeriodAndButtons(h, QStringLiteral("등록일"), buttons);
    h->addStretch();
    connect(buttons.seek, &QPushButton::clicked, this, &CaseList::bcmdSeekClick);
    connect(buttons.reset, &QPushButton::clicked, this, &CaseList::bcmdSeekinitialClick);
    connect(buttons.excel, &QPushButton::clicked, this, &CaseList::bcmdExcelClick);
    // Picking a kind or an area searches at once; clearSearch blocks these two signals so a reset
    // does not search.
    connect(m_cbPgubun, &QComboBox::currentIndexChanged, this, &CaseList::bcmdSeekClick);
    connect(m_cbPnecessity, &QComboBox::currentIndexChanged, this, &CaseList::bcmdSeekClick);
    return bar;
}

QWidget *CaseList::buildEntryPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnEdit"));
    panel->setFixedWidth(430);
    RecordSet *rs = m_rs;

    m_dbckPgubun3 = new FieldCheckBox(QStringLiteral("제도이슈"), panel);
    m_dbckPgubun3->setObjectName(QStringLiteral("dbckPgubun3"));
    // The two kind flags are the only input to the VGUBUN text that beforePost derives.
    m_dbckPgubun3->bind(rs, QStringLiteral("PGUBUN3"));
    m_dbckPgubun4 = new FieldCheckBox(QStringLiteral("자문의뢰"), panel);
    m_dbckPgubun4->setObjectName(QStringLiteral("dbckPgubun4"));
    m_dbckPgubun4->bind(rs, QStringLiteral("PGUBUN4"));
    m_dbeWdate = new FieldDateEdit(panel);
    m_dbeWdate->setObjectName(QStringLiteral("pnWdate"));
    m_dbeWdate->lineEdit()->setObjectName(QStringLiteral("dbeWdate"));
    m_dbeWdate->pickButton()->setObjectName(QStringLiteral("SpeedButton1"));
    m_dbeWdate->bind(rs, QStringLiteral("WDATE"));
    auto *sbGetmember = make_button(panel, "sbGetmember", QStringLiteral("상담고객 검색"));
    m_dbcbDamdang = new FieldComboBox(panel);
    m_dbcbDamdang->setObjectName(QStringLiteral("dbcbDamdang"));
    m_dbcbDamdang->bind(rs, QStringLiteral("DDNAME"));

    auto *g = new QGridLayout;
    g->setVerticalSpacing(3);
    g->addWidget(new QLabel(QStringLiteral("사례구분"), panel), 0, 0);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(m_dbckPgubun3);
    kinds->addWidget(m_dbckPgubun4);
    kinds->addStretch();
    g->addLayout(kinds, 0, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("등 록 일"), panel), 1, 0);
    g->addWidget(m_dbeWdate, 1, 1, 1, 2);
    g->addWidget(sbGetmember, 1, 3, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("상담자"), panel), 2, 0);
    g->addWidget(m_dbcbDamdang, 2, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("자문대상"), panel), 3, 0, 1, 5);

    auto *areas = new QGridLayout;
    areas->setHorizontalSpacing(2);
    // Each label passes n + 1 to labJamoonClick, which opens category 26 + (n + 1) = 27 + n, the
    // same category formShow loads into combo n.
    for (int n = 0; n < 5; ++n) {
        const QByteArray labelName = "labJamoon" + QByteArray::number(n + 1);
        auto *label = new ActionLabel(QString::fromUtf8(kAreaNames[n]) + QStringLiteral(" ▼"), labelName.constData(),
                                      panel, [this, n] { labJamoonClick(n + 1); });
        label->setAlignment(Qt::AlignCenter);
        m_dbcbJamoon[n] = new FieldComboBox(panel);
        m_dbcbJamoon[n]->setObjectName(QStringLiteral("dbcbJamoon%1").arg(n + 1));
        // The combo binds the same JM field that the grid shows in the column for this area.
        m_dbcbJamoon[n]->bind(rs, QStringLiteral("JM%1NAME").arg(n + 1));
        m_dbcbJamoon[n]->setMaxVisibleItems(20);
        m_dbcbJamoon[n]->setMinimumWidth(70);
        areas->addWidget(label, 0, n);
        areas->addWidget(m_dbcbJamoon[n], 1, n);
    }

    m_dbmmPmemo1 = new FieldMemo(panel);
    m_dbmmPmemo1->setObjectName(QStringLiteral("dbmmPmemo1"));
    m_dbmmPmemo1->bind(rs, QStringLiteral("PMEMO1"));
    m_dbmmPmemo2 = new FieldMemo(panel);
    m_dbmmPmemo2->setObjectName(QStringLiteral("dbmmPmemo2"));
    m_dbmmPmemo2->bind(rs, QStringLiteral("PMEMO2"));
    auto memoBox = [panel](const char *name, const QString &caption, FieldMemo *memo) {
        auto *box = new QWidget(panel);
        box->setObjectName(QLatin1String(name));
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(1);
        l->addWidget(new QLabel(caption, box));
        l->addWidget(memo, 1);
        return box;
    };
    m_spMemo = new QSplitter(Qt::Vertical, panel);
    m_spMemo->setObjectName(QStringLiteral("spMemo"));
    // With collapsing off, neither memo can be dragged to zero height, so the height saved on
    // close is a usable one.
    m_spMemo->setChildrenCollapsible(false);
    m_spMemo->addWidget(memoBox("pnMemo1", QStringLiteral("문의"), m_dbmmPmemo1));
    m_spMemo->addWidget(memoBox("pnMemo2", QStringLiteral("답변"), m_dbmmPmemo2));
    // The question keeps its height when the window grows; the answer takes the rest.
    m_spMemo->setStretchFactor(0, 0);
    m_spMemo->setStretchFactor(1, 1);

    QHBoxLayout *buttons = makeEntryButtons(panel, m_dbckPgubun3);

    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(g);
    v->addLayout(areas);
    v->addWidget(m_spMemo, 1);
    v->addLayout(buttons);

    connect(sbGetmember, &QPushButton::clicked, this, &CaseList::sbGetmemberClick);
    for (QWidget *w : std::initializer_list<QWidget *>{m_dbckPgubun3, m_dbckPgubun4, m_dbeWdate->lineEdit(),
                                                       m_dbcbDamdang})
        m_entry->addEntryControl(w);
    for (FieldComboBox *c : m_dbcbJamoon)
        m_entry->addEntryControl(c);
    return panel;
}

// ---------------------------------------------------------------- show and close

void CaseList::formShow()
{
    QStringList names;
    // The consultant list is replaced only when the distinct NAME values of userinfo could be
    // read.
    if (fill_distinct_values(database(), QStringLiteral("userinfo"), QStringLiteral("NAME"), names, QString()))
        m_dbcbDamdang->setItems(names);
    for (int n = 0; n < 5; ++n)
        fill_category_lists(27 + n, m_dbcbJamoon[n], nullptr);
    setup_grid(m_rdgPrecedent);
    apply_column_widths(m_rdgPrecedent);
    // Worked example: with the saved height 110 and a splitter 200 high, the total is max(200,
    // 230) = 230 and the sizes are {110, 120}; the answer gets at least 60.
    const int memoHeight = settings() ? settings()->precedent_memo1_height : 110;
    const int total = qMax(m_spMemo->height(), memoHeight + 120);
    m_spMemo->setSizes({memoHeight, qMax(60, total - memoHeight)});
    reopenQuery();
}

int CaseList::memoPanelHeight() const
{
    return m_spMemo->sizes().value(0);
}

void CaseList::aboutToClose()
{
    // The first call sets the flag, so the settings are saved only once even when aboutToClose is
    // reached twice.
    if (m_closed)
        return;
    m_closed = true;
    if (ProgramSettings *s = settings()) {
        // The memo height is kept only after the window was shown; before that the splitter sizes
        // are not the user's.
        if (m_shown)
            s->precedent_memo1_height = memoPanelHeight();
        save_list_settings(*s);
    }
}

// ---------------------------------------------------------------- list

bool CaseList::reopenQuery()
{
    const SqlCondition s = precedent_all_statement();
    return openRows(s, false);
}

void CaseList::bcmdSeekClick()
{
    // The search is built from the two combo indexes and the period texts as typed, without
    // checking them here.
    PrecedentSearch search;
    search.kind = m_cbPgubun->currentIndex();
    search.area = m_cbPnecessity->currentIndex();
    search.start = m_edStart->text();
    search.end = m_edEnd->text();
    const SqlCondition s = precedent_statement(search);
    openRows(s, true);
}

void CaseList::clearSearch()
{
    // The blockers stop the two index resets from each starting a search.
    const QSignalBlocker b1(m_cbPgubun);
    const QSignalBlocker b2(m_cbPnecessity);
    m_cbPgubun->setCurrentIndex(0);
    m_cbPnecessity->setCurrentIndex(0);
    m_edStart->clear();
    m_edEnd->clear();
}

void CaseList::bcmdSeekinitialClick()
{
    clearSearch();
}

void CaseList::bcmdExcelClick()
{
    export_grid_to_excel(m_rdgPrecedent, QStringLiteral("사례관리 리스트"), false, true);
}

// ---------------------------------------------------------------- rows

void CaseList::newRecord(RecordSet &rows)
{
    // New case defaults: a key from the window's counter, the user's id, the user's name as
    // consultant only when is_ddname_autoadd is 1, every PGUBUN and NECESSITY flag "F", both dates
    // today, then the default advisors.
    const SessionUser &user = session_user();
    const ProgramSettings *s = settings();
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    rows.setValue(QStringLiteral("OID"), m_oid.next());
    rows.setValue(QStringLiteral("USERID"), user.USERID);
    rows.setValue(QStringLiteral("DDNAME"), s && s->is_ddname_autoadd == 1 ? user.NAME : QString());
    for (int n = 1; n <= 5; ++n)
        rows.setValue(QStringLiteral("PGUBUN%1").arg(n), QStringLiteral("F"));
    for (int n = 1; n <= 6; ++n)
        rows.setValue(QStringLiteral("NECESSITY%1").arg(n), QStringLiteral("F"));
    rows.setValue(QStringLiteral("WDATE"), today);
    rows.setValue(QStringLiteral("EDATE"), today);
    fillDefaultAdvisors(rows);
}

// Without settings the five advisor fields stay empty; with settings, jamoon_gubun_name must hold
// at least five names, since at() is used.
void CaseList::fillDefaultAdvisors(RecordSet &rows)
{
    const ProgramSettings *s = settings();
    if (!s)
        return;
    for (int n = 0; n < 5; ++n)
        rows.setValue(QStringLiteral("JM%1NAME").arg(n + 1), s->jamoon_gubun_name.at(n));
}

bool CaseList::beforePost(RecordSet &rows, QString *)
{
    // VGUBUN and VGUBUNSTR get the same kind text, and MEMOSTR60 is taken from the question memo;
    // the store is never refused here.
    const QString kind = precedent_kind_text(rows.text(QStringLiteral("PGUBUN3")), rows.text(QStringLiteral("PGUBUN4")));
    rows.setValue(QStringLiteral("VGUBUN"), kind);
    rows.setValue(QStringLiteral("VGUBUNSTR"), kind);
    rows.setValue(QStringLiteral("MEMOSTR60"), precedent_memo60(rows.text(QStringLiteral("PMEMO1"))));
    return true;
}

void CaseList::speedButton1Click()
{
    m_dbeWdate->pick();
}

void CaseList::sbGetmemberClick()
{
    pick_member_into(*m_entry, m_rs);
}

void CaseList::labJamoonClick(int area)
{
    // An area outside 1 to 5 is ignored, which keeps the index into m_dbcbJamoon in range.
    if (area < 1 || area > 5)
        return;
    open_category_label(26 + area, m_dbcbJamoon[area - 1], nullptr, this);
}

// ---------------------------------------------------------------- linked member

int CaseList::openLinkedMember(const QString &memberOid)
{
    // A key shorter than ten characters is not looked up and gives 0.
    if (memberOid.size() < 10)
        return 0;
    // Every result of the editor other than -1 counts as shown.
    return open_member_editor(this, memberOid) == -1 ? -1 : 1;
}

void CaseList::rdgPrecedentDblClick()
{
    // Nothing happens without an open, non-empty list and a current row.
    if (!m_rs->isOpen() || m_rs->isEmpty() || m_rs->currentRow() < 0)
        return;
    const QString member = m_rs->text(QStringLiteral("ADDROID"));
    if (member.isEmpty()) {
        show_message(this, kNoMemberLinked);
        return;
    }
    // A pending edit of the case is stored first: the row is read again after.
    if (!m_entry->settle())
        return;
    // A result of 0 (short key) is not reported here; the row is read again all the same.
    if (openLinkedMember(member) == -1) {
        show_message(this, kMemberNotFound);
        return;
    }
    // The row is read again so that member details changed in the editor show in the grid.
    m_rs->refresh();
}

} // namespace quorvic

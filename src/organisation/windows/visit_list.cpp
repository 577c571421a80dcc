/*
 * A list-and-entry window for visit requests on the visit table, built on EntryListWindow and its
 * record set m_rs. The constructor connects beforePost through guard_member_details, builds the
 * grid, search bar and entry panel, and sets the default search period. formShow then fills the
 * category lists, sets up the grid and runs the first search. The search controls go into a
 * VisitSearch, which visit_statement turns into the statement that openRows runs. The entry
 * panel's widgets are bound to m_rs fields. newRecord seeds a new row, beforePost rewrites typed
 * dates as yyyy-mm-dd before saving, and the panel buttons open the member picker, the category
 * editors and the VisitCalendar.
 */
#include "organisation/windows/visit_list.h"

#include "admin/category_editor.h"
#include "base/clock.h"
#include "base/date_helpers.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/item_categories.h"
#include "data/login.h"
#include "data/member_scope.h"
#include "organisation/case_queries.h"
#include "organisation/column_colour_delegate.h"
#include "organisation/list_entry.h"
#include "organisation/member_picker.h"
#include "organisation/windows/entry_widgets.h"
#include "organisation/windows/visit_calendar.h"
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
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Error text handed back through beforePost when a typed date cannot be normalised, which refuses
// the save.
const QString kBadDate = QStringLiteral("날짜를 정확히 입력해 주세요. (예: 2026-01-31)");
// Category numbers used both to fill the counsellor and kind combos and to open their editors in
// openCategory.
constexpr int kCounsellorCategory = 25;
constexpr int kKindCategory = 26;

// The given horizontal alignment is always combined with vertical centering; columns are centered
// unless a caller passes another alignment.
GridColumn column(const char *field, const QString &title, int width, Qt::Alignment align = Qt::AlignHCenter)
{
    GridColumn c(QString::fromLatin1(field), title, width);
    c.alignment = align | Qt::AlignVCenter;
    return c;
}

// Field names are upper case because buildUi looks up PDATE, PTIMEH and PTIMEM by these names with
// columnOfField.
QList<GridColumn> visit_columns()
{
    return {column("NAME", QStringLiteral("상담신청자"), 75),
            column("OFFICE", QStringLiteral("조합"), 157),
            column("VDATE", QStringLiteral("신청일"), 78),
            column("VTIMEH", QStringLiteral("시"), 23),
            column("VTIMEM", QStringLiteral("분"), 24),
            column("VMODE", QStringLiteral("방문구분"), 56),
            column("VNAME", QStringLiteral("상담자"), 58),
            column("PDATE", QStringLiteral("예약일"), 83),
            column("PTIMEH", QStringLiteral("시"), 30),
            column("PTIMEM", QStringLiteral("분"), 25),
            column("HPHONE", QStringLiteral("휴대폰"), 100, Qt::AlignRight),
            column("TEL", QStringLiteral("전화"), 100, Qt::AlignRight),
            column("EMAIL", QStringLiteral("E-Mail"), 120, Qt::AlignLeft)};
}

// Hours run from "01" to "24", with no "00" entry.
QStringList hours()
{
    QStringList h;
    for (int i = 1; i <= 24; ++i)
        h << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return h;
}

// The first empty entry lets a minute be cleared; the other entries go in ten-minute steps.
QStringList minutes()
{
    return {QString(), QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("20"),
            QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50")};
}

// Items are set only when given; the counsellor and kind combos get theirs from
// fill_category_lists in formShow.
FieldComboBox *field_list(QWidget *parent, const QString &name, RecordSet *rs, const QString &field,
                          const QStringList &items = {})
{
    auto *c = new FieldComboBox(parent);
    c->setObjectName(name);
    c->bind(rs, field);
    if (!items.isEmpty())
        c->setItems(items);
    return c;
}

// The length limit of 10 fits the yyyy-mm-dd form.
FieldDateEdit *date_field(QWidget *parent, const char *edit, const char *button, RecordSet *rs, const QString &field)
{
    auto *d = new FieldDateEdit(parent);
    d->lineEdit()->setObjectName(QLatin1String(edit));
    d->pickButton()->setObjectName(QLatin1String(button));
    d->lineEdit()->setMaxLength(10);
    d->bind(rs, field);
    return d;
}

} // namespace

VisitList::VisitList(QWidget *parent)
    : EntryListWindow(QStringLiteral("frmVisit"), QStringLiteral("방문상담 신청"), QStringLiteral("visit"),
                      QStringLiteral("id"), parent)
{
    // A visit is its member's: it follows that member's write scope.
    guard_member_details(*m_rs, [this](RecordSet &rows, QString *error) { return beforePost(rows, error); });
    followRowCount();

    buildUi();
    // Setting the period here means the first search in formShow covers today to a year ahead.
    resetSearch();
}

VisitList::~VisitList() = default;

void VisitList::buildUi()
{
    m_rdgVisit = new DataGrid(this);
    m_rdgVisit->setObjectName(QStringLiteral("rdgVisit"));
    m_rdgVisit->setRecordSet(m_rs);
    m_rdgVisit->gridModel()->setColumns(visit_columns());
    m_rdgVisit->gridModel()->setEditable(true);
    ColumnColourDelegate *colours = use_column_colours(m_rdgVisit, Qt::white, color_from_bgr(0x408A4F));
    // The three reservation columns get their own background on top of the grid's column colours.
    for (const char *field : {"PDATE", "PTIMEH", "PTIMEM"})
        colours->setColumnBackground(m_rdgVisit->columnOfField(QString::fromLatin1(field)), color_from_bgr(0xBCFCFE));

    QWidget *entryPanel = buildEntryPanel();
    layoutWindow(QStringLiteral("방문상담 신청서"), m_rdgVisit, buildSearchBar(), entryPanel);
}

QWidget *VisitList::buildSearchBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnSeek"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    m_cbVmode = new QComboBox(bar);
    m_cbVmode->setObjectName(QStringLiteral("cbVmode"));
    // Index 0 is an empty entry that means no kind filter (see searchVisits).
    m_cbVmode->addItems({QString(), QStringLiteral("일반"), QStringLiteral("유형")});
    m_cbVmode->setMinimumWidth(90);
    m_edName = new QLineEdit(bar);
    m_edName->setObjectName(QStringLiteral("edName"));
    m_edName->setMaxLength(20);
    const SearchButtons buttons = makePeriodAndButtons(bar, "bcmdSeekinitial", "bcmdExcel");
    h->addWidget(new QLabel(QStringLiteral("상담 구분"), bar));
    h->addWidget(m_cbVmode);
    h->addWidget(new QLabel(QStringLiteral("신청자/조합"), bar));
    h->addWidget(m_edName, 1);
    addPeriodAndButtons(h, QStringLiteral("예약 일자"), buttons);
    connect(buttons.seek, &QPushButton::clicked, this, &VisitList::searchVisits);
    connect(buttons.reset, &QPushButton::clicked, this, &VisitList::bcmdSeekinitialClick);
    connect(buttons.excel, &QPushButton::clicked, this, &VisitList::bcmdExcelClick);
    // The name field is added to m_entry's controls the same way as the entry panel's fields
    // below.
    m_entry->addEntryControl(m_edName);
    return bar;
}

QWidget *VisitList::buildEntryPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnEdit"));
    panel->setFixedWidth(420);
    RecordSet *rs = m_rs;
    m_dbcbVmode = field_list(panel, QStringLiteral("dbcbVmode"), rs, QStringLiteral("VMODE"));
    m_dbcbVname = field_list(panel, QStringLiteral("dbcbVname"), rs, QStringLiteral("VNAME"));
    m_dbeVdate = date_field(panel, "dbeVdate", "sbVdate", rs, QStringLiteral("VDATE"));
    m_dbePdate = date_field(panel, "dbePdate", "sbPdate", rs, QStringLiteral("PDATE"));
    // The reservation date button also sets the time to 12:00.
    m_dbePdate->setPicker([this](QWidget *, const QString &, QString *) {
        sbPdateClick();
        return false;
    });
    m_dbcbVtimeh = field_list(panel, QStringLiteral("dbcbVtimeh"), rs, QStringLiteral("VTIMEH"), hours());
    m_dbcbVtimem = field_list(panel, QStringLiteral("dbcbVtimem"), rs, QStringLiteral("VTIMEM"), minutes());
    m_dbcbPtimeh = field_list(panel, QStringLiteral("dbcbPtimeh"), rs, QStringLiteral("PTIMEH"), hours());
    m_dbcbPtimem = field_list(panel, QStringLiteral("dbcbPtimem"), rs, QStringLiteral("PTIMEM"), minutes());
    // All four time combos are narrow, and when editable they take two characters, the width of
    // the listed values.
    for (FieldComboBox *c : {m_dbcbVtimeh, m_dbcbVtimem, m_dbcbPtimeh, m_dbcbPtimem}) {
        c->setFixedWidth(52);
        if (c->lineEdit())
            c->lineEdit()->setMaxLength(2);
    }
    auto *sbGetmember = make_button(panel, "sbGetmember", QStringLiteral("상담자 검색"));
    auto *sbSeekpdate = make_button(panel, "sbSeekpdate", QStringLiteral("예약일정 확인"));
    m_dbmmMemo1 = new FieldMemo(panel);
    m_dbmmMemo1->setObjectName(QStringLiteral("dbmmMemo1"));
    m_dbmmMemo1->bind(rs, QStringLiteral("MEMO1"));
    m_dbmmMemo2 = new FieldMemo(panel);
    m_dbmmMemo2->setObjectName(QStringLiteral("dbmmMemo2"));
    m_dbmmMemo2->bind(rs, QStringLiteral("MEMO2"));

    auto *g = new QGridLayout;
    g->setVerticalSpacing(3);
    // Clicking the label opens the kind category editor and then refills m_dbcbVmode.
    g->addWidget(new ActionLabel(QStringLiteral("방문 구분"), "Label56", panel, [this] { label56Click(); }), 0, 0);
    g->addWidget(m_dbcbVmode, 0, 1, 1, 4);
    g->addWidget(sbGetmember, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("등 록 일"), panel), 1, 0);
    g->addWidget(m_dbeVdate, 1, 1);
    g->addWidget(m_dbcbVtimeh, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("시"), panel), 1, 3);
    auto *vm = new QHBoxLayout;
    vm->addWidget(m_dbcbVtimem);
    vm->addWidget(new QLabel(QStringLiteral("분"), panel));
    g->addLayout(vm, 1, 4);
    g->addWidget(sbSeekpdate, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("예약일"), panel), 2, 0);
    g->addWidget(m_dbePdate, 2, 1);
    g->addWidget(m_dbcbPtimeh, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("시"), panel), 2, 3);
    auto *pm = new QHBoxLayout;
    pm->addWidget(m_dbcbPtimem);
    pm->addWidget(new QLabel(QStringLiteral("분"), panel));
    g->addLayout(pm, 2, 4);
    g->addWidget(new ActionLabel(QStringLiteral("상담자"), "Label41", panel, [this] { label41Click(); }), 3, 0);
    g->addWidget(m_dbcbVname, 3, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("방문상담\n이유"), panel), 4, 0, Qt::AlignTop);
    g->addWidget(m_dbmmMemo1, 4, 1, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("상담\n내용"), panel), 5, 0, Qt::AlignTop);
    g->addWidget(m_dbmmMemo2, 5, 1, 1, 5);
    // Column 1 and the two memo rows take the extra space as the panel grows.
    g->setColumnStretch(1, 1);
    g->setRowStretch(4, 1);
    g->setRowStretch(5, 1);

    QHBoxLayout *buttons = makeEntryButtons(panel, m_dbcbVmode);

    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(g, 1);
    v->addLayout(buttons);

    connect(sbGetmember, &QPushButton::clicked, this, &VisitList::sbGetmemberClick);
    connect(sbSeekpdate, &QPushButton::clicked, this, &VisitList::sbSeekpdateClick);
    // Registers the bound entry controls with m_entry.
    for (QWidget *w : std::initializer_list<QWidget *>{m_dbcbVmode, m_dbeVdate->lineEdit(), m_dbcbVtimeh, m_dbcbVtimem,
                                                       m_dbePdate->lineEdit(), m_dbcbPtimeh, m_dbcbPtimem, m_dbcbVname})
        m_entry->addEntryControl(w);
    return panel;
}

// ---------------------------------------------------------------- show and close

void VisitList::formShow()
{
    // The category lists are refilled on every show, so edits made elsewhere show up.
    fill_category_lists(kCounsellorCategory, m_dbcbVname, nullptr);
    fill_category_lists(kKindCategory, m_dbcbVmode, nullptr);
    setup_grid(m_rdgVisit);
    apply_column_widths(m_rdgVisit);
    // The first search uses the defaults set by resetSearch in the constructor.
    searchVisits();
}

// ---------------------------------------------------------------- list

bool VisitList::searchVisits()
{
    VisitSearch search;
    search.name = m_edName->text();
    // The empty first entry leaves the kind filter empty; any other entry filters by its text.
    search.kind = m_cbVmode->currentIndex() > 0 ? m_cbVmode->currentText() : QString();
    search.start = m_edStart->text();
    search.end = m_edEnd->text();
    return openRows(visit_statement(search), true);
}

void VisitList::resetSearch()
{
    const QDate today = Clock::today();
    m_cbVmode->setCurrentIndex(0);
    m_edName->clear();
    // The default period runs from today to 365 days later.
    m_edStart->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    m_edEnd->setText(today.addDays(365).toString(QStringLiteral("yyyy-MM-dd")));
}

void VisitList::bcmdSeekinitialClick()
{
    // Only the search fields are reset; the list changes on the next search.
    resetSearch();
}

void VisitList::bcmdExcelClick()
{
    // Exports the grid under the given list title.
    open_excel_export(m_rdgVisit, QStringLiteral("방문상담 리스트"), false, false);
}

// ---------------------------------------------------------------- rows

void VisitList::newRecord(RecordSet &rows)
{
    const SessionUser &user = session_user();
    const DataModule *dm = DataModule::instance();
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    // Each new row takes the next OID from m_oid and the session user's ID.
    rows.setValue(QStringLiteral("OID"), m_oid.next());
    rows.setValue(QStringLiteral("USERID"), user.USERID);
    // DDNAME gets the user's name only when a DataModule exists and its setting equals 1;
    // otherwise it is empty.
    rows.setValue(QStringLiteral("DDNAME"), dm && dm->settings().is_ddname_autoadd == 1 ? user.NAME : QString());
    // The creation and edit dates both start as today.
    rows.setValue(QStringLiteral("WDATE"), today);
    rows.setValue(QStringLiteral("EDATE"), today);
}

bool VisitList::beforePost(RecordSet &rows, QString *error)
{
    // Typed dates are stored as "yyyy-mm-dd", so the reservation list and the
    // month calendar can count on them; a text that is no date is refused.
    for (const char *field : {"VDATE", "PDATE"}) {
        const QString name = QString::fromLatin1(field);
        // A whitespace-only date is stored as empty; the field is written only when its stored
        // text is not empty already.
        const QString typed = rows.text(name).trimmed();
        if (typed.isEmpty()) {
            if (!rows.text(name).isEmpty())
                rows.setValue(name, QString());
            continue;
        }
        const QString normal = normalize_date(typed);
        // normalize_date returns empty for a text that is not a date, and that refuses the whole
        // save.
        if (normal.isEmpty()) {
            *error = kBadDate;
            return false;
        }
        // The normalised form replaces the typed text only when they differ.
        if (normal != rows.text(name))
            rows.setValue(name, normal);
    }
    return true;
}

void VisitList::sbVdateClick()
{
    m_dbeVdate->pick();
}

void VisitList::sbPdateClick()
{
    // Does nothing when the current row cannot be written.
    if (!m_entry->canWrite())
        return;
    QString chosen;
    // A cancelled pick or an empty choice leaves the date and times unchanged.
    if (!pick_date(this, m_rs->text(QStringLiteral("PDATE")), &chosen) || chosen.isEmpty())
        return;
    // If the date cannot be written, the record set's error is shown and the time is left alone.
    if (!set_field_text(m_rs, QStringLiteral("PDATE"), chosen)) {
        m_entry->showError(m_rs->lastError());
        return;
    }
    // A picked reservation date always sets the time to 12 hours and 00 minutes.
    m_rs->setValue(QStringLiteral("PTIMEH"), QStringLiteral("12"));
    m_rs->setValue(QStringLiteral("PTIMEM"), QStringLiteral("00"));
}

void VisitList::sbGetmemberClick()
{
    // Lets the user pick a member and writes it into the current row.
    pick_member_into(*m_entry, m_rs);
}

void VisitList::openCategory(int category, FieldComboBox *list)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    // The category's slot is set up, handed to pick_item_value for editing, and then the combo is
    // refilled so the changes show.
    ItemCategory &slot = dm->itemCategories()[category];
    init_item_category(slot, category);
    pick_item_value(slot, 0, this);
    fill_category_lists(category, list, nullptr);
}

void VisitList::label41Click()
{
    openCategory(kCounsellorCategory, m_dbcbVname);
}

void VisitList::label56Click()
{
    openCategory(kKindCategory, m_dbcbVmode);
}

void VisitList::sbSeekpdateClick()
{
    VisitCalendar calendar(this);
    // The calendar gets PDATE only when the record set is open; otherwise it gets an empty text
    // and opens on the current month.
    calendar.setDateText(m_rs->isOpen() ? m_rs->text(QStringLiteral("PDATE")) : QString());
    // Runs modally; the calendar lives on the stack and is destroyed once closed.
    calendar.exec();
}

} // namespace quorvic

/*
 * Edits the education courses in a grid with an entry panel below it, and the enrolments of the
 * current course in a second grid beside that panel. Each table has its own record set and entry
 * controller, and both take keys from the one m_oid counter. Moving to another course reopens the
 * enrolment list for that course's OID. Each stored or deleted enrolment queues a recount, which
 * writes the course's counts to the table and reads the course list again; m_rereading keeps that
 * reread from reopening the enrolments. Searching and closing first settle the enrolments and then
 * the course; the destructor keeps the edit panel height.
 */
#include "organisation/windows/education_list.h"

#include "organisation/course_counts.h"

#include "admin/category_editor.h"
#include "base/clock.h"
#include "data/item_categories.h"
#include "base/profile_file.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/login.h"
#include "members/member_rows.h"
#include "organisation/case_queries.h"
#include "organisation/course_counts.h"
#include "organisation/list_entry.h"
#include "organisation/member_picker.h"
#include "organisation/windows/entry_widgets.h"
#include "platform/program_folder.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/excel_export.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

namespace quorvic {

namespace {

// Shown both by the course store check and by sbSaveClick before a store is tried.
const QString kTitleRequired = QStringLiteral("강의명은 필수 입력사항입니다.");
const QString kCourseDeleteQuestion =
    QStringLiteral("선택하신 자료를 삭제 합니다.\n삭제된 자료는 복구되지 않습니다. 삭제하시겠습니까 ? ");
const QString kEnrolmentDeleteQuestion =
    QStringLiteral("교육자료를 삭제 합니다.\n삭제된 자료는 복구되지 않습니다. 삭제하시겠습니까 ? ");
// Category numbers given to the category helpers; each one names a list that is shared by a search
// combo, an edit combo, a label or a grid pick list.
constexpr int kInstructor = 16;
constexpr int kKind = 17;
constexpr int kPlace = 18;
constexpr int kMode = 20;
constexpr int kPass = 21;

// A default-constructed QSqlDatabase when no DataModule instance exists.
QSqlDatabase database()
{
    return DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase();
}

// The yyyy-MM-dd date used for the WDATE and EDATE stamps and for the course stamp written by a
// recount.
QString today_text()
{
    return Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
}

// Vertical centring is always added to the horizontal alignment the caller gives.
GridColumn column(const char *field, const QString &title, int width, Qt::Alignment align = Qt::AlignLeft)
{
    GridColumn c(QString::fromLatin1(field), title, width);
    c.alignment = align | Qt::AlignVCenter;
    return c;
}

// A count column: the enrolments give it, nobody types it.
GridColumn counted(const char *field, const QString &title)
{
    GridColumn c = column(field, title, 60, Qt::AlignRight);
    c.readOnly = true;
    return c;
}

// EMEMO1 is zero wide and hidden in formShow; the last column has no field and only pads the grid.
QList<GridColumn> course_columns()
{
    GridColumn memo = column("EMEMO1", QStringLiteral("비고"), 0);
    return {column("EDUDATE", QStringLiteral("교육 일자"), 90, Qt::AlignHCenter),
            column("EDUTIMES", QStringLiteral("시간"), 50, Qt::AlignHCenter),
            column("EGUBUN", QStringLiteral("구분"), 70),
            column("ETITLE", QStringLiteral("강의명"), 200),
            column("EDUCOUNT", QStringLiteral("모집인원"), 60, Qt::AlignRight),
            counted("REGCOUNT", QStringLiteral("신청인원")),
            counted("PASSCOUNT", QStringLiteral("이수인원")),
            column("EMODE", QStringLiteral("내방"), 60),
            column("EINSTRUCTOR", QStringLiteral("강사"), 70),
            column("EWHERE", QStringLiteral("장소"), 100),
            column("DOC", QStringLiteral("요청사항"), 160),
            memo,
            GridColumn(QString(), QString(), 20)};
}

// Name and office are read-only because they are copied from the picked member when the enrolment
// is added.
QList<GridColumn> enrolment_columns()
{
    GridColumn name = column("NAME", QStringLiteral("수강자"), 70);
    name.readOnly = true;
    GridColumn office = column("OFFICE", QStringLiteral("소속"), 130);
    office.readOnly = true;
    return {name,
            office,
            column("WDATE", QStringLiteral("신청일"), 90, Qt::AlignHCenter),
            column("EGUBUN", QStringLiteral("구분"), 60),
            column("ISPASS", QStringLiteral("이수"), 70),
            column("DEPOSIT", QStringLiteral("자부담금"), 70, Qt::AlignRight),
            column("EPOINT", QStringLiteral("평점"), 50),
            column("HPHONE", QStringLiteral("휴대폰"), 100),
            column("TEL", QStringLiteral("전화"), 100),
            column("EMAIL", QStringLiteral("E-Mail"), 120),
            column("DOC", QStringLiteral("비고"), 120)};
}

// Null without a DataModule; the destructor and formShow check for that.
ProgramSettings *settings()
{
    return DataModule::instance() ? &DataModule::instance()->settings() : nullptr;
}

} // namespace

// ---------------------------------------------------------------- building

EducationList::EducationList(QWidget *parent)
    : QWidget(parent), m_fqrEducation(new RecordSet(database(), this)), m_fqrEdumembers(new RecordSet(database(), this)),
      m_entry(new ListEntry(m_fqrEducation, this)), m_memberEntry(new ListEntry(m_fqrEdumembers, this))
{
    setObjectName(QStringLiteral("frmListEducation"));
    setWindowTitle(QStringLiteral("교육정보"));

    const SessionUser &user = session_user();
    m_fqrEducation->setTable(QStringLiteral("education"));
    m_fqrEducation->setCutToColumnWidth(true);
    m_fqrEducation->setNewRecordHandler([this](RecordSet &rows) { newCourse(rows); });
    // Courses and enrolments draw keys from the same counter, so the keys made in one window do
    // not repeat across the two tables.
    m_fqrEducation->setKeyMaker([this] { return QVariant(m_oid.next()); });
    m_fqrEducation->setBeforePost([](RecordSet &rows, QString *error) {
        // A course left by moving to another row is stored too: never without a title.
        if (rows.text(QStringLiteral("ETITLE")).trimmed().isEmpty()) {
            *error = kTitleRequired;
            return false;
        }
        // The change date is stamped on every store of a course.
        rows.setValue(QStringLiteral("EDATE"), today_text());
        // The capacity list offers an empty entry: no capacity, not a zero.
        const QVariant count = rows.value(QStringLiteral("EDUCOUNT"));
        // Worked example: "" or "  " from the capacity list becomes a null int; a value that is
        // already null is left alone.
        if (!count.isNull() && count.toString().trimmed().isEmpty())
            rows.setValue(QStringLiteral("EDUCOUNT"), QVariant(QMetaType::fromType<int>()));
        return true;
    });
    // Courses belong to no user's scope.
    m_entry->setRights(user, DataScope::None);
    m_entry->setEscapeKey(EscapeKey::Swallow);

    m_fqrEdumembers->setTable(QStringLiteral("edumembers"));
    m_fqrEdumembers->setCutToColumnWidth(true);
    m_fqrEdumembers->setNewRecordHandler([this](RecordSet &rows) { newEnrolment(rows); });
    // Enrolment keys come from the same counter as the course keys.
    m_fqrEdumembers->setKeyMaker([this] { return QVariant(m_oid.next()); });
    // An enrolment is the member's: it follows that member's write scope.
    guard_member_details(*m_fqrEdumembers, [this](RecordSet &, QString *error) {
        // An enrolment of a course that is still being entered stores the course first.
        if (!m_fqrEducation->finishEdit()) {
            *error = m_fqrEducation->lastError();
            return false;
        }
        return true;
    });
    // Both store and delete only queue the recount, so it runs after the record set has finished
    // its own work.
    m_fqrEdumembers->setAfterPost([this](RecordSet &) { queueCounts(); });
    m_fqrEdumembers->setAfterDelete([this](RecordSet &) { queueCounts(); });
    m_memberEntry->setRights(user, DataScope::None);
    m_memberEntry->setEscapeKey(EscapeKey::Swallow);

    buildUi();

    connect(m_entry, &ListEntry::stateChanged, this, &EducationList::dsEducationStateChange);
    // updateCounts sets m_rereading while it reads the courses again, so that reread does not
    // reopen the enrolment list.
    connect(m_fqrEducation, &RecordSet::currentRowChanged, this, [this] {
        if (!m_rereading)
            openEnrolments();
    });
    // A removed course changes the current row, so the enrolments are listed again for the new
    // one.
    connect(m_fqrEducation, &RecordSet::rowRemoved, this, [this] { openEnrolments(); });
    // Any change of the course row, such as its capacity, is shown in the count label at once.
    connect(m_fqrEducation, &RecordSet::rowChanged, this, [this] { showEnrolmentCount(); });
    follow_record_count(this, m_fqrEducation);
    // Applies the starting state once, so the undo button is hidden before the first edit.
    dsEducationStateChange(m_fqrEducation->state());
}

EducationList::~EducationList()
{
    // The edit panel's height is kept for the next time.
    if (ProgramSettings *s = settings(); s && m_shown) {
        // Kept only once the window was shown; before that the splitter sizes are not the user's.
        s->list_education_pnbottom_height = editPanelHeight();
        save_list_settings(*s);
    }
}

void EducationList::buildUi()
{
    QLabel *header = make_window_title(this, QStringLiteral("◈ 교육일정 리스트  ◈"));

    m_rdgEducation = new DataGrid(this);
    m_rdgEducation->setObjectName(QStringLiteral("rdgEducation"));
    m_rdgEducation->setRecordSet(m_fqrEducation);
    m_rdgEducation->gridModel()->setColumns(course_columns());
    m_rdgEducation->gridModel()->setEditable(true);
    m_rdgEducation->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                    QAbstractItemView::SelectedClicked);
    draw_grid_row(m_rdgEducation, Qt::white, color_from_bgr(0x408A4F));
    // Scrolling per item makes the scroll bar value a column count, which the key filter relies
    // on.
    m_rdgEducation->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    // The filter takes the Left and Right keys of the course grid.
    m_rdgEducation->installEventFilter(this);

    m_spMain = new QSplitter(Qt::Vertical, this);
    m_spMain->setObjectName(QStringLiteral("spMain"));
    m_spMain->setChildrenCollapsible(false);
    m_spMain->addWidget(m_rdgEducation);
    m_spMain->addWidget(buildEditPanel());
    // The edit panel keeps its height when the window grows.
    m_spMain->setStretchFactor(0, 1);
    m_spMain->setStretchFactor(1, 0);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(header);
    v->addWidget(buildSearchPanel());
    v->addWidget(m_spMain, 1);
}

QWidget *EducationList::buildSearchPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnSeek"));
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    m_edEtitle = new QLineEdit(panel);
    m_edEtitle->setObjectName(QStringLiteral("edEtitle"));
    m_edEtitle->setMaxLength(40);
    m_cbInstructor = search_combo(panel, "cbInstructor", 90);
    m_cbEgubun = search_combo(panel, "cbEgubun", 90);
    m_cbEwhere = search_combo(panel, "cbEwhere", 90);
    m_cbEmode = search_combo(panel, "cbEmode", 90);
    const PeriodInput start = make_period_input(panel, "edStart", "sbStart");
    const PeriodInput end = make_period_input(panel, "edEnd", "sbEnd");
    m_edStart = start.edit;
    m_edEnd = end.edit;
    auto *bcmdSeek = make_button(panel, "bcmdSeek", QStringLiteral("검색"));
    auto *bcmdSeekinitial = make_button(panel, "bcmdSeekinitial", QStringLiteral("<< 검색 초기화"));
    auto *bcmdExcel = make_button(panel, "bcmdExcel", QStringLiteral("자료변환"));

    auto label = [panel](const QString &text) { return new QLabel(text, panel); };
    // Each search label opens the picker of its category and then refills that category's lists.
    auto category = [this, panel](const QString &text, const char *name, int number) {
        return new ActionLabel(text, name, panel, [this, number] { categoryLabelClick(number); });
    };
    g->addWidget(label(QStringLiteral("강의명")), 0, 0);
    g->addWidget(m_edEtitle, 0, 1, 1, 3);
    g->addWidget(category(QStringLiteral("강사명"), "labSeekInstructor", kInstructor), 0, 4);
    g->addWidget(m_cbInstructor, 0, 5);
    g->addWidget(category(QStringLiteral("교육 구분"), "labSeekEgubun", kKind), 0, 6);
    g->addWidget(m_cbEgubun, 0, 7);
    g->addWidget(category(QStringLiteral("강의장소"), "labSeekEwhere", kPlace), 1, 0);
    g->addWidget(m_cbEwhere, 1, 1);
    g->addWidget(category(QStringLiteral("내방"), "labSeekEmode", kMode), 1, 2);
    g->addWidget(m_cbEmode, 1, 3);
    auto *dates = new QHBoxLayout;
    dates->addWidget(m_edStart);
    dates->addWidget(start.button);
    dates->addWidget(label(QStringLiteral("일 부터")));
    dates->addWidget(m_edEnd);
    dates->addWidget(end.button);
    dates->addWidget(label(QStringLiteral("일 까지")));
    dates->addStretch();
    g->addLayout(dates, 1, 4, 1, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bcmdSeek);
    buttons->addWidget(bcmdSeekinitial);
    buttons->addWidget(bcmdExcel);
    g->addLayout(buttons, 0, 8, 2, 1);
    // Only the input columns grow; the label columns keep their width.
    for (int c : {1, 3, 5, 7})
        g->setColumnStretch(c, 1);
    connect(bcmdSeek, &QPushButton::clicked, this, &EducationList::bcmdSeekClick);
    connect(bcmdSeekinitial, &QPushButton::clicked, this, &EducationList::bcmdSeekinitialClick);
    connect(bcmdExcel, &QPushButton::clicked, this, &EducationList::bcmdExcelClick);
    m_entry->addEntryControl(m_edStart);
    m_entry->addEntryControl(m_edEnd);
    return panel;
}

QWidget *EducationList::buildEditPanel()
{
    m_pnEdit = new QWidget(this);
    QWidget *panel = m_pnEdit;
    panel->setObjectName(QStringLiteral("pnEdit"));
    panel->setMinimumHeight(120);
    RecordSet *rs = m_fqrEducation;
    m_dbeEtitle = edit_box(panel, "dbeEtitle", "ETITLE", rs, 120);
    m_dbeEdate = new FieldDateEdit(panel);
    m_dbeEdate->setObjectName(QStringLiteral("pnEdate"));
    m_dbeEdate->lineEdit()->setObjectName(QStringLiteral("dbeEdate"));
    m_dbeEdate->pickButton()->setObjectName(QStringLiteral("sbMkdate"));
    m_dbeEdate->bind(rs, QStringLiteral("EDUDATE"));
    m_dbeDoc = edit_box(panel, "dbeDoc", "DOC", rs, 200);
    m_dbcbInstructor = edit_combo(panel, "dbcbInstructor", "EINSTRUCTOR", rs, 41);
    m_dbcbEgubun = edit_combo(panel, "dbcbEgubun", "EGUBUN", rs, 20);
    m_dbcbEtimes = edit_combo(panel, "dbcbEtimes", "EDUTIMES", rs, 29);
    QStringList times;
    // Offers the hours 08:00 to 21:00; the zero padding turns 8 into "08".
    for (int h = 8; h <= 21; ++h)
        times << QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
    m_dbcbEtimes->setItems(times);
    m_dbcbEwhere = edit_combo(panel, "dbcbEwhere", "EWHERE", rs, 62);
    m_dbcbEmode = edit_combo(panel, "dbcbEmode", "EMODE", rs, 10);
    m_dbcbCount = edit_combo(panel, "dbcbCount", "EDUCOUNT", rs, 6);
    // The empty first entry stands for no capacity and is stored as null by the course's store
    // check.
    m_dbcbCount->setItems({QString(), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                           QStringLiteral("20"), QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("40"),
                           QStringLiteral("50"), QStringLiteral("60"), QStringLiteral("70"), QStringLiteral("80"),
                           QStringLiteral("90")});
    // The validator is set only when the combo is editable and so has a line edit; it accepts 0 to
    // 99999.
    if (m_dbcbCount->lineEdit())
        m_dbcbCount->lineEdit()->setValidator(new QIntValidator(0, 99999, m_dbcbCount));
    m_dbmmMemo2 = new FieldMemo(panel);
    m_dbmmMemo2->setObjectName(QStringLiteral("dbmmMemo2"));
    m_dbmmMemo2->bind(rs, QStringLiteral("EMEMO2"));
    // Tab leaves the memo instead of typing a tab character.
    m_dbmmMemo2->setTabChangesFocus(true);

    auto label = [panel](const QString &text) { return new QLabel(text, panel); };
    auto category = [this, panel](const QString &text, const char *name, int number) {
        return new ActionLabel(text, name, panel, [this, number] { categoryLabelClick(number); });
    };
    auto *g = new QGridLayout;
    g->setVerticalSpacing(3);
    g->addWidget(label(QStringLiteral("강의명")), 0, 0);
    g->addWidget(m_dbeEtitle, 0, 1, 1, 3);
    g->addWidget(category(QStringLiteral("구분 ▼"), "labEgubun", kKind), 1, 0);
    g->addWidget(m_dbcbEgubun, 1, 1);
    g->addWidget(label(QStringLiteral("교육일")), 1, 2);
    g->addWidget(m_dbeEdate, 1, 3);
    g->addWidget(label(QStringLiteral("시간")), 2, 0);
    g->addWidget(m_dbcbEtimes, 2, 1);
    g->addWidget(label(QStringLiteral("모집 인원")), 2, 2);
    g->addWidget(m_dbcbCount, 2, 3);
    g->addWidget(category(QStringLiteral("강사명 ▼"), "labInstructor", kInstructor), 3, 0);
    g->addWidget(m_dbcbInstructor, 3, 1);
    g->addWidget(category(QStringLiteral("내방 ▼"), "labEmode", kMode), 3, 2);
    g->addWidget(m_dbcbEmode, 3, 3);
    g->addWidget(category(QStringLiteral("강의장소 ▼"), "labEwhere", kPlace), 4, 0);
    g->addWidget(m_dbcbEwhere, 4, 1, 1, 3);
    g->addWidget(label(QStringLiteral("요청사항")), 5, 0);
    g->addWidget(m_dbeDoc, 5, 1, 1, 3);
    g->addWidget(label(QStringLiteral("비고")), 6, 0, Qt::AlignTop);
    g->addWidget(m_dbmmMemo2, 6, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(6, 1);

    m_sbAppend = make_button(panel, "sbAppend", QStringLiteral("추가"));
    m_sbDelete = make_button(panel, "sbDelete", QStringLiteral("삭제"));
    m_sbSave = make_button(panel, "sbSave", QStringLiteral("저장"));
    m_bcmdUndo = make_button(panel, "bcmdUndo", QStringLiteral("취소"));
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    for (QPushButton *b : {m_sbAppend, m_sbDelete, m_sbSave, m_bcmdUndo})
        bar->addWidget(b);
    m_entry->setButtons(m_sbAppend, m_sbDelete, m_sbSave, m_bcmdUndo);

    auto *left = new QVBoxLayout;
    left->addLayout(g, 1);
    left->addLayout(bar);

    // The enrolments of the course.
    m_rdgEdumembers = new DataGrid(panel);
    m_rdgEdumembers->setObjectName(QStringLiteral("rdgEdumembers"));
    m_rdgEdumembers->setRecordSet(m_fqrEdumembers);
    m_rdgEdumembers->gridModel()->setColumns(enrolment_columns());
    m_rdgEdumembers->gridModel()->setEditable(true);
    draw_grid_row(m_rdgEdumembers, Qt::black, color_from_bgr(0xD1EFE2));
    m_sbAppendMember = make_button(panel, "sbAppend_member", QStringLiteral("추가"));
    m_sbDeleteMember = make_button(panel, "sbDelete_member", QStringLiteral("삭제"));
    m_sbSaveMember = make_button(panel, "sbSave_member", QStringLiteral("저장"));
    // The enrolments have no undo button.
    m_memberEntry->setButtons(m_sbAppendMember, m_sbDeleteMember, m_sbSaveMember, nullptr);
    // Shows enrolments / capacity for the current course, as set by showEnrolmentCount.
    m_labEdumemberCount = new QLabel(QStringLiteral("0/0"), panel);
    m_labEdumemberCount->setObjectName(QStringLiteral("labEdumember_count"));
    auto *toExcel = make_button(panel, "bcmdToexcel_members", QStringLiteral("엑셀저장"));
    auto *members = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("수강자 리스트"), panel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    members->addWidget(title);
    members->addWidget(m_sbAppendMember);
    members->addWidget(m_sbDeleteMember);
    members->addWidget(m_sbSaveMember);
    members->addStretch();
    // This label opens the category of the pass values and refreshes the ISPASS pick list of the
    // enrolment grid.
    members->addWidget(category(QStringLiteral("[신청 현황]"), "Label9", kPass));
    members->addWidget(m_labEdumemberCount);
    members->addWidget(toExcel);
    auto *right = new QVBoxLayout;
    right->addLayout(members);
    right->addWidget(m_rdgEdumembers, 1);

    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 4, 0, 0);
    // The course fields get two parts of the width and the enrolments three.
    h->addLayout(left, 2);
    h->addLayout(right, 3);

    connect(m_sbAppend, &QPushButton::clicked, this, &EducationList::sbAppendClick);
    connect(m_sbDelete, &QPushButton::clicked, this, &EducationList::sbDeleteClick);
    connect(m_sbSave, &QPushButton::clicked, this, &EducationList::sbSaveClick);
    connect(m_bcmdUndo, &QPushButton::clicked, this, &EducationList::bcmdUndoClick);
    connect(m_sbAppendMember, &QPushButton::clicked, this, &EducationList::sbAppend_memberClick);
    connect(m_sbDeleteMember, &QPushButton::clicked, this, &EducationList::sbDelete_memberClick);
    connect(m_sbSaveMember, &QPushButton::clicked, this, &EducationList::sbSave_memberClick);
    connect(toExcel, &QPushButton::clicked, this, &EducationList::bcmdToexcel_membersClick);
    for (QWidget *w : std::initializer_list<QWidget *>{m_dbeEtitle, m_dbcbEgubun, m_dbeEdate->lineEdit(), m_dbcbEtimes,
                                                       m_dbcbCount, m_dbcbInstructor, m_dbcbEmode, m_dbcbEwhere,
                                                       m_dbeDoc})
        m_entry->addEntryControl(w);
    return panel;
}

// ---------------------------------------------------------------- show and close

void EducationList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // formShow runs only on the first show; later shows keep the search and the splitter as they
    // are.
    if (!m_shown) {
        m_shown = true;
        formShow();
    }
}

int EducationList::editPanelHeight() const
{
    // The second splitter part is the edit panel; value() gives 0 if the splitter has no such
    // part.
    return m_spMain->sizes().value(1);
}

void EducationList::formShow()
{
    // Worked example: with the saved height 300 and a splitter 500 high, the sizes are {200, 300};
    // a saved 100 is raised to 250.
    const int height = std::max(250, settings() ? settings()->list_education_pnbottom_height : 250);
    const int total = std::max(m_spMain->height(), height + 120);
    m_spMain->setSizes({total - height, height});
    setup_grid(m_rdgEducation);
    setup_grid(m_rdgEdumembers);
    apply_column_widths(m_rdgEducation);
    apply_column_widths(m_rdgEdumembers);
    m_rdgEducation->setColumnHidden(m_rdgEducation->columnOfField(QStringLiteral("EMEMO1")), true);
    // The search fields are cleared first, so the first search lists every course.
    clearSearch();
    bcmdSeekClick();
    for (int category : {kInstructor, kMode, kKind, kPlace})
        fillLists(category);
    fill_grid_picklist(m_rdgEducation, QStringLiteral("EMODE"), kMode);
    fill_grid_picklist(m_rdgEducation, QStringLiteral("EGUBUN"), kKind);
    fill_grid_picklist(m_rdgEdumembers, QStringLiteral("ISPASS"), kPass);
}

void EducationList::fillLists(int category)
{
    switch (category) {
    // Each category fills the edit combo of the panel and the combo of the search bar.
    case kInstructor: fill_category_lists(category, m_dbcbInstructor, m_cbInstructor); break;
    case kKind: fill_category_lists(category, m_dbcbEgubun, m_cbEgubun); break;
    case kPlace: fill_category_lists(category, m_dbcbEwhere, m_cbEwhere); break;
    // The search list of the mode gets its values from its label only.
    case kMode: fill_category_lists(category, m_dbcbEmode, m_shown && m_cbEmode->count() > 0 ? m_cbEmode : nullptr); break;
    // The pass values fill only the ISPASS pick list of the enrolment grid.
    case kPass: fill_grid_picklist(m_rdgEdumembers, QStringLiteral("ISPASS"), kPass); break;
    default: break;
    }
}

void EducationList::closeEvent(QCloseEvent *event)
{
    // A changed course or enrolment is stored before the window goes; one
    // that can't be stored keeps the window open with the reason shown.
    if (!m_memberEntry->settle() || !m_entry->settle()) {
        event->ignore();
        return;
    }
    // The enrolments are closed before the course list they depend on.
    m_fqrEdumembers->close();
    m_fqrEducation->close();
    QWidget::closeEvent(event);
}

void EducationList::showCount()
{
    // The host's count label can be missing, and then nothing is shown.
    QLabel *label = host_count_label(this);
    if (label && m_fqrEducation->isOpen())
        show_record_count(label, m_fqrEducation);
}

bool EducationList::eventFilter(QObject *watched, QEvent *event)
{
    // Left and Right scroll the course grid by one column, never past its
    // last columns.
    if (watched == m_rdgEducation && event->type() == QEvent::KeyPress) {
        // Worked example: with the 13 course columns, Right stops at scroll value 11 and Left
        // stops at 0; the key is taken even at the edge, so the grid's current cell does not move.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            QScrollBar *bar = m_rdgEducation->horizontalScrollBar();
            const int left = bar->value();
            if (key == Qt::Key_Left && left > 0)
                bar->setValue(left - 1);
            else if (key == Qt::Key_Right && left < m_rdgEducation->model()->columnCount() - 2)
                bar->setValue(left + 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EducationList::dsEducationStateChange(RecordState state)
{
    // The undo button is visible only while a course is being edited or inserted.
    const bool editing = state == RecordState::Edit || state == RecordState::Insert;
    m_bcmdUndo->setIcon(system_picture(editing ? QStringLiteral("sb_undo_16x16.bmp") : QStringLiteral("sb_exit_16x16.bmp")));
    m_bcmdUndo->setVisible(editing);
    showEnrolmentCount();
}

// ---------------------------------------------------------------- search

bool EducationList::bcmdSeekClick()
{
    // Enrolments are settled before the course; if either cannot be stored, the search does not
    // run and false is returned.
    if (!m_memberEntry->settle() || !m_entry->settle())
        return false;
    EducationSearch search;
    search.title = m_edEtitle->text();
    search.instructor = m_cbInstructor->currentText();
    search.kind = m_cbEgubun->currentText();
    search.mode = m_cbEmode->currentText();
    search.place = m_cbEwhere->currentText();
    search.start = m_edStart->text();
    search.end = m_edEnd->text();
    const SqlCondition s = education_statement(search);
    // The wait cursor is restored before any error is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_fqrEducation->close();
    const bool opened = m_fqrEducation->open(s.text, s.binds);
    // The last course is the last of the whole result: when the rest could
    // not be read, the list stays at its first row and says why.
    const bool ok = opened && m_fqrEducation->fetchAll();
    if (ok)
        m_fqrEducation->last();
    else if (opened)
        m_fqrEducation->first();
    QApplication::restoreOverrideCursor();
    if (!ok)
        m_entry->showError(m_fqrEducation->lastError());
    // The enrolments always follow the course row the search left current, including when the
    // search failed.
    openEnrolments();
    showCount();
    return ok;
}

void EducationList::clearSearch()
{
    m_edEtitle->clear();
    // The date range and these three combos are reset; the kind and place lists are kept.
    for (QComboBox *c : {m_cbInstructor, m_cbEgubun, m_cbEwhere})
        c->setCurrentText(QString());
    m_edStart->clear();
    m_edEnd->clear();
}

void EducationList::bcmdSeekinitialClick()
{
    // Unlike a plain clear, the reset searches again so the list shows every course.
    clearSearch();
    bcmdSeekClick();
}

// ---------------------------------------------------------------- enrolments

void EducationList::openEnrolments()
{
    // A course whose row could not be read lists no one: its empty key
    // would list the enrolments of no course.
    const bool none = !m_fqrEducation->isOpen() || m_fqrEducation->isEmpty()
                      || m_fqrEducation->currentRow() < 0 || !m_fqrEducation->readCurrentRow()
                      || m_fqrEducation->text(QStringLiteral("OID")).isEmpty();
    // "EMPTY" is the key used when there is no course, so the enrolment query still opens with a
    // key instead of an empty one.
    const QString course = none ? QStringLiteral("EMPTY") : m_fqrEducation->text(QStringLiteral("OID"));
    // Closing first makes sure the previous course's enrolments never stay in the list if the new
    // query fails.
    m_fqrEdumembers->close();
    if (!m_fqrEdumembers->open(QStringLiteral("SELECT * FROM edumembers \r\nWHERE educationoid = ? \r\nORDER BY name, OID"),
                               {course}))
        m_memberEntry->showError(m_fqrEdumembers->lastError());
    else
        m_fqrEdumembers->first();
    showEnrolmentCount();
}

void EducationList::showEnrolmentCount()
{
    // Without any course the label reads 0/0.
    if (!m_fqrEducation->isOpen() || m_fqrEducation->isEmpty()) {
        m_labEdumemberCount->setText(QStringLiteral("0/0"));
        return;
    }
    // All enrolments are fetched so that rowCount counts the whole course; e.g. 12 enrolments with
    // capacity 20 give "12/20", and a null capacity shows as 0.
    if (m_fqrEdumembers->isOpen() && !m_fqrEdumembers->fetchAll()) {
        // The enrolments read so far are no count of the course's.
        m_labEdumemberCount->setText(
            QStringLiteral("?/%1").arg(m_fqrEducation->value(QStringLiteral("EDUCOUNT")).toInt()));
        m_memberEntry->showError(m_fqrEdumembers->lastError());
        return;
    }
    m_labEdumemberCount->setText(QStringLiteral("%1/%2")
                                     .arg(m_fqrEdumembers->isOpen() ? m_fqrEdumembers->rowCount() : 0)
                                     .arg(m_fqrEducation->value(QStringLiteral("EDUCOUNT")).toInt()));
}

// Posts made in the same event-loop pass lead to one recount: the first timer clears the flag, and
// a direct updateCounts clears it as well, so the timers after it do nothing.
void EducationList::queueCounts()
{
    // Counted once the enrolment's store or delete has finished.
    m_countsPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_countsPending)
            updateCounts();
    });
}

bool EducationList::updateCounts()
{
    m_countsPending = false;
    // Without a current course there is nothing to count and false is returned.
    if (!m_fqrEducation->isOpen() || m_fqrEducation->isEmpty() || m_fqrEducation->currentRow() < 0)
        return false;
    // A pending course is stored first (only a user who may write has one),
    // then both counts are taken from the table, whatever right changed the
    // enrolments.
    if (m_fqrEducation->isEditing() && !m_entry->save())
        return false;
    // The counts are derived and always follow; the course's change date is
    // a write of the course, stamped only with the right to write it.
    const QString stamp = session_user().WRITEOK == 1 ? today_text() : QString();
    QString error;
    // The course's counts are recounted in the table from its OID; a failure is shown as a store
    // error and the list is not read again.
    if (!recount_course(database(), m_fqrEducation->text(QStringLiteral("OID")), stamp, &error)) {
        m_entry->showError(QStringLiteral("저장하지 못했습니다.\n%1").arg(error));
        return false;
    }
    // The course rows are read again so the grid shows the new counts, without reopening the
    // enrolments.
    m_rereading = true;
    m_fqrEducation->refresh();
    m_rereading = false;
    showEnrolmentCount();
    return true;
}

void EducationList::sbAppend_memberClick()
{
    // An enrolment needs a current course and the right to write enrolments.
    if (!m_fqrEducation->isOpen() || m_fqrEducation->isEmpty() || m_fqrEducation->currentRow() < 0)
        return;
    if (!m_memberEntry->canWrite())
        return;
    MemberPick pick;
    // The picker returns 1 when a member was picked; in every other case only the recount below
    // runs.
    if (open_member_picker(pick) == 1) {
        // A pending enrolment is stored first; if that fails, the new one is not started.
        if (!m_memberEntry->save())
            return;
        // A member that is no longer the user's (another workstation gave
        // it to another owner since the list showed it) is not enrolled.
        QString why;
        if (!member_details_writable(database(), session_user(), pick.OID, &why)) {
            m_memberEntry->showError(why);
            updateCounts();
            return;
        }
        if (!m_memberEntry->append()) {
            updateCounts();
            return;
        }
        RecordSet *rs = m_fqrEdumembers;
        const RecordSet *course = m_fqrEducation;
        // The course key, kind, date and time are copied from the current course, and the member's
        // contact details from the pick.
        set_field_text(rs, QStringLiteral("EDUCATIONOID"), course->text(QStringLiteral("OID")));
        rs->setValue(QStringLiteral("EGUBUN"), course->text(QStringLiteral("EGUBUN")));
        rs->setValue(QStringLiteral("EDUDATE"), course->text(QStringLiteral("EDUDATE")));
        rs->setValue(QStringLiteral("EDUTIME"), course->text(QStringLiteral("EDUTIMES")));
        rs->setValue(QStringLiteral("ADDROID"), pick.OID);
        rs->setValue(QStringLiteral("NAME"), pick.NAME);
        rs->setValue(QStringLiteral("OFFICE"), pick.OFFICE);
        rs->setValue(QStringLiteral("HPHONE"), pick.HPHONE);
        rs->setValue(QStringLiteral("TEL"), pick.TEL1);
        rs->setValue(QStringLiteral("EMAIL"), pick.EMAIL);
        m_memberEntry->save();
    }
    // Runs whether or not a member was picked, so the counts are taken again from the table.
    updateCounts();
}

void EducationList::sbDelete_memberClick()
{
    // removeCurrent returns true only when the enrolment was deleted, and only then are the counts
    // taken again.
    if (m_memberEntry->removeCurrent(kEnrolmentDeleteQuestion, QStringLiteral("확인")))
        updateCounts();
}

void EducationList::sbSave_memberClick()
{
    // Without a pending edit there is nothing to store and no recount.
    if (!m_fqrEdumembers->isEditing())
        return;
    if (m_memberEntry->save())
        updateCounts();
}

void EducationList::newCourse(RecordSet &rows)
{
    const QString today = today_text();
    // The course's key comes from the window's shared counter.
    rows.setValue(QStringLiteral("OID"), m_oid.next());
    rows.setValue(QStringLiteral("USERID"), session_user().USERID);
    rows.setValue(QStringLiteral("EDATE"), today);
    rows.setValue(QStringLiteral("WDATE"), today);
}

void EducationList::newEnrolment(RecordSet &rows)
{
    const QString today = today_text();
    rows.setValue(QStringLiteral("OID"), m_oid.next());
    rows.setValue(QStringLiteral("USERID"), session_user().USERID);
    // The title, kind and date are copied from the current course; sbAppend_memberClick then sets
    // the rest from the course and the pick.
    rows.setValue(QStringLiteral("ETITLE"), m_fqrEducation->text(QStringLiteral("ETITLE")));
    rows.setValue(QStringLiteral("EGUBUN"), m_fqrEducation->text(QStringLiteral("EGUBUN")));
    rows.setValue(QStringLiteral("EDUDATE"), m_fqrEducation->text(QStringLiteral("EDUDATE")));
    rows.setValue(QStringLiteral("EDATE"), today);
    rows.setValue(QStringLiteral("WDATE"), today);
}

// ---------------------------------------------------------------- course commands

void EducationList::sbAppendClick()
{
    // A pending enrolment is stored first, because the new course becomes the current row and the
    // enrolment list is read again for it.
    if (!m_memberEntry->settle())
        return;
    // The new course starts with the title field focused.
    m_entry->append(m_dbeEtitle);
}

void EducationList::sbSaveClick()
{
    // The missing title is reported here before a store is tried; the course's store check also
    // refuses it.
    if (m_fqrEducation->isEditing() && m_dbeEtitle->text().trimmed().isEmpty()) {
        m_entry->showError(kTitleRequired);
        return;
    }
    m_entry->save();
}

void EducationList::sbDeleteClick()
{
    // The course's enrolments stay in their table.
    m_entry->removeCurrent(kCourseDeleteQuestion, QStringLiteral("확인"));
}

void EducationList::bcmdUndoClick()
{
    m_entry->cancel();
}

void EducationList::sbMkdateClick()
{
    m_dbeEdate->pick();
}

void EducationList::categoryLabelClick(int category)
{
    DataModule *dm = DataModule::instance();
    // Without a DataModule there is no category to pick from.
    if (!dm)
        return;
    // The category slot is set up before the picker shows it, and the lists are refilled
    // afterwards.
    ItemCategory &slot = dm->itemCategories()[category];
    init_item_category(slot, category);
    pick_item_value(slot, 0, this);
    if (category == kMode)
        fill_category_lists(category, m_dbcbEmode, m_cbEmode);
    else
        fillLists(category);
}

void EducationList::bcmdExcelClick()
{
    export_grid_to_excel(m_rdgEducation, QStringLiteral("강의 리스트"), false, true);
}

void EducationList::bcmdToexcel_membersClick()
{
    // The course grid and the enrolment grid are exported together, each with its own title.
    export_two_grids_to_excel(m_rdgEducation, QStringLiteral("교육 일정"), m_rdgEdumembers,
                              QStringLiteral("수강 접수자 리스트"));
}

} // namespace quorvic

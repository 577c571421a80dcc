/*
 * Builds the cooperatives window: an office list with a search panel above it, an entry panel for
 * the current office and, beside that, a read-only grid of member rows from table addr for that
 * office. OfficeList owns two RecordSets: m_fqrOffice, edited through a ListEntry and checked
 * before every post, and m_fqrMember, reopened by openOfficeMembers whenever the current office
 * changes, the list is reset or a row is removed. Searches and title clicks both go through
 * openOffices, which settles a pending edit before reading again under the order kept in m_query.
 * Column layout, visible columns and the sort choice are saved to files and settings and restored
 * on first showing. register_organisation_views registers the five list windows and the region
 * editor and address lookup hooks.
 */
#include "organisation/windows/office_list.h"

#include "organisation/office_edit_panel.h"
#include "organisation/windows/area_editor.h"
#include "widgets/excel_export.h"

#include "base/clock.h"
#include "base/codepage.h"
#include "base/phone_text.h"
#include "base/profile_file.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/login.h"
#include "members/column_file.h"
#include "members/windows/postal_code_lookup.h"
#include "organisation/list_entry.h"
#include "organisation/windows/area_editor.h"
#include "organisation/windows/case_list.h"
#include "organisation/windows/education_list.h"
#include "organisation/windows/entry_widgets.h"
#include "organisation/windows/field_number_edit.h"
#include "organisation/windows/follow_up_list.h"
#include "organisation/windows/visit_list.h"
#include "platform/program_folder.h"
#include "settings/sort_settings.h"
#include "shell/view_registry.h"
#include "widgets/calendar_dialog.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// The visible-column settings read by load_grid_columns and written through open_field_info.
const QString kColumnFile = QStringLiteral("gridoffice.fini");
// The header layout written by saveLayout and read by restoreLayout.
const QString kLayoutFile = QStringLiteral("gridoffice.ini");
const QString kNameRequired = QStringLiteral("조합명은 필수 입력사항입니다.");
const QString kDeleteQuestion =
    QStringLiteral("거래처 자료를삭제 합니다.\n삭제된 자료는 복구되지 않습니다. 삭제하시겠습니까 ? ");
// Addresses this long (bytes of the Korean code page) are not looked up.
constexpr int kLookupLimitBytes = 13;

QSqlDatabase database()
{
    DataModule *dm = DataModule::instance();
    // With no data module an invalid QSqlDatabase is handed to the record sets and lookups.
    return dm ? dm->db() : QSqlDatabase();
}

GridColumn column(const char *field, const QString &title, int width, Qt::Alignment align = Qt::AlignLeft)
{
    GridColumn c(QString::fromLatin1(field), title, width);
    // Cells are always centred vertically; align only sets the horizontal part.
    c.alignment = align | Qt::AlignVCenter;
    return c;
}

QList<GridColumn> office_columns()
{
    return {column("OFFICE", QStringLiteral("조합명"), 160),
            column("TEL", QStringLiteral("연락처"), 110),
            column("FAX", QStringLiteral("FAX"), 110),
            column("OFFICEGUBUN", QStringLiteral("조합 구분"), 80),
            column("YOOHUNG", QStringLiteral("조합유형"), 80),
            column("UPJONG", QStringLiteral("업종"), 90),
            column("UPTAE", QStringLiteral("업태"), 90),
            column("MEMBERS", QStringLiteral("조합원수"), 70, Qt::AlignRight),
            column("EXECUTIVES", QStringLiteral("임원수"), 60, Qt::AlignRight),
            column("MKDATE", QStringLiteral("설립(예정)일"), 90, Qt::AlignHCenter),
            column("MKSTEP", QStringLiteral("설립단계"), 70),
            column("MKGUBUN", QStringLiteral("설립구분"), 70),
            column("ADDR", QStringLiteral("주소"), 200),
            column("ADDRETC", QStringLiteral("주소기타"), 140),
            column("MEMO1", QStringLiteral("조합특징"), 160),
            column("MEMO2", QStringLiteral("비고"), 160)};
}

QList<GridColumn> member_columns()
{
    // The member grid shows four columns: name, phone, cooperative and address.
    return {column("NAME", QStringLiteral("이름"), 80), column("HPHONE", QStringLiteral("전화번호"), 110),
            column("OFFICE", QStringLiteral("조합명"), 120), column("ADDR", QStringLiteral("주소"), 200)};
}

void apply_widths(DataGrid *grid)
{
    const QList<GridColumn> cols = grid->gridModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).width > 0)
            grid->setColumnWidth(i, cols.at(i).width);
}

// The grid selects whole rows: moving to a row never scrolls it sideways.
class OfficeGrid : public DataGrid
{
public:
    using DataGrid::DataGrid;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        // The horizontal position is saved before the base scroll and put back after it, so only
        // the vertical move stays: with the view scrolled right by a few columns, selecting a
        // lower row leaves those columns in view.
        const int left = horizontalScrollBar()->value();
        DataGrid::scrollTo(index, hint);
        horizontalScrollBar()->setValue(left);
    }
};

// A caption that acts when clicked (the category and region labels).
class ClickLabel : public QLabel
{
public:
    ClickLabel(const QString &text, const char *name, QWidget *parent, std::function<void()> action)
        : QLabel(text, parent), m_action(std::move(action))
    {
        setObjectName(QLatin1String(name));
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("color: #000080;"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The base handler runs first, then the action on any release the label receives.
        QLabel::mouseReleaseEvent(event);
        if (m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

} // namespace

// ---------------------------------------------------------------- building

OfficeList::OfficeList(QWidget *parent)
    : QWidget(parent), m_dm(DataModule::instance()), m_fqrOffice(new RecordSet(database(), this)),
      m_fqrMember(new RecordSet(database(), this)), m_entry(new ListEntry(m_fqrOffice, this))
{
    setObjectName(QStringLiteral("frmListOffice"));
    setWindowTitle(QStringLiteral("조합 정보"));

    const SessionUser &user = session_user();
    // The office rows are written to table office.
    m_fqrOffice->setTable(QStringLiteral("office"));
    m_fqrOffice->setCutToColumnWidth(true);
    m_fqrOffice->setNewRecordHandler([this](RecordSet &rs) {
        // Cooperative rows take their key, the creating user and the dates;
        // owner columns stay as the table's defaults.
        const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
        // The key maker below draws from the same m_oid counter, so each call to either one
        // advances it.
        rs.setValue(QStringLiteral("OID"), m_oid.next());
        rs.setValue(QStringLiteral("USERID"), session_user().USERID);
        rs.setValue(QStringLiteral("WDATE"), today);
        rs.setValue(QStringLiteral("EDATE"), today);
    });
    m_fqrOffice->setKeyMaker([this] { return QVariant(m_oid.next()); });
    // Returning false with the error text set stops the post; the text is the same warning
    // sbSaveClick shows.
    m_fqrOffice->setBeforePost([](RecordSet &rs, QString *error) {
        // A row left by moving to another one is stored too: never without a name.
        if (rs.text(QStringLiteral("OFFICE")).trimmed().isEmpty()) {
            *error = kNameRequired;
            return false;
        }
        return true;
    });
    // Cooperatives are the centre's: no user's data scope limits them.
    m_entry->setRights(user, DataScope::None);
    m_entry->setEscapeKey(EscapeKey::Swallow);

    // Member rows are keyed by ID and read-only: the window only lists them and never writes to
    // addr.
    m_fqrMember->setTable(QStringLiteral("addr"));
    m_fqrMember->setKeyColumn(QStringLiteral("ID"));
    m_fqrMember->setReadOnly(true);

    buildUi();

    connect(m_entry, &ListEntry::stateChanged, this, &OfficeList::dsOfficeStateChange);
    // A move to another office, a reread of the list and a deletion all reopen the member grid for
    // the office that is current afterwards.
    connect(m_fqrOffice, &RecordSet::currentRowChanged, this, &OfficeList::openOfficeMembers);
    connect(m_fqrOffice, &RecordSet::resetDone, this, &OfficeList::openOfficeMembers);
    connect(m_fqrOffice, &RecordSet::rowRemoved, this, &OfficeList::openOfficeMembers);
    follow_record_count(this, m_fqrOffice);
    // Called once by hand so the undo button matches the starting state before any change of state
    // is signalled.
    dsOfficeStateChange(m_fqrOffice->state());
}

OfficeList::~OfficeList() = default;

void OfficeList::buildUi()
{
    QLabel *header = make_window_title(this, QStringLiteral("◈ 조합/단체 리스트  ◈"));

    m_rdgOffice = new OfficeGrid(this);
    m_rdgOffice->setObjectName(QStringLiteral("rdgOffice"));
    m_rdgOffice->setRecordSet(m_fqrOffice);
    m_rdgOffice->gridModel()->setColumns(office_columns());
    setup_list_grid(m_rdgOffice);
    // Columns with a positive width take it after setup_list_grid; restoreLayout may later replace
    // these widths with saved ones.
    apply_widths(m_rdgOffice);
    draw_grid_row(m_rdgOffice, Qt::white, color_from_bgr(0x408A4F));
    // Left, Right and Enter on the office grid are handled in eventFilter.
    m_rdgOffice->installEventFilter(this);
    connect(m_rdgOffice->horizontalHeader(), &QHeaderView::sectionClicked, this, &OfficeList::rdgOfficeTitleClick);
    connect(m_rdgOffice->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        // m_columnMoved tells rdgOfficeTitleClick that the title click coming with the same mouse
        // release ends a drag, so it must not sort.
        m_columnMoved = true;
        saveLayout();
        // A title click that ends the drag comes in the same release; a later
        // click sorts again.
        QTimer::singleShot(0, this, [this] { m_columnMoved = false; });
    });

    m_pmMain = new QMenu(this);
    m_pmMain->setObjectName(QStringLiteral("pmMain"));
    QAction *nnVisible = m_pmMain->addAction(QStringLiteral("필드 정보 설정( 숨김/보이기)"));
    nnVisible->setObjectName(QStringLiteral("nnVisible"));
    QAction *n1 = m_pmMain->addAction(QStringLiteral("위치저장"));
    n1->setObjectName(QStringLiteral("N1"));
    connect(nnVisible, &QAction::triggered, this, &OfficeList::nnVisibleClick);
    connect(n1, &QAction::triggered, this, &OfficeList::N1Click);
    // The menu opens where the grid was right-clicked, mapped from viewport to screen coordinates.
    m_rdgOffice->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_rdgOffice, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_pmMain->popup(m_rdgOffice->viewport()->mapToGlobal(at)); });

    m_rdgMember = new DataGrid(this);
    m_rdgMember->setObjectName(QStringLiteral("rdgMember"));
    m_rdgMember->setRecordSet(m_fqrMember);
    m_rdgMember->gridModel()->setColumns(member_columns());
    // The member grid never edits; its record set is read-only as well.
    m_rdgMember->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rdgMember->verticalHeader()->setDefaultSectionSize(20);
    apply_widths(m_rdgMember);
    draw_grid_row(m_rdgMember, Qt::white, color_from_bgr(0x408A4F));

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnBottom"));
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 3 to 2: the entry panel gets three fifths of the bottom width, the member grid two
    // fifths.
    bottomLayout->addWidget(buildEditPanel(), 3);
    bottomLayout->addWidget(m_rdgMember, 2);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("spMain"));
    split->addWidget(m_rdgOffice);
    split->addWidget(bottom);
    // Extra height goes to the office grid; it starts at 400 pixels and the bottom part at its
    // preferred height.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({400, bottom->sizeHint().height()});

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(header);
    v->addWidget(buildSearchPanel());
    v->addWidget(split, 1);
}

QWidget *OfficeList::buildSearchPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnSeek"));
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    m_edOffice = new QLineEdit(panel);
    m_edOffice->setObjectName(QStringLiteral("edOffice"));
    m_edOffice->setMaxLength(40);
    // Each search list is editable and takes at most 20 typed characters.
    m_cbOfficegubun = search_combo(panel, "cbOfficegubun", 100);
    m_cbYoohung = search_combo(panel, "cbYoohung", 100);
    m_cbMkgubun = search_combo(panel, "cbMkgubun", 100);
    m_cbMkstep = search_combo(panel, "cbMkstep", 100);
    m_cbUptae = search_combo(panel, "cbUptae", 100);
    m_cbUpjong = search_combo(panel, "cbUpjong", 100);
    const std::pair<QString, QWidget *> inputs[] = {
        {QStringLiteral("조합명"), m_edOffice},     {QStringLiteral("조합구분"), m_cbOfficegubun},
        {QStringLiteral("조합유형"), m_cbYoohung},  {QStringLiteral("설립구분"), m_cbMkgubun},
        {QStringLiteral("설립단계"), m_cbMkstep},   {QStringLiteral("조합업태"), m_cbUptae},
        {QStringLiteral("조합업종"), m_cbUpjong},
    };
    // Label and input pairs fill four pairs to a row: after the fourth pair col reaches 8 and
    // wraps to row 1, so the seven inputs end with row 1, col 6.
    int col = 0;
    int row = 0;
    for (const auto &[caption, input] : inputs) {
        g->addWidget(new QLabel(caption, panel), row, col);
        g->addWidget(input, row, col + 1);
        col += 2;
        if (col >= 8) {
            col = 0;
            ++row;
        }
    }
    auto *bcmdSeek = make_button(panel, "bcmdSeek", QStringLiteral("검색"));
    auto *bcmdSeekinitial = make_button(panel, "bcmdSeekinitial", QStringLiteral("<< 검색 초기화"));
    auto *bcmdExcel = make_button(panel, "bcmdExcel", QStringLiteral("자료변환"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bcmdSeek);
    buttons->addWidget(bcmdSeekinitial);
    buttons->addWidget(bcmdExcel);
    buttons->addStretch();
    // The buttons fill what is left of the last row: with seven inputs that is columns 6 and 7 of
    // row 1.
    g->addLayout(buttons, row, col, 1, 8 - col);
    // The odd columns hold the inputs and take the spare width; label columns keep their own size.
    for (int c = 1; c < 8; c += 2)
        g->setColumnStretch(c, 1);
    connect(bcmdSeek, &QPushButton::clicked, this, &OfficeList::bcmdSeekClick);
    connect(bcmdSeekinitial, &QPushButton::clicked, this, &OfficeList::bcmdSeekinitialClick);
    connect(bcmdExcel, &QPushButton::clicked, this, &OfficeList::bcmdExcelClick);
    // Enter in a search input searches.
    for (QWidget *w : {static_cast<QWidget *>(m_edOffice), static_cast<QWidget *>(m_cbOfficegubun->lineEdit()),
                       static_cast<QWidget *>(m_cbYoohung->lineEdit()), static_cast<QWidget *>(m_cbMkgubun->lineEdit()),
                       static_cast<QWidget *>(m_cbMkstep->lineEdit()), static_cast<QWidget *>(m_cbUptae->lineEdit()),
                       static_cast<QWidget *>(m_cbUpjong->lineEdit())})
        connect(static_cast<QLineEdit *>(w), &QLineEdit::returnPressed, this, &OfficeList::bcmdSeekClick);
    return panel;
}

QWidget *OfficeList::buildEditPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnEdit"));
    RecordSet *rs = m_fqrOffice;
    m_dbeOffice = edit_box(panel, "dbeOffice", "OFFICE", rs, 80);
    m_dbcbOfficegubun = edit_combo(panel, "dbcbOfficegubun", "OFFICEGUBUN", rs, 30);
    m_dbcbYoohung = edit_combo(panel, "dbcbYoohung", "YOOHUNG", rs, 20);
    m_dbcbMkgubun = edit_combo(panel, "dbcbMkgubun", "MKGUBUN", rs, 10);
    m_dbcbMkstep = edit_combo(panel, "dbcbMkstep", "MKSTEP", rs, 10);
    m_dbcbUptae = edit_combo(panel, "dbcbUptae", "UPTAE", rs, 40);
    m_dbcbUpjong = edit_combo(panel, "dbcbUpjong", "UPJONG", rs, 40);
    // m_dbcArea1 stores into AREA0 and m_dbcArea2 into AREA1.
    m_dbcArea1 = edit_combo(panel, "dbcArea1", "AREA0", rs, 40);
    m_dbcArea2 = edit_combo(panel, "dbcArea2", "AREA1", rs, 40);
    // Member and executive counts are plain integers; the capital below is an Amount shown with
    // thousands separators.
    m_dbeMembers = new FieldNumberEdit(FieldNumberEdit::Integer, panel);
    m_dbeMembers->setObjectName(QStringLiteral("dbeMembers"));
    m_dbeMembers->bind(rs, QStringLiteral("MEMBERS"));
    m_dbeExecutives = new FieldNumberEdit(FieldNumberEdit::Integer, panel);
    m_dbeExecutives->setObjectName(QStringLiteral("dbeExecutives"));
    m_dbeExecutives->bind(rs, QStringLiteral("EXECUTIVES"));
    m_rxdbcPrice = new FieldNumberEdit(FieldNumberEdit::Amount, panel);
    m_rxdbcPrice->setObjectName(QStringLiteral("rxdbcPrice"));
    m_rxdbcPrice->bind(rs, QStringLiteral("ORGMONEY"));
    m_dbeMkdate = new FieldDateEdit(panel);
    m_dbeMkdate->setObjectName(QStringLiteral("pnMkdate"));
    m_dbeMkdate->lineEdit()->setObjectName(QStringLiteral("dbeMkdate"));
    m_dbeMkdate->pickButton()->setObjectName(QStringLiteral("sbMkdate"));
    m_dbeMkdate->bind(rs, QStringLiteral("MKDATE"));
    // Ten characters hold one yyyy-MM-dd date.
    m_dbeMkdate->lineEdit()->setMaxLength(10);
    m_dbeZip = edit_box(panel, "dbeZip", "ZIP", rs, 14);
    m_dbeZip->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    m_dbeZip->setMaximumWidth(80);
    m_dbeAddr = edit_box(panel, "dbeAddr", "ADDR", rs, 160);
    m_dbeAddretc = edit_box(panel, "dbeAddretc", "ADDRETC", rs, 120);
    m_dbeTel = edit_box(panel, "dbeTel", "TEL", rs, 21);
    m_dbeFax = edit_box(panel, "dbeFax", "FAX", rs, 21);
    m_dbmmMemo1 = new FieldMemo(panel);
    m_dbmmMemo1->setObjectName(QStringLiteral("dbmmMemo1"));
    m_dbmmMemo1->bind(rs, QStringLiteral("MEMO1"));
    m_dbmmMemo2 = new FieldMemo(panel);
    m_dbmmMemo2->setObjectName(QStringLiteral("dbmmMemo2"));
    m_dbmmMemo2->bind(rs, QStringLiteral("MEMO2"));
    for (FieldMemo *m : {m_dbmmMemo1, m_dbmmMemo2}) {
        // With tabChangesFocus, Tab leaves the memo instead of typing a tab; its height stays
        // between 44 and 72 pixels.
        m->setTabChangesFocus(true);
        m->setMinimumHeight(44);
        m->setMaximumHeight(72);
    }

    auto label = [panel](const QString &text) { return new QLabel(text, panel); };
    auto category = [this, panel](const QString &text, const char *name, int number) {
        // Each category label passes its number to categoryLabelClick; the numbers used are the
        // six cases of searchComboOf and editComboOf.
        return new ClickLabel(text, name, panel, [this, number] { categoryLabelClick(number); });
    };
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    g->addWidget(label(QStringLiteral("조합명")), 0, 0);
    g->addWidget(m_dbeOffice, 0, 1, 1, 3);
    g->addWidget(category(QStringLiteral("조합구분▼"), "Label16", 32), 0, 4);
    g->addWidget(m_dbcbOfficegubun, 0, 5);
    g->addWidget(category(QStringLiteral("조합유형▼"), "Label7", 11), 1, 0);
    g->addWidget(m_dbcbYoohung, 1, 1);
    g->addWidget(category(QStringLiteral("설립구분▼"), "labMkgubun", 12), 1, 2);
    g->addWidget(m_dbcbMkgubun, 1, 3);
    g->addWidget(category(QStringLiteral("설립단계▼"), "Label5", 13), 1, 4);
    g->addWidget(m_dbcbMkstep, 1, 5);
    g->addWidget(category(QStringLiteral("업태▼"), "labUptae", 14), 2, 0);
    g->addWidget(m_dbcbUptae, 2, 1);
    g->addWidget(category(QStringLiteral("업종▼"), "labUpjong", 15), 2, 2);
    g->addWidget(m_dbcbUpjong, 2, 3);
    g->addWidget(label(QStringLiteral("설립(예정)일")), 2, 4);
    g->addWidget(m_dbeMkdate, 2, 5);
    g->addWidget(label(QStringLiteral("조합원수")), 3, 0);
    g->addWidget(m_dbeMembers, 3, 1);
    g->addWidget(label(QStringLiteral("임원수")), 3, 2);
    g->addWidget(m_dbeExecutives, 3, 3);
    g->addWidget(label(QStringLiteral("출자금")), 3, 4);
    g->addWidget(m_rxdbcPrice, 3, 5);
    // The region label opens the region editor and then reloads the region list.
    g->addWidget(new ClickLabel(QStringLiteral("지역 ▼"), "labArea1", panel, [this] { labArea1Click(); }), 4, 0);
    g->addWidget(m_dbcArea1, 4, 1);
    // The district label opens no editor: it reloads the district list for the region chosen now.
    g->addWidget(new ClickLabel(QStringLiteral("지역(구)▼"), "labArea2", panel, [this] { dbcArea1Change(); }), 4, 2);
    g->addWidget(m_dbcArea2, 4, 3);
    g->addWidget(label(QStringLiteral("전화")), 5, 0);
    g->addWidget(m_dbeTel, 5, 1);
    g->addWidget(label(QStringLiteral("팩스")), 5, 2);
    g->addWidget(m_dbeFax, 5, 3);
    g->addWidget(label(QStringLiteral("주소")), 6, 0);
    auto *addr = new QHBoxLayout;
    addr->addWidget(m_dbeZip);
    addr->addWidget(m_dbeAddr, 1);
    // Postcode and address share one row, the address taking the spare width.
    g->addLayout(addr, 6, 1, 1, 5);
    g->addWidget(label(QStringLiteral("주소기타")), 7, 0);
    g->addWidget(m_dbeAddretc, 7, 1, 1, 5);
    g->addWidget(label(QStringLiteral("조합특징")), 8, 0, Qt::AlignTop);
    g->addWidget(m_dbmmMemo1, 8, 1, 1, 2);
    g->addWidget(label(QStringLiteral("비고")), 8, 3, Qt::AlignTop);
    g->addWidget(m_dbmmMemo2, 8, 4, 1, 2);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);

    m_sbAppend = make_button(panel, "sbAppend", QStringLiteral("추가"));
    m_sbDelete = make_button(panel, "sbDelete", QStringLiteral("삭제"));
    m_sbSave = make_button(panel, "sbSave", QStringLiteral("저장"));
    m_bcmdUndo = make_button(panel, "bcmdUndo", QStringLiteral("취소"));
    m_bcmdSelect = make_button(panel, "bcmdSelect", QStringLiteral("선택"));
    m_bcmdSelect->setToolTip(QStringLiteral("현재 자료 선택"));
    m_bcmdSelect->hide(); // choosing a cooperative for another window is the picker's task
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    for (QPushButton *b : {m_sbAppend, m_sbDelete, m_sbSave, m_bcmdUndo, m_bcmdSelect})
        bar->addWidget(b);
    connect(m_sbAppend, &QPushButton::clicked, this, &OfficeList::sbAppendClick);
    connect(m_sbDelete, &QPushButton::clicked, this, &OfficeList::sbDeleteClick);
    connect(m_sbSave, &QPushButton::clicked, this, &OfficeList::sbSaveClick);
    connect(m_bcmdUndo, &QPushButton::clicked, this, &OfficeList::bcmdUndoClick);
    m_entry->setButtons(m_sbAppend, m_sbDelete, m_sbSave, m_bcmdUndo);

    // Enter moves on through the edits, combos and number boxes; in the
    // address box it looks the address up.
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_dbeOffice, m_dbcbOfficegubun, m_dbcbYoohung, m_dbcbMkgubun, m_dbcbMkstep, m_dbcbUptae, m_dbcbUpjong,
             m_dbeMkdate->lineEdit(), m_dbeMembers, m_dbeExecutives, m_rxdbcPrice, m_dbcArea1, m_dbcArea2, m_dbeTel,
             m_dbeFax, m_dbeZip, m_dbeAddretc})
        m_entry->addEntryControl(w);
    // The address box is left out of the entry controls: its Enter runs dbeAddrEnter instead of
    // moving on.
    m_entry->setEnterHandler(m_dbeAddr, [this] { dbeAddrEnter(); });
    // Tel and fax are reformatted when they lose the focus; see eventFilter.
    m_dbeTel->installEventFilter(this);
    m_dbeFax->installEventFilter(this);
    // Both the district combo and its line edit are watched for focus-in, as either of them may
    // receive it.
    if (m_dbcArea2->lineEdit())
        m_dbcArea2->lineEdit()->installEventFilter(this);
    m_dbcArea2->installEventFilter(this);
    // Choosing a region reloads the districts at once.
    connect(m_dbcArea1, &QComboBox::currentTextChanged, this, [this] { dbcArea1Change(); });
    // The founding-date box uses the same calendar dialog as the period inputs of the other
    // windows.
    m_dbeMkdate->setPicker([](QWidget *parent, const QString &initial, QString *result) {
        return pick_date(parent, initial, result);
    });

    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(g);
    v->addLayout(bar);
    v->addStretch();
    return panel;
}

// ---------------------------------------------------------------- show and close

void OfficeList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_shown lets formShow run only on the first showing; later showings don't read the list
    // again.
    if (!m_shown) {
        m_shown = true;
        formShow();
    }
}

void OfficeList::formShow()
{
    // The lists are filled and the saved layout restored before any rows open.
    fillRegions();
    fillCategories();
    restoreLayout();
    load_grid_columns(m_rdgOffice, kColumnFile);
    setup_grid(m_rdgOffice);
    setup_grid(m_rdgMember);
    clearSearch();
    // The saved sort is set as m_query's kept order before openOffices, whose nullopt order then
    // uses it.
    loadSortSetting();
    openOffices(std::nullopt, std::nullopt);
}

void OfficeList::closeEvent(QCloseEvent *event)
{
    // A changed row is stored before the list goes; one that can't be stored
    // keeps the window open with the reason shown.
    if (!m_entry->settle()) {
        event->ignore();
        return;
    }
    // Both record sets are closed only after settle has succeeded.
    m_fqrMember->close();
    m_fqrOffice->close();
    QWidget::closeEvent(event);
}

void OfficeList::fillRegions()
{
    QStringList regions;
    // Distinct AREA1 values of table area1; when the query fails the region list keeps its old
    // items.
    if (fill_distinct_values(database(), QStringLiteral("area1"), QStringLiteral("AREA1"), regions, QString()))
        m_dbcArea1->setItems(regions);
}

void OfficeList::fillCategories()
{
    // Each of the six category numbers maps to one entry list and one search list through the two
    // switches below.
    for (int category : {32, 11, 14, 15, 12, 13})
        fill_category_lists(category, editComboOf(category), searchComboOf(category));
}

QComboBox *OfficeList::searchComboOf(int category) const
{
    switch (category) {
    case 32: return m_cbOfficegubun;
    case 11: return m_cbYoohung;
    case 14: return m_cbUptae;
    case 15: return m_cbUpjong;
    case 12: return m_cbMkgubun;
    case 13: return m_cbMkstep;
    // An unknown number gives nullptr for the search list, as editComboOf does for the entry list.
    default: return nullptr;
    }
}

FieldComboBox *OfficeList::editComboOf(int category) const
{
    switch (category) {
    case 32: return m_dbcbOfficegubun;
    case 11: return m_dbcbYoohung;
    case 14: return m_dbcbUptae;
    case 15: return m_dbcbUpjong;
    case 12: return m_dbcbMkgubun;
    case 13: return m_dbcbMkstep;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- list

bool OfficeList::openOffices(const std::optional<SqlCondition> &condition, const std::optional<QString> &order)
{
    // A changed row is stored before the list is read again.
    if (!m_entry->settle())
        return false;
    // The wait cursor is restored on both paths before any message is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_fqrOffice->close();
    // The statement built from condition and order is kept in m_lastStatement.
    m_lastStatement = m_query.build(condition, order);
    const bool ok = m_fqrOffice->open(m_lastStatement.text, m_lastStatement.binds);
    if (ok)
        m_fqrOffice->first();
    QApplication::restoreOverrideCursor();
    if (!ok) {
        m_entry->showError(m_fqrOffice->lastError());
        // Even on failure the member grid is reopened: with the office rows not open,
        // openOfficeMembers lists no members instead of the old office's.
        openOfficeMembers();
        return false;
    }
    openOfficeMembers();
    // The count goes to the main window now only if the record set already knows it.
    if (m_fqrOffice->isCountKnown())
        updateCount();
    return true;
}

void OfficeList::updateCount()
{
    // There may be no count label to show it on; then nothing is shown.
    QLabel *label = host_count_label(this);
    if (label && m_fqrOffice->isOpen())
        show_record_count(label, m_fqrOffice);
}

void OfficeList::clearSearch()
{
    m_edOffice->clear();
    for (QComboBox *c : {m_cbYoohung, m_cbMkstep, m_cbMkgubun, m_cbUptae, m_cbUpjong})
        c->setCurrentText(QString());
}

void OfficeList::bcmdSeekClick()
{
    OfficeSearchInputs in;
    in.office = m_edOffice->text();
    in.officegubun = m_cbOfficegubun->currentText();
    in.yoohung = m_cbYoohung->currentText();
    in.mkgubun = m_cbMkgubun->currentText();
    in.mkstep = m_cbMkstep->currentText();
    in.uptae = m_cbUptae->currentText();
    in.upjong = m_cbUpjong->currentText();
    // Every search input's current text goes into the condition; the order stays the kept one.
    openOffices(office_search_condition(in), std::nullopt);
}

void OfficeList::bcmdSeekinitialClick()
{
    clearSearch();
    // Resetting also searches again with the cleared inputs.
    bcmdSeekClick();
}

void OfficeList::openOfficeMembers()
{
    // Closed first, so no rows of the previous office stay open if the new opening fails.
    m_fqrMember->close();
    // A cooperative whose row could not be read lists no members: its empty
    // key would list the members of no cooperative.
    const bool none = !m_fqrOffice->isOpen() || m_fqrOffice->isEmpty() || m_fqrOffice->currentRow() < 0
                      || !m_fqrOffice->readCurrentRow()
                      || m_fqrOffice->text(QStringLiteral("OID")).isEmpty();
    // With no readable current office the statement is built from nullopt; otherwise from that
    // office's OID text.
    const SqlCondition statement =
        office_members_statement(none ? std::nullopt : std::optional<QString>(m_fqrOffice->text(QStringLiteral("OID"))));
    if (m_fqrMember->open(statement.text, statement.binds))
        m_fqrMember->first();
}

// ---------------------------------------------------------------- sorting

QStringList OfficeList::gridFields() const
{
    // Field names in column order, passed to read_sort_setting as the fields a saved sort may
    // name.
    QStringList fields;
    for (const GridColumn &c : m_rdgOffice->gridModel()->columns())
        fields << c.field;
    return fields;
}

void OfficeList::rdgOfficeTitleClick(int column)
{
    // A click that ended a column drag saves the layout and clears the flag instead of sorting.
    if (m_columnMoved) {
        saveLayout();
        m_columnMoved = false;
        return;
    }
    const QString field = m_rdgOffice->gridModel()->fieldOfColumn(column);
    // A field name of two characters or fewer, an empty one included, doesn't sort.
    if (field.size() <= 2)
        return;
    m_query.setKeptOrder(m_query.makeOrderBy(field, true));
    // The title mark and the saved setting both take the direction m_query holds after
    // makeOrderBy.
    markSortTitle(field, m_query.descending());
    openOffices(std::nullopt, std::nullopt);
    // Written after the reopen, so the next formShow restores this sort through loadSortSetting.
    write_sort_setting(kSortSectionOffice, field, m_query.descending());
}

void OfficeList::markSortTitle(const QString &field, bool descending)
{
    mark_sort_title(m_rdgOffice->gridModel(), field, descending);
}

void OfficeList::loadSortSetting()
{
    QString field;
    // OFFICE is passed as the default field, with the grid's fields as the ones a saved setting
    // may name.
    const bool descending = read_sort_setting(kSortSectionOffice, &field, QStringLiteral("OFFICE"), gridFields());
    m_query.setDescending(descending);
    m_query.setKeptOrder(m_query.makeOrderBy(field, false));
    markSortTitle(field, descending);
}

// ---------------------------------------------------------------- commands

void OfficeList::sbAppendClick()
{
    m_entry->append(m_dbeOffice);
}

void OfficeList::sbSaveClick()
{
    // A blank name is caught here before any post is tried; a post started any other way still
    // meets the beforePost check.
    if (m_dbeOffice->text().trimmed().isEmpty()) {
        show_message(this, kNameRequired, {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    m_entry->save();
}

void OfficeList::sbDeleteClick()
{
    m_entry->removeCurrent(kDeleteQuestion, QStringLiteral("확인"));
}

void OfficeList::bcmdUndoClick()
{
    m_entry->cancel();
}

void OfficeList::dsOfficeStateChange(RecordState state)
{
    // Edit and Insert count as editing: the button then shows the undo picture; in every other
    // state it is hidden.
    const bool editing = state == RecordState::Edit || state == RecordState::Insert;
    m_bcmdUndo->setIcon(system_picture(editing ? QStringLiteral("sb_undo_16x16.bmp") : QStringLiteral("sb_exit_16x16.bmp")));
    m_bcmdUndo->setVisible(editing);
}

void OfficeList::dbeAddrEnter()
{
    const QString text = m_dbeAddr->text();
    // cp949_length counts two bytes per Hangul syllable, so seven syllables (14 bytes) skip the
    // lookup and Enter just moves on, while six (12 bytes) open it.
    if (cp949_length(text) >= kLookupLimitBytes) {
        focus_next_control(m_dbeAddr);
        return;
    }
    const ZipLookup lookup = office_zip_lookup();
    // With no lookup installed or no choice made, choice is empty and only the cursor moves to the
    // end.
    const std::optional<ZipChoice> choice = lookup ? lookup(this, text) : std::nullopt;
    if (choice) {
        // Outside editing, a row is appended when there is no current row, else the current row
        // goes into edit; if that fails the record set's error is shown and nothing is written.
        if (!m_fqrOffice->isEditing()
            && !(m_fqrOffice->currentRow() < 0 ? m_fqrOffice->append() : m_fqrOffice->edit())) {
            show_message(this, m_fqrOffice->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        } else {
            m_fqrOffice->setValue(QStringLiteral("ZIP"), choice->zip);
            // The chosen address ends with a space, and the cursor is set after it below.
            m_fqrOffice->setValue(QStringLiteral("ADDR"), choice->address + QLatin1Char(' '));
        }
    }
    m_dbeAddr->setCursorPosition(m_dbeAddr->text().size());
}

void OfficeList::formatPhoneField(const QString &field, FieldLineEdit *box)
{
    // Only reformats while the row is being edited, and writes only when the formatted text
    // differs, so an already formatted number isn't written again.
    if (!m_fqrOffice->isEditing())
        return;
    const QString formatted = format_phone(box->text());
    if (formatted != m_fqrOffice->text(field))
        set_field_text(m_fqrOffice, field, formatted);
}

void OfficeList::dbeTelExit()
{
    formatPhoneField(QStringLiteral("TEL"), m_dbeTel);
}

void OfficeList::dbeFaxExit()
{
    formatPhoneField(QStringLiteral("FAX"), m_dbeFax);
}

void OfficeList::sbMkdateClick()
{
    // The date box's own button runs the same picker.
    m_dbeMkdate->pick();
}

void OfficeList::categoryLabelClick(int category)
{
    // The number's entry list and search list both go to the category editor.
    open_category_label(category, editComboOf(category), searchComboOf(category), this);
}

void OfficeList::labArea1Click()
{
    {
        // The inner block destroys the editor before fillRegions reloads the region list.
        AreaEditor editor(this);
        editor.exec();
    }
    fillRegions();
}

void OfficeList::dbcArea1Change()
{
    fillDistricts(m_dbcArea1->currentText());
}

void OfficeList::dbcArea2Enter()
{
    fillDistricts(m_dbcArea1->currentText());
}

void OfficeList::fillDistricts(const QString &region)
{
    const QSqlDatabase db = database();
    QStringList districts;
    // Distinct AREA2 names of table area2, limited by district_combo_condition for the region and
    // sorted; when the query fails the district list keeps its items.
    if (fill_query_values(db, QStringLiteral(" SELECT DISTINCT AREA2 FROM area2 "), district_combo_condition(db, region),
                          QStringLiteral(" ORDER BY area2"), QString(), districts, QStringLiteral("AREA2")))
        m_dbcArea2->setItems(districts);
}

void OfficeList::bcmdExcelClick()
{
    export_grid_to_excel(m_rdgOffice, QStringLiteral("조합 리스트"), false, true);
}

void OfficeList::nnVisibleClick()
{
    // Only a result of 1 reloads the column settings from the file.
    if (open_field_info(m_rdgOffice, kColumnFile, this) == 1)
        load_grid_columns(m_rdgOffice, kColumnFile);
}

void OfficeList::N1Click()
{
    saveLayout();
}

// ---------------------------------------------------------------- layout

void OfficeList::saveLayout()
{
    save_header_layout(m_rdgOffice, kLayoutFile);
}

void OfficeList::restoreLayout()
{
    // Without a layout that fits, the columns take their own widths.
    if (!restore_header_layout(m_rdgOffice, kLayoutFile))
        apply_widths(m_rdgOffice);
}

// ---------------------------------------------------------------- keys

void OfficeList::scrollColumns(int step)
{
    scroll_grid_columns(m_rdgOffice, step);
}

bool OfficeList::eventFilter(QObject *watched, QEvent *event)
{
    // Left and Right scroll the office grid one column instead of moving the cell; Enter moves the
    // focus on; all three are consumed.
    if (watched == m_rdgOffice && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            scrollColumns(key == Qt::Key_Left ? -1 : 1);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focus_next_control(m_rdgOffice);
            return true;
        }
    }
    // Losing the focus formats the tel or fax text; the event still goes on to the box.
    if ((watched == m_dbeTel || watched == m_dbeFax) && event->type() == QEvent::FocusOut) {
        if (watched == m_dbeTel)
            dbeTelExit();
        else
            dbeFaxExit();
    }
    if ((watched == m_dbcArea2 || watched == m_dbcArea2->lineEdit()) && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus coming back from a closing drop-down or a reactivated window doesn't reload the
        // districts, so closing the combo's own drop-down doesn't rebuild the list just picked
        // from.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            dbcArea2Enter();
    }
    // Every other event goes on to the normal handling.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- registration

void register_organisation_views()
{
    // Each view id gets a factory that makes its window inside the host panel.
    register_view(ViewOffices, [](QWidget *panel, int) -> QWidget * { return new OfficeList(panel); });
    register_view(ViewPrecedents, [](QWidget *panel, int) -> QWidget * { return new CaseList(panel); });
    register_view(ViewEducation, [](QWidget *panel, int) -> QWidget * { return new EducationList(panel); });
    register_view(ViewTrace, [](QWidget *panel, int) -> QWidget * { return new FollowUpList(panel); });
    register_view(ViewVisit, [](QWidget *panel, int) -> QWidget * { return new VisitList(panel); });
    // The cooperative panel's region labels open the region editor.
    set_region_editor_opener([](QWidget *owner) {
        AreaEditor editor(owner);
        editor.exec();
    });
    // Both cooperative address boxes look their address up in the postal
    // lookup.
    set_office_zip_lookup([](QWidget *owner, const QString &word) -> std::optional<ZipChoice> {
        ZipResult result;
        result.seek = word;
        // Any result other than 1 gives no choice; otherwise the postcode, address and DDD fill
        // the ZipChoice.
        if (open_postal_lookup(owner, result) != 1)
            return std::nullopt;
        return ZipChoice{result.ZIP, result.address, result.DDD};
    });
}

} // namespace quorvic

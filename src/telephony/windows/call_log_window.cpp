/*
 * Shows the call log (table "cti") in a grid backed by the record set m_fqrLog. A search panel
 * builds a condition and reruns the query. An edit panel below the grid is bound to the current
 * row's consultation fields. Most actions first settle a pending edit through postPending() and
 * stop if it cannot be settled. A second record set, m_fqrData on table "addr", is opened briefly
 * to show or create the member linked to a call row, then closed again. The sort field and
 * direction, the header layout and the search start date are stored, so the next opening starts
 * where the user left off.
 */
#include "telephony/windows/call_log_window.h"

#include "admin/category_editor.h"
#include "base/clock.h"
#include "base/phone_text.h"
#include "base/profile_file.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/item_categories.h"
#include "data/login.h"
#include "data/member_scope.h"
#include "data/session_user.h"
#include "platform/program_folder.h"
#include "printing/call_list_print.h"
#include "settings/program_settings.h"
#include "settings/sort_settings.h"
#include "shell/view_registry.h"
#include "telephony/call_log.h"
#include "telephony/call_log_query.h"
#include "telephony/call_log_rows.h"
#include "telephony/cti_settings.h"
#include "telephony/main_telephony.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/call_log_delete_dialog.h"
#include "telephony/windows/call_row_delegate.h"
#include "telephony/windows/dial_window.h"
#include "widgets/calendar_dialog.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/edit_end.h"
#include "widgets/excel_export.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Header layout file, written by saveLayout and read back by restoreLayout in formShow.
const QString kLayoutFile = QStringLiteral("gridctilog.ini");
const QString kTitle = QStringLiteral("확인");
// The index of each caption is the id of its button in m_rgSubal. Index 0 means no direction
// filter: bcmdSeekClick passes an empty direction for it.
const QStringList kDirections{QStringLiteral("전체"), QStringLiteral("수신"), QStringLiteral("걸기"),
                              QStringLiteral("일반"), QStringLiteral("기타")};

// Each entry gives field, caption and width. Width 0 (ADDR) is skipped by applyWidths, so that
// column keeps the grid's own width.
QList<GridColumn> log_columns()
{
    QList<GridColumn> c{
        {QStringLiteral("SUBAL"), QStringLiteral("수/발"), 46},
        {QStringLiteral("GUBUN"), QStringLiteral("구분"), 60},
        {QStringLiteral("TELNO"), QStringLiteral("전화번호"), 104},
        {QStringLiteral("NAME"), QStringLiteral("이름"), 66},
        {QStringLiteral("OFFICE"), QStringLiteral("조합/단체"), 157},
        {QStringLiteral("SDMODE"), QStringLiteral("상담 방식"), 79},
        {QStringLiteral("SDSTEP"), QStringLiteral("문의 단계"), 75},
        {QStringLiteral("SDYOOHUNG"), QStringLiteral("문의 유형"), 77},
        {QStringLiteral("SDLEVEL"), QStringLiteral("문의 수준"), 78},
        {QStringLiteral("CSTIME"), QStringLiteral("통화/등록일"), 122},
        {QStringLiteral("TIMES"), QStringLiteral("통화시간"), 71},
        {QStringLiteral("DDNAME"), QStringLiteral("상담자"), 68},
        {QStringLiteral("RECFILE"), QStringLiteral("녹취파일"), 262},
        {QStringLiteral("ADDR"), QStringLiteral("소재지"), 0},
        {QStringLiteral("AGE"), QStringLiteral("연령"), 55},
        {QStringLiteral("TRUNKNUM"), QStringLiteral("회선번호"), 123},
    };
    // Indices 2 and 15 are TELNO and TRUNKNUM. If the list above is reordered, these indices must
    // move with it, or other columns will be right-aligned.
    c[2].alignment = Qt::AlignRight | Qt::AlignVCenter;
    c[15].alignment = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

// These are computed columns, not table columns, so rdgLogTitleClick ignores header clicks on them
// and never sorts by them.
bool is_calculated(const QString &field)
{
    return field == QLatin1String("TIMES") || field == QLatin1String("TIMESVALUE");
}

// These labels get no click signal of their own. Their clicks reach eventFilter, which matches
// them by object name, so the name given here must match the one checked there.
QLabel *clickable_label(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("color: #1040a0; text-decoration: underline;"));
    return l;
}

} // namespace

// With no data module, the record sets are built on a default QSqlDatabase and every
// m_dm-dependent step below is skipped.
CallLogWindow::CallLogWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCtiLog"));
    setWindowTitle(QStringLiteral("통화 내역조회"));
    setAttribute(Qt::WA_InputMethodEnabled);
    m_dm = DataModule::instance();
    const QSqlDatabase db = m_dm ? m_dm->db() : QSqlDatabase();
    const SessionUser &user = session_user();

    m_fqrLog = new RecordSet(db, this);
    m_fqrLog->setObjectName(QStringLiteral("fqrLog"));
    m_fqrLog->setTable(QStringLiteral("cti"));
    m_fqrLog->setKeyColumn(QStringLiteral("ID"));
    m_fqrLog->setCutToColumnWidth(true);
    // A month searched by name scans every call of the month on the server.
    m_fqrLog->setReadFirstPageAside(true);
    // Every row of the log may be written by a user with the rights; the
    // search shows only the rows of his scope. A call of a member follows
    // that member's write scope, as the member's other details do.
    set_update_options(m_fqrLog, user, DataScope::None);
    guard_member_details(*m_fqrLog);
    // New log rows get their defaults from fqrLogNewRecord and take their key values from the
    // m_logOid counter.
    m_fqrLog->setNewRecordHandler([this](RecordSet &r) { fqrLogNewRecord(r); });
    m_fqrLog->setKeyMaker([this] { return QVariant(m_logOid.next()); });
    // State changes switch the edit buttons, and row changes decide whether the play button shows.
    connect(m_fqrLog, &RecordSet::stateChanged, this, &CallLogWindow::dsLogStateChange);
    connect(m_fqrLog, &RecordSet::currentRowChanged, this, &CallLogWindow::fqrLogAfterScroll);
    // Ties the window's record count display to m_fqrLog.
    follow_record_count(this, m_fqrLog);

    // The member set stays closed except while openLinkedMember or createMemberFromRow is using
    // it.
    m_fqrData = new RecordSet(db, this);
    m_fqrData->setObjectName(QStringLiteral("fqrData"));
    m_fqrData->setTable(QStringLiteral("addr"));
    m_fqrData->setKeyColumn(QStringLiteral("ID"));
    m_fqrData->setCutToColumnWidth(true);
    // A member reached from a call row is written only within the user's scope.
    set_update_options(m_fqrData, user);
    m_fqrData->setNewRecordHandler([this](RecordSet &r) { fqrDataNewRecord(r); });
    m_fqrData->setKeyMaker([this] { return QVariant(m_memberOid.next()); });
    // Member saves and deletes go through fqrDataBeforePost and fqrDataAfterPost. After a delete,
    // the same after-post step refreshes the log.
    m_fqrData->setBeforePost([this](RecordSet &r, QString *error) { return fqrDataBeforePost(r, error); });
    m_fqrData->setAfterPost([this](RecordSet &r) { fqrDataAfterPost(r); });
    m_fqrData->setAfterDelete([this](RecordSet &r) { fqrDataAfterPost(r); });

    // The period: from the stored start date at 00:00:01 to today 23:59:59.
    if (m_dm)
        load_seek_start_dates(m_dm->settings());
    // buildUi creates m_dtpStart and m_dtpEnd, so it must run before they are set.
    buildUi();
    // Only the first ten characters, the date part, are parsed. An empty or unparseable stored
    // value fails the check and falls back to today.
    QDate startDate = m_dm ? QDate::fromString(m_dm->settings().seek_cti_startdate.left(10), QStringLiteral("yyyy-MM-dd"))
                           : QDate();
    if (!startDate.isValid())
        startDate = Clock::today();
    m_dtpStart->setDateTime(QDateTime(startDate, QTime(0, 0, 1)));
    m_dtpEnd->setDateTime(QDateTime(Clock::today(), QTime(23, 59, 59)));
    if (m_dm) {
        TelephonyState &state = telephony_state(*m_dm);
        QString error;
        // Puts the CTI settings and outside lines into the shared telephony state. formShow reads
        // that state to decide whether the dial button shows.
        load_cti_settings(state.cti, state.outsideLines, m_dm->db(), user, QPoint(), &error);
    }
}

CallLogWindow::~CallLogWindow() = default;

// ---------------------------------------------------------------- building

void CallLogWindow::buildUi()
{
    QLabel *header = make_window_title(this, QStringLiteral("◈  통화 / 상담 관리  ◈"));

    m_rdgLog = new DataGrid(this);
    m_rdgLog->setObjectName(QStringLiteral("rdgLog"));
    m_rdgLog->setRecordSet(m_fqrLog);
    m_rdgLog->gridModel()->setColumns(log_columns());
    setup_list_grid(m_rdgLog);
    m_rdgLog->setItemDelegate(new CallRowDelegate(m_rdgLog, CallGridStyle::CallLog, {QStringLiteral("TELNO")}));
    // Widths are set once here and again in formShow, where the saved header layout is restored on
    // top of them.
    applyWidths();
    m_rdgLog->installEventFilter(this);
    connect(m_rdgLog->horizontalHeader(), &QHeaderView::sectionClicked, this, &CallLogWindow::rdgLogTitleClick);
    // Moving a column saves the layout at once and sets m_columnMoved. The sectionClicked that may
    // follow the drag then saves instead of sorting. The flag clears on the next event-loop turn.
    connect(m_rdgLog->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        m_columnMoved = true;
        saveLayout();
        QTimer::singleShot(0, this, [this] { m_columnMoved = false; });
    });
    connect(m_rdgLog, &QAbstractItemView::doubleClicked, this, [this] { rdgLogDblClick(); });

    m_pmMenu = new QMenu(this);
    m_pmMenu->setObjectName(QStringLiteral("pmMenu"));
    // An action with a shortcut is also added to the window. With WidgetWithChildrenShortcut, its
    // key then works anywhere inside the window, not only while the menu is open.
    auto item = [this](const char *name, const QString &caption, const QKeySequence &key, auto slot) {
        QAction *a = m_pmMenu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    item("nnLink", QStringLiteral("연결된 고객정보 확인"), {}, [this] { rdgLogDblClick(); });
    item("nnPlay", QStringLiteral("녹취 자료 듣기"), {}, [this] { nnPlayClick(); });
    item("nnSms", QStringLiteral("휴대폰 문자 발송"), {}, [this] { nnSmsClick(); });
    item("nnHangup", QStringLiteral("전화 걸기"), QKeySequence(Qt::CTRL | Qt::Key_H), [this] { sbHangupClick(); });
    // formShow finds this separator by its name N2 and hides it together with the delete action.
    m_pmMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    item("nnDelete", QStringLiteral("삭제"), QKeySequence(Qt::Key_Delete), [this] { bcmdCtideleteClick(); });
    item("nnPrint", QStringLiteral("인쇄"), QKeySequence(Qt::ALT | Qt::Key_P), [this] { bcmdPrintClick(); });
    item("nnPositionsave", QStringLiteral("위치저장"), {}, [this] { nnPositionsaveClick(); });
    m_rdgLog->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the click point, mapped from the grid's viewport to screen coordinates.
    connect(m_rdgLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_pmMenu->popup(m_rdgLog->viewport()->mapToGlobal(at)); });

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("spMain"));
    split->addWidget(m_rdgLog);
    QWidget *edit = buildEditPanel();
    split->addWidget(edit);
    // The grid takes all extra height; the edit panel starts at its size hint and keeps it.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({400, edit->sizeHint().height()});

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(header);
    v->addWidget(buildSearchPanel());
    v->addWidget(split, 1);
}

QWidget *CallLogWindow::buildSearchPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnSeek"));
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);

    auto *subal = new QWidget(panel);
    subal->setObjectName(QStringLiteral("rgSubal"));
    auto *sh = new QHBoxLayout(subal);
    sh->setContentsMargins(0, 0, 0, 0);
    m_rgSubal = new QButtonGroup(subal);
    for (int i = 0; i < kDirections.size(); ++i) {
        auto *rb = new QRadioButton(kDirections.at(i), subal);
        rb->setObjectName(QStringLiteral("rgSubal%1").arg(i));
        m_rgSubal->addButton(rb, i);
        sh->addWidget(rb);
    }
    // The search starts on "all directions", id 0.
    m_rgSubal->button(0)->setChecked(true);

    auto dateEdit = [panel](const char *name) {
        auto *d = new QDateTimeEdit(panel);
        d->setObjectName(QLatin1String(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        d->setCalendarPopup(true);
        return d;
    };
    m_dtpStart = dateEdit("dtpStart");
    m_dtpEnd = dateEdit("dtpEnd");
    // Each line edit gets the window's event filter. Enter in the name field runs the search;
    // Enter in the others moves focus.
    auto line = [this, panel](const char *name, int max) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(max);
        e->installEventFilter(this);
        return e;
    };
    m_edName = line("edName", 20);
    m_edDoc = line("edDoc", 26);
    m_edTel = line("edTel", 20);
    // The combos are editable but never insert what the user types. Typed text is used as a search
    // filter without being added to the list.
    auto combo = [this, panel](const char *name, int max) {
        auto *c = new QComboBox(panel);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->lineEdit()->setMaxLength(max);
        c->lineEdit()->installEventFilter(this);
        c->setMinimumWidth(90);
        return c;
    };
    m_cbSdmode = combo("cbSdmode", 10);
    m_cbSdstep = combo("cbSdstep", 10);
    m_cbSdyoohung = combo("cbSdyoohung", 10);
    m_cbDamdang = combo("cbDamdang", 20);

    auto button = [panel](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, panel);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *seek = button("bcmdSeek", QStringLiteral("검색"));
    QPushButton *clear = button("bcmdClear", QStringLiteral("검색 초기화"));
    QPushButton *print = button("bcmdPrint", QStringLiteral("프린트"));
    m_bcmdExcel = button("bcmdExcel", QStringLiteral("자료변환"));
    connect(seek, &QPushButton::clicked, this, &CallLogWindow::bcmdSeekClick);
    connect(clear, &QPushButton::clicked, this, &CallLogWindow::bcmdClearClick);
    connect(print, &QPushButton::clicked, this, &CallLogWindow::bcmdPrintClick);
    connect(m_bcmdExcel, &QPushButton::clicked, this, &CallLogWindow::bcmdExcelClick);

    auto title = [panel](const QString &t) { return new QLabel(t, panel); };
    g->addWidget(subal, 0, 0, 1, 4);
    g->addWidget(title(QStringLiteral("기간")), 0, 4);
    g->addWidget(m_dtpStart, 0, 5);
    g->addWidget(title(QStringLiteral("~")), 0, 6);
    g->addWidget(m_dtpEnd, 0, 7);
    g->addWidget(seek, 0, 8);
    g->addWidget(clear, 0, 9);
    g->addWidget(print, 0, 10);
    g->addWidget(m_bcmdExcel, 0, 11);
    g->addWidget(title(QStringLiteral("이름/조합")), 1, 0);
    g->addWidget(m_edName, 1, 1);
    g->addWidget(title(QStringLiteral("전화번호")), 1, 2);
    g->addWidget(m_edTel, 1, 3);
    g->addWidget(title(QStringLiteral("상담내용중...")), 1, 4);
    g->addWidget(m_edDoc, 1, 5);
    g->addWidget(title(QStringLiteral("상 담 자")), 1, 6);
    g->addWidget(m_cbDamdang, 1, 7);
    auto *lists = new QHBoxLayout;
    lists->addWidget(title(QStringLiteral("상담 방식")));
    lists->addWidget(m_cbSdmode);
    lists->addWidget(title(QStringLiteral("문의 단계")));
    lists->addWidget(m_cbSdstep);
    lists->addWidget(title(QStringLiteral("문의 유형")));
    lists->addWidget(m_cbSdyoohung);
    g->addLayout(lists, 1, 8, 1, 4);
    // Only the empty column 12 stretches, so the search controls keep their sizes at the left.
    g->setColumnStretch(12, 1);
    return panel;
}

QWidget *CallLogWindow::buildEditPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnEdit"));
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(0, 4, 0, 0);

    // Each combo is bound to a field of m_fqrLog, so what the user picks or types is written into
    // the current call row. Its line edit is filtered, so Enter moves focus.
    auto combo = [this, panel](const char *name, const char *field, int max) {
        auto *c = new FieldComboBox(panel);
        c->setObjectName(QLatin1String(name));
        c->bind(m_fqrLog, QLatin1String(field));
        c->lineEdit()->setMaxLength(max);
        c->lineEdit()->installEventFilter(this);
        c->setMinimumWidth(110);
        return c;
    };
    m_dbcbSdmode = combo("dbcbSdmode", "SDMODE", 10);
    m_dbcbSdyoohung = combo("dbcbSdyoohung", "SDYOOHUNG", 30);
    m_dbcbSdstep = combo("dbcbSdstep", "SDSTEP", 10);
    m_dbcbDamdang = combo("dbcbDamdang", "DDNAME", 20);
    m_dbmmMemo1 = new FieldMemo(panel);
    m_dbmmMemo1->setObjectName(QStringLiteral("dbmmMemo1"));
    m_dbmmMemo1->bind(m_fqrLog, QStringLiteral("MEMO1"));
    m_dbmmMemo2 = new FieldMemo(panel);
    m_dbmmMemo2->setObjectName(QStringLiteral("dbmmMemo2"));
    m_dbmmMemo2->bind(m_fqrLog, QStringLiteral("MEMO2"));
    for (FieldMemo *m : {m_dbmmMemo1, m_dbmmMemo2})
        m->setMinimumHeight(70);
    m_dbtCtimes = new FieldLineEdit(panel);
    m_dbtCtimes->setObjectName(QStringLiteral("dbtCtimes"));
    m_dbtCtimes->bind(m_fqrLog, QStringLiteral("CSTIME"));
    // The call time cannot be typed here. It changes only through a click on its label, which
    // writes it directly to the database in label1Click.
    m_dbtCtimes->setReadOnly(true);
    // The minimum width is measured from a full sample timestamp in this font, plus padding, so
    // the whole time shows.
    m_dbtCtimes->setMinimumWidth(m_dbtCtimes->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-14 00:00:00")) + 16);

    QLabel *labSdmode = clickable_label(QStringLiteral("상담방식"), "labSdmode", panel);
    QLabel *labSdyoohung = clickable_label(QStringLiteral("문의유형"), "labSdyoohung", panel);
    QLabel *labSdstep = clickable_label(QStringLiteral("문의단계"), "labSdstep", panel);
    QLabel *label1 = clickable_label(QStringLiteral("상담 일:시"), "Label1", panel);
    // These labels' clicks are handled in eventFilter.
    for (QLabel *l : {labSdmode, labSdyoohung, labSdstep, label1})
        l->installEventFilter(this);

    auto button = [panel](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, panel);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_bcmdCtiappend = button("bcmdCtiappend", QStringLiteral("추가"));
    m_bcmdCtisave = button("bcmdCtisave", QStringLiteral("저장"));
    m_bcmdUndo = button("bcmdUndo", QStringLiteral("취소"));
    m_bcmdCtidelete = button("bcmdCtidelete", QStringLiteral("삭제"));
    connect(m_bcmdCtiappend, &QPushButton::clicked, this, &CallLogWindow::bcmdCtiappendClick);
    connect(m_bcmdCtisave, &QPushButton::clicked, this, &CallLogWindow::bcmdCtisaveClick);
    connect(m_bcmdUndo, &QPushButton::clicked, this, &CallLogWindow::bcmdUndoClick);
    connect(m_bcmdCtidelete, &QPushButton::clicked, this, &CallLogWindow::bcmdCtideleteClick);
    m_sbHangup = new QToolButton(panel);
    m_sbHangup->setObjectName(QStringLiteral("sbHangup"));
    m_sbHangup->setText(QStringLiteral("☎ 전화걸기"));
    m_sbHangup->setToolTip(QStringLiteral("전화걸기"));
    connect(m_sbHangup, &QToolButton::clicked, this, &CallLogWindow::sbHangupClick);
    m_sbPlay = new QToolButton(panel);
    m_sbPlay->setObjectName(QStringLiteral("sbPlay"));
    m_sbPlay->setText(QStringLiteral("듣기"));
    // Stays hidden until fqrLogAfterScroll finds that the current row has a recording.
    m_sbPlay->hide();
    connect(m_sbPlay, &QToolButton::clicked, this, &CallLogWindow::nnPlayClick);

    g->addWidget(labSdmode, 0, 0);
    g->addWidget(m_dbcbSdmode, 0, 1);
    g->addWidget(labSdyoohung, 1, 0);
    g->addWidget(m_dbcbSdyoohung, 1, 1);
    g->addWidget(labSdstep, 2, 0);
    g->addWidget(m_dbcbSdstep, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("상담자"), panel), 3, 0);
    g->addWidget(m_dbcbDamdang, 3, 1);
    g->addWidget(label1, 4, 0);
    g->addWidget(m_dbtCtimes, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("문의내용"), panel), 0, 2);
    g->addWidget(m_dbmmMemo1, 1, 2, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("답변내용"), panel), 0, 3);
    g->addWidget(m_dbmmMemo2, 1, 3, 4, 1);
    auto *buttons = new QVBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(m_bcmdCtiappend), static_cast<QWidget *>(m_bcmdCtisave),
                       static_cast<QWidget *>(m_bcmdUndo), static_cast<QWidget *>(m_bcmdCtidelete),
                       static_cast<QWidget *>(m_sbHangup), static_cast<QWidget *>(m_sbPlay)})
        buttons->addWidget(w);
    buttons->addStretch();
    g->addLayout(buttons, 0, 4, 5, 1);
    g->setColumnStretch(2, 1);
    g->setColumnStretch(3, 1);
    // Before any query is open, the buttons are set as in browsing: append and delete enabled,
    // save and undo disabled.
    dsLogStateChange(RecordState::Inactive);
    return panel;
}

// ---------------------------------------------------------------- show and close

void CallLogWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // formShow runs only on the first showing, so hiding and showing the window again keeps the
    // current search and position.
    if (!m_shown) {
        m_shown = true;
        formShow();
    }
}

void CallLogWindow::formShow()
{
    const SessionUser &user = session_user();
    // Export is shown only for DUTY 1; bcmdExcelClick checks the same condition again.
    m_bcmdExcel->setVisible(user.DUTY == 1);
    const bool canDelete = user.DELETEOK == 1;
    m_bcmdCtidelete->setVisible(canDelete);
    if (QAction *a = m_pmMenu->findChild<QAction *>(QStringLiteral("nnDelete")))
        a->setVisible(canDelete);
    // The separator is matched by object name in the menu's actions and follows the delete right,
    // like the delete action.
    for (QAction *a : m_pmMenu->actions())
        if (a->objectName() == QLatin1String("N2"))
            a->setVisible(canDelete);
    if (m_dm) {
        const TelephonyState &state = telephony_state(*m_dm);
        const int kind = state.cti.device_offset;
        // The dial button shows only for the device kinds listed here, for an outgoing device
        // setting of 1, or for server device kind 16.
        m_sbHangup->setVisible(kind == 1 || kind == 2 || kind == 4 || kind == 7 || kind == 11 || kind == 13
                               || state.cti.device_offset_out == 1 || state.serverDeviceKind == 16);
    }
    // Order matters. The lists are filled before bcmdClearClick picks their first items. The saved
    // layout is restored after the default widths so it overrides them. The sort order is loaded
    // before the first search so that search uses it.
    fillLists();
    setup_grid(m_rdgLog);
    applyWidths();
    restoreLayout();
    loadSortOrder();
    // Resets the filters and runs the first search of the window.
    bcmdClearClick();
    markSortColumn(m_sortField, m_descending);
    m_rdgLog->setFocus();
}

void CallLogWindow::fillLists()
{
    if (!m_dm)
        return;
    const QSqlDatabase db = m_dm->db();
    QStringList staff;
    // The staff names fill both the edit combo and the search combo. On a failed read, both keep
    // their earlier items.
    if (fill_distinct_values(db, QStringLiteral("userinfo"), QStringLiteral("NAME"), staff, QString())) {
        m_dbcbDamdang->setItems(staff);
        m_cbDamdang->clear();
        m_cbDamdang->addItems(staff);
    }
    // Categories 1, 3 and 5 are mode, step and type. Each pairs its edit combo with its search
    // combo, and categoryLabelClick uses the same numbers.
    const std::pair<int, std::pair<FieldComboBox *, QComboBox *>> lists[3] = {
        {1, {m_dbcbSdmode, m_cbSdmode}}, {3, {m_dbcbSdstep, m_cbSdstep}}, {5, {m_dbcbSdyoohung, m_cbSdyoohung}}};
    for (const auto &[category, boxes] : lists) {
        QStringList values;
        if (!fill_item_values(db, values, category, QString()))
            continue;
        boxes.first->setItems(values);
        // Clearing a combo would lose the user's filter text, so the text is saved and put back
        // after the refill.
        const QString kept = boxes.second->currentText();
        boxes.second->clear();
        boxes.second->addItems(values);
        boxes.second->setCurrentText(kept);
    }
}

void CallLogWindow::closeEvent(QCloseEvent *event)
{
    // If a pending edit cannot be settled, the window stays open with the edit intact.
    if (!postPending()) {
        event->ignore();
        return;
    }
    // The member set is closed before the log.
    m_fqrData->close();
    m_fqrLog->close();
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- search

void CallLogWindow::bcmdSeekClick()
{
    const QSqlDatabase db = m_dm ? m_dm->db() : QSqlDatabase();
    CallLogSearchInputs in;
    in.start = m_dtpStart->dateTime();
    in.end = m_dtpEnd->dateTime();
    // The id selects the caption. For example, id 2 filters by the third caption; id 0 (all) or no
    // checked button (-1) gives an empty direction, which means no filter.
    const int checked = m_rgSubal->checkedId();
    in.subal = checked > 0 ? kDirections.value(checked) : QString();
    in.sdmode = m_cbSdmode->currentText();
    in.sdstep = m_cbSdstep->currentText();
    in.sdyoohung = m_cbSdyoohung->currentText();
    in.name = m_edName->text();
    in.tel = m_edTel->text();
    in.damdang = m_cbDamdang->currentText();
    in.doc = m_edDoc->text();
    // Turns all the inputs into one condition; runQuery turns that into the WHERE part.
    const QString condition = call_log_condition(db, in);
    runQuery(&condition, nullptr);
    if (m_dm) {
        // Only the date of the start is stored, after every search; the constructor reads it back
        // next time.
        m_dm->settings().seek_cti_startdate = m_dtpStart->date().toString(QStringLiteral("yyyy-MM-dd"));
        save_seek_start_dates(m_dm->settings());
    }
}

bool CallLogWindow::runQuery(const QString *condition, const QString *sort)
{
    // A pending edit that cannot be settled stops the query, so nothing is lost by closing the
    // set.
    if (!postPending())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Drops any waiting jump to the last row from an earlier query, so that query's countKnown
    // cannot move the new result.
    disconnect(m_lastWhenCounted);
    m_fqrLog->close();
    // A null condition keeps the last search's WHERE. Sorting uses this to reorder without
    // changing the filter.
    if (condition)
        m_where = call_log_where(*condition);
    // An empty or null sort keeps the current order. If there is none yet, call time ascending is
    // used.
    if (sort && !sort->isEmpty())
        m_orderBy = *sort;
    else if (m_orderBy.isEmpty())
        m_orderBy = call_log_order_by(QStringLiteral("cstime"), false);
    // The statement is built for the session user, so the result covers only that user's rows.
    const QString sql = call_log_statement(m_fqrLog->database(), session_user(), m_where, m_orderBy);
    const bool ok = m_fqrLog->open(sql);
    if (ok) {
        // The newest call of the default order is current either way. In
        // ascending order it is the last row, whose place is known only once
        // the record set has read the keys of the whole result: a long
        // result (a month searched by name scans every call of the month)
        // shows its first page at once and moves to its end when the keys
        // are in, so the window answers meanwhile.
        if (m_descending)
            m_fqrLog->first();
        else if (m_fqrLog->isCountKnown())
            m_fqrLog->last();
        else
            m_lastWhenCounted = connect(m_fqrLog, &RecordSet::countKnown, this, &CallLogWindow::gotoNewestCall);
    }
    QApplication::restoreOverrideCursor();
    // The wait cursor is restored first, so the error box does not show under it.
    if (!ok) {
        show_message(this, m_fqrLog->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    // The count is shown right away only when it is known or the first page is being read.
    if (m_fqrLog->isCountKnown() || m_fqrLog->isReadingFirstPage())
        updateCount();
    // Updates the play button for whatever row is now current, including none.
    fqrLogAfterScroll();
    return true;
}

void CallLogWindow::gotoNewestCall()
{
    // Disconnecting first makes this a one-shot: it runs for the count of the current query only.
    disconnect(m_lastWhenCounted);
    // Not when the user has meanwhile moved to a row or begun to edit one.
    if (m_fqrLog->currentRow() != 0 || m_fqrLog->state() != RecordState::Browse)
        return;
    m_fqrLog->last();
    fqrLogAfterScroll();
}

void CallLogWindow::bcmdClearClick()
{
    m_rgSubal->button(0)->setChecked(true);
    // The step and counselor filters go to their first item, or to empty text when the list is
    // empty. The mode and type filters keep their text.
    m_cbSdstep->setCurrentIndex(m_cbSdstep->count() > 0 ? 0 : -1);
    m_cbSdstep->setEditText(m_cbSdstep->itemText(0));
    m_cbDamdang->setCurrentIndex(m_cbDamdang->count() > 0 ? 0 : -1);
    m_cbDamdang->setEditText(m_cbDamdang->itemText(0));
    m_edName->clear();
    m_edDoc->clear();
    m_edTel->clear();
    // Clearing also runs the search at once, so the grid matches the reset filters.
    bcmdSeekClick();
}

void CallLogWindow::updateCount()
{
    // When no count label is found or the log is closed, nothing is shown.
    QLabel *label = host_count_label(this);
    if (label && m_fqrLog->isOpen())
        show_record_count(label, m_fqrLog);
}

// ---------------------------------------------------------------- sorting

void CallLogWindow::loadSortOrder()
{
    QString field;
    // Reads the stored field and direction, with call time as the default field. The returned flag
    // is the direction.
    m_descending = read_sort_setting(kSortSectionCtiLog, &field, QStringLiteral("cstime"), call_log_sort_columns());
    // Passing false keeps the stored direction. buildOrderBy also records m_sortField and marks
    // the header.
    m_orderBy = buildOrderBy(field, false);
}

QString CallLogWindow::buildOrderBy(const QString &field, bool toggle)
{
    // An empty field gives an empty order, which runQuery treats as keeping the order it has.
    if (field.isEmpty())
        return QString();
    // Clicking the current sort field again flips the direction; a new field keeps the current
    // direction. For example, CSTIME ascending clicked again gives CSTIME descending, and then a
    // click on NAME gives NAME descending.
    if (toggle && field.compare(m_sortField, Qt::CaseInsensitive) == 0)
        m_descending = !m_descending;
    markSortColumn(field, m_descending);
    m_sortField = field;
    return call_log_order_by(field, m_descending);
}

void CallLogWindow::markSortColumn(const QString &field, bool descending)
{
    mark_sort_title(m_rdgLog->gridModel(), field, descending);
}

void CallLogWindow::rdgLogTitleClick(int column)
{
    const QString field = m_rdgLog->gridModel()->fieldOfColumn(column);
    if (is_calculated(field))
        return;
    // A click right after a column drag saves the layout instead of sorting. A field of two
    // characters or fewer is not sorted.
    if (!m_columnMoved && field.size() > 2) {
        m_orderBy = buildOrderBy(field, true);
        // The null condition reruns the current filter in the new order, and the order is stored
        // afterwards.
        runQuery(nullptr, nullptr);
        write_sort_setting(kSortSectionCtiLog, field, m_descending);
    } else if (m_columnMoved) {
        saveLayout();
    }
    m_columnMoved = false;
}

// ---------------------------------------------------------------- print, export, layout

void CallLogWindow::bcmdPrintClick()
{
    if (!m_fqrLog->isOpen())
        return;
    // Printing uses the statement and binds of the open result, with the search period passed as
    // text.
    CallListQuery query{m_fqrLog->database(), m_fqrLog->statement(), m_fqrLog->binds()};
    print_call_list(this, query, call_list_time_text(m_dtpStart->dateTime()),
                    call_list_time_text(m_dtpEnd->dateTime()));
}

void CallLogWindow::bcmdExcelClick()
{
    if (session_user().DUTY != 1)
        return;
    export_grid_to_excel(m_rdgLog, QStringLiteral("CTI LOG"), false, true);
}

void CallLogWindow::nnPositionsaveClick()
{
    saveLayout();
}

void CallLogWindow::applyWidths()
{
    // The widths are those of the layout; time and number columns grow to
    // their text in the grid's font so that a whole time shows.
    const QFontMetrics fm(m_rdgLog->font());
    const QList<GridColumn> cols = log_columns();
    for (int i = 0; i < cols.size(); ++i) {
        int width = cols.at(i).width;
        if (cols.at(i).field == QLatin1String("CSTIME"))
            width = qMax(width, fm.horizontalAdvance(QStringLiteral("2026-12-14 00:00:00")) + 14);
        else if (cols.at(i).field == QLatin1String("TELNO") || cols.at(i).field == QLatin1String("TRUNKNUM"))
            width = qMax(width, fm.horizontalAdvance(QStringLiteral("0000)0000-0000")) + 20);
        // Width 0 leaves the grid's own width in place.
        if (width > 0)
            m_rdgLog->setColumnWidth(i, width);
    }
}

void CallLogWindow::saveLayout()
{
    save_header_layout(m_rdgLog, kLayoutFile);
}

void CallLogWindow::restoreLayout()
{
    restore_header_layout(m_rdgLog, kLayoutFile);
}

void CallLogWindow::scrollColumns(int step)
{
    scroll_grid_columns(m_rdgLog, step);
}

bool CallLogWindow::eventFilter(QObject *watched, QEvent *event)
{
    // In the grid, Left and Right scroll the columns by one instead of moving the current cell.
    if (watched == m_rdgLog && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            scrollColumns(key == Qt::Key_Left ? -1 : 1);
            return true;
        }
    }
    // This covers the search line edits and the combos' line edits. In the name field, Enter runs
    // the search; elsewhere it moves to the next control. The key is consumed either way.
    if (event->type() == QEvent::KeyPress && watched != m_rdgLog && qobject_cast<QLineEdit *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_edName)
                bcmdSeekClick();
            else
                focusNextChild();
            return true;
        }
    }
    // Label clicks are matched by object name on release. The category numbers are those used in
    // fillLists.
    if (event->type() == QEvent::MouseButtonRelease) {
        const QString name = watched->objectName();
        if (name == QLatin1String("Label1")) {
            label1Click();
            return true;
        }
        if (name == QLatin1String("labSdmode")) {
            categoryLabelClick(1);
            return true;
        }
        if (name == QLatin1String("labSdstep")) {
            categoryLabelClick(3);
            return true;
        }
        if (name == QLatin1String("labSdyoohung")) {
            categoryLabelClick(5);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- rows

bool CallLogWindow::postPending()
{
    // A consultation the user undid (an undo that could not settle its
    // save) is settled as the undo here, never written.
    if (m_fqrLog->finishEdit())
        return true;
    // The message shows why the edit could not be settled; callers stop when this returns false.
    show_message(this, m_fqrLog->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
    return false;
}

void CallLogWindow::dsLogStateChange(RecordState state)
{
    // While editing or inserting, only save and undo are enabled; otherwise only append and delete
    // are.
    const bool editing = state == RecordState::Edit || state == RecordState::Insert;
    m_bcmdCtiappend->setEnabled(!editing);
    m_bcmdCtidelete->setEnabled(!editing);
    m_bcmdCtisave->setEnabled(editing);
    m_bcmdUndo->setEnabled(editing);
}

void CallLogWindow::bcmdCtiappendClick()
{
    // Appending needs an open result with at least one row; an empty result refuses.
    if (!m_fqrLog->isOpen() || m_fqrLog->isEmpty())
        return;
    if (!postPending())
        return;
    if (!m_fqrLog->append())
        show_message(this, m_fqrLog->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

void CallLogWindow::bcmdCtisaveClick()
{
    // Saved as the user asks, also an edit he undid before.
    if (m_fqrLog->isEditing() && !m_fqrLog->post()) {
        show_message(this, m_fqrLog->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Rereads the row, whether or not there was an edit to post, so values set on the server show.
    rereadCurrentRow();
}

void CallLogWindow::bcmdUndoClick()
{
    end_edit(this, m_fqrLog);
}

void CallLogWindow::fqrLogNewRecord(RecordSet &r)
{
    const SessionUser &user = session_user();
    // The counselor fields are filled only when automatic adding is set to 1, and the owner name
    // is preferred over the user's name when it is set.
    const bool owner = m_dm && m_dm->settings().is_ddname_autoadd == 1;
    // Start and end are the same moment, so the call time text is computed for a zero-length call.
    const QString now = call_time_text(Clock::now());
    r.setValue(QStringLiteral("OID"), m_logOid.next());
    r.setValue(QStringLiteral("USERID"), user.USERID);
    // A new row is linked to no member.
    r.setValue(QStringLiteral("ADDROID"), QString());
    r.setValue(QStringLiteral("DDNAME"), owner ? (user.ownerName.isEmpty() ? user.NAME : user.ownerName) : QString());
    r.setValue(QStringLiteral("SOSOCK"), owner ? user.SOSOCK : QString());
    r.setValue(QStringLiteral("SUBAL"), QStringLiteral("일반"));
    r.setValue(QStringLiteral("GUBUN"), QString());
    r.setValue(QStringLiteral("RECFILE"), QString());
    r.setValue(QStringLiteral("CSTIME"), now);
    r.setValue(QStringLiteral("CETIME"), now);
    r.setValue(QStringLiteral("TIMES"), call_times_text(QString(), now, now));
}

void CallLogWindow::fqrLogAfterScroll()
{
    // A call whose row could not be read is read again as the user comes to
    // it; while it can't be, its empty values show nothing of a call.
    const bool recorded = m_fqrLog->readCurrentRow()
                          && (!m_fqrLog->text(QStringLiteral("RECFILE")).isEmpty()
                              || m_fqrLog->text(QStringLiteral("GUBUN")) == QStringLiteral("녹취"));
    m_sbPlay->setVisible(recorded);
}

bool CallLogWindow::refuseUnreadRow()
{
    // When there is no current row, or the current row reads, nothing is refused. Otherwise the
    // reason is shown and true is returned, and the caller stops.
    if (m_fqrLog->currentRow() < 0 || m_fqrLog->readCurrentRow())
        return false;
    show_message(this, m_fqrLog->lastError(), kTitle, QMessageBox::Ok, QMessageBox::Warning);
    return true;
}

void CallLogWindow::rereadCurrentRow()
{
    // Not while editing, so a refresh cannot discard the user's unsaved changes.
    if (m_fqrLog->isOpen() && !m_fqrLog->isEditing())
        m_fqrLog->refresh();
}

void CallLogWindow::label1Click()
{
    if (!m_fqrLog->isOpen() || m_fqrLog->currentRow() < 0)
        return;
    QString picked;
    // A cancelled picker, or an empty pick, changes nothing.
    if (!pick_datetime(this, m_fqrLog->text(QStringLiteral("CSTIME")), &picked) || picked.isEmpty())
        return;
    // Pending edits are settled before the direct write, so the refresh afterwards does not drop
    // them.
    if (!postPending())
        return;
    QString why;
    // The time can be changed only when the call's member is within the user's write scope; the
    // reason is shown otherwise.
    if (!member_details_writable(m_fqrLog->database(), session_user(), m_fqrLog->text(QStringLiteral("ADDROID")),
                                 &why)) {
        show_message(this, why, kTitle, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Writes by ID straight to the table rather than through the record set. Unconfirmed and
    // failed writes get different messages.
    const WriteResult set = set_call_start_time(m_fqrLog->database(), m_fqrLog->text(QStringLiteral("ID")), picked);
    if (set != WriteResult::Written)
        show_message(this, set == WriteResult::Unconfirmed ? kSaveUnconfirmed : QStringLiteral("상담 일시를 바꾸지 못했습니다."),
                     kTitle, QMessageBox::Ok, QMessageBox::Warning);
    // Rereads after every outcome, so the grid shows what the table holds.
    rereadCurrentRow();
}

void CallLogWindow::categoryLabelClick(int category)
{
    if (!m_dm)
        return;
    // The category slot lives in the data module and is shared. After picking or editing values
    // there, both combos are refilled so the changes show.
    ItemCategory &slot = m_dm->itemCategories()[category];
    init_item_category(slot, category);
    pick_item_value(slot, 0, this);
    fillLists();
}

void CallLogWindow::nnPlayClick()
{
    if (!m_fqrLog->isOpen() || m_fqrLog->currentRow() < 0)
        return;
    const QString recfile = m_fqrLog->text(QStringLiteral("RECFILE"));
    // A row without a recording file does nothing.
    if (!recfile.isEmpty())
        play_recording(this, recfile);
}

void CallLogWindow::nnSmsClick()
{
    if (!m_fqrLog->isOpen() || m_fqrLog->isEmpty() || refuseUnreadRow())
        return;
    send_sms_to(this, m_fqrLog->text(QStringLiteral("NAME")), m_fqrLog->text(QStringLiteral("TELNO")));
}

void CallLogWindow::sbHangupClick()
{
    if (!m_fqrLog->isOpen() || m_fqrLog->isEmpty() || m_fqrLog->currentRow() < 0) {
        // This also runs when the dial button is pressed with no row, so the user is told why
        // nothing happens.
        show_message(this, kNoRowToDial, kTitle);
        return;
    }
    if (!m_dm || refuseUnreadRow())
        return;
    TelephonyState &state = telephony_state(*m_dm);
    DialWindow w(*m_dm, state, this);
    // The dial window gets an empty first number and the row's trimmed number as the second, with
    // 1 passed as the selection.
    w.setNumbers({QString(), m_fqrLog->text(QStringLiteral("TELNO")).trimmed()}, 1);
    w.setMember(m_fqrLog->text(QStringLiteral("ADDROID")), m_fqrLog->text(QStringLiteral("NAME")),
                m_fqrLog->text(QStringLiteral("OFFICE")));
    // A fresh outgoing call record gets the member fields of the row. The final else catches
    // ADDROID, the last of the six names.
    new_call_record(m_dialRecord, kDirectionOutgoing, m_dm->settings().user);
    for (const char *f : {"NAME", "OFFICE", "DDNAME", "ADDR", "AGE", "ADDROID"}) {
        const QString v = m_fqrLog->text(QLatin1String(f));
        if (qstrcmp(f, "NAME") == 0) m_dialRecord.NAME = v;
        else if (qstrcmp(f, "OFFICE") == 0) m_dialRecord.OFFICE = v;
        else if (qstrcmp(f, "DDNAME") == 0) m_dialRecord.DDNAME = v;
        else if (qstrcmp(f, "ADDR") == 0) m_dialRecord.ADDR = v;
        else if (qstrcmp(f, "AGE") == 0) m_dialRecord.AGE = v;
        else m_dialRecord.ADDROID = v;
    }
    w.setRecord(m_dialRecord);
    // The window is modal. Its record afterwards becomes the shared dial target in the telephony
    // state.
    w.exec();
    state.dialTarget = w.record();
}

// ---------------------------------------------------------------- member link

int CallLogWindow::openLinkedMember(const QString &key)
{
    // Keys of nine characters or fewer, or a member set that cannot be closed, return 0 without a
    // query. Otherwise the result is 1 when found, -1 when no member has the key, and 0 when the
    // query fails.
    if (key.size() <= 9 || !closeMemberSet())
        return 0;
    int result = 0;
    if (!m_fqrData->open(QStringLiteral("SELECT * FROM addr \r\nWHERE oid = ? \r\nORDER BY ID"), {key}))
        return result;
    if (m_fqrData->isEmpty()) {
        result = -1;
    } else {
        m_fqrData->first();
        // An open member editor is brought forward rather than opening a second one.
        if (m_dm && m_dm->forms().frmEditdata) {
            m_dm->forms().frmEditdata->raise();
        } else if (const MemberEditorOpener open = member_editor()) {
            open(this, m_fqrData, true);
        }
        result = 1;
    }
    // The set is closed afterwards, whatever was found.
    closeMemberSet();
    return result;
}

bool CallLogWindow::closeMemberSet()
{
    // The record editor ends its edit before it closes; one it could not
    // end would be said here, and the set kept.
    if (!end_edit(this, m_fqrData))
        return false;
    m_fqrData->close();
    return true;
}

void CallLogWindow::rdgLogDblClick()
{
    if (!m_fqrLog->isOpen() || m_fqrLog->isEmpty() || m_fqrLog->currentRow() < 0)
        return;
    if (!postPending() || refuseUnreadRow())
        return;
    const QString addroid = m_fqrLog->text(QStringLiteral("ADDROID"));
    if (!addroid.isEmpty()) {
        const int r = openLinkedMember(addroid);
        // Both 0 and 1 just reread the row; only a missing member (-1) offers to clear the link
        // and create a new member.
        if (r != -1) {
            rereadCurrentRow();
            return;
        }
        if (!ask_yes_no(this, kLinkedMemberGone, kTitle))
            return;
        const QSqlDatabase db = m_fqrLog->database();
        // The stale key goes from every log row that carries it.
        // No row left with the key is what was wanted.
        const WriteResult cleared = sql_update_field(
            db, QStringLiteral("cti"), QStringLiteral("WHERE addroid = %1 ").arg(sql_literal(db, addroid)), QString(),
            QStringLiteral("ADDROID"));
        if (cleared != WriteResult::Written && cleared != WriteResult::NoRowMatched) {
            show_message(this,
                         cleared == WriteResult::Unconfirmed ? kSaveUnconfirmed
                                                             : QStringLiteral("연결 정보를 지우지 못했습니다."),
                         kTitle, QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        m_fqrLog->refresh();
    } else {
        // With no link and a number shorter than seven characters, no member is offered.
        if (m_fqrLog->text(QStringLiteral("TELNO")).trimmed().size() < 7) {
            show_message(this, kNoLinkedMember, kTitle);
            return;
        }
        if (!ask_yes_no(this, kMemberNotFound, kTitle))
            return;
    }
    // Reached after clearing a stale link or after confirming that a member should be made from
    // the row.
    createMemberFromRow();
    rereadCurrentRow();
}

void CallLogWindow::createMemberFromRow()
{
    // Only users with write rights can create members.
    if (!m_dm || session_user().WRITEOK != 1)
        return;
    // Number and name are read before closeMemberSet, from the current log row.
    const QString number = m_fqrLog->text(QStringLiteral("TELNO")).trimmed();
    const QString name = m_fqrLog->text(QStringLiteral("NAME"));
    if (!closeMemberSet())
        return;
    // The set is opened on addr with this fixed condition so that append has an open set to insert
    // into.
    if (!m_fqrData->open(QStringLiteral("SELECT * FROM addr WHERE oid = 'empty_list' ORDER BY ID")))
        return;
    if (!m_fqrData->append()) {
        m_fqrData->close();
        return;
    }
    m_fqrData->setValue(QStringLiteral("NAME"), name);
    // member_phone_column chooses which phone column takes the number.
    m_fqrData->setValue(member_phone_column(number), number);
    // The shared pending caller is reset, then given the new member's OID and the number.
    PendingCaller &pending = telephony_state(*m_dm).pendingCaller;
    pending = PendingCaller();
    pending.OID = m_fqrData->text(QStringLiteral("OID"));
    pending.TELNO = number;
    // The editor is opened only when none is open. It gets false here, whereas openLinkedMember
    // passes true.
    if (!m_dm->forms().frmEditdata) {
        if (const MemberEditorOpener open = member_editor())
            open(this, m_fqrData, false);
    }
    closeMemberSet();
}

void CallLogWindow::fqrDataNewRecord(RecordSet &r)
{
    const SessionUser &user = session_user();
    const bool owner = m_dm && m_dm->settings().is_ddname_autoadd == 1;
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    r.setValue(QStringLiteral("OID"), m_memberOid.next());
    r.setValue(QStringLiteral("OFFICEID"), user.OFFICEID);
    r.setValue(QStringLiteral("USERID"), user.USERID);
    r.setValue(QStringLiteral("DDNAME"), owner ? (user.ownerName.isEmpty() ? user.NAME : user.ownerName) : QString());
    r.setValue(QStringLiteral("SOSOCK"), owner ? user.SOSOCK : QString());
    r.setValue(QStringLiteral("WDATE"), today);
    r.setValue(QStringLiteral("EDATE"), today);
    r.setValue(QStringLiteral("SEX"), QStringLiteral("+"));
    r.setValue(QStringLiteral("MEMO"), QString());
}

bool CallLogWindow::fqrDataBeforePost(RecordSet &r, QString *)
{
    // Each phone column is reformatted, and written back only when formatting changed it.
    for (const char *f : {"HPHONE", "TEL1", "TEL2", "TEL3", "FAX2"}) {
        const QString column = QLatin1String(f);
        const QString laid = format_phone(r.text(column));
        if (laid != r.text(column))
            r.setValue(column, laid);
    }
    const SessionUser &user = session_user();
    // Every save stamps the edit date, the user's office and user ID, and USERLV, replacing what
    // the editor held.
    r.setValue(QStringLiteral("EDATE"), Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    r.setValue(QStringLiteral("OFFICEID"), user.OFFICEID);
    r.setValue(QStringLiteral("USERID"), user.USERID);
    r.setValue(QStringLiteral("USERLV"), QStringLiteral("5"));
    return true;
}

void CallLogWindow::fqrDataAfterPost(RecordSet &r)
{
    if (!m_dm)
        return;
    // Only when the current call row has no member link: the call log is backfilled with the saved
    // member's name, office and phone numbers, and the result is reported with no parent widget.
    if (m_fqrLog->isOpen() && m_fqrLog->currentRow() >= 0 && m_fqrLog->text(QStringLiteral("ADDROID")).isEmpty()) {
        const SessionUser &user = m_dm->settings().user;
        CallLog log(m_dm->db(), user.USERID, user.OFFICEID);
        report_call_update(
            nullptr, log,
            log.backfillCallLogMember(r.text(QStringLiteral("OID")), r.text(QStringLiteral("NAME")),
                                      r.text(QStringLiteral("OFFICE")),
                                      {r.text(QStringLiteral("HPHONE")), r.text(QStringLiteral("TEL1")),
                                       r.text(QStringLiteral("TEL2")), r.text(QStringLiteral("TEL3")), QString()},
                                      r.value(QStringLiteral("AGE")).toInt(), telephony_state(*m_dm).cti.autorun));
    }
    // Also runs after a member delete, so the log shows the current state.
    if (m_fqrLog->isOpen() && !m_fqrLog->isEditing())
        m_fqrLog->refresh();
}

// ---------------------------------------------------------------- deletion

QString CallLogWindow::recordingFileOfRow() const
{
    if (!m_dm || !m_fqrLog->isOpen() || m_fqrLog->currentRow() < 0)
        return QString();
    // Joins the recording path from the settings with the row's RECFILE.
    return recording_file_of_row(telephony_state(*m_dm).cti.rec_path, m_fqrLog->text(QStringLiteral("RECFILE")));
}

void CallLogWindow::bcmdCtideleteClick()
{
    const SessionUser &user = session_user();
    // Deleting needs the delete right, an open non-empty result, a current row and a data module.
    if (user.DELETEOK != 1 || !m_fqrLog->isOpen() || m_fqrLog->isEmpty() || m_fqrLog->currentRow() < 0 || !m_dm)
        return;
    if (!postPending())
        return;
    const QString recPath = telephony_state(*m_dm).cti.rec_path;
    // Recording files go only with the right to delete recordings, and only
    // after their rows are gone: a row that stays keeps its recording.
    const bool filesToo = user.ISRECDEL != QStringLiteral("F");
    // A row's recording is named by the row as read: a row that could not
    // be read is not deleted (the reason in lastError()), its file not left.
    auto removeWithFile = [&](std::optional<QString> recfile) {
        if (!recfile) {
            const auto read = m_fqrLog->valuesOfRows({m_fqrLog->currentRow()}, {QStringLiteral("RECFILE")});
            if (!read)
                return false;
            recfile = read->first().first().toString();
        }
        if (!m_fqrLog->remove())
            return false;
        if (filesToo)
            delete_recording_file(recPath, *recfile);
        return true;
    };
    // Removes the current row and reports a failure; recording files are left in place.
    auto removeCurrent = [&] {
        if (!m_fqrLog->remove()) {
            show_message(this, m_fqrLog->lastError(), kTitle, QMessageBox::Ok, QMessageBox::Warning);
            return false;
        }
        return true;
    };

    const int mode = m_dm->location().clientserver_mode;
    // Only DUTY 1 users in client-server modes 0 or 1 choose a scope. All others confirm and
    // delete just the current row.
    if (user.DUTY == 1 && (mode == 0 || mode == 1)) {
        CallLogDeleteScopeDialog dialog(this);
        dialog.exec();
        switch (dialog.scope()) {
        case CallLogDeleteScopeDialog::CurrentRow:
            // Passing nullopt makes removeWithFile read the row's RECFILE itself.
            if (!removeWithFile(std::nullopt))
                show_message(this, m_fqrLog->lastError(), kTitle, QMessageBox::Ok, QMessageBox::Warning);
            return;
        case CallLogDeleteScopeDialog::MarkedRows: {
            const QList<int> rows = m_fqrLog->markedRows();
            if (rows.isEmpty()) {
                show_message(this, kNothingMarked, kTitle);
                return;
            }
            // Every marked row read first: a row that can't be read leaves
            // the whole selection as it is.
            const std::optional<QStringList> keys = m_fqrLog->keysOfRows(rows);
            const auto recfiles = keys ? m_fqrLog->valuesOfRows(rows, {QStringLiteral("RECFILE")}) : std::nullopt;
            if (!recfiles) {
                show_message(this, QStringLiteral("%1\n%2").arg(kSelectedNotRead, m_fqrLog->lastError()).trimmed(),
                             kTitle, QMessageBox::Ok, QMessageBox::Warning);
                return;
            }
            QApplication::setOverrideCursor(Qt::WaitCursor);
            bool ok = true;
            for (qsizetype i = 0; i < keys->size(); ++i) {
                // Each row is found again by key, because removing a row shifts the indexes of
                // later rows. A key that is no longer found is skipped.
                const int row = m_fqrLog->rowOfKey(keys->at(i));
                if (row < 0 || !m_fqrLog->setCurrentRow(row))
                    continue;
                if (!removeWithFile(recfiles->at(i).first().toString())) {
                    ok = false;
                    // The loop stops at the first failure; rows already removed stay removed.
                    break;
                }
            }
            // The error is taken before bcmdSeekClick reruns the query and could replace
            // lastError.
            const QString error = m_fqrLog->lastError();
            bcmdSeekClick();
            QApplication::restoreOverrideCursor();
            if (!ok)
                show_message(this, error, kTitle, QMessageBox::Ok, QMessageBox::Warning);
            else
                show_message(this, kDeleteDone, kTitle);
            return;
        }
        case CallLogDeleteScopeDialog::FoundRows: {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The grid does not repaint while rows go and the search reruns.
            m_rdgLog->setUpdatesEnabled(false);
            // The rows shown, by their keys: a call logged since the search
            // is not among them, and a shown row goes even when another
            // user changed it since.
            // Calls of members outside the user's write scope stay, as the
            // members' other details do.
            const QSqlDatabase db = m_fqrLog->database();
            const QString scope = scope_condition(user, db);
            // Calls with no member, or with a member inside the user's scope; an empty scope adds
            // no limit.
            const QString memberScope =
                scope.isEmpty() ? QString()
                                : QStringLiteral(" AND (COALESCE(ADDROID, '') = '' OR ADDROID IN "
                                                 "(SELECT OID FROM addr WHERE %1))")
                                      .arg(scope);
            int shown = 0;
            int deleted = 0;
            QString error;
            // The shown keys are split into lists of at most kKeysPerStatement, and shown receives
            // how many rows were shown.
            const std::optional<QStringList> keyLists = shown_key_lists(*m_fqrLog, kKeysPerStatement, &shown);
            if (!keyLists)
                error = kNotReadWhole + QLatin1Char('\n') + m_fqrLog->lastError();
            const bool ok = keyLists
                            && delete_calls_by_key(db, *keyLists, filesToo ? recPath : QString(), &error,
                                                   memberScope, &deleted);
            bcmdSeekClick();
            m_rdgLog->setUpdatesEnabled(true);
            QApplication::restoreOverrideCursor();
            // Fewer deleted than shown means some calls were outside the scope or already gone.
            // For example, 10 shown and 7 deleted reports 7 deleted and 3 kept.
            if (ok && deleted < shown)
                show_message(this,
                             QStringLiteral("%1건을 삭제했습니다.\n%2건은 다른 담당자의 고객의 통화이거나 이미 "
                                            "삭제되어 삭제하지 않았습니다.")
                                 .arg(deleted)
                                 .arg(shown - deleted),
                             kTitle);
            else if (ok)
                show_message(this, kDeleteDone, kTitle);
            else
                show_message(this, QStringLiteral("자료를 삭제하지 못했습니다.\n%1").arg(error).trimmed(), kTitle,
                             QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        // Cancelled, or any other value, deletes nothing.
        default:
            return;
        }
    }
    // Outside the scope dialog, the current row is removed after a yes, and its recording file is
    // left.
    if (!ask_yes_no(this, kDeleteQuestion, kTitle))
        return;
    removeCurrent();
}

// ---------------------------------------------------------------- registration

void register_call_log_view()
{
    // Each request creates a new window parented to the given panel; the int argument is not used.
    register_view(ViewCallLog, [](QWidget *panel, int) -> QWidget * { return new CallLogWindow(panel); });
}

} // namespace quorvic

#include "organisation/windows/follow_up_list.h"

#include "admin/category_editor.h"
#include "base/clock.h"
#include "data/item_categories.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/login.h"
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

const QString kDeleteQuestion =
    QStringLiteral("삭제한 자료는 다시 복구 할 수 없습니다.\n선택한 자료를 삭제하시겠습니까 ? ");
constexpr int kTracerCategory = 22;
constexpr int kKindCategory = 23;

QSqlDatabase database()
{
    return DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase();
}

GridColumn column(const char *field, const QString &title, int width, Qt::Alignment align = Qt::AlignLeft)
{
    GridColumn c(QString::fromLatin1(field), title, width);
    c.alignment = align | Qt::AlignVCenter;
    return c;
}

QList<GridColumn> trace_columns()
{
    GridColumn date = column("TDATE", QStringLiteral("상담일"), 76);
    date.readOnly = true;
    return {date,
            column("TTITLE", QStringLiteral("주요내용"), 229),
            column("NAME", QStringLiteral("상담자"), 65),
            column("OFFICE", QStringLiteral("소속"), 300),
            column("HPHONE", QStringLiteral("휴대폰"), 103, Qt::AlignRight),
            column("TEL", QStringLiteral("전화"), 113, Qt::AlignRight),
            column("EMAIL", QStringLiteral("E-Mail"), 162)};
}

QComboBox *search_list(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setMinimumWidth(100);
    return c;
}

} // namespace

FollowUpList::FollowUpList(QWidget *parent)
    : QWidget(parent), m_rs(new RecordSet(database(), this)), m_entry(new ListEntry(m_rs, this))
{
    setObjectName(QStringLiteral("frmTrace"));
    setWindowTitle(QStringLiteral("추적관리"));

    const SessionUser &user = session_user();
    m_rs->setTable(QStringLiteral("trace"));
    m_rs->setKeyColumn(QStringLiteral("OID"));
    m_rs->setCutToColumnWidth(true);
    m_rs->setNewRecordHandler([this](RecordSet &rows) { newRecord(rows); });
    m_rs->setKeyMaker([this] { return QVariant(m_oid.next()); });
    m_entry->setRights(user.WRITEOK == 1, user.DELETEOK == 1);
    m_entry->setEscapeKey(EscapeKey::CancelEdit);
    connect(m_rs, &RecordSet::countKnown, this, [this] { showCount(); });
    connect(m_rs, &RecordSet::rowRemoved, this, [this] { showCount(); });

    buildUi();
    clearSearch();
}

FollowUpList::~FollowUpList() = default;

void FollowUpList::buildUi()
{
    auto *header = new QLabel(QStringLiteral("추적관리"), this);
    header->setObjectName(QStringLiteral("labTitle"));
    QFont f = header->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    header->setFont(f);

    m_rdgTrace = new DataGrid(this);
    m_rdgTrace->setObjectName(QStringLiteral("rdgTrace"));
    m_rdgTrace->setRecordSet(m_rs);
    m_rdgTrace->gridModel()->setColumns(trace_columns());
    m_rdgTrace->gridModel()->setEditable(true);
    draw_grid_row(m_rdgTrace, Qt::white, color_from_bgr(0x408A4F));

    auto *body = new QHBoxLayout;
    body->addWidget(m_rdgTrace, 1);
    body->addWidget(buildEntryPanel());

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(header);
    v->addWidget(buildSearchBar());
    v->addLayout(body, 1);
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
    const PeriodInput start = make_period_input(bar, "edStart", "sbStart");
    const PeriodInput end = make_period_input(bar, "edEnd", "sbEnd");
    m_edStart = start.edit;
    m_edEnd = end.edit;
    auto *bcmdSeek = make_button(bar, "bcmdSeek", QStringLiteral("검색"));
    auto *bitBtn1 = make_button(bar, "BitBtn1", QStringLiteral("<< 검색 초기화"));
    auto *bitBtn2 = make_button(bar, "BitBtn2", QStringLiteral("자료변환"));
    h->addWidget(new QLabel(QStringLiteral("주요내용"), bar));
    h->addWidget(m_edTtitle, 1);
    h->addWidget(new QLabel(QStringLiteral("상담자"), bar));
    h->addWidget(m_cbTracer);
    h->addWidget(new QLabel(QStringLiteral("추적 구분"), bar));
    h->addWidget(m_cbTgubun);
    h->addWidget(new QLabel(QStringLiteral("상담일"), bar));
    h->addWidget(m_edStart);
    h->addWidget(start.button);
    h->addWidget(new QLabel(QStringLiteral("일 부터"), bar));
    h->addWidget(m_edEnd);
    h->addWidget(end.button);
    h->addWidget(new QLabel(QStringLiteral("일 까지"), bar));
    h->addWidget(bcmdSeek);
    h->addWidget(bitBtn1);
    h->addWidget(bitBtn2);
    connect(bcmdSeek, &QPushButton::clicked, this, &FollowUpList::bcmdSeekClick);
    connect(bitBtn1, &QPushButton::clicked, this, &FollowUpList::bitBtn1Click);
    connect(bitBtn2, &QPushButton::clicked, this, &FollowUpList::bitBtn2Click);
    for (QWidget *w : std::initializer_list<QWidget *>{m_edTtitle, m_edStart, m_edEnd})
        m_entry->addEntryControl(w);
    return bar;
}

QWidget *FollowUpList::buildEntryPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnEdit"));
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
    m_dbeTdate->setObjectName(QStringLiteral("pnTdate"));
    m_dbeTdate->lineEdit()->setObjectName(QStringLiteral("dbeTdate"));
    m_dbeTdate->pickButton()->setObjectName(QStringLiteral("SpeedButton1"));
    m_dbeTdate->bind(rs, QStringLiteral("TDATE"));
    auto *sbGetmember = make_button(panel, "sbGetmember", QStringLiteral("상담자 검색"));

    auto *g = new QGridLayout;
    g->setVerticalSpacing(3);
    g->addWidget(new QLabel(QStringLiteral("주요 내용"), panel), 0, 0);
    g->addWidget(m_dbeTtitle, 0, 1, 1, 3);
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
        m_dbmmMemo[n] = new FieldMemo;
        m_dbmmMemo[n]->setObjectName(QStringLiteral("dbmmMemo%1").arg(n + 1));
        m_dbmmMemo[n]->bind(rs, QStringLiteral("MEMO%1").arg(n + 1));
        m_pcMemo->addTab(m_dbmmMemo[n], captions[n]);
    }

    m_bcmdAppend = make_button(panel, "bcmdAppend", QStringLiteral("추가"));
    m_bcmdDelete = make_button(panel, "bcmdDelete", QStringLiteral("삭제"));
    m_bcmdSave = make_button(panel, "bcmdSave", QStringLiteral("저장"));
    m_bcmdUndo = make_button(panel, "bcmdUndo", QStringLiteral("취소"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_bcmdAppend, m_bcmdDelete, m_bcmdSave, m_bcmdUndo})
        buttons->addWidget(b);
    m_entry->setButtons(m_bcmdAppend, m_bcmdDelete, m_bcmdSave, m_bcmdUndo);

    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(g);
    v->addWidget(m_pcMemo, 1);
    v->addLayout(buttons);

    connect(sbGetmember, &QPushButton::clicked, this, &FollowUpList::sbGetmemberClick);
    connect(m_bcmdAppend, &QPushButton::clicked, this, &FollowUpList::bcmdAppendClick);
    connect(m_bcmdDelete, &QPushButton::clicked, this, &FollowUpList::bcmdDeleteClick);
    connect(m_bcmdSave, &QPushButton::clicked, this, &FollowUpList::bcmdSaveClick);
    connect(m_bcmdUndo, &QPushButton::clicked, this, &FollowUpList::bcmdUndoClick);
    for (QWidget *w : std::initializer_list<QWidget *>{m_dbeTtitle, m_dbcbTracer, m_dbcbTgubun, m_dbeTdate->lineEdit()})
        m_entry->addEntryControl(w);
    return panel;
}

// ---------------------------------------------------------------- show and close

void FollowUpList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        formShow();
    }
}

void FollowUpList::formShow()
{
    fillLists(kTracerCategory);
    fillLists(kKindCategory);
    setup_grid(m_rdgTrace);
    apply_column_widths(m_rdgTrace);
    reopenQuery();
}

void FollowUpList::fillLists(int category)
{
    FieldComboBox *edit = category == kTracerCategory ? m_dbcbTracer : m_dbcbTgubun;
    QComboBox *search = category == kTracerCategory ? m_cbTracer : m_cbTgubun;
    // The search list is a drop-down list: it takes the entry list's values
    // and starts at its empty first entry.
    fill_category_lists(category, edit, nullptr);
    const QString shown = search->currentText();
    search->clear();
    for (int i = 0; i < edit->count(); ++i)
        search->addItem(edit->itemText(i));
    search->setCurrentIndex(qMax(0, search->findText(shown)));
}

void FollowUpList::closeEvent(QCloseEvent *event)
{
    if (!m_entry->settle()) {
        event->ignore();
        return;
    }
    m_rs->close();
    QWidget::closeEvent(event);
}

void FollowUpList::showCount()
{
    QWidget *top = window();
    auto *label = top ? top->findChild<QLabel *>(QStringLiteral("labTotalcount")) : nullptr;
    if (label && m_rs->isOpen())
        show_record_count(label, m_rs);
}

// ---------------------------------------------------------------- list

bool FollowUpList::openStatement(const QString &text, const QVariantList &binds, bool toLast)
{
    if (!m_entry->settle())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_rs->close();
    const bool ok = m_rs->open(text, binds);
    if (ok) {
        if (toLast) {
            m_rs->fetchAll();
            m_rs->last();
        } else {
            m_rs->first();
        }
    }
    QApplication::restoreOverrideCursor();
    if (!ok) {
        m_entry->showError(m_rs->lastError());
        return false;
    }
    if (m_rs->isCountKnown())
        showCount();
    return true;
}

bool FollowUpList::reopenQuery()
{
    const SqlCondition s = trace_all_statement();
    return openStatement(s.text, s.binds, false);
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
    openStatement(s.text, s.binds, true);
}

void FollowUpList::clearSearch()
{
    m_edTtitle->clear();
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
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    rows.setValue(QStringLiteral("OID"), m_oid.next());
    rows.setValue(QStringLiteral("TMAN"), user.NAME);
    rows.setValue(QStringLiteral("USERID"), user.USERID);
    rows.setValue(QStringLiteral("OFFICEID"), user.OFFICEID);
    rows.setValue(QStringLiteral("TDATE"), today);
    rows.setValue(QStringLiteral("WDATE"), today);
    rows.setValue(QStringLiteral("EDATE"), today);
}

void FollowUpList::bcmdAppendClick()
{
    m_entry->append(m_dbeTtitle);
}

void FollowUpList::bcmdDeleteClick()
{
    m_entry->removeCurrent(kDeleteQuestion, QStringLiteral("확인"));
}

void FollowUpList::bcmdSaveClick()
{
    m_entry->save();
}

void FollowUpList::bcmdUndoClick()
{
    m_entry->cancel();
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
    if (!dm)
        return;
    ItemCategory &slot = dm->itemCategories()[kTracerCategory];
    init_item_category(slot, kTracerCategory);
    pick_item_value(slot, 0, this);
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

/*
 * EntryListWindow is a base window over one table. It owns a RecordSet for the table's rows and a
 * ListEntry that drives appending, deleting, saving and cancelling on those rows. The constructor
 * configures the record set, including where new keys and new-row defaults come from. The helper
 * methods build the title, the search bar, the grid and the entry panel; makePeriodAndButtons has
 * to run before addPeriodAndButtons, which places the date edits it created. Reopening rows and
 * closing the window both wait until ListEntry can settle a pending edit, and formShow runs on the
 * first show only.
 */
#include "organisation/windows/entry_list_window.h"

#include "data/data_module.h"
#include "widgets/grid_helpers.h"
#include "data/login.h"
#include "organisation/list_entry.h"
#include "organisation/windows/entry_widgets.h"
#include "widgets/data_grid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

const QString kDeleteQuestion =
    QStringLiteral("삭제한 자료는 다시 복구 할 수 없습니다.\n선택한 자료를 삭제하시겠습니까 ? ");

// Falls back to a default-constructed QSqlDatabase when no DataModule instance exists.
QSqlDatabase database()
{
    return DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase();
}

} // namespace

EntryListWindow::EntryListWindow(const QString &objectName, const QString &caption, const QString &table,
                                 const QString &keyColumn, QWidget *parent)
    : QWidget(parent), m_rs(new RecordSet(database(), this)), m_entry(new ListEntry(m_rs, this))
{
    setObjectName(objectName);
    setWindowTitle(caption);

    const SessionUser &user = session_user();
    m_rs->setTable(table);
    m_rs->setKeyColumn(keyColumn);
    m_rs->setCutToColumnWidth(true);
    // New rows are filled by newRecord, and each gets its key from m_oid.next().
    m_rs->setNewRecordHandler([this](RecordSet &rows) { newRecord(rows); });
    m_rs->setKeyMaker([this] { return QVariant(m_oid.next()); });
    // Every row whatever the user's data scope (the window that keeps a
    // member's details checks that member's scope itself).
    m_entry->setRights(user, DataScope::None);
    m_entry->setEscapeKey(EscapeKey::CancelEdit);
}

EntryListWindow::~EntryListWindow() = default;

void EntryListWindow::layoutWindow(const QString &title, DataGrid *grid, QWidget *searchBar, QWidget *entryPanel)
{
    QLabel *header = make_window_title(this, title);

    auto *body = new QHBoxLayout;
    body->addWidget(grid, 1);
    body->addWidget(entryPanel);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(header);
    v->addWidget(searchBar);
    v->addLayout(body, 1);
}

QHBoxLayout *EntryListWindow::makeEntryButtons(QWidget *panel, QWidget *appendFocus)
{
    // Kept so that bcmdAppendClick can pass it to ListEntry::append.
    m_appendFocus = appendFocus;
    m_bcmdAppend = make_button(panel, "bcmdAppend", QStringLiteral("추가"));
    m_bcmdDelete = make_button(panel, "bcmdDelete", QStringLiteral("삭제"));
    m_bcmdSave = make_button(panel, "bcmdSave", QStringLiteral("저장"));
    m_bcmdUndo = make_button(panel, "bcmdUndo", QStringLiteral("취소"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_bcmdAppend, m_bcmdDelete, m_bcmdSave, m_bcmdUndo})
        buttons->addWidget(b);
    m_entry->setButtons(m_bcmdAppend, m_bcmdDelete, m_bcmdSave, m_bcmdUndo);
    connect(m_bcmdAppend, &QPushButton::clicked, this, &EntryListWindow::bcmdAppendClick);
    connect(m_bcmdDelete, &QPushButton::clicked, this, &EntryListWindow::bcmdDeleteClick);
    connect(m_bcmdSave, &QPushButton::clicked, this, &EntryListWindow::bcmdSaveClick);
    connect(m_bcmdUndo, &QPushButton::clicked, this, &EntryListWindow::bcmdUndoClick);
    return buttons;
}

// Creates m_edStart and m_edEnd and registers them as entry controls. addPeriodAndButtons relies
// on them, so this must run first.
EntryListWindow::SearchButtons EntryListWindow::makePeriodAndButtons(QWidget *bar, const char *resetName,
                                                                    const char *excelName)
{
    const PeriodInput start = make_period_input(bar, "edStart", "sbStart");
    const PeriodInput end = make_period_input(bar, "edEnd", "sbEnd");
    m_edStart = start.edit;
    m_edEnd = end.edit;
    m_entry->addEntryControl(m_edStart);
    m_entry->addEntryControl(m_edEnd);
    SearchButtons b;
    b.startDate = start.button;
    b.endDate = end.button;
    b.seek = make_button(bar, "bcmdSeek", QStringLiteral("검색"));
    b.reset = make_button(bar, resetName, QStringLiteral("<< 검색 초기화"));
    b.excel = make_button(bar, excelName, QStringLiteral("자료변환"));
    return b;
}

void EntryListWindow::addPeriodAndButtons(QHBoxLayout *row, const QString &caption, const SearchButtons &buttons)
{
    // Lays out caption, start date, "일 부터", end date, "일 까지", then the seek, reset and export
    // buttons. The labels take the row's parent widget as their parent.
    QWidget *bar = row->parentWidget();
    row->addWidget(new QLabel(caption, bar));
    row->addWidget(m_edStart);
    row->addWidget(buttons.startDate);
    row->addWidget(new QLabel(QStringLiteral("일 부터"), bar));
    row->addWidget(m_edEnd);
    row->addWidget(buttons.endDate);
    row->addWidget(new QLabel(QStringLiteral("일 까지"), bar));
    row->addWidget(buttons.seek);
    row->addWidget(buttons.reset);
    row->addWidget(buttons.excel);
}

bool EntryListWindow::openRows(const SqlCondition &statement, bool toLast)
{
    // Leaves the current rows untouched and returns false when a pending edit cannot be settled.
    if (!m_entry->settle())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_rs->close();
    const bool ok = m_rs->open(statement.text, statement.binds);
    // The last row is the last of the whole result: when the rest could not
    // be read, the list stays at its first row and says why.
    const bool whole = ok && (!toLast || m_rs->fetchAll());
    if (whole && toLast)
        m_rs->last();
    else if (ok)
        m_rs->first();
    QApplication::restoreOverrideCursor();
    if (!whole) {
        m_entry->showError(m_rs->lastError());
        return false;
    }
    // The row count is shown only after followRowCount has been called and only when the record
    // set knows its count.
    if (m_followCount && m_rs->isCountKnown())
        showRowCount();
    return true;
}

void EntryListWindow::followRowCount()
{
    m_followCount = true;
    follow_record_count(this, m_rs);
}

void EntryListWindow::showRowCount()
{
    QLabel *label = host_count_label(this);
    // Nothing is shown when the host has no count label or the rows are closed.
    if (label && m_rs->isOpen())
        show_record_count(label, m_rs);
}

void EntryListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_shown makes formShow run on the first show only, not on later re-shows.
    if (!m_shown) {
        m_shown = true;
        formShow();
    }
}

void EntryListWindow::closeEvent(QCloseEvent *event)
{
    // A close is refused while a pending edit cannot be settled. Otherwise aboutToClose runs while
    // the rows are still open, and they are closed after it.
    if (!m_entry->settle()) {
        event->ignore();
        return;
    }
    aboutToClose();
    m_rs->close();
    QWidget::closeEvent(event);
}

void EntryListWindow::bcmdAppendClick()
{
    m_entry->append(m_appendFocus);
}

void EntryListWindow::bcmdDeleteClick()
{
    // Asks for confirmation with kDeleteQuestion before the current row is removed.
    m_entry->removeCurrent(kDeleteQuestion, QStringLiteral("확인"));
}

void EntryListWindow::bcmdSaveClick()
{
    m_entry->save();
}

void EntryListWindow::bcmdUndoClick()
{
    m_entry->cancel();
}

} // namespace quorvic

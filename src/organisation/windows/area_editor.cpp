/*
 * A modal dialog that edits two linked lists: regions (table area1) on the left and the districts
 * of the current region (table area2) on the right. Each list is a RecordSet driven by a
 * ListEntry, which holds its append, delete, save and cancel buttons and the user's rights. Any
 * change of the current region reloads the district list through openDistricts, and a new district
 * copies the current region's AREA1. Deleting a region removes its listed districts and the region
 * in one transaction, and a context menu deletes districts left without a region. Closing stores
 * or drops pending edits first.
 */
#include "organisation/windows/area_editor.h"

#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/login.h"
#include "organisation/area_lists.h"
#include "organisation/list_entry.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"
#include "widgets/edit_end.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvic {

namespace {

const QString kRegionDeleteQuestion = QStringLiteral(
    "[관계1] 부분을 삭제할 경우 [관계1]의 [관계2]부분도 모두 삭제됩니다.\n[관계1]을 삭제하시겠습니까 ? ");
const QString kDistrictDeleteQuestion =
    QStringLiteral("한번 삭제한 자료는 복구 되지 않습니다.\n현재 선택한 자료를 삭제하시겠습니까 ? ");
const QString kOrphanQuestion =
    QStringLiteral("지역(1)에는 내용이 없고 \n지역(구)에는 내용이 있을 경우 지역(구)의 내용을 삭제합니다.");

QSqlDatabase database()
{
    DataModule *dm = DataModule::instance();
    return dm ? dm->db() : QSqlDatabase();
}

// Buttons are never auto-default, so Enter in a line edit does not press one; the tooltip repeats
// the button text.
QPushButton *command(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(text);
    b->setAutoDefault(false);
    return b;
}

// A read-only one-column grid with both headers hidden and single selection. Typing happens in the
// line edit below it, which is bound to the same set.
DataGrid *area_grid(QWidget *parent, const char *name, const char *field, const QString &title, RecordSet *rs)
{
    auto *grid = new DataGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setRecordSet(rs);
    grid->gridModel()->setColumns({GridColumn(QString::fromLatin1(field), title)});
    grid->horizontalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

} // namespace

// CustomizeWindowHint together with only WindowTitleHint asks for a title bar without the usual
// window buttons.
AreaEditor::AreaEditor(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_fqrArea1(new RecordSet(database(), this)),
      m_fqrArea2(new RecordSet(database(), this)),
      m_regions(new ListEntry(m_fqrArea1, this)),
      m_districts(new ListEntry(m_fqrArea2, this))
{
    setObjectName(QStringLiteral("frmArea"));
    setWindowTitle(QStringLiteral("지역(구)"));
    setModal(true);

    const SessionUser &user = session_user();
    // Read once here and passed to stamp_new_row for both tables.
    const bool ownerColumns = DataModule::instance() && DataModule::instance()->settings().is_ddname_autoadd == 1;
    m_fqrArea1->setTable(QStringLiteral("area1"));
    m_fqrArea2->setTable(QStringLiteral("area2"));
    for (RecordSet *rs : {m_fqrArea1, m_fqrArea2}) {
        rs->setPageSize(0);
        rs->setCutToColumnWidth(true);
    }
    m_regions->setRights(user, DataScope::User);
    m_districts->setRights(user, DataScope::User);
    m_regions->setEscapeKey(EscapeKey::CancelEdit);
    m_districts->setEscapeKey(EscapeKey::CancelEdit);

    // user is captured by copy, so the handlers stamp new rows with the session user as it was
    // when the dialog was built.
    m_fqrArea1->setNewRecordHandler([this, user, ownerColumns](RecordSet &rs) {
        stamp_new_row(rs, m_oid, user, ownerColumns);
    });
    m_fqrArea2->setNewRecordHandler([this, user, ownerColumns](RecordSet &rs) {
        stamp_new_row(rs, m_oid, user, ownerColumns);
        // A new district takes the AREA1 text of the region current at that moment; sbAppend2Click
        // first makes sure such a region exists and is stored.
        rs.setValue(QStringLiteral("AREA1"), m_fqrArea1->text(QStringLiteral("AREA1")));
    });

    buildUi();

    // Every change of the current region (another row, a typed name, a
    // store, a cancel, a reopen) shows its districts.
    connect(m_fqrArea1, &RecordSet::currentRowChanged, this, &AreaEditor::regionChanged);
    connect(m_fqrArea1, &RecordSet::rowChanged, this, &AreaEditor::regionChanged);
    connect(m_fqrArea1, &RecordSet::resetDone, this, &AreaEditor::regionChanged);
    connect(m_fqrArea1, &RecordSet::rowRemoved, this, &AreaEditor::regionChanged);
    connect(m_fqrArea1, &RecordSet::stateChanged, this, [this](RecordState s) {
        if (s == RecordState::Browse)
            regionChanged();
    });
    connect(m_fqrArea2, &RecordSet::stateChanged, this, &AreaEditor::dsArea2StateChange);
}

AreaEditor::~AreaEditor() = default;

void AreaEditor::buildUi()
{
    auto *left = new QVBoxLayout;
    auto *title1 = new QLabel(QStringLiteral("지역"), this);
    title1->setObjectName(QStringLiteral("labArea1"));
    m_dgArea1 = area_grid(this, "dgArea1", "AREA1", QStringLiteral("지역"), m_fqrArea1);
    m_dbeArea1 = new FieldLineEdit(this);
    m_dbeArea1->setObjectName(QStringLiteral("dbeArea1"));
    m_dbeArea1->bind(m_fqrArea1, QStringLiteral("AREA1"));
    m_dbeArea1->setMaxLength(40);
    auto *sbAppend1 = command(this, "sbAppend1", QStringLiteral("추가"));
    auto *sbDelete1 = command(this, "sbDelete1", QStringLiteral("삭제"));
    auto *sbCancel1 = command(this, "sbCancel1", QStringLiteral("취소"));
    auto *sbSave1 = command(this, "sbSave1", QStringLiteral("저장"));
    auto *bar1 = new QHBoxLayout;
    for (QPushButton *b : {sbAppend1, sbDelete1, sbCancel1, sbSave1})
        bar1->addWidget(b);
    left->addWidget(title1);
    left->addWidget(m_dgArea1, 1);
    left->addWidget(m_dbeArea1);
    left->addLayout(bar1);

    auto *right = new QVBoxLayout;
    auto *title2 = new QLabel(QStringLiteral("지역(구)"), this);
    title2->setObjectName(QStringLiteral("labArea2"));
    m_dgArea2 = area_grid(this, "dgArea2", "AREA2", QStringLiteral("지역(구)"), m_fqrArea2);
    m_dbeArea2 = new FieldLineEdit(this);
    m_dbeArea2->setObjectName(QStringLiteral("dbeArea2"));
    m_dbeArea2->bind(m_fqrArea2, QStringLiteral("AREA2"));
    m_dbeArea2->setMaxLength(40);
    auto *sbAppend2 = command(this, "sbAppend2", QStringLiteral("추가"));
    auto *sbDelete2 = command(this, "sbDelete2", QStringLiteral("삭제"));
    auto *sbCancel2 = command(this, "sbCancel2", QStringLiteral("취소"));
    auto *sbSave2 = command(this, "sbSave2", QStringLiteral("저장"));
    auto *bar2 = new QHBoxLayout;
    for (QPushButton *b : {sbAppend2, sbDelete2, sbCancel2, sbSave2})
        bar2->addWidget(b);
    right->addWidget(title2);
    right->addWidget(m_dgArea2, 1);
    right->addWidget(m_dbeArea2);
    right->addLayout(bar2);

    // The orphan-delete menu opens at the click point, mapped from the grid's viewport to screen
    // coordinates.
    auto *menu = new QMenu(m_dgArea2);
    menu->setObjectName(QStringLiteral("pmArea2"));
    QAction *n11 = menu->addAction(QStringLiteral("관계(1) 없는 관계(2)의 모든 삭제하기"));
    n11->setObjectName(QStringLiteral("N11"));
    connect(n11, &QAction::triggered, this, &AreaEditor::N11Click);
    m_dgArea2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_dgArea2, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(m_dgArea2->viewport()->mapToGlobal(at)); });

    auto *lists = new QHBoxLayout;
    lists->addLayout(left);
    lists->addLayout(right);
    auto *bcmdClose = command(this, "bcmdClose", QStringLiteral("닫기"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(bcmdClose);
    auto *v = new QVBoxLayout(this);
    v->addLayout(lists, 1);
    v->addLayout(bottom);
    resize(520, 420);

    m_regions->setButtons(sbAppend1, sbDelete1, sbSave1, sbCancel1);
    m_districts->setButtons(sbAppend2, sbDelete2, sbSave2, sbCancel2);
    // Enter in either line edit goes through the same checks as the matching save button.
    m_regions->setEnterHandler(m_dbeArea1, [this] { sbSave1Click(); });
    m_districts->setEnterHandler(m_dbeArea2, [this] { sbSave2Click(); });

    connect(sbAppend1, &QPushButton::clicked, this, &AreaEditor::sbAppend1Click);
    connect(sbAppend2, &QPushButton::clicked, this, &AreaEditor::sbAppend2Click);
    connect(sbSave1, &QPushButton::clicked, this, &AreaEditor::sbSave1Click);
    connect(sbSave2, &QPushButton::clicked, this, &AreaEditor::sbSave2Click);
    connect(sbCancel1, &QPushButton::clicked, this, &AreaEditor::sbCancel1Click);
    connect(sbCancel2, &QPushButton::clicked, this, &AreaEditor::sbCancel2Click);
    connect(sbDelete1, &QPushButton::clicked, this, &AreaEditor::sbDelete1Click);
    connect(sbDelete2, &QPushButton::clicked, this, &AreaEditor::sbDelete2Click);
    connect(bcmdClose, &QPushButton::clicked, this, &AreaEditor::bcmdCloseClick);
}

void AreaEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // On the first show only, the dialog is centred on the frame of the owner's top-level window.
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center() - rect().center());
    }
    // Regions are opened first because the district statement reads the current region's AREA1.
    openRegions();
    openDistricts();
    setup_grid(m_dgArea1);
    setup_grid(m_dgArea2);
    draw_grid_row(m_dgArea1, Qt::black, color_from_bgr(0xD1EFE2));
    draw_grid_row(m_dgArea2, Qt::black, color_from_bgr(0xD1EFE2));
}

void AreaEditor::closeQueries()
{
    m_fqrArea2->close();
    m_fqrArea1->close();
}

void AreaEditor::closeEvent(QCloseEvent *event)
{
    // A named row still in edit is stored before the window goes; a row
    // without a name is dropped, as its save button would not store it.
    for (auto [entry, box] : {std::pair{m_regions, m_dbeArea1}, std::pair{m_districts, m_dbeArea2}}) {
        if (box->text().isEmpty())
            entry->cancel();
        if (!entry->settle()) {
            event->ignore();
            return;
        }
    }
    closeQueries();
    // QDialog::closeEvent may call reject(); while this flag is set, that call goes to
    // QDialog::reject instead of back into close().
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}

void AreaEditor::reject()
{
    // Escape and the window's close go the same way as "닫기".
    if (m_closing)
        QDialog::reject();
    else
        close();
}

void AreaEditor::bcmdCloseClick()
{
    close();
}

// ---------------------------------------------------------------- lists

void AreaEditor::openRegions()
{
    // A region edit that cannot be settled keeps the current list instead of reloading it.
    if (!end_edit(this, m_fqrArea1))
        return;
    m_fqrArea1->close();
    if (!m_fqrArea1->open(region_list_statement(session_user(), database())))
        m_regions->showError(m_fqrArea1->lastError());
    m_fqrArea1->first(); // lists the first region's districts
}

void AreaEditor::openDistricts()
{
    // A district edit goes with the region it was made under; one whose
    // save can't be settled now keeps its list.
    if (m_deleting || !end_edit(this, m_fqrArea2))
        return;
    m_fqrArea2->close();
    // When the list is not open, is empty or has no current row, district_list_statement gets
    // noRegion and an empty name instead of AREA1.
    const bool noRegion = !m_fqrArea1->isOpen() || m_fqrArea1->isEmpty() || m_fqrArea1->currentRow() < 0;
    const SqlCondition statement = district_list_statement(
        noRegion, noRegion ? QString() : m_fqrArea1->text(QStringLiteral("AREA1")), session_user(), database());
    if (!m_fqrArea2->open(statement.text, statement.binds))
        m_districts->showError(m_fqrArea2->lastError());
    m_fqrArea2->first();
}

void AreaEditor::regionChanged()
{
    openDistricts();
}

void AreaEditor::dsArea2StateChange(RecordState state)
{
    // Acts only when a district edit or insert starts, and only while the region is itself in edit
    // or there is no region at all.
    if (state != RecordState::Edit && state != RecordState::Insert)
        return;
    const bool regionPending = m_fqrArea1->isEditing();
    const bool noRegion = m_fqrArea1->isEmpty();
    if (!regionPending && !noRegion)
        return;
    // The district row began its edit inside the set's own notice: it is
    // dropped once that notice is over, never from inside it.
    if (m_resolving)
        return;
    m_resolving = true;
    // The zero-delay timer runs after the current notice returns, and the situation is checked
    // again at that point, since it may have changed in between.
    QTimer::singleShot(0, this, [this] {
        m_resolving = false;
        if (m_fqrArea1->isEditing())
            end_edit(this, m_fqrArea1); // reloads the districts, which drops the district edit
        else if (m_fqrArea2->isEditing() && m_fqrArea1->isEmpty())
            end_edit(this, m_fqrArea2); // no region to hang a district under
    });
}

// ---------------------------------------------------------------- commands

void AreaEditor::sbAppend1Click()
{
    m_regions->append(m_dbeArea1);
}

void AreaEditor::sbAppend2Click()
{
    // The region edit is settled first, so the new district copies a stored AREA1; with no current
    // region, nothing is appended.
    if (!end_edit(this, m_fqrArea1))
        return;
    if (m_fqrArea1->isEmpty() || m_fqrArea1->currentRow() < 0)
        return;
    m_districts->append(m_dbeArea2);
}

void AreaEditor::sbSave1Click()
{
    // An empty name, or a set that is not in edit, makes the click do nothing; Enter in the box
    // gets the same result.
    if (m_dbeArea1->text().isEmpty() || !m_fqrArea1->isEditing())
        return;
    m_regions->save();
}

void AreaEditor::sbSave2Click()
{
    if (m_dbeArea2->text().isEmpty() || !m_fqrArea2->isEditing())
        return;
    m_districts->save();
}

void AreaEditor::sbCancel1Click()
{
    m_regions->cancel();
}

void AreaEditor::sbCancel2Click()
{
    m_districts->cancel();
}

void AreaEditor::sbDelete1Click()
{
    // canDelete is checked before the question is asked, and edits are settled only after the user
    // agrees.
    if (!m_regions->canDelete())
        return;
    if (!ask_yes_no(this, kRegionDeleteQuestion, QStringLiteral("확인")))
        return;
    if (!end_edit(this, m_fqrArea1))
        return;
    if (m_fqrArea1->isEmpty() || m_fqrArea1->currentRow() < 0)
        return;
    // A pending district edit is settled before any district row is removed.
    if (!end_edit(this, m_fqrArea2))
        return;
    QString error;
    const QString failed = QStringLiteral("지역을 삭제하지 못했습니다.");
    // The region goes with all of its districts or not at all: districts
    // that could not be read would be left without their region.
    if (!m_fqrArea2->fetchAll()) {
        m_regions->showError(failed + QLatin1Char('\n') + m_fqrArea2->lastError());
        return;
    }
    // All or none: a link lost between the deletes fails the whole delete
    // (none of them runs on a new link).
    LinkTransaction transaction(database());
    QSqlError e;
    // If begin fails, ok is false and no remove runs; the failure path below still rolls back and
    // reloads.
    bool ok = transaction.begin(&e);
    if (!ok)
        error = error_with_detail(failed, e);
    // The districts the list shows for the region, last row first, then the
    // region; all or none of them go.
    while (ok && m_fqrArea2->rowCount() > 0) {
        // Each pass removes the current last row, so the loop ends when the list is empty or at
        // the first failed remove, whose error is kept.
        m_fqrArea2->last();
        ok = m_fqrArea2->remove();
        if (!ok)
            error = m_fqrArea2->lastError();
    }
    if (ok) {
        m_deleting = true; // the region's successor is listed after the commit
        ok = m_fqrArea1->remove();
        m_deleting = false;
        if (!ok)
            error = m_fqrArea1->lastError();
    }
    // A COMMIT whose answer was lost may have landed: not confirmed, never
    // told as not deleted.
    bool unknown = false;
    if (ok && !transaction.commit(&e, &unknown)) {
        ok = false;
        error = unknown ? error_with_detail(kDeleteUnconfirmed, e, Doing::Deleting) : error_with_detail(failed, e);
    }
    if (!ok) {
        // After the rollback, the region list is refreshed and the districts reloaded so both show
        // what the database holds, and then the first error is shown.
        transaction.rollback();
        m_fqrArea1->refresh();
        openDistricts();
        m_regions->showError(error);
        return;
    }
    // On success, the districts of whichever region is now current are listed, since m_deleting
    // kept openDistricts from running during the region's remove.
    openDistricts();
}

void AreaEditor::sbDelete2Click()
{
    // ListEntry asks the question and removes the current district.
    m_districts->removeCurrent(kDistrictDeleteQuestion);
}

void AreaEditor::N11Click()
{
    if (!m_districts->canDelete())
        return;
    if (!ask_yes_no(this, kOrphanQuestion, QStringLiteral("확인")))
        return;
    bool unconfirmed = false;
    // kOrphanDistricts picks the rows. When the outcome is unknown, a separate message says the
    // delete was not confirmed, and the list is reloaded in every case.
    if (!sql_delete(database(), QStringLiteral("area2"), kOrphanDistricts, &unconfirmed))
        m_districts->showError(unconfirmed ? kDeleteUnconfirmed : QStringLiteral("지역(구)를 삭제하지 못했습니다."));
    openDistricts();
}

} // namespace quorvic

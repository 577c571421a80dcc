/*
 * Dialog for the values of one item category, read from the items table in sortno order, shown in
 * a grid with a line editor bound to the DOC field. Administrators (DUTY 1) can append, rename and
 * delete values. Users with the write right can reorder them by rewriting the SORTNO of the
 * current row and its neighbour. The record set's state changes drive which buttons are enabled,
 * and before-post and before-delete hooks repeat the right checks. pick_item_value runs the dialog
 * modally and reports whether anything was stored.
 */
#include "admin/category_editor.h"

#include "data/data_module.h"

#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"
#include "widgets/edit_end.h"
#include "data/login.h"
#include "platform/program_folder.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// The refusal text that adminRight hands back, and that the buttons show, when the user's DUTY
// isn't 1.
const QString kNoAdminRight =
    QStringLiteral("구분 항목의 추가, 수정, 삭제는 관리자 권한이 있는 사용자만 할 수 있습니다.");

// Loads an icon from the program's System folder. A missing file gives an empty icon, so the
// button simply shows no glyph.
QIcon glyph(const QString &file)
{
    const QString path = program_path(QStringLiteral("System/") + file);
    return QFileInfo(path).isFile() ? QIcon(path) : QIcon();
}

} // namespace

CategoryEditor::CategoryEditor(const ItemCategory &category, const SessionUser &user, const QSqlDatabase &db,
                           QWidget *parent)
    : QDialog(parent), m_category(category), m_user(user), m_db(db), m_items(new RecordSet(db, this))
{
    setObjectName(QStringLiteral("frmGetgubun"));
    setWindowTitle(QStringLiteral("구분 항목 관리"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

    m_items->setObjectName(QStringLiteral("fqrItems"));
    m_items->setTable(QStringLiteral("items"));
    m_items->setKeyColumn(QStringLiteral("OID"));
    // A page size of 0 makes the record set read every row at once.
    m_items->setPageSize(0); // a category's values are few: read them all
    // New rows, posts and deletes pass through this dialog's hooks, so the right checks apply to
    // every path, not just to the buttons.
    m_items->setNewRecordHandler([this](RecordSet &rs) { fqrItemsNewRecord(rs); });
    m_items->setBeforePost([this](RecordSet &rs, QString *error) { return fqrItemsBeforePost(rs, error); });
    m_items->setBeforeDelete([this](RecordSet &, QString *error) { return adminRight(error); });
    // Keys come from m_oid; fqrItemsNewRecord also sets OID from m_oid.next().
    m_items->setKeyMaker([this] { return QVariant(m_oid.next()); });
    // Adding and changing values need the write right, deleting the delete
    // right (besides the administrator right that shows the buttons at all),
    // and only values within the user's data scope are written.
    set_update_options(m_items, m_user);
    // Each state change re-enables the buttons and, on entering Edit, records the DOC value read,
    // for the rename check in fqrItemsBeforePost.
    connect(m_items, &RecordSet::stateChanged, this, &CategoryEditor::dsItemsStateChange);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);

    m_labTitle = new QLabel(this);
    m_labTitle->setObjectName(QStringLiteral("labTitle"));
    m_labTitle->setMinimumHeight(34);
    m_labTitle->setContentsMargins(10, 0, 10, 0);
    m_labTitle->setStyleSheet(QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                           "stop:0 #2f5d8a, stop:1 #7fa7cf); color: white; "
                                           "font-weight: bold; }"));
    outer->addWidget(m_labTitle);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(6, 0, 6, 0);
    auto *left = new QVBoxLayout;
    m_rxdbgItems = new DataGrid(this);
    m_rxdbgItems->setObjectName(QStringLiteral("rxdbgItems"));
    m_rxdbgItems->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rxdbgItems->setRecordSet(m_items);
    m_rxdbgItems->gridModel()->setColumns({{QStringLiteral("DOC"), QStringLiteral("계정(분류)")}});
    m_rxdbgItems->horizontalHeader()->setStretchLastSection(false);
    setup_grid(m_rxdbgItems);
    draw_grid_row(m_rxdbgItems, Qt::black, color_from_bgr(0xD1EFE2));
    left->addWidget(m_rxdbgItems, 1);

    m_dbeDoc = new FieldLineEdit(this);
    m_dbeDoc->setObjectName(QStringLiteral("dbeDoc"));
    m_dbeDoc->bind(m_items, QStringLiteral("DOC"));
    // Filtered so that Return or Enter in the editor saves; see eventFilter.
    m_dbeDoc->installEventFilter(this);
    left->addWidget(m_dbeDoc);
    middle->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    m_sbUp = new QToolButton(this);
    m_sbUp->setObjectName(QStringLiteral("sbUp"));
    m_sbUp->setArrowType(Qt::UpArrow);
    m_sbUp->setToolTip(QStringLiteral("위로"));
    m_sbDown = new QToolButton(this);
    m_sbDown->setObjectName(QStringLiteral("sbDown"));
    m_sbDown->setArrowType(Qt::DownArrow);
    m_sbDown->setToolTip(QStringLiteral("아래로"));
    right->addStretch(1);
    right->addWidget(m_sbUp);
    right->addWidget(m_sbDown);
    right->addStretch(1);
    middle->addLayout(right);
    outer->addLayout(middle, 1);

    m_pnMenu = new QWidget(this);
    m_pnMenu->setObjectName(QStringLiteral("pnMenu"));
    auto *menu = new QHBoxLayout(m_pnMenu);
    menu->setContentsMargins(6, 2, 6, 6);
    auto button = [this, menu](const char *name, const QString &text) {
        auto *b = new QPushButton(text, m_pnMenu);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        menu->addWidget(b);
        return b;
    };
    m_sbAppend = button("sbAppend", QStringLiteral("추가"));
    m_sbDelete = button("sbDelete", QStringLiteral("삭제"));
    m_sbSave = button("sbSave", QStringLiteral("저장"));
    m_bcmdClose = button("bcmdClose", QStringLiteral("닫기"));
    m_bcmdSelect = button("bcmdSelect", QStringLiteral("선택"));
    m_bcmdSelect->setToolTip(QStringLiteral("현재 자료 선택"));
    // Hidden here; dsItemsStateChange touches its enabled state only while it is visible.
    m_bcmdSelect->hide();
    outer->addWidget(m_pnMenu);

    connect(m_sbAppend, &QPushButton::clicked, this, &CategoryEditor::sbAppendClick);
    connect(m_sbDelete, &QPushButton::clicked, this, &CategoryEditor::sbDeleteClick);
    connect(m_sbSave, &QPushButton::clicked, this, &CategoryEditor::sbSaveClick);
    connect(m_bcmdClose, &QPushButton::clicked, this, &CategoryEditor::bcmdCloseClick);
    connect(m_sbUp, &QToolButton::clicked, this, &CategoryEditor::sbUpClick);
    connect(m_sbDown, &QToolButton::clicked, this, &CategoryEditor::sbDownClick);

    resize(DesignWidth, DesignHeight);
    // Sets the buttons for the record set's state before any stateChanged signal has arrived.
    dsItemsStateChange(m_items->state());
}

CategoryEditor::~CategoryEditor() = default;

void CategoryEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is opened on the first show only; a later show of the same dialog keeps what is
    // loaded.
    if (!m_shown) {
        m_shown = true;
        formShow();
    }
}

void CategoryEditor::formShow()
{
    // Keeps the limit at least 1 even when the category gives 0 or a negative length.
    m_dbeDoc->setMaxLength(qMax(1, m_category.maxLength));
    setWindowTitle(m_category.title);
    openItems();
    // A non-administrator loses the whole button row and gets a read-only editor. An administrator
    // without the write right keeps the buttons, whose enabled states follow the rights, but can't
    // type.
    if (m_user.DUTY != 1) {
        m_pnMenu->hide();
        m_dbeDoc->setReadOnly(true);
    } else if (m_user.WRITEOK != 1) {
        m_dbeDoc->setReadOnly(true);
    }
}

void CategoryEditor::placeWindow()
{
    // A negative width keeps the form's own (design) width; the rule starts
    // from that each time, so a reopened editor never grows.
    int w = DesignWidth;
    // Example: width 0 with maxLength 20 gives 140, plus 40 is 180, raised to the 250 minimum. A
    // width of 300 gives 340.
    if (m_category.width == 0)
        w = 7 * m_category.maxLength;
    else if (m_category.width > 0)
        w = m_category.width;
    w += 40;
    if (w < 250)
        w = 250;
    setFixedSize(w, height());

    // Falls back to the primary screen, then to a 1024x768 area when there is no screen at all.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // A negative left or top centres the window on that axis.
    const int x = m_category.left >= 0 ? m_category.left : area.width() / 2 - w / 2;
    const int y = m_category.top >= 0 ? m_category.top : area.height() / 2 - height() / 2;
    move(x, y);
    // The one grid column takes the window width less 78 pixels.
    m_rxdbgItems->setColumnWidth(0, w - 78);
}

void CategoryEditor::openItems()
{
    placeWindow();
    m_labTitle->setText(m_category.title);

    // The category number is the program's own integer; the user's scope
    // clause carries its value as an escaped literal.
    const QString condition = QStringLiteral("WHERE itemoid = %1 ").arg(m_category.number);
    const QString sql = QStringLiteral("SELECT * FROM %1 ").arg(QStringLiteral("items"))
                        + where_in_scope(m_user, condition, m_db) + QStringLiteral(" ORDER BY sortno");
    // A pending edit must be settled before the set is closed; if it can't be, the list is left as
    // it was.
    if (!end_edit(this, m_items))
        return;
    m_items->close();
    if (!m_items->open(sql)) {
        showError(m_items->lastError());
        return;
    }
    // With an empty list this stays 2, so fqrItemsBeforePost gives the first appended value 3.
    m_nextSortNo = 2;
    if (m_items->rowCount() == 0)
        return;
    // Rows come ordered by sortno, so the last row holds the largest number.
    m_nextSortNo = m_items->value(m_items->rowCount() - 1, m_items->fieldIndex(QStringLiteral("SORTNO"))).toInt();
    // A largest number above 1 counts as an ordered list. Renumbering also needs the write right.
    if (m_nextSortNo > 1 || m_user.WRITEOK != 1)
        return;

    // A list never ordered (all numbers 0 or 1): number it 2, 3, 4, ... in
    // its present order and store the numbers.
    int number = 2;
    // Example: three rows numbered 0, 0, 1 become 2, 3, 4, and m_nextSortNo ends at 4. On a
    // failure the loop stops with the error kept, and rows posted before it keep their new
    // numbers.
    for (int r = 0; r < m_items->rowCount(); ++r, ++number) {
        if (!m_items->setCurrentRow(r) || !m_items->edit()
            || !m_items->setValue(QStringLiteral("SORTNO"), number) || !m_items->post()) {
            m_lastError = m_items->lastError();
            end_edit(this, m_items, m_lastError);
            break;
        }
        m_nextSortNo = number;
        m_changed = true;
    }
    // Rereads the stored order, then moves to the first row.
    if (!m_items->refresh())
        showError(m_items->lastError());
    m_items->first();
}

// Stamps a new value with the user's office, id, name and group and with this category's number,
// so that it is listed here and falls in the user's scope.
void CategoryEditor::fqrItemsNewRecord(RecordSet &rs)
{
    rs.setValue(QStringLiteral("OID"), m_oid.next());
    rs.setValue(QStringLiteral("OFFICEID"), m_user.OFFICEID);
    rs.setValue(QStringLiteral("USERID"), m_user.USERID);
    rs.setValue(QStringLiteral("DDNAME"), m_user.NAME);
    rs.setValue(QStringLiteral("SOSOCK"), m_user.SOSOCK);
    rs.setValue(QStringLiteral("ITEMOID"), m_category.number);
}

bool CategoryEditor::adminRight(QString *error) const
{
    if (m_user.DUTY == 1)
        return true;
    if (error)
        *error = kNoAdminRight;
    return false;
}

bool CategoryEditor::fqrItemsBeforePost(RecordSet &rs, QString *error)
{
    // Every user may move the values; only administrators add or rename them.
    const bool inserting = rs.state() == RecordState::Insert;
    // Example: m_docRead "A" and DOC now "B" is a rename and needs DUTY 1. A post that changes
    // only SORTNO passes for any user.
    if ((inserting || rs.value(QStringLiteral("DOC")) != m_docRead) && !adminRight(error))
        return false;
    // A new value goes to the end; a changed one keeps its place.
    if (rs.state() == RecordState::Insert) {
        // Incremented before use: after a last number of 5, the new value gets 6.
        ++m_nextSortNo;
        rs.setValue(QStringLiteral("SORTNO"), m_nextSortNo);
    }
    return true;
}

void CategoryEditor::sbAppendClick()
{
    QString refused;
    if (!adminRight(&refused)) {
        showError(refused);
        return;
    }
    m_dbeDoc->setFocus();
    if (!m_items->append())
        showError(m_items->lastError());
}

void CategoryEditor::sbSaveClick()
{
    // An empty text, or no edit in progress, ends here without a message.
    if (m_dbeDoc->text().isEmpty() || !m_items->isEditing())
        return;
    QString refused;
    if (!adminRight(&refused)) {
        showError(refused);
        return;
    }
    if (!m_items->post()) {
        showError(m_items->lastError());
        return;
    }
    m_changed = true;
}

void CategoryEditor::sbDeleteClick()
{
    // Nothing to delete without a current row.
    if (m_items->currentRow() < 0 || m_items->rowCount() == 0)
        return;
    QString refused;
    if (!adminRight(&refused)) {
        showError(refused);
        return;
    }
    if (!ask_yes_no(this, QStringLiteral("삭제된 자료는 복구가 불가능합니다. \n삭제 하시겠습니까 ?"),
                    QStringLiteral("확인")))
        return;
    if (!m_items->remove()) {
        showError(m_items->lastError());
        return;
    }
    m_changed = true;
}

// Refreshes the list and moves to the value with sortNo, returning false only when the refresh or
// the read fails.
bool CategoryEditor::reopenAt(int sortNo)
{
    if (!m_items->refresh()) {
        showError(m_items->lastError());
        return false;
    }
    // A value not listed any more (another user moved or deleted it) leaves
    // the list where the refresh put it; rows that could not be read are
    // told, never taken for that.
    if (!m_items->locate(QStringLiteral("SORTNO"), QString::number(sortNo)) && !m_items->lastError().isEmpty()) {
        showError(m_items->lastError());
        return false;
    }
    return true;
}

void CategoryEditor::sbUpClick()
{
    // Moving needs no edit in progress and a current row that isn't before the first.
    if (m_items->isEditing() || m_items->currentRow() < 0 || m_items->bof())
        return;
    const int n = m_items->value(QStringLiteral("SORTNO")).toInt();
    // On the first row the value and the one "before" it are the same row,
    // which ends where it began: nothing to do.
    if (n <= 1 || m_items->currentRow() == 0)
        return;
    const int row = m_items->currentRow();
    // Example: the current value holds 4 and the one above it 3. The current value is posted as 3,
    // then the row above as 4. Any failed step stops the chain.
    if (!m_items->edit() || !m_items->setValue(QStringLiteral("SORTNO"), n - 1) || !m_items->post()
        || !m_items->setCurrentRow(row - 1) || !m_items->edit()
        || !m_items->setValue(QStringLiteral("SORTNO"), n) || !m_items->post()) {
        m_lastError = m_items->lastError();
        // Once the open edit is settled, the list is reread at the old number to show what was
        // stored.
        if (end_edit(this, m_items, m_lastError))
            reopenAt(n);
        return;
    }
    m_changed = true;
    // Follows the moved value to its new number.
    reopenAt(n - 1);
}

void CategoryEditor::sbDownClick()
{
    if (m_items->isEditing() || m_items->currentRow() < 0 || m_items->eof())
        return;
    const int row = m_items->currentRow();
    if (row >= m_items->rowCount() - 1)
        return; // the last row: moving it down changes nothing
    const int n = m_items->value(QStringLiteral("SORTNO")).toInt();
    // The mirror of sbUpClick: the current value takes n + 1 and the row below takes n.
    if (!m_items->edit() || !m_items->setValue(QStringLiteral("SORTNO"), n + 1) || !m_items->post()
        || !m_items->setCurrentRow(row + 1) || !m_items->edit()
        || !m_items->setValue(QStringLiteral("SORTNO"), n) || !m_items->post()) {
        m_lastError = m_items->lastError();
        if (end_edit(this, m_items, m_lastError))
            reopenAt(n);
        return;
    }
    m_changed = true;
    reopenAt(n + 1);
}

void CategoryEditor::bcmdCloseClick()
{
    // While editing, this button carries the editing caption and undo glyph, and a click only ends
    // the edit.
    if (m_items->isEditing()) {
        end_edit(this, m_items);
        return;
    }
    accept();
}

void CategoryEditor::reject()
{
    // Escape works as the close button does: first it drops an edit.
    if (m_items->isEditing()) {
        end_edit(this, m_items);
        return;
    }
    QDialog::reject();
}

void CategoryEditor::closeEvent(QCloseEvent *event)
{
    // A value whose save can't be settled now keeps the window open.
    if (!end_edit(this, m_items)) {
        event->ignore();
        return;
    }
    // Releases the rows once the window is allowed to close.
    m_items->close();
    QDialog::closeEvent(event);
}

void CategoryEditor::dsItemsStateChange(RecordState state)
{
    const bool editing = state == RecordState::Edit || state == RecordState::Insert;
    // Only Edit records DOC. An inserted row is always checked as an addition, never as a rename.
    if (state == RecordState::Edit)
        m_docRead = m_items->value(QStringLiteral("DOC"));
    const bool write = m_user.WRITEOK == 1;
    m_sbAppend->setEnabled(!editing && write);
    // Delete follows DELETEOK alone; adminRight is checked again on click and in the before-delete
    // hook.
    m_sbDelete->setEnabled(!editing && m_user.DELETEOK == 1);
    m_sbSave->setEnabled(editing && write);
    m_sbUp->setEnabled(!editing && write);
    m_sbDown->setEnabled(!editing && write);
    if (m_bcmdSelect->isVisible())
        m_bcmdSelect->setEnabled(!editing);
    m_bcmdClose->setText(editing ? QStringLiteral("취소") : QStringLiteral("닫기"));
    // glyph returns an empty icon when the file is missing.
    m_bcmdClose->setIcon(glyph(editing ? QStringLiteral("sb_undo_16x16.bmp") : QStringLiteral("sb_exit_16x16.bmp")));
}

bool CategoryEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dbeDoc && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The key is consumed, so it reaches neither the editor nor the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            sbSaveClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CategoryEditor::showError(const QString &text)
{
    // Stored even when empty, which clears the last error without showing a message.
    m_lastError = text;
    if (!text.isEmpty())
        show_message(this, text, QString(), QMessageBox::Ok, QMessageBox::Critical);
}

bool pick_item_value(ItemCategory &descriptor, int flag, QWidget *parent)
{
    // The flag has no effect on the dialog.
    Q_UNUSED(flag);
    DataModule *dm = DataModule::instance();
    // Without a data module there is no database or user, so nothing opens and false is returned.
    if (!dm)
        return false;
    CategoryEditor editor(descriptor, dm->settings().user, dm->db(), parent);
    editor.exec();
    // True when any value was stored, renumbered or moved, however the dialog was closed.
    return editor.changed();
}

} // namespace quorvic

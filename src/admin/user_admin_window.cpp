/*
 * Builds the modal user list, where accounts are searched, added, edited and deleted. A RecordSet
 * on userinfo is opened with user_search_query and shown in a DataGrid that cannot be edited in
 * place. Append and edit put that record set into an editing state and then open UserEditor;
 * showing the editor, searching and closing each settle the row with end_edit first or afterwards.
 * Record-set hooks fill a new row's key and defaults, stamp DDNAME and EDATE before each post, and
 * refresh the logged-in session after its own row is stored. The module also registers the menu
 * commands and the first-showing step that can open the damaged-record dialog.
 */
#include "admin/user_admin_window.h"

#include "data/data_module.h"
#include "shell/main_window.h"
#include "admin/error_clear_dialog.h"
#include "admin/user_settings_dialog.h"
#include "admin/user_editor.h"
#include "base/clock.h"
#include "widgets/data_grid.h"
#include "data/db_helpers.h"
#include "widgets/dialogs.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"
#include "widgets/edit_end.h"
#include "data/login.h"
#include "shell/main_menu_actions.h"
#include "data/record_set.h"
#include "admin/user_admin.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quorvic {

namespace {

ProgramSettings &settings()
{
    // With no data module, callers still get a reference to one empty settings object shared by
    // all calls, so reads see default values.
    static ProgramSettings none;
    DataModule *dm = DataModule::instance();
    return dm ? dm->settings() : none;
}

QSqlDatabase connection()
{
    DataModule *dm = DataModule::instance();
    // An invalid connection when no data module exists.
    return dm ? dm->db() : QSqlDatabase();
}

QPushButton *command_button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Not auto-default, so Enter in the window does not press any of these buttons.
    b->setAutoDefault(false);
    b->setMinimumWidth(80);
    return b;
}

} // namespace

UserAdminWindow::UserAdminWindow(QWidget *parent, const QStringList &arguments)
    : QDialog(parent), m_users(new RecordSet(connection(), this)), m_master(has_master_option(arguments))
{
    setObjectName(QStringLiteral("frmUserAdmin"));
    setWindowTitle(QStringLiteral("사용자 관리"));
    resize(900, 520);

    auto *top = new QHBoxLayout;
    auto *labName = new QLabel(QStringLiteral("이름/ ID"), this);
    m_edName = new QLineEdit(this);
    m_edName->setObjectName(QStringLiteral("edName"));
    m_edName->setMaxLength(20);
    // The filter clears the field on focus and turns Enter into a search.
    m_edName->installEventFilter(this);
    labName->setBuddy(m_edName);
    auto *labSosock = new QLabel(QStringLiteral("소속팀"), this);
    m_cbSosock = new QComboBox(this);
    m_cbSosock->setObjectName(QStringLiteral("cbSosock"));
    m_cbSosock->setMinimumWidth(140);
    labSosock->setBuddy(m_cbSosock);
    m_bcmdSeek = command_button("bcmdSeek", QStringLiteral("검색"), this);
    top->addWidget(labName);
    top->addWidget(m_edName);
    top->addSpacing(12);
    top->addWidget(labSosock);
    top->addWidget(m_cbSosock);
    top->addWidget(m_bcmdSeek);
    top->addStretch(1);

    m_users->setObjectName(QStringLiteral("fqrUser"));
    m_users->setTable(QStringLiteral("userinfo"));
    m_users->setPageSize(0);
    m_users->setCutToColumnWidth(true);
    const SessionUser &me = settings().user;
    // User accounts belong to no user's data scope. Adding and changing
    // users is writing; removing one is deleting.
    m_users->allowWritesWithoutUserScope();
    // Rights come from the logged-in user: without WRITEOK the list is read-only, and without
    // DELETEOK removal is refused.
    m_users->setReadOnly(me.WRITEOK == 0);
    m_users->setDeleteAllowed(me.DELETEOK != 0);
    // A new row gets a fresh key from m_oid first, then the defaults of new_user_values for
    // whoever is logged in at that moment.
    m_users->setNewRecordHandler([this](RecordSet &rs) {
        rs.setValue(QStringLiteral("OID"), m_oid.next());
        for (const auto &v : new_user_values(settings().user.USERID))
            rs.setValue(v.first, v.second);
    });
    m_users->setKeyMaker([this] { return QVariant(m_oid.next()); });
    m_users->setBeforePost([this](RecordSet &, QString *error) { return beforePost(error); });
    m_users->setAfterPost([this](RecordSet &) { afterPost(); });

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("rdgUser"));
    m_grid->setRecordSet(m_users);
    m_grid->gridModel()->setColumns({
        {QStringLiteral("OID"), QStringLiteral("OID-NO"), 150},
        {QStringLiteral("USERID"), QStringLiteral("사용자 ID"), 90},
        {QStringLiteral("NAME"), QStringLiteral("이름"), 92},
        {QStringLiteral("SOSOCK"), QStringLiteral("소속"), 110},
        {QStringLiteral("HPHONE"), QStringLiteral("휴대폰"), 115},
        {QStringLiteral("TEL1"), QStringLiteral("전화번호"), 100},
        {QStringLiteral("KPHONE"), QStringLiteral("내선"), 48},
        {QStringLiteral("EMAIL"), QStringLiteral("E-Mail"), 180},
    });
    const QList<GridColumn> cols = m_grid->gridModel()->columns();
    // Applies the widths declared with the columns to the grid view.
    for (int i = 0; i < cols.size(); ++i)
        m_grid->setColumnWidth(i, cols.at(i).width);
    // With no edit triggers the grid only displays and selects; the buttons open the editor
    // instead.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *bottom = new QHBoxLayout;
    m_bcmdAppend = command_button("bcmdAppend", QStringLiteral("추가"), this);
    m_bcmdEdit = command_button("bcmdEdit", QStringLiteral("편집"), this);
    m_bcmdDelete = command_button("bcmdDelete", QStringLiteral("삭제"), this);
    m_bcmdClose = command_button("bcmdClose", QStringLiteral("닫기"), this);
    bottom->addStretch(1);
    bottom->addWidget(m_bcmdAppend);
    bottom->addWidget(m_bcmdEdit);
    bottom->addWidget(m_bcmdDelete);
    bottom->addSpacing(16);
    bottom->addWidget(m_bcmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    connect(m_bcmdSeek, &QPushButton::clicked, this, [this] { runQuery(); });
    connect(m_bcmdAppend, &QPushButton::clicked, this, &UserAdminWindow::bcmdAppendClick);
    connect(m_bcmdEdit, &QPushButton::clicked, this, &UserAdminWindow::bcmdEditClick);
    // A double click on a row does the same as the edit button.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &UserAdminWindow::bcmdEditClick);
    connect(m_bcmdDelete, &QPushButton::clicked, this, &UserAdminWindow::bcmdDeleteClick);
    connect(m_bcmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

UserAdminWindow::~UserAdminWindow() = default;

void UserAdminWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The centring and the initial fill run on the first showing only.
    if (m_shown)
        return;
    m_shown = true;
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    formShow();
}

void UserAdminWindow::formShow()
{
    const ProgramSettings &s = settings();
    setup_grid(m_grid, s.FONT_NAME, s.FONT_SIZE, s.FONT_BOLD != 0);
    draw_grid_row(m_grid, Qt::white, color_from_bgr(0x408A4F));
    m_edName->clear();
    fillTeams();
    if (!is_super_admin(s.user.USERID)) {
        // The list is limited to one's own team.
        m_cbSosock->setCurrentText(s.user.SOSOCK);
        // When the team list lacks the user's team, setCurrentText leaves another item current, so
        // the team is appended and selected; the disabled combo then ties every search to it.
        if (m_cbSosock->currentText() != s.user.SOSOCK) {
            m_cbSosock->addItem(s.user.SOSOCK);
            m_cbSosock->setCurrentIndex(m_cbSosock->count() - 1);
        }
        m_cbSosock->setEnabled(false);
    } else {
        // The super administrator starts on the first team entry.
        m_cbSosock->setCurrentIndex(0);
    }
    // The key column is shown only when the program was started with MASTER.
    m_grid->setColumnHidden(m_grid->columnOfField(QStringLiteral("OID")), !m_master);
    runQuery();
}

void UserAdminWindow::fillTeams()
{
    QStringList teams;
    fill_item_values(DataModule::instance()->db(), teams, 10, QString());
    m_cbSosock->clear();
    m_cbSosock->addItems(teams);
}

bool UserAdminWindow::runQuery()
{
    // A pending edit is settled first; if it can't be, the current rows stay open and nothing is
    // searched.
    if (!end_edit(this, m_users))
        return false;
    m_users->close();
    const UserQuery q = user_search_query(m_edName->text(), m_cbSosock->currentText());
    // Closed and reopened rather than filtered, so the search text and the team are bound anew
    // each time.
    if (!m_users->open(q.statement, q.binds)) {
        show_message(this, m_users->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    return true;
}

bool UserAdminWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edName) {
        if (event->type() == QEvent::FocusIn)
            m_edName->clear();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Enter runs the search and is consumed, so it goes no further than the filter.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                runQuery();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool UserAdminWindow::startAppend()
{
    // Appending opens the list first when it is not open yet.
    if (!m_users->isOpen() && !runQuery())
        return false;
    if (!m_users->append()) {
        show_message(this, m_users->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    return true;
}

bool UserAdminWindow::startEdit()
{
    // Needs a current row in an open, non-empty list; otherwise nothing happens and no message is
    // shown.
    if (!m_users->isOpen() || m_users->rowCount() == 0 || m_users->currentRow() < 0)
        return false;
    if (!m_users->edit()) {
        show_message(this, m_users->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    // An empty scope is turned into "0", the all-rows value, before the editor sees the row.
    if (m_users->text(QStringLiteral("ACCESSMOD")).isEmpty())
        m_users->setValue(QStringLiteral("ACCESSMOD"), QStringLiteral("0"));
    return true;
}

void UserAdminWindow::showEditor()
{
    UserEditor editor(this);
    editor.exec();
    // Whatever happened in the editor, no row is left half edited (the
    // editor does not close on an edit it could not end).
    end_edit(this, m_users);
}

void UserAdminWindow::bcmdAppendClick()
{
    // The editor opens only when the record set actually entered the append state.
    if (startAppend())
        showEditor();
}

void UserAdminWindow::bcmdEditClick()
{
    if (startEdit())
        showEditor();
}

void UserAdminWindow::bcmdDeleteClick()
{
    if (!m_users->isOpen() || m_users->rowCount() == 0 || m_users->currentRow() < 0)
        return;
    // Any-case "admin" accounts can be removed only with MASTER; this check comes before the right
    // check, so it shows even to users who may delete.
    if (is_admin_account(m_users->text(QStringLiteral("USERID"))) && !m_master) {
        show_message(this, QStringLiteral("관리자 ID는 삭제 할 수 없습니다"));
        return;
    }
    if (!m_users->deleteAllowed()) {
        show_message(this, QStringLiteral("자료를 삭제할 권한이 없습니다."), {}, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    if (!ask_yes_no(this,
                    QStringLiteral("사용자를 지워도 사용자가 입력한 자료는 자동 삭제 되지 않습니다.\n"
                                   "삭제가 필요할 경우 미리 삭제 후 사용자정보를 삭제해 주세요 !\n삭제 하시겠습니까 ?? "),
                    QStringLiteral("확인")))
        return;
    if (!m_users->remove())
        show_message(this, m_users->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
}

bool UserAdminWindow::beforePost(QString *error)
{
    Q_UNUSED(error);
    // DDNAME mirrors NAME and EDATE becomes today on every post, new or changed; the hook always
    // lets the post go on.
    m_users->setValue(QStringLiteral("DDNAME"), m_users->text(QStringLiteral("NAME")));
    m_users->setValue(QStringLiteral("EDATE"), Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    return true;
}

void UserAdminWindow::afterPost()
{
    // m_typedPassword is taken and cleared on every post, so a typed password is used for at most
    // one refresh.
    const QString typed = m_typedPassword;
    m_typedPassword.clear();
    ProgramSettings &s = settings();
    // Only a post of the logged-in user's own row refreshes the session; an empty session ID
    // matches nothing.
    if (!s.user.USERID.isEmpty() && m_users->text(QStringLiteral("USERID")) == s.user.USERID)
        refresh_own_session(s, typed);
}

void UserAdminWindow::done(int result)
{
    // An account whose save can't be settled now keeps the window open.
    if (!end_edit(this, m_users))
        return;
    // The record set is closed only once the edit is settled, just before the dialog ends.
    m_users->close();
    QDialog::done(result);
}

void open_user_admin(QWidget *owner)
{
    // Modal: returns when the window is closed.
    UserAdminWindow dialog(owner);
    dialog.exec();
}

void register_user_window_commands()
{
    // The menu checks the administrator account before it opens the list.
    register_menu_command(QStringLiteral("nnUser"), [](MainWindow &window) { open_user_admin(&window); });
    register_menu_command(QStringLiteral("N33"), [](MainWindow &window) { open_config_dialog(&window); });
    // The damaged-record step receives the application's own arguments, so the CLEAR_ERROR_RECORD
    // test sees the real command line.
    register_main_window_step(FirstShowErrorClear,
                              [](MainWindow &w) { open_error_clear_if_asked(w, QCoreApplication::arguments()); });
}

} // namespace quorvic

/*
 * Edits one row of the user list's record set in a modal dialog: the constructor builds the fields
 * and binds each to a column of the row that UserAdminWindow has already put into insert or edit.
 * The row's state decides which of the two buttons is enabled. On the first showing, formShow
 * narrows what the session user may change: only the super administrator grants the administrator
 * right, a user cannot change his own team, scope or rights, and an existing row's ID and name are
 * fixed. Saving checks the entry, looks for duplicates on new rows, writes a typed password as a
 * hash, passes the plain password to the list window and posts the row; closing without saving
 * goes through end_edit first.
 */
#include "admin/user_editor.h"

#include "data/data_module.h"
#include "admin/user_admin_window.h"
#include "data/db_helpers.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/edit_end.h"
#include "admin/category_editor.h"
#include "data/item_categories.h"
#include "data/login.h"
#include "base/phone_text.h"
#include "data/record_set.h"
#include "admin/user_admin.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvic {

namespace {

// The session's logged-in user, against whom every rights check below is made.
const SessionUser &me()
{
    return session_user();
}

// Sets the Qt object name and returns the same pointer, so a widget can be created and named in
// one expression.
template<typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// m_isNew is read from the record set's state once, here: Insert means a new user, and any other
// state is treated as an existing row being edited.
UserEditor::UserEditor(UserAdminWindow *list)
    : QDialog(list), m_list(list), m_users(list->fqrUser()), m_isNew(list->fqrUser()->state() == RecordState::Insert)
{
    setObjectName(QStringLiteral("frmUserEdit"));
    setWindowTitle(QStringLiteral("사용자 편집"));

    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("기본정보"));
    auto *grid = new QGridLayout(page);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Puts a label and its field on the current grid row and moves to the next row; the label's
    // buddy is the field, so the label's mnemonic focuses the field.
    auto addRow = [&](const QString &label, QWidget *field) {
        auto *l = new QLabel(label, page);
        l->setBuddy(field);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };

    m_dbeId = named(new FieldLineEdit(page), "dbeId");
    m_dbeId->setMaxLength(8);
    m_dbeId->setValidator(new LowerCaseValidator(m_dbeId));
    addRow(QStringLiteral("사용자 ID"), m_dbeId);

    // A plain QLineEdit that is never bound: the stored hash never reaches it, and bcmdSaveClick
    // writes USERPWD itself, and only when the field holds text.
    m_dbePwd = named(new QLineEdit(page), "dbePwd");
    m_dbePwd->setMaxLength(16);
    m_dbePwd->setEchoMode(QLineEdit::Password);
    m_dbePwd->setValidator(new LowerCaseValidator(m_dbePwd));
    m_dbePwd->setPlaceholderText(m_isNew ? QStringLiteral("새 비밀번호") : QStringLiteral("바꿀 때만 입력"));
    addRow(QStringLiteral("비밀번호"), m_dbePwd);

    m_dbcbDuty = named(new FieldCheckBox(QStringLiteral("관리자 권한 (프로그램의 모든 기능을 사용가능)"), page), "dbcbDuty");
    grid->addWidget(m_dbcbDuty, row++, 0, 1, 2);
    m_labDuty = named(new QLabel(QStringLiteral("(사용자관리, 외부파일 읽기 / 저장 등)"), page), "labDuty");
    m_labDuty->setIndent(22);
    grid->addWidget(m_labDuty, row++, 0, 1, 2);

    m_dbcbReadonly = named(new FieldCheckBox(QStringLiteral("읽기(조회)만 가능"), page), "dbcbReadonly");
    // Kept hidden, but still bound to WRITEOK; dbcbDutyClick still unchecks and disables it when
    // the administrator box is checked.
    m_dbcbReadonly->setValues(QStringLiteral("F"), QStringLiteral("T"));
    m_dbcbReadonly->setVisible(false);
    grid->addWidget(m_dbcbReadonly, row++, 0, 1, 2);
    m_dbcbDelete = named(new FieldCheckBox(QStringLiteral("자료 삭제 가능 ( 고객리스트, 통화/상담 )"), page), "dbcbDelete");
    grid->addWidget(m_dbcbDelete, row++, 0, 1, 2);
    m_dcbHiddenshow = named(new FieldCheckBox(QStringLiteral("주민번호 화면에 표시"), page), "dcbHiddenshow");
    grid->addWidget(m_dcbHiddenshow, row++, 0, 1, 2);

    // Works as a link: eventFilter turns a mouse release on this label into labSosockClick.
    m_labSosock = named(new QLabel(QStringLiteral("<u>소속팀 [▼]</u>"), page), "labSosock");
    m_labSosock->setCursor(Qt::PointingHandCursor);
    m_labSosock->installEventFilter(this);
    m_dbcSosock = named(new FieldComboBox(page), "dbcSosock");
    m_dbcSosock->setMaxVisibleItems(20);
    grid->addWidget(m_labSosock, row, 0);
    grid->addWidget(m_dbcSosock, row++, 1);

    m_dbrbAccessmod = named(new FieldRadioGroup(page), "dbrbAccessmod");
    m_dbrbAccessmod->setTitle(QStringLiteral("자료검색범위"));
    // The scope choices come from scope_choices for the session user's ID, so the offered scopes
    // depend on who is logged in.
    const ScopeChoices scopes = scope_choices(me().USERID);
    m_dbrbAccessmod->setItems(scopes.items, scopes.values);
    grid->addWidget(m_dbrbAccessmod, row++, 0, 1, 2);

    m_dbeName = named(new FieldLineEdit(page), "dbeName");
    m_dbeName->setMaxLength(20);
    addRow(QStringLiteral("이      름"), m_dbeName);
    m_dbeKphone = named(new FieldLineEdit(page), "dbeKphone");
    m_dbeKphone->setMaxLength(20);
    addRow(QStringLiteral("내선(키폰)"), m_dbeKphone);
    m_dbeHphone = named(new FieldLineEdit(page), "dbeHphone");
    m_dbeHphone->setMaxLength(20);
    addRow(QStringLiteral("휴  대  폰"), m_dbeHphone);
    m_dbeTel = named(new FieldLineEdit(page), "dbeTel");
    m_dbeTel->setMaxLength(20);
    addRow(QStringLiteral("전화  번호"), m_dbeTel);
    grid->setRowStretch(row, 1);

    m_bcmdSave = named(new QPushButton(QStringLiteral("저장"), this), "bcmdSave");
    m_bcmdClose = named(new QPushButton(QStringLiteral("닫기"), this), "bcmdClose");
    // autoDefault is off so Enter presses no button; eventFilter uses Enter to move focus instead.
    for (QPushButton *b : {m_bcmdSave, m_bcmdClose}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_bcmdSave);
    buttons->addWidget(m_bcmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    fillTeams();
    m_dbeId->bind(m_users, QStringLiteral("USERID"));
    m_dbcbDuty->bind(m_users, QStringLiteral("DUTY"));
    m_dbcbReadonly->bind(m_users, QStringLiteral("WRITEOK"));
    m_dbcbDelete->bind(m_users, QStringLiteral("DELETEOK"));
    m_dcbHiddenshow->bind(m_users, QStringLiteral("HIDDENSHOW"));
    m_dbcSosock->bind(m_users, QStringLiteral("SOSOCK"));
    m_dbrbAccessmod->bind(m_users, QStringLiteral("ACCESSMOD"));
    m_dbeName->bind(m_users, QStringLiteral("NAME"));
    m_dbeKphone->bind(m_users, QStringLiteral("KPHONE"));
    m_dbeHphone->bind(m_users, QStringLiteral("HPHONE"));
    m_dbeTel->bind(m_users, QStringLiteral("TEL1"));

    // Enter moves on to the next field.
    for (QWidget *w : std::initializer_list<QWidget *>{m_dbeId, m_dbePwd, m_dbeName, m_dbeKphone, m_dbeHphone, m_dbeTel})
        w->installEventFilter(this);

    // toggled also fires when the box is set from code, so the read-only box follows every change
    // of the administrator box, not only clicks.
    connect(m_dbcbDuty, &QCheckBox::toggled, this, [this] { dbcbDutyClick(); });
    connect(m_dbeHphone, &QLineEdit::editingFinished, this, [this] { formatPhone(m_dbeHphone); });
    connect(m_dbeTel, &QLineEdit::editingFinished, this, [this] { formatPhone(m_dbeTel); });
    connect(m_bcmdSave, &QPushButton::clicked, this, [this] { bcmdSaveClick(); });
    connect(m_bcmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // Runs on every state change of the record set and once now: while the row is being edited
    // only Save is enabled, otherwise only Close.
    connect(m_users, &RecordSet::stateChanged, this, [this] { followState(); });
    followState();
    resize(430, sizeHint().height());
}

// Reads the values of item category 10, drops empty values and duplicates, sorts them by locale
// and puts one empty entry first so a row can have no team; e.g. {"B", "", "A", "B"} becomes {"",
// "A", "B"}. Used at construction and again after the team list is edited.
void UserEditor::fillTeams()
{
    QStringList teams;
    fill_item_values(DataModule::instance()->db(), teams, 10, QString());
    teams.removeAll(QString());
    teams.removeDuplicates();
    std::sort(teams.begin(), teams.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    teams.prepend(QString());
    m_dbcSosock->setItems(teams);
}

// m_shown limits the centring and formShow to the first showing, so later showings keep the
// position and the rights set up. Centring moves the dialog so that its centre lies on the centre
// of the screen's available area.
void UserEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    formShow();
}

// Example: a non-super-admin opening his own row gets own = true, so team, scope and rights are
// read-only; on anyone else's row they stay writable. The super administrator opening the
// kSuperAdminId row finds the administrator box checked and locked.
void UserEditor::formShow()
{
    const SessionUser &user = me();
    const bool superAdmin = is_super_admin(user.USERID);
    const QString rowId = m_users->text(QStringLiteral("USERID"));
    if (!superAdmin) {
        // Only "admin" grants the administrator right; nobody changes his
        // own rights, team or scope.
        m_dbcbDuty->setReadOnly(true);
        m_dbcbDuty->setVisible(false);
        m_labDuty->setVisible(false);
        const bool own = !m_isNew && rowId == user.USERID;
        m_dbcSosock->setReadOnly(own);
        m_dbrbAccessmod->setReadOnly(own);
        m_dbcbReadonly->setReadOnly(own);
        m_dbcbDelete->setReadOnly(own);
        m_dcbHiddenshow->setReadOnly(own);
    } else {
        // The kSuperAdminId row always keeps the administrator right: the box is checked from code
        // and cannot be unchecked here.
        if (rowId == QLatin1String(kSuperAdminId)) {
            m_dbcbDuty->setChecked(true);
            m_dbcbDuty->setEnabled(false);
        } else {
            m_dbcbDuty->setEnabled(true);
        }
        m_dbcSosock->setReadOnly(false);
    }
    // Applies the administrator box's effect on the read-only box to the state formShow has just
    // set.
    dbcbDutyClick();
    // A new row needs a writable ID. A non-super-admin's new user gets the creator's own team,
    // written into the row and then locked.
    if (m_isNew) {
        m_dbeId->setReadOnly(false);
        m_dbcSosock->setReadOnly(false);
        if (!superAdmin) {
            m_dbcSosock->setCurrentText(user.SOSOCK);
            m_users->setValue(QStringLiteral("SOSOCK"), user.SOSOCK);
            m_dbcSosock->setReadOnly(true);
        }
        m_dbeId->setFocus();
    } else {
        // ID and name are the user's identity on every row he owns.
        m_dbeId->setReadOnly(true);
        m_dbeName->setReadOnly(true);
        m_dbePwd->setFocus();
    }
}

// An administrator is never read-only, so checking the box unchecks and disables the read-only
// box. Unchecking it only re-enables the box and does not bring back its earlier value.
void UserEditor::dbcbDutyClick()
{
    if (m_dbcbDuty->isChecked()) {
        m_dbcbReadonly->setChecked(false);
        m_dbcbReadonly->setEnabled(false);
    } else {
        m_dbcbReadonly->setEnabled(true);
    }
}

void UserEditor::followState()
{
    const bool editing = m_users->isEditing();
    m_bcmdSave->setEnabled(editing);
    m_bcmdClose->setEnabled(!editing);
}

// Skips read-only fields. It uses the program settings' is_tel_autoform when a DataModule exists,
// else format_phone's default. Only a changed text is written, to the widget and through its link
// to the bound column, so an unchanged number does not touch the row.
void UserEditor::formatPhone(FieldLineEdit *edit)
{
    if (edit->isReadOnly())
        return;
    DataModule *dm = DataModule::instance();
    const QString formatted = dm ? format_phone(edit->text(), dm->settings().is_tel_autoform) : format_phone(edit->text());
    if (formatted != edit->text()) {
        edit->setText(formatted);
        edit->link()->write(formatted);
    }
}

// Order: phone numbers are laid out, the entry is checked, duplicates are looked for on new rows,
// the password is hashed, then the row is posted. Each failure shows its reason and returns false
// with the dialog still open.
bool UserEditor::bcmdSaveClick()
{
    if (!m_users->isEditing())
        return false;
    // Numbers are laid out when their field is left and before the row is stored.
    formatPhone(m_dbeHphone);
    formatPhone(m_dbeTel);
    const QString id = m_users->text(QStringLiteral("USERID"));
    const QString name = m_users->text(QStringLiteral("NAME"));
    const QString password = m_dbePwd->text();
    UserEntryError error = check_user_entry(id, name, password, m_isNew);
    // Only new rows are checked for duplicates, since an existing row's ID and name are read-only.
    // count_users_with gives a count, or a negative value when the check itself failed: -1 becomes
    // CheckFailed and 2 becomes Duplicate.
    if (error == UserEntryError::None && m_isNew) {
        const int taken = count_users_with(m_users->database(), id, name);
        if (taken != 0)
            error = taken < 0 ? UserEntryError::CheckFailed : UserEntryError::Duplicate;
    }
    if (error != UserEntryError::None) {
        show_message(this, user_entry_message(error), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    // An empty field keeps the stored hash. A failed hash, or a failed write to USERPWD, stops the
    // save before post.
    if (!password.isEmpty()) {
        const QString hash = hash_password(password);
        if (hash.isEmpty() || !m_users->setValue(QStringLiteral("USERPWD"), hash)) {
            show_message(this, QStringLiteral("비밀번호를 저장할 수 없습니다."), {}, QMessageBox::Ok,
                         QMessageBox::Warning);
            return false;
        }
    }
    // The list window gets the typed password before post, so it already holds it while the row is
    // stored; a failed post clears it again, so no password is left behind.
    m_list->setTypedPassword(password);
    if (!m_users->post()) {
        m_list->setTypedPassword(QString());
        show_message(this, m_users->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    m_dbePwd->clear();
    accept();
    return true;
}

// Only the super administrator may edit the team list. After the picker for category 10 closes,
// the combo box is refilled whether or not anything changed, and also when there is no DataModule.
void UserEditor::labSosockClick()
{
    if (!is_super_admin(me().USERID)) {
        show_message(this, QStringLiteral("[소속] 관리는 최고관리자 <admin>만 할 수 있습니다."));
        return;
    }
    if (DataModule *dm = DataModule::instance()) {
        ItemCategory &teams = dm->itemCategories()[10];
        init_item_category(teams, 10);
        pick_item_value(teams, 0, this);
    }
    fillTeams();
}

void UserEditor::reject()
{
    // Closing without "저장" stores nothing; an account whose save can't
    // be settled now keeps the editor open.
    if (!end_edit(this, m_users))
        return;
    m_dbePwd->clear();
    QDialog::reject();
}

// A mouse release on the team label is taken as a click. Return or Enter in a filtered field moves
// focus to the next field and is consumed, so no button is pressed.
bool UserEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_labSosock && event->type() == QEvent::MouseButtonRelease) {
        labSosockClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched->isWidgetType()) {
            // Formatting here lays the number out before focus moves; the editingFinished that
            // follows then finds the text unchanged and writes nothing.
            if (watched == m_dbeHphone || watched == m_dbeTel)
                formatPhone(static_cast<FieldLineEdit *>(watched));
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quorvic

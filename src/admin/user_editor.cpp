#include "admin/user_editor.h"

#include "data/data_module.h"
#include "admin/user_admin_window.h"
#include "data/db_helpers.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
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

const SessionUser &me()
{
    return session_user();
}

template<typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

UserEditor::UserEditor(UserAdminWindow *list)
    : QDialog(list), m_list(list), m_users(list->fqrUser()), m_isNew(list->fqrUser()->state() == RecordState::Insert)
{
    setObjectName(QStringLiteral("TfrmUserEdit"));
    setWindowTitle(QStringLiteral("사용자 편집"));

    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("기본정보"));
    auto *grid = new QGridLayout(page);
    grid->setColumnStretch(1, 1);
    int row = 0;
    auto addRow = [&](const QString &label, QWidget *field) {
        auto *l = new QLabel(label, page);
        l->setBuddy(field);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };

    dbeId = named(new FieldLineEdit(page), "dbeId");
    dbeId->setMaxLength(8);
    dbeId->setValidator(new LowerCaseValidator(dbeId));
    addRow(QStringLiteral("사용자 ID"), dbeId);

    dbePwd = named(new QLineEdit(page), "dbePwd");
    dbePwd->setMaxLength(16);
    dbePwd->setEchoMode(QLineEdit::Password);
    dbePwd->setValidator(new LowerCaseValidator(dbePwd));
    dbePwd->setPlaceholderText(m_isNew ? QStringLiteral("새 비밀번호") : QStringLiteral("바꿀 때만 입력"));
    addRow(QStringLiteral("비밀번호"), dbePwd);

    dbcbDuty = named(new FieldCheckBox(QStringLiteral("관리자 권한 (프로그램의 모든 기능을 사용가능)"), page), "dbcbDuty");
    grid->addWidget(dbcbDuty, row++, 0, 1, 2);
    labDuty = named(new QLabel(QStringLiteral("(사용자관리, 외부파일 읽기 / 저장 등)"), page), "labDuty");
    labDuty->setIndent(22);
    grid->addWidget(labDuty, row++, 0, 1, 2);

    dbcbReadonly = named(new FieldCheckBox(QStringLiteral("읽기(조회)만 가능"), page), "dbcbReadonly");
    dbcbReadonly->setValues(QStringLiteral("F"), QStringLiteral("T"));
    dbcbReadonly->setVisible(false);
    grid->addWidget(dbcbReadonly, row++, 0, 1, 2);
    dbcbDelete = named(new FieldCheckBox(QStringLiteral("자료 삭제 가능 ( 고객리스트, 통화/상담 )"), page), "dbcbDelete");
    grid->addWidget(dbcbDelete, row++, 0, 1, 2);
    dcbHiddenshow = named(new FieldCheckBox(QStringLiteral("주민번호 화면에 표시"), page), "dcbHiddenshow");
    grid->addWidget(dcbHiddenshow, row++, 0, 1, 2);

    labSosock = named(new QLabel(QStringLiteral("<u>소속팀 [▼]</u>"), page), "labSosock");
    labSosock->setCursor(Qt::PointingHandCursor);
    labSosock->installEventFilter(this);
    dbcSosock = named(new FieldComboBox(page), "dbcSosock");
    dbcSosock->setMaxVisibleItems(20);
    grid->addWidget(labSosock, row, 0);
    grid->addWidget(dbcSosock, row++, 1);

    dbrbAccessmod = named(new FieldRadioGroup(page), "dbrbAccessmod");
    dbrbAccessmod->setTitle(QStringLiteral("자료검색범위"));
    const ScopeChoices scopes = scope_choices(me().USERID);
    dbrbAccessmod->setItems(scopes.items, scopes.values);
    grid->addWidget(dbrbAccessmod, row++, 0, 1, 2);

    dbeName = named(new FieldLineEdit(page), "dbeName");
    dbeName->setMaxLength(20);
    addRow(QStringLiteral("이      름"), dbeName);
    dbeKphone = named(new FieldLineEdit(page), "dbeKphone");
    dbeKphone->setMaxLength(20);
    addRow(QStringLiteral("내선(키폰)"), dbeKphone);
    dbeHphone = named(new FieldLineEdit(page), "dbeHphone");
    dbeHphone->setMaxLength(20);
    addRow(QStringLiteral("휴  대  폰"), dbeHphone);
    dbeTel = named(new FieldLineEdit(page), "dbeTel");
    dbeTel->setMaxLength(20);
    addRow(QStringLiteral("전화  번호"), dbeTel);
    grid->setRowStretch(row, 1);

    bcmdSave = named(new QPushButton(QStringLiteral("저장"), this), "bcmdSave");
    bcmdClose = named(new QPushButton(QStringLiteral("닫기"), this), "bcmdClose");
    for (QPushButton *b : {bcmdSave, bcmdClose}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bcmdSave);
    buttons->addWidget(bcmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    fillTeams();
    dbeId->bind(m_users, QStringLiteral("USERID"));
    dbcbDuty->bind(m_users, QStringLiteral("DUTY"));
    dbcbReadonly->bind(m_users, QStringLiteral("WRITEOK"));
    dbcbDelete->bind(m_users, QStringLiteral("DELETEOK"));
    dcbHiddenshow->bind(m_users, QStringLiteral("HIDDENSHOW"));
    dbcSosock->bind(m_users, QStringLiteral("SOSOCK"));
    dbrbAccessmod->bind(m_users, QStringLiteral("ACCESSMOD"));
    dbeName->bind(m_users, QStringLiteral("NAME"));
    dbeKphone->bind(m_users, QStringLiteral("KPHONE"));
    dbeHphone->bind(m_users, QStringLiteral("HPHONE"));
    dbeTel->bind(m_users, QStringLiteral("TEL1"));

    // Enter moves on to the next field.
    for (QWidget *w : std::initializer_list<QWidget *>{dbeId, dbePwd, dbeName, dbeKphone, dbeHphone, dbeTel})
        w->installEventFilter(this);

    connect(dbcbDuty, &QCheckBox::toggled, this, [this] { dbcbDutyClick(); });
    connect(dbeHphone, &QLineEdit::editingFinished, this, [this] { formatPhone(dbeHphone); });
    connect(dbeTel, &QLineEdit::editingFinished, this, [this] { formatPhone(dbeTel); });
    connect(bcmdSave, &QPushButton::clicked, this, [this] { bcmdSaveClick(); });
    connect(bcmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_users, &RecordSet::stateChanged, this, [this] { followState(); });
    followState();
    resize(430, sizeHint().height());
}

void UserEditor::fillTeams()
{
    QStringList teams;
    fill_item_values(teams, 10, QString());
    teams.removeAll(QString());
    teams.removeDuplicates();
    std::sort(teams.begin(), teams.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    teams.prepend(QString());
    dbcSosock->setItems(teams);
}

void UserEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void UserEditor::FormShow()
{
    const SessionUser &user = me();
    const bool superAdmin = is_super_admin(user.USERID);
    const QString rowId = m_users->text(QStringLiteral("USERID"));
    if (!superAdmin) {
        // Only "admin" grants the administrator right; nobody changes his
        // own rights, team or scope.
        dbcbDuty->setReadOnly(true);
        dbcbDuty->setVisible(false);
        labDuty->setVisible(false);
        const bool own = !m_isNew && rowId == user.USERID;
        dbcSosock->setReadOnly(own);
        dbrbAccessmod->setReadOnly(own);
        dbcbReadonly->setReadOnly(own);
        dbcbDelete->setReadOnly(own);
        dcbHiddenshow->setReadOnly(own);
    } else {
        if (rowId == QLatin1String(kSuperAdminId)) {
            dbcbDuty->setChecked(true);
            dbcbDuty->setEnabled(false);
        } else {
            dbcbDuty->setEnabled(true);
        }
        dbcSosock->setReadOnly(false);
    }
    dbcbDutyClick();
    if (m_isNew) {
        dbeId->setReadOnly(false);
        dbcSosock->setReadOnly(false);
        if (!superAdmin) {
            dbcSosock->setCurrentText(user.SOSOCK);
            m_users->setValue(QStringLiteral("SOSOCK"), user.SOSOCK);
            dbcSosock->setReadOnly(true);
        }
        dbeId->setFocus();
    } else {
        // ID and name are the user's identity on every row he owns.
        dbeId->setReadOnly(true);
        dbeName->setReadOnly(true);
        dbePwd->setFocus();
    }
}

void UserEditor::dbcbDutyClick()
{
    if (dbcbDuty->isChecked()) {
        dbcbReadonly->setChecked(false);
        dbcbReadonly->setEnabled(false);
    } else {
        dbcbReadonly->setEnabled(true);
    }
}

void UserEditor::followState()
{
    const bool editing = m_users->isEditing();
    bcmdSave->setEnabled(editing);
    bcmdClose->setEnabled(!editing);
}

void UserEditor::formatPhone(FieldLineEdit *edit)
{
    if (edit->isReadOnly())
        return;
    DataModule *dm = DataModule::instance();
    const QString formatted = dm ? format_phone(edit->text(), dm->settings.is_tel_autoform) : format_phone(edit->text());
    if (formatted != edit->text()) {
        edit->setText(formatted);
        edit->link()->write(formatted);
    }
}

bool UserEditor::bcmdSaveClick()
{
    if (!m_users->isEditing())
        return false;
    // Numbers are laid out when their field is left and before the row is stored.
    formatPhone(dbeHphone);
    formatPhone(dbeTel);
    const QString id = m_users->text(QStringLiteral("USERID"));
    const QString name = m_users->text(QStringLiteral("NAME"));
    const QString password = dbePwd->text();
    UserEntryError error = check_user_entry(id, name, password, m_isNew);
    if (error == UserEntryError::None && m_isNew) {
        const int taken = count_users_with(m_users->database(), id, name);
        if (taken != 0)
            error = taken < 0 ? UserEntryError::CheckFailed : UserEntryError::Duplicate;
    }
    if (error != UserEntryError::None) {
        show_message(this, user_entry_message(error), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    if (!password.isEmpty()) {
        const QString hash = hash_password(password);
        if (hash.isEmpty() || !m_users->setValue(QStringLiteral("USERPWD"), hash)) {
            show_message(this, QStringLiteral("비밀번호를 저장할 수 없습니다."), {}, QMessageBox::Ok,
                         QMessageBox::Warning);
            return false;
        }
    }
    m_list->setTypedPassword(password);
    if (!m_users->post()) {
        m_list->setTypedPassword(QString());
        show_message(this, m_users->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    dbePwd->clear();
    accept();
    return true;
}

void UserEditor::labSosockClick()
{
    if (!is_super_admin(me().USERID)) {
        show_message(this, QStringLiteral("[소속] 관리는 최고관리자 <admin>만 할 수 있습니다."));
        return;
    }
    if (DataModule *dm = DataModule::instance()) {
        ItemCategory &teams = dm->itemCategories[10];
        init_item_category(teams, 10);
        pick_item_value(teams, 0, this);
    }
    fillTeams();
}

void UserEditor::reject()
{
    // Closing without "저장" stores nothing.
    if (m_users->isEditing())
        m_users->cancel();
    dbePwd->clear();
    QDialog::reject();
}

bool UserEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == labSosock && event->type() == QEvent::MouseButtonRelease) {
        labSosockClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched->isWidgetType()) {
            if (watched == dbeHphone || watched == dbeTel)
                formatPhone(static_cast<FieldLineEdit *>(watched));
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quorvic

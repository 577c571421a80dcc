/*
 * Lets the logged-in user edit his own settings in a three-page tab dialog whose middle page is
 * hidden. The controls are loaded again from the session's program settings on each showing that
 * the program starts. Phone numbers, e-mail, address and password are read from and written to the
 * user's own userinfo row through a private RecordSet keyed on OID; only fields changed since they
 * were shown are written, and the record set's post checks them against the values it read. The
 * other values go to the settings files, the toolbar settings and the autostart entry. m_settings
 * is the session's settings and takes the row's values after the profile is stored, and the file
 * values once they are written. ColorBox is a clickable colour swatch that holds an integer
 * setting value.
 */
#include "admin/user_settings_dialog.h"

#include "data/data_module.h"
#include "shell/login_dialog.h"
#include "base/codepage.h"
#include "base/clock.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/record_set.h"
#include "widgets/dialogs.h"
#include "widgets/edit_end.h"
#include "data/login.h"
#include "settings/program_settings.h"
#include "admin/user_admin.h"
#include "settings/user_registry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// A function-local static holding the address lookup callback. It stays empty until
// set_config_address_lookup is called; while empty, the lookup button is disabled and
// lookupAddress does nothing.
AddressLookup &address_lookup()
{
    static AddressLookup lookup;
    return lookup;
}

// The DataModule's settings, or a static default object when there is no DataModule, so callers
// always get a reference; changes made to that fallback last as long as the process.
ProgramSettings &dm_settings()
{
    static ProgramSettings none;
    DataModule *dm = DataModule::instance();
    return dm ? dm->settings() : none;
}

template<typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A maxLength of zero or less leaves QLineEdit's default limit.
QLineEdit *line_edit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = named(new QLineEdit(parent), name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// The user's details in the row, in the order of profileEdits().
struct ProfileColumn
{
    const char *column;
    // A pointer to the SessionUser member, so a single loop can copy each column between the row,
    // the session user and the edits.
    QString SessionUser::*member;
    // The member's width in code-page bytes, terminator included, as fit expects it.
    int capacity;
};
// Index i pairs kProfile[i] with the i-th edit of profileEdits(); reordering one list without the
// other would swap fields on load and on save.
const ProfileColumn kProfile[] = {
    {"TEL1", &SessionUser::TEL1, SessionUser::Tel1Size},    {"HPHONE", &SessionUser::HPHONE, SessionUser::HphoneSize},
    {"EMAIL", &SessionUser::EMAIL, SessionUser::EmailSize}, {"ZIP1", &SessionUser::ZIP1, SessionUser::Zip1Size},
    {"ADD11", &SessionUser::ADD11, SessionUser::Add11Size}, {"ADD12", &SessionUser::ADD12, SessionUser::Add12Size},
};

// Shown when the user's row could not be read, or when no single row matched the user's ID.
const QString kProfileUnread =
    QStringLiteral("사용자 정보를 데이터베이스에서 읽지 못해 전화번호, 주소, 메일과 비밀번호는 바꿀 수 없습니다.");
// Shown when post reports the row as Gone.
const QString kProfileGone =
    QStringLiteral("사용자 정보가 데이터베이스에서 삭제되어 저장하지 못했습니다.\n관리자에게 문의해 주세요.");

// Cut to a settings member's width in code-page bytes (terminator included).
QString fit(const QString &text, int capacity)
{
    // Leaves room for the terminator: a capacity of 82 keeps at most 81 code-page bytes.
    return cp949_left(text, capacity - 1);
}

// A font family that is installed: the stored one, else a Korean font.
QString installed_family(const QString &stored)
{
    // Keeps the stored family when it is installed; otherwise the first installed one of the
    // listed Korean fonts. If none is installed the stored name is returned anyway, and the font
    // combo box gets it as it is.
    const QStringList families = QFontDatabase::families();
    if (families.contains(stored))
        return stored;
    for (const char *korean : {"NanumGothic", "NanumBarunGothic", "Noto Sans CJK KR", "UnDotum"})
        if (families.contains(QLatin1String(korean)))
            return QLatin1String(korean);
    return stored;
}

} // namespace

// ---------------------------------------------------------------- ColorBox

ColorBox::ColorBox(QWidget *parent) : QFrame(parent)
{
    // Fixed at 48×20 and filled from the palette's Window colour, which setValue sets.
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setFixedSize(48, 20);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
}

// Keeps the raw setting value, the one that is saved, and repaints the swatch with
// color_from_setting of it.
void ColorBox::setValue(int value)
{
    m_value = value;
    QPalette p = palette();
    p.setColor(QPalette::Window, color());
    setPalette(p);
}

QColor ColorBox::color() const
{
    return color_from_setting(m_value);
}

// Goes through setting_from_color so that value() always holds the form that is saved.
void ColorBox::setColor(const QColor &color)
{
    setValue(setting_from_color(color));
}

// Any mouse button emits clicked, after the frame's own handling.
void ColorBox::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    emit clicked();
}

// Replaces the lookup used by every dialog that calls it afterwards, including those already open.
void set_config_address_lookup(AddressLookup lookup)
{
    address_lookup() = std::move(lookup);
}

// ---------------------------------------------------------------- UserSettingsDialog

UserSettingsDialog::UserSettingsDialog(QWidget *parent)
    : QDialog(parent), m_settings(dm_settings()),
      m_fqrUser(new RecordSet(DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase(), this))
{
    // The record set uses the DataModule's database, or a default QSqlDatabase when there is no
    // DataModule.
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("환경설정"));
    // The user's own row, by its key: his own settings, which no right or
    // data scope limits; nothing is added or deleted.
    m_fqrUser->setObjectName(QStringLiteral("fqrUser"));
    m_fqrUser->setTable(QStringLiteral("userinfo"));
    m_fqrUser->setKeyColumn(QStringLiteral("OID"));
    m_fqrUser->setPageSize(0);
    m_fqrUser->setCutToColumnWidth(true);
    m_fqrUser->allowWritesWithoutUserScope();
    m_fqrUser->setInsertAllowed(false);
    m_fqrUser->setDeleteAllowed(false);

    m_pages = named(new QTabWidget(this), "pcConfig");
    m_pages->addTab(buildUserPage(), QStringLiteral("사용자설정"));
    m_pages->addTab(buildAdvicePage(), QStringLiteral("기초환경"));
    m_pages->addTab(buildOtherPage(), QStringLiteral("기타 설정"));
    // The advice names are kept but not offered.
    m_pages->setTabVisible(1, false);

    m_bcmdSave = named(new QPushButton(QStringLiteral("저장"), this), "bcmdSave");
    m_bcmdCancel = named(new QPushButton(QStringLiteral("취소"), this), "bcmdCancel");
    // autoDefault is off so Enter presses no button; eventFilter uses Enter to move focus instead.
    for (QPushButton *b : {m_bcmdSave, m_bcmdCancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_bcmdSave);
    buttons->addWidget(m_bcmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    connect(m_bcmdSave, &QPushButton::clicked, this, [this] { bcmdSaveClick(); });
    connect(m_bcmdCancel, &QPushButton::clicked, this, &UserSettingsDialog::bcmdCancelClick);

    // Enter moves on to the next control (NextComponent).
    const auto edits = findChildren<QLineEdit *>();
    // Installed after all pages are built, so the filter reaches every line edit and check box,
    // those on the hidden page included.
    for (QLineEdit *e : edits)
        e->installEventFilter(this);
    const auto boxes = findChildren<QCheckBox *>();
    for (QCheckBox *c : boxes)
        c->installEventFilter(this);
}

QWidget *UserSettingsDialog::buildUserPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);

    auto *details = named(new QGroupBox(QStringLiteral("사용자 기본 정보"), page), "gbUserinfo");
    auto *g = new QGridLayout(details);
    m_labId = named(new QLabel(details), "labId");
    m_labId->setStyleSheet(QStringLiteral("font-weight: bold"));
    g->addWidget(new QLabel(QStringLiteral("사용자 ID"), details), 0, 0);
    g->addWidget(m_labId, 0, 1);
    m_edName = line_edit(details, "edName", 20);
    // Renaming oneself would make another user's rows one's own.
    m_edName->setReadOnly(true);
    m_edName->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
    // Click focus keeps the read-only name out of the Tab order.
    m_edName->setFocusPolicy(Qt::ClickFocus);
    g->addWidget(new QLabel(QStringLiteral("사용자 이름"), details), 0, 2);
    g->addWidget(m_edName, 0, 3);
    m_edUtel = line_edit(details, "edUtel", 14);
    g->addWidget(new QLabel(QStringLiteral("전화번호"), details), 1, 0);
    g->addWidget(m_edUtel, 1, 1);
    m_edUphon = line_edit(details, "edUphon", 14);
    g->addWidget(new QLabel(QStringLiteral("휴 대 폰"), details), 1, 2);
    g->addWidget(m_edUphon, 1, 3);
    // The two buttons only carry the captions.
    auto *bMail = named(new QPushButton(QStringLiteral("메일"), details), "bcmdMail");
    auto *bWww = named(new QPushButton(QStringLiteral("홈피"), details), "bcmdWww");
    for (QPushButton *b : {bMail, bWww}) {
        b->setAutoDefault(false);
        // The caption buttons take no focus, so Tab and Enter pass over them.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(56);
    }
    m_edEmail = line_edit(details, "edEmail", 80);
    g->addWidget(bMail, 2, 0);
    g->addWidget(m_edEmail, 2, 1, 1, 3);
    m_edWww = line_edit(details, "edWww", 80);
    g->addWidget(bWww, 3, 0);
    g->addWidget(m_edWww, 3, 1, 1, 3);

    auto *addrRow = new QHBoxLayout;
    m_edZip = line_edit(details, "edZip", 7);
    m_edZip->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    m_edZip->setFixedWidth(70);
    m_edAddr1 = line_edit(details, "edAddr1", 80);
    m_sbAddrhome = named(new QToolButton(details), "sbAddrhome");
    m_sbAddrhome->setText(QStringLiteral("…"));
    m_sbAddrhome->setToolTip(QStringLiteral("우편번호 검색"));
    addrRow->addWidget(m_edZip);
    addrRow->addWidget(m_edAddr1, 1);
    addrRow->addWidget(m_sbAddrhome);
    g->addWidget(new QLabel(QStringLiteral("주      소"), details), 4, 0);
    g->addLayout(addrRow, 4, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("(동 으로검색가능)"), details), 5, 1, 1, 3);
    m_edAddr2 = line_edit(details, "edAddr2", 80);
    g->addWidget(new QLabel(QStringLiteral("기타주소"), details), 6, 0);
    g->addWidget(m_edAddr2, 6, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    v->addWidget(details);

    auto *pwd = named(new QGroupBox(QStringLiteral("프로그램 비밀번호"), page), "gbPassword");
    auto *pg = new QGridLayout(pwd);
    // Neither field is ever loaded; loadControls clears both on each showing.
    m_edUserpassword = line_edit(pwd, "edUserpassword", 16);
    m_edUserpassword2 = line_edit(pwd, "edUserpassword2", 16);
    for (QLineEdit *e : {m_edUserpassword, m_edUserpassword2}) {
        e->setEchoMode(QLineEdit::Password);
        e->setValidator(new LowerCaseValidator(e));
        e->setPlaceholderText(QStringLiteral("바꿀 때만 입력"));
    }
    pg->addWidget(new QLabel(QStringLiteral("비밀번호"), pwd), 0, 0);
    pg->addWidget(m_edUserpassword, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("확인"), pwd), 0, 2);
    pg->addWidget(m_edUserpassword2, 0, 3);
    m_cbConfigPwdchk = named(new QCheckBox(QStringLiteral("환경설정시 패스워드 묻기"), pwd), "cbConfigPwdchk");
    m_cbLoginPwdchk = named(new QCheckBox(QStringLiteral("프로그램 시작시 패스워드 묻기"), pwd), "cbLoginPwdchk");
    pg->addWidget(m_cbConfigPwdchk, 1, 0, 1, 2);
    pg->addWidget(m_cbLoginPwdchk, 1, 2, 1, 2);
    v->addWidget(pwd);

    auto *start = new QGroupBox(page);
    auto *sg = new QGridLayout(start);
    m_cbMaxlist = named(new QComboBox(start), "cbMaxlist");
    // The items come from max_list_items; loadControls chooses one with max_list_index and saving
    // stores the item's text.
    m_cbMaxlist->addItems(max_list_items());
    sg->addWidget(new QLabel(QStringLiteral("프로그램 시작시 보여줄 최대 고객리스트 수 ="), start), 0, 0);
    sg->addWidget(m_cbMaxlist, 0, 1);
    auto *note = new QLabel(QStringLiteral("프로그램 시작시에 보여주는 고객리스트의 최대 갯수를 지정 할 수  있습니다.\n"
                                           "고객정보가 많을 경우 시작시에 모두 보여주면 불필요한 시간이 걸릴수 있습니다."),
                            start);
    note->setStyleSheet(QStringLiteral("color: #505050"));
    sg->addWidget(note, 1, 0, 1, 3);
    m_cbAutostart = named(new QCheckBox(QStringLiteral("윈도우 시작시 프로그램 자동 실행"), start), "cbAutostart");
    sg->addWidget(m_cbAutostart, 2, 0, 1, 3);
    sg->setColumnStretch(2, 1);
    v->addWidget(start);
    v->addStretch(1);

    // Enter in the address line can start the lookup with its text (see eventFilter); the button
    // always starts it without a search word.
    m_edAddr1->installEventFilter(this);
    connect(m_sbAddrhome, &QToolButton::clicked, this, [this] { lookupAddress(false); });
    return page;
}

// The five edits are kept in m_edJmgubun so that edit i holds jamoon_gubun_name[i] on load and on
// save.
QWidget *UserSettingsDialog::buildAdvicePage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *group = new QGroupBox(QStringLiteral("사례 / 자문정보"), page);
    auto *g = new QGridLayout(group);
    const char *names[5] = {"edJmgubun1", "edJmgubun2", "edJmgubun3", "edJmgubun4", "edJmgubun5"};
    const QString labels[5] = {QStringLiteral("세무사"), QStringLiteral("법무사"), QStringLiteral("노무사"),
                               QStringLiteral("변호사"), QStringLiteral("기타")};
    for (int i = 0; i < 5; ++i) {
        m_edJmgubun[i] = line_edit(group, names[i], 20);
        g->addWidget(new QLabel(labels[i], group), i, 0);
        g->addWidget(m_edJmgubun[i], i, 1);
    }
    v->addWidget(group);
    v->addStretch(1);
    return page;
}

QWidget *UserSettingsDialog::buildOtherPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;

    auto *colours = named(new QGroupBox(QStringLiteral("중요내용 강조"), page), "gbColors");
    auto *cg = new QGridLayout(colours);
    cg->addWidget(new QLabel(QStringLiteral("문자색"), colours), 0, 1, Qt::AlignHCenter);
    cg->addWidget(new QLabel(QStringLiteral("배경색"), colours), 0, 2, Qt::AlignHCenter);
    struct Row
    {
        const char *label;
        ColorBox **fore;
        const char *foreName;
        ColorBox **back;
        const char *backName;
    };
    // Each row holds pointers to two members, so one loop can create, name and connect both
    // swatches; the lambda captures the swatch itself.
    const Row rows[] = {
        {"이    름", &m_cbName_fcolor, "cbName_fcolor", &m_cbName_bcolor, "cbName_bcolor"},
        {"조 합 명", &m_cbOffice_fcolor, "cbOffice_fcolor", &m_cbOffice_bcolor, "cbOffice_bcolor"},
        {"휴 대 폰", &m_cbHphone_fcolor, "cbHphone_fcolor", &m_cbHphone_bcolor, "cbHphone_bcolor"},
        {"전화(회)", &m_cbTelo_fcolor, "cbTelo_fcolor", &m_cbTelo_bcolor, "cbTelo_bcolor"},
    };
    // Grid row 0 holds the column captions, so the swatches begin at row 1.
    int r = 1;
    for (const Row &row : rows) {
        cg->addWidget(new QLabel(QString::fromUtf8(row.label), colours), r, 0);
        *row.fore = named(new ColorBox(colours), row.foreName);
        *row.back = named(new ColorBox(colours), row.backName);
        cg->addWidget(*row.fore, r, 1, Qt::AlignHCenter);
        cg->addWidget(*row.back, r, 2, Qt::AlignHCenter);
        for (ColorBox *box : {*row.fore, *row.back})
            connect(box, &ColorBox::clicked, this, [this, box] { getTextcolor(box); });
        ++r;
    }
    top->addWidget(colours);

    auto *font = named(new QGroupBox(QStringLiteral("폰트(문자) 속성"), page), "gbFont");
    auto *fg = new QGridLayout(font);
    m_fcbFont = named(new QFontComboBox(font), "fcbFont");
    // Fonts that can write Korean: the lists show Korean text, and symbol
    // fonts are left out by this too.
    m_fcbFont->setWritingSystem(QFontDatabase::Korean);
    m_cbFsize = named(new QComboBox(font), "cbFsize");
    m_cbFsize->addItems(font_size_items());
    m_ckFontbold = named(new QCheckBox(QStringLiteral("강조(굵게)"), font), "ckFontbold");
    m_labSample = named(new QLabel(QStringLiteral("가나다라마바사아\nABCDEFGHIJK"), font), "labSample");
    m_labSample->setFrameShape(QFrame::StyledPanel);
    m_labSample->setMinimumHeight(56);
    m_labSample->setAlignment(Qt::AlignCenter);
    fg->addWidget(new QLabel(QStringLiteral("폰트"), font), 0, 0);
    fg->addWidget(m_fcbFont, 0, 1, 1, 3);
    fg->addWidget(new QLabel(QStringLiteral("크기"), font), 1, 0);
    fg->addWidget(m_cbFsize, 1, 1);
    fg->addWidget(m_ckFontbold, 1, 2);
    fg->addWidget(m_labSample, 2, 0, 1, 4);
    fg->setColumnStretch(3, 1);
    top->addWidget(font, 1);
    v->addLayout(top);

    auto *middle = new QHBoxLayout;
    auto *posBox = named(new QGroupBox(QStringLiteral("자료 등록/수정 화면의 위치 "), page), "rgForm_edit_position");
    auto *pv = new QVBoxLayout(posBox);
    // The button ids 0 to 2 are the values stored in form_edit_position.
    m_rgForm_edit_position = new QButtonGroup(posBox);
    const QString positions[3] = {QStringLiteral("전체 화면의 왼쪽 상단 ( |◁. 0)"),
                                  QStringLiteral("전체 화면의 우측 상단 ( ▷|. 0)"), QStringLiteral("화면의 중앙")};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(positions[i], posBox);
        m_rgForm_edit_position->addButton(b, i);
        pv->addWidget(b);
    }
    middle->addWidget(posBox, 1);

    auto *newBox = named(new QGroupBox(QStringLiteral("신규 등록 위치"), page), "rgNewpoint");
    auto *nv = new QVBoxLayout(newBox);
    // The button ids 0 and 1 are the values stored in newdata_point.
    m_rgNewpoint = new QButtonGroup(newBox);
    const QString points[2] = {QStringLiteral("현재위치에"), QStringLiteral("맨 뒷부분에")};
    for (int i = 0; i < 2; ++i) {
        auto *b = new QRadioButton(points[i], newBox);
        m_rgNewpoint->addButton(b, i);
        nv->addWidget(b);
    }
    nv->addStretch(1);
    middle->addWidget(newBox);
    v->addLayout(middle);

    auto *phone = named(new QGroupBox(QStringLiteral("전화번호 입력"), page), "gbPhone");
    auto *phv = new QGridLayout(phone);
    m_cbAutotel = named(new QCheckBox(QStringLiteral("전화번호 자리 맞춤을 사용합니다. (권장)"), phone), "cbAutotel");
    phv->addWidget(m_cbAutotel, 0, 0, 1, 3);
    phv->addWidget(new QLabel(QStringLiteral("02-123-4567"), phone), 1, 0);
    phv->addWidget(new QLabel(QStringLiteral("▶"), phone), 1, 1);
    phv->addWidget(new QLabel(QStringLiteral("  02) 123-4567"), phone), 1, 2);
    auto *phoneNote = new QLabel(
        QStringLiteral("입력된 전화번호를 4)4-4 자리로 조절됩니다.\n선택하지 않으면 입력한 그대로 저장됩니다."), phone);
    phoneNote->setStyleSheet(QStringLiteral("color: #505050"));
    phv->addWidget(phoneNote, 2, 0, 1, 4);
    phv->setColumnStretch(3, 1);
    v->addWidget(phone);

    m_cbDdname_autoadd =
        named(new QCheckBox(QStringLiteral("신규등록시 담당자(등록자) 자동 등록"), page), "cbDdname_autoadd");
    v->addWidget(m_cbDdname_autoadd);
    v->addStretch(1);

    // Only a font the user chooses sets m_fontChosen; the font set by loadControls arrives while
    // m_loading is true. A substitute shown by installed_family is therefore never saved over the
    // stored FONT_NAME.
    connect(m_fcbFont, &QFontComboBox::currentFontChanged, this, [this] {
        if (!m_loading)
            m_fontChosen = true;
        updateSample();
    });
    connect(m_cbFsize, &QComboBox::currentIndexChanged, this, [this] { updateSample(); });
    connect(m_ckFontbold, &QCheckBox::toggled, this, [this] { updateSample(); });
    return page;
}

void UserSettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Showings started by the program, such as each exec, centre the dialog and load the controls
    // again; showings the window system starts, such as restoring from minimised, keep what was
    // typed.
    if (!event->spontaneous()) {
        if (QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        loadControls();
    }
}

// m_loading stays true while the controls are set, so changes made by loading are not taken as the
// user's font choice.
void UserSettingsDialog::loadControls()
{
    m_loading = true;
    const ProgramSettings &s = m_settings;
    const SessionUser &u = s.user;
    m_labId->setText(u.USERID);
    // The lookup button is enabled only while a lookup callback is set.
    m_sbAddrhome->setEnabled(bool(address_lookup()));
    m_edName->setText(u.NAME);
    loadProfile();
    m_edWww->setText(s.www);
    // The stored password is never shown: empty fields keep it.
    m_edUserpassword->clear();
    m_edUserpassword2->clear();

    m_cbAutotel->setChecked(s.is_tel_autoform != 0);
    m_cbLoginPwdchk->setChecked(s.show_login_pwd != 0);
    m_cbConfigPwdchk->setChecked(s.show_config_pwd != 0);
    for (int i = 0; i < 5; ++i)
        m_edJmgubun[i]->setText(s.jamoon_gubun_name[size_t(i)]);

    m_cbName_fcolor->setValue(s.NAME_FCOLOR);
    m_cbName_bcolor->setValue(s.NAME_BCOLOR);
    m_cbOffice_fcolor->setValue(s.OFFICE_FCOLOR);
    m_cbOffice_bcolor->setValue(s.OFFICE_BCOLOR);
    m_cbHphone_fcolor->setValue(s.HPHONE_FCOLOR);
    m_cbHphone_bcolor->setValue(s.HPHONE_BCOLOR);
    m_cbTelo_fcolor->setValue(s.TELO_FCOLOR);
    m_cbTelo_bcolor->setValue(s.TELO_BCOLOR);

    m_fcbFont->setCurrentFont(QFont(installed_family(s.FONT_NAME)));
    // Reset after setting the font, so that an earlier choice does not outlive a reload.
    m_fontChosen = false;
    m_cbFsize->setCurrentIndex(font_size_index(s.FONT_SIZE));
    m_cbMaxlist->setCurrentIndex(max_list_index(s.list_starting_maxlist));

    // Exclusivity is turned off so that every button can be unchecked: a stored id that matches no
    // button leaves none checked, and saving then turns checkedId's -1 into 0.
    auto select = [](QButtonGroup *group, int id) {
        group->setExclusive(false);
        for (QAbstractButton *b : group->buttons())
            b->setChecked(group->id(b) == id);
        group->setExclusive(true);
    };
    select(m_rgForm_edit_position, s.form_edit_position);
    select(m_rgNewpoint, s.newdata_point);

    m_ckFontbold->setChecked(s.FONT_BOLD != 0);
    // Only a stored 1 checks the box; any other value leaves it unchecked.
    m_cbDdname_autoadd->setChecked(s.is_ddname_autoadd == 1);
    // Whether the desktop starts the program is whether its entry is there,
    // whatever the stored flag says (a new installation stores 1 and has
    // no entry before the first save).
    m_cbAutostart->setChecked(autostart_enabled());
    m_loading = false;
    updateSample();
}

QList<QLineEdit *> UserSettingsDialog::profileEdits() const
{
    return {m_edUtel, m_edUphon, m_edEmail, m_edZip, m_edAddr1, m_edAddr2};
}

// Starts from a copy of the session user, then reads the row again by USERID. Only when exactly
// one row comes back do its values, cut to the member widths, replace the copy; with zero or two
// rows the session values are shown, and saveProfile later refuses changes to them.
void UserSettingsDialog::loadProfile()
{
    SessionUser shown = m_settings.user;
    m_fqrUser->close();
    const bool read = m_fqrUser->open(QStringLiteral("SELECT OID, USERID, TEL1, HPHONE, EMAIL, ZIP1, ADD11, ADD12, "
                                                     "USERPWD FROM userinfo WHERE USERID = ?"),
                                      {m_settings.user.USERID})
                      && m_fqrUser->rowCount() == 1;
    if (read)
        takeRowProfile(shown);
    showProfile(shown);
}

// Fills the edits from the user in kProfile order, then takes their texts as the new baseline.
void UserSettingsDialog::showProfile(const SessionUser &user)
{
    const QList<QLineEdit *> edits = profileEdits();
    for (qsizetype i = 0; i < edits.size(); ++i)
        edits[i]->setText(user.*kProfile[i].member);
    rememberShownProfile();
}

// The baseline that saveProfile compares each edit with to find what the user typed.
void UserSettingsDialog::rememberShownProfile()
{
    m_profileShown.clear();
    for (QLineEdit *e : profileEdits())
        m_profileShown << e->text(); // as the field's length limit left it
}

// Copies each profile column of the current row into the user, cut to the member's width.
void UserSettingsDialog::takeRowProfile(SessionUser &user) const
{
    for (const ProfileColumn &c : kProfile)
        user.*c.member = fit(m_fqrUser->text(QLatin1String(c.column)), c.capacity);
}

// Example: if only the mobile number was changed, typed is {1} and only HPHONE is written. With
// nothing changed and no new password, only the change date is written and the row is not needed.
// Every failure returns false with the reason shown.
bool UserSettingsDialog::saveProfile(bool newPassword, const QString &password)
{
    const QList<QLineEdit *> edits = profileEdits();
    QList<qsizetype> typed;
    for (qsizetype i = 0; i < edits.size(); ++i)
        if (edits[i]->text() != m_profileShown.value(i))
            typed << i;
    if (typed.isEmpty() && !newPassword) {
        stampChangeDate();
        return true;
    }
    if (!m_fqrUser->isOpen() || m_fqrUser->rowCount() != 1)
        return refuse(kProfileUnread);
    const QString hash = newPassword ? hash_password(password) : QString();
    if (newPassword && hash.isEmpty())
        return refuse(QStringLiteral("새 비밀번호를 저장하지 못했습니다."));

    // Only the fields typed here, and only while the row holds what was
    // shown: the record set's post compares them with the values it read.
    bool ok = m_fqrUser->edit();
    // The && stops further writes after the first failure, and a failed edit() stops them all.
    for (qsizetype i : std::as_const(typed))
        ok = ok
             && m_fqrUser->setValue(QLatin1String(kProfile[i].column),
                                    fit(edits[i]->text(), kProfile[i].capacity));
    if (newPassword)
        ok = ok && m_fqrUser->setValue(QStringLiteral("USERPWD"), hash);
    if (ok && m_fqrUser->post()) {
        stampChangeDate();
        return true;
    }
    const WriteConflict conflict = m_fqrUser->lastConflict();
    const QString error = m_fqrUser->lastError();
    // After a Changed conflict the edits show the row as it now is, and that becomes the new
    // baseline, so a second save writes only what the user types again.
    if (conflict == WriteConflict::Changed) {
        // The row as it stands now is shown for the user to look at again.
        SessionUser now = m_settings.user;
        takeRowProfile(now);
        showProfile(now);
    }
    // The edit ends with the failure told; a save whose answer was lost is
    // settled first, and one that can't be yet stays (the dialog with it).
    end_edit(this, m_fqrUser, conflict == WriteConflict::Gone ? kProfileGone : error);
    return false;
}

// The row is matched by OID when it was read, otherwise by the session's USERID; an empty key
// writes nothing. The date is today's date from Clock as yyyy-MM-dd, and a failed write is only
// logged.
void UserSettingsDialog::stampChangeDate()
{
    // Every save dates the user's row, also one that changed none of its
    // fields; a date that can't be written loses nothing else.
    const bool read = m_fqrUser->isOpen() && m_fqrUser->rowCount() == 1;
    const QString key = read ? m_fqrUser->text(QStringLiteral("OID")) : m_settings.user.USERID;
    if (key.isEmpty())
        return;
    const QSqlDatabase db = m_fqrUser->database();
    QSqlQuery q(db);
    QSqlError e;
    const QString sql = read ? QStringLiteral("UPDATE userinfo SET EDATE = ? WHERE OID = ?")
                             : QStringLiteral("UPDATE userinfo SET EDATE = ? WHERE USERID = ?");
    if (!run_statement(db, q, sql, StatementKind::Write,
                       [&](QSqlQuery &bind) {
                           bind.addBindValue(Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
                           bind.addBindValue(key);
                       },
                       &e))
        qWarning("the change date of the user's row was not written: %s", qPrintable(e.text()));
}

// Shows the warning and returns false, so callers can write return refuse(...).
bool UserSettingsDialog::refuse(const QString &text)
{
    show_message(this, text, {}, QMessageBox::Ok, QMessageBox::Warning);
    return false;
}

// Uses the combo box's font only when the user chose one, else the installed substitute for the
// stored name. A size of 0, or text that is not a number, leaves the default size.
void UserSettingsDialog::updateSample()
{
    QFont f(m_fontChosen ? m_fcbFont->currentFont().family() : installed_family(m_settings.FONT_NAME));
    const int size = m_cbFsize->currentText().toInt();
    if (size > 0)
        f.setPointSize(size);
    f.setBold(m_ckFontbold->isChecked());
    m_labSample->setFont(f);
}

bool UserSettingsDialog::bcmdSaveClick()
{
    const PasswordChange change = check_password_change(m_edUserpassword->text(), m_edUserpassword2->text());
    // A mismatch or a too-short password stops the save before anything is written; the other
    // results go on, and only Change writes a password.
    if (change == PasswordChange::Mismatch || change == PasswordChange::TooShort) {
        show_message(this, password_change_message(change), {}, QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }

    // The details and the password go to the user's row first; the session
    // then holds what the row holds. The name is not changed here (see edName).
    const QString newPassword = m_edUserpassword->text().toLower();
    if (!saveProfile(change == PasswordChange::Change, newPassword))
        return false;
    // The session takes the profile from the row only when the row was read.
    if (m_fqrUser->isOpen() && m_fqrUser->rowCount() == 1)
        takeRowProfile(m_settings.user);
    if (change == PasswordChange::Change)
        m_settings.user.USERPWD = newPassword;
    // Saved: a second try after a failed file write writes them no more.
    rememberShownProfile();
    m_edUserpassword->clear();
    m_edUserpassword2->clear();

    // The rest goes to the files; the session takes it once they are written.
    ProgramSettings s = m_settings;
    // The widths passed to fit are the settings members' capacities: 82 for www, 42 for each
    // advice name, 40 for the font name.
    s.www = fit(m_edWww->text(), 82);
    for (int i = 0; i < 5; ++i)
        s.jamoon_gubun_name[size_t(i)] = fit(m_edJmgubun[i]->text(), 42);

    s.is_tel_autoform = m_cbAutotel->isChecked() ? 1 : 0;
    s.show_login_pwd = m_cbLoginPwdchk->isChecked() ? 1 : 0;
    s.show_config_pwd = m_cbConfigPwdchk->isChecked() ? 1 : 0;
    s.form_edit_position = qMax(0, m_rgForm_edit_position->checkedId());
    s.newdata_point = qMax(0, m_rgNewpoint->checkedId());
    s.list_starting_maxlist = m_cbMaxlist->currentText();

    s.NAME_FCOLOR = m_cbName_fcolor->value();
    s.NAME_BCOLOR = m_cbName_bcolor->value();
    s.OFFICE_FCOLOR = m_cbOffice_fcolor->value();
    s.OFFICE_BCOLOR = m_cbOffice_bcolor->value();
    s.HPHONE_FCOLOR = m_cbHphone_fcolor->value();
    s.HPHONE_BCOLOR = m_cbHphone_bcolor->value();
    s.TELO_FCOLOR = m_cbTelo_fcolor->value();
    s.TELO_BCOLOR = m_cbTelo_bcolor->value();
    if (m_fontChosen)
        s.FONT_NAME = fit(m_fcbFont->currentFont().family(), 40);
    // With no size item chosen, 0 is stored.
    s.FONT_SIZE = m_cbFsize->currentIndex() < 0 ? 0 : m_cbFsize->currentText().toInt();
    s.FONT_BOLD = m_ckFontbold->isChecked() ? 1 : 0;
    s.is_ddname_autoadd = m_cbDdname_autoadd->isChecked() ? 1 : 0;
    s.is_autostart = m_cbAutostart->isChecked() ? 1 : 0;

    QString error;
    // m_settings takes the new values only after the program settings are written. A later failure
    // of the toolbar or autostart write keeps the dialog open, but the session already holds those
    // values.
    if (!save_program_settings(s, &error))
        return refuse(QStringLiteral("설정을 저장하지 못했습니다.\n%1").arg(error));
    m_settings = s;
    // The toolbar values are passed on unchanged from the settings; this dialog has no controls
    // for them.
    if (!save_toolbar_settings(s.toolbar_batang_mode, s.toolbar_batang_img, s.toolbar_batang_color))
        return refuse(QStringLiteral("도구 모음 설정을 저장하지 못했습니다. (address.ini)"));
    if (!set_autostart(s.is_autostart != 0))
        return refuse(QStringLiteral("프로그램 자동 실행 설정을 바꾸지 못했습니다.\n%1").arg(autostart_entry_path()));
    accept();
    return true;
}

void UserSettingsDialog::bcmdCancelClick()
{
    reject();
}

// Uses Qt's own colour dialog, not the native one; cancelling it, or an invalid colour, leaves the
// swatch as it was.
void UserSettingsDialog::getTextcolor(ColorBox *box)
{
    QColorDialog dialog(box->color(), this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted && dialog.selectedColor().isValid())
        box->setColor(dialog.selectedColor());
}

// With a search word, the address line's text is passed to the lookup and the second address line
// is replaced too. From the button, no word is passed and the second line is kept.
void UserSettingsDialog::lookupAddress(bool withWord)
{
    const AddressLookup &lookup = address_lookup();
    if (!lookup)
        return;
    const AddressPick pick = lookup(this, withWord ? m_edAddr1->text() : QString());
    if (!pick.ok)
        return;
    m_edAddr1->setText(pick.addr1);
    m_edZip->setText(pick.zip);
    if (withWord)
        m_edAddr2->setText(pick.addr2);
}

// Return or Enter in any filtered control moves focus on and is consumed, so no button is pressed.
bool UserSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // An address line short enough to be a search word goes to the lookup.
            if (watched == m_edAddr1 && cp949_length(m_edAddr1->text()) < 18)
                lookupAddress(true);
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Accept and reject both end here, so the end_edit check covers Save, Cancel and Esc alike.
void UserSettingsDialog::done(int result)
{
    // A profile whose save can't be settled now keeps the dialog open.
    if (!end_edit(this, m_fqrUser))
        return;
    QDialog::done(result);
    // Saved or cancelled, the member-field captions are read again.
    load_field_captions(m_settings.fieldCaptions);
    // Lets pending events run before control returns to the caller.
    QCoreApplication::processEvents();
}

// Asks for the password first only when show_config_pwd is 1, and returns false when that is
// refused. Otherwise it returns true once the dialog has run, whether it was saved or cancelled.
bool open_config_dialog(QWidget *owner)
{
    ProgramSettings &s = dm_settings();
    if (s.show_config_pwd == 1 && !show_login_dialog(s.user.USERID, s.user.USERPWD, 3))
        return false;
    UserSettingsDialog dialog(owner);
    dialog.exec();
    return true;
}

} // namespace quorvic

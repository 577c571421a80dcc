/*
 * Builds and runs the modal telephony settings dialog: eight tab pages of controls, filled from
 * the settings by formShow on the first show and copied back by bcmdSaveClick. The dialog edits
 * the TelephonyState it is given. A successful save replaces its cti record and outside lines,
 * while a few handlers write single fields of state.cti directly. The phone-list page is a grid
 * and two bound edits over one RecordSet on the phonelist table; the set is opened when that page
 * is entered and closed when the page is left or the dialog ends. Click handlers registered
 * through onClick are replayed by setCheckedByCode, so settings applied by code cause the same
 * dependent changes as a user's click.
 */
#include "telephony/windows/cti_config_dialog.h"

#include "base/phone_text.h"
#include "data/login.h"
#include "data/record_set.h"
#include "platform/host_info.h"
#include "platform/instance_channel.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "telephony/cti_config.h"
#include "telephony/devices/serial_port_search.h"
#include "telephony/exchange_profiles.h"
#include "telephony/telephony_hooks.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/port_search_window.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"
#include "widgets/edit_end.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QSlider>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTextStream>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Choices of the skip-time combo. The selected text is stored as is, and formShow selects by exact
// text, so a stored value not in this list leaves nothing selected.
const char *const kSkipTimes[] = {"1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0"};
// The first entry is empty so that a record without an area code can select index 0 and show a
// blank field.
const char *const kAreaCodes[] = {"",    "02",  "031", "032", "033", "041", "042", "043", "051",
                                  "052", "053", "054", "055", "061", "062", "063", "064", "070"};
// Choices for the popup time. formShow selects QString::number(view_time), so a stored 15 matches
// no entry and leaves the combo without a selection.
const char *const kViewTimes[] = {"10", "12", "14", "16", "18", "20", "25", "30"};
// kSliderNames, kSliderCaptions and kSliderFields are read with the same index i from 0 to 6. All
// three must keep the same seven entries in the same order.
const char *const kSliderNames[] = {"rsbRingtone",    "rsbHandset_vol", "rsbHeadset_vol", "rsbSpeaker_vol",
                                    "rsbHandset_mic", "rsbHeadset_mic", "rsbSpeaker_mic"};
const char *const kSliderCaptions[] = {"벨 소리", "핸드셋 볼륨", "헤드셋 볼륨", "스피커 볼륨",
                                       "핸드셋 마이크", "헤드셋 마이크", "스피커 마이크"};
// The volume and gain bytes of the network telephone, in the order of the sliders.
qint8 CtiSettings::*const kSliderFields[] = {
    &CtiSettings::voip_moimstone_vol_rington, &CtiSettings::voip_moimstone_vol_handset,
    &CtiSettings::voip_moimstone_vol_headset, &CtiSettings::voip_moimstone_vol_speaker,
    &CtiSettings::voip_moimstone_mic_handset, &CtiSettings::voip_moimstone_mic_headset,
    &CtiSettings::voip_moimstone_mic_speaker};

// Filter for pick_open_file in pickSound: both sound types together first, then each type alone.
const QString kSoundFilter = QStringLiteral("연결 알림 사운드 (*.wav *.mp3);;연결 알림 사운드 (*.wav);;"
                                            "연결 알림 사운드 (*.mp3)");
// Ordered by number and then by key, so rows that share a number keep a stable order in the grid.
const QString kPhoneListSelect = QStringLiteral("SELECT OID, USERID, OFFICEID, PHONENUM, STATUS, TITLE, DOC, "
                                                "ACTIONPHONES FROM phonelist ORDER BY PHONENUM, OID");

// Sets the object name and hands the widget back, so creation, naming and assignment fit in one
// expression.
template<typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// maxLength caps what can be typed or set by code. A masked edit shows bullets instead of
// characters.
QLineEdit *edit(QWidget *parent, const char *name, int maxLength, bool masked = false)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// Builds a group box with one radio button per item. Each button's id in *group is its position,
// so set_item_index and item_index map directly between stored numbers and buttons. The buttons
// are named name_0, name_1 and so on, and the QButtonGroup is owned by the box.
QGroupBox *radio_group(QWidget *parent, const char *name, const QString &title, const QStringList &items,
                       QButtonGroup **group, bool horizontal = false)
{
    auto *box = named(new QGroupBox(title, parent), name);
    QBoxLayout *lay = horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout(box))
                                 : static_cast<QBoxLayout *>(new QVBoxLayout(box));
    *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *rb = new QRadioButton(items.at(i), box);
        rb->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        (*group)->addButton(rb, i);
        lay->addWidget(rb);
    }
    return box;
}

// An index with no button, such as -1, or 5 for three items, clears every button of the group
// instead.
void set_item_index(QButtonGroup *group, int index)
{
    if (QAbstractButton *b = group->button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group won't let its checked button be unchecked, so exclusivity is lifted while
    // clearing and restored afterwards.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

// Ids start at 0, so this gives the checked position, or -1 when nothing is checked.
int item_index(const QButtonGroup *group)
{
    return qMax(-1, group->checkedId());
}

// Returns an empty string when the file can't be opened. The bytes are first decoded as UTF-8. If
// the decoder reports any invalid sequence, the whole file is decoded again as windows-949 and
// that text is returned.
QString read_text_file(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QStringDecoder("windows-949").decode(bytes);
    return text;
}

// A missing file gives a null icon, so the button shows its text only.
QIcon system_glyph(const QString &file)
{
    const QString path = system_path(file);
    return QFileInfo(path).isFile() ? QIcon(path) : QIcon();
}

// A size text without a leading number, or with 0, keeps the label's current point size. The
// family and bold setting are applied in every case; for "14" the size becomes 14 points.
void apply_preview_font(QLabel *label, const QString &family, const QString &sizeText, bool bold)
{
    QFont f = label->font();
    f.setFamilies({family});
    const int size = leading_number(sizeText);
    if (size > 0)
        f.setPointSize(size);
    f.setBold(bold);
    label->setFont(f);
}

// For a text not in the list, findText returns -1, and setting that index clears the selection.
void select_text(QComboBox *combo, const QString &text)
{
    combo->setCurrentIndex(combo->findText(text));
}

} // namespace

// Builds every page and the phone-list record set but loads no settings. formShow does that on the
// first show, after the dialog has been placed over its owner.
CtiConfigDialog::CtiConfigDialog(TelephonyState &state, const QSqlDatabase &db, const SessionUser &user,
                                 const QStringList &arguments, QWidget *parent)
    : QDialog(parent), m_state(state), m_db(db), m_user(user)
{
    setObjectName(QStringLiteral("frmCtiConfig"));
    setWindowTitle(QStringLiteral("CTI 환경설정"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    setModal(true);
    // Only the start option "MASTER" makes the dialog the master. The master sees the PBX FTP
    // group, and a save also writes the PBX defaults.
    m_master = start_option(arguments) == QLatin1String("MASTER");

    m_fqrPhonelist = new RecordSet(m_db, this);
    m_fqrPhonelist->setObjectName(QStringLiteral("fqrPhonelist"));
    m_fqrPhonelist->setTable(QStringLiteral("phonelist"));
    // OID is the key column; the new-record handler and the key maker both draw it from m_oid.
    m_fqrPhonelist->setKeyColumn(QStringLiteral("OID"));
    m_fqrPhonelist->setPageSize(0);
    m_fqrPhonelist->setCutToColumnWidth(true);
    set_update_options(m_fqrPhonelist, m_user, DataScope::None);
    // Each new row gets a key from the dialog's counter and the session user's office and user ids
    // before editing starts.
    m_fqrPhonelist->setNewRecordHandler([this](RecordSet &rs) {
        // The key counter of the window; a key that another workstation took
        // in the same second is made again (setKeyMaker).
        rs.setValue(QStringLiteral("OID"), m_oid.next());
        rs.setValue(QStringLiteral("OFFICEID"), m_user.OFFICEID);
        rs.setValue(QStringLiteral("USERID"), m_user.USERID);
    });
    m_fqrPhonelist->setKeyMaker([this] { return QVariant(m_oid.next()); });
    // Runs before every post. If the user's WRITEOK is not 1, the error text is set and the post
    // is refused; otherwise the typed number is reformatted with format_phone_parts before it is
    // written.
    m_fqrPhonelist->setBeforePost([this](RecordSet &rs, QString *error) {
        if (m_user.WRITEOK != 1) {
            if (error)
                *error = QStringLiteral("자료를 수정할 권한이 없습니다.");
            return false;
        }
        rs.setValue(QStringLiteral("PHONENUM"), format_phone_parts(rs.text(QStringLiteral("PHONENUM")), 4, QString()));
        return true;
    });
    // Keeps the append, delete and save buttons of the list page in step with the record set's
    // edit state.
    connect(m_fqrPhonelist, &RecordSet::stateChanged, this, &CtiConfigDialog::dsPhonelistStateChange);

    auto *outer = new QVBoxLayout(this);
    m_pcCticonfig = named(new QTabWidget(this), "pcCticonfig");
    m_tsBasic = buildBasicPage();
    m_tsDevice = buildDevicePage();
    m_tsLg = buildLgPage();
    m_tsMoimstone = buildMoimstonePage();
    m_tsMypbx = buildMypbxPage();
    m_tsRecord = buildRecordPage();
    m_tsPhonelist = buildPhoneListPage();
    m_tsEtc = buildEtcPage();
    // Tab order is fixed here; pageIndex looks the pages up by widget, so the page handlers don't
    // depend on these positions.
    m_pcCticonfig->addTab(m_tsBasic, QStringLiteral("기본환경"));
    m_pcCticonfig->addTab(m_tsDevice, QStringLiteral("수신장치"));
    m_pcCticonfig->addTab(m_tsLg, QStringLiteral("LG U+"));
    m_pcCticonfig->addTab(m_tsMoimstone, QStringLiteral("모임스톤"));
    m_pcCticonfig->addTab(m_tsMypbx, QStringLiteral("IP-PBX"));
    m_pcCticonfig->addTab(m_tsRecord, QStringLiteral("통화녹음"));
    m_pcCticonfig->addTab(m_tsPhonelist, QStringLiteral("폰리스트"));
    m_pcCticonfig->addTab(m_tsEtc, QStringLiteral("기타"));
    outer->addWidget(m_pcCticonfig, 1);

    auto *pnBottom = named(new QWidget(this), "pnBottom");
    auto *bottom = new QHBoxLayout(pnBottom);
    bottom->setContentsMargins(4, 0, 4, 0);
    m_labMyip = named(new QLabel(pnBottom), "labMyip");
    m_bcmdSave = named(new QPushButton(QStringLiteral("저장"), pnBottom), "bcmdSave");
    m_bcmdCancel = named(new QPushButton(QStringLiteral("취소"), pnBottom), "bcmdCancel");
    // With auto-default off, Return doesn't press Save or Cancel. In the entry fields, Return is
    // taken by eventFilter instead.
    m_bcmdSave->setAutoDefault(false);
    m_bcmdCancel->setAutoDefault(false);
    bottom->addWidget(m_labMyip, 1);
    bottom->addWidget(m_bcmdSave);
    bottom->addWidget(m_bcmdCancel);
    outer->addWidget(pnBottom);
    connect(m_bcmdSave, &QPushButton::clicked, this, &CtiConfigDialog::bcmdSaveClick);
    connect(m_bcmdCancel, &QPushButton::clicked, this, &CtiConfigDialog::bcmdCancelClick);
    // Connected after all tabs are added, so inserting them runs no page handler. m_currentPage
    // remembers the page being left, because currentChanged reports only the new index. The page
    // being left is told first, then the page entered.
    connect(m_pcCticonfig, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_currentPage >= 0 && m_currentPage != index)
            pcCticonfigChanging(m_currentPage);
        m_currentPage = index;
        pcCticonfigChange(index);
    });
    // Starts from the current page, so the first real switch reports it as the page being left.
    m_currentPage = m_pcCticonfig->currentIndex();

    // The list starts in browse mode: append shows "new", delete is enabled and save is disabled.
    setPhoneListButtons(0);
    resize(640, 560);
}

CtiConfigDialog::~CtiConfigDialog()
{
    // Hiding the dialog on the way out takes the focus from its field, which
    // then reports that it was left: no handler of this half-destroyed
    // dialog may run for it.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// ---------------------------------------------------------------- pages

QWidget *CtiConfigDialog::buildBasicPage()
{
    auto *page = named(new QWidget, "tsBasic");
    auto *lay = new QVBoxLayout(page);

    auto *gbTel = new QGroupBox(QStringLiteral("일반 전화(직통) 번호"), page);
    auto *telRow = new QHBoxLayout(gbTel);
    m_cbDdd = named(new QComboBox(gbTel), "cbDdd");
    // Editable so that an area code outside kAreaCodes can be typed, up to four characters.
    m_cbDdd->setEditable(true);
    for (const char *code : kAreaCodes)
        m_cbDdd->addItem(QString::fromLatin1(code));
    m_cbDdd->lineEdit()->setMaxLength(4);
    m_edTel_middle = edit(gbTel, "edTel_middle", 5);
    m_edTel_tail = edit(gbTel, "edTel_tail", 5);
    telRow->addWidget(m_cbDdd);
    telRow->addWidget(new QLabel(QStringLiteral(")"), gbTel));
    telRow->addWidget(m_edTel_middle);
    telRow->addWidget(new QLabel(QStringLiteral("-"), gbTel));
    telRow->addWidget(m_edTel_tail);
    telRow->addStretch(1);
    lay->addWidget(gbTel);

    auto *form = new QFormLayout;
    m_edKeyphoneno = edit(page, "edKeyphoneno", 14);
    form->addRow(QStringLiteral("내선번호 (키폰/인터넷전화)"), m_edKeyphoneno);
    auto *mainRow = new QHBoxLayout;
    m_edCtimainip = edit(page, "edCtimainip", 40);
    m_edCtimainport = edit(page, "edCtimainport", 20);
    m_edCtimainport->setMaximumWidth(80);
    mainRow->addWidget(m_edCtimainip, 1);
    mainRow->addWidget(new QLabel(QStringLiteral("포트"), page));
    mainRow->addWidget(m_edCtimainport);
    form->addRow(QStringLiteral("장치 연결 PC (IP)"), mainRow);
    auto *numRow = new QHBoxLayout;
    m_edPrenum = edit(page, "edPrenum", 4);
    m_edPrenum->setPlaceholderText(QStringLiteral("예) 9,"));
    m_edCallme = edit(page, "edCallme", 4);
    numRow->addWidget(m_edPrenum);
    numRow->addWidget(new QLabel(QStringLiteral("당겨 받기"), page));
    numRow->addWidget(m_edCallme);
    numRow->addStretch(1);
    form->addRow(QStringLiteral("외부회선 사용 번호"), numRow);
    lay->addLayout(form);

    m_cbCtipublic = named(new QCheckBox(QStringLiteral("현재 PC에 발신자확인 장치가 연결 되었으며,  다른 PC 에서도 "
                                                       "함께 공유하여 사용하도록 허용함"),
                                        page),
                          "cbCtipublic");
    m_cbCtiipauto =
        named(new QCheckBox(QStringLiteral("프로그램 시작시 장치가 연결된 PC와 자동연결"), page), "cbCtiipauto");
    lay->addWidget(m_cbCtipublic);
    lay->addWidget(m_cbCtiipauto);
    // Registered through onClick so that formShow and other handlers can replay them through
    // setCheckedByCode.
    onClick(m_cbCtipublic, [this] { cbCtipublicClick(); });
    onClick(m_cbCtiipauto, [this] { cbCtiipautoClick(); });

    // Button ids 0 to 2 are the values stored in cti_keyphone_cid_mode.
    m_gbCidmode = radio_group(page, "gbCidmode", QStringLiteral("( 응답 방법 )"),
                              {QStringLiteral("본인 내선/직통 번호만 응답"), QStringLiteral("모든 내선/직통 번호에 응답"),
                               QStringLiteral("모두 응답 하지 않음")},
                              &m_gbCidmodeButtons);
    lay->addWidget(m_gbCidmode);

    m_cbIn2inskip = named(new QCheckBox(QStringLiteral("내선 <-> 내선 기록은 저장하지 않음 ( 기본값 : O)"), page),
                          "cbIn2inskip");
    m_cbSavectiinfo =
        named(new QCheckBox(QStringLiteral("발신자 정보를 저장합니다. ( 기본값: O )"), page), "cbSavectiinfo");
    lay->addWidget(m_cbIn2inskip);
    lay->addWidget(m_cbSavectiinfo);
    lay->addStretch(1);
    return page;
}

QWidget *CtiConfigDialog::buildDevicePage()
{
    auto *page = named(new QWidget, "tsDevice");
    auto *lay = new QVBoxLayout(page);

    auto *gbKind = named(new QGroupBox(QStringLiteral("수신 장치"), page), "gbDevice");
    auto *grid = new QGridLayout(gbKind);
    struct KindButton
    {
        int kind;
        const char *name;
        const char *caption;
    };
    // Each kind number is both the radio's "tag" property, which rbNoneClick reads back, and its
    // index into m_kindButtons. Kinds 2, 5 to 10, 14 and 15 have no button here.
    const KindButton buttons[] = {
        {0, "rbNone", "연결된 장치 없음"},
        {1, "rbLg", "LG U+ 인터넷 전화"},
        {3, "rbCtiwordl_readonly", "CTI WORLD 읽기전용"},
        {4, "rbCtiwordl_readwrite", "CTI WORLD 수/발"},
        {11, "rbSunpo_readwrite", "선포전자 수/발"},
        {12, "rbSunpo_read", "선포전자 수신"},
        {13, "rbMoimstone", "모임스톤 - VoIP Phone"},
        {16, "rbVoip_mypbx", "VoIP - PBX (인터넷전화)"},
    };
    int i = 0;
    for (const KindButton &b : buttons) {
        auto *rb = named(new QRadioButton(QString::fromUtf8(b.caption), gbKind), b.name);
        rb->setProperty("tag", b.kind);
        m_kindButtons[std::size_t(b.kind)] = rb;
        // Two columns, so the eight buttons fill rows 0 to 3.
        grid->addWidget(rb, i / 2, i % 2);
        onClick(rb, [this, rb] { rbNoneClick(rb); });
        ++i;
    }
    // A kind without a button of its own (set in the file) is named here.
    m_labKind = named(new QLabel(gbKind), "labKind");
    m_labKind->setStyleSheet(QStringLiteral("color: #a00000;"));
    // With eight buttons, i ends at 8, so the label goes on row 5 across both columns.
    grid->addWidget(m_labKind, i / 2 + 1, 0, 1, 2);
    lay->addWidget(gbKind);

    m_cbAutorun = named(new QCheckBox(QStringLiteral("프로그램 시작시 수신 확인 장치를 사용함"), page), "cbAutorun");
    lay->addWidget(m_cbAutorun);

    auto *gbSound = new QGroupBox(page);
    auto *sound = new QGridLayout(gbSound);
    m_cbInsound = named(new QCheckBox(QStringLiteral("수신 전화 알림음 사용함 ( *.wav )"), gbSound), "cbInsound");
    sound->addWidget(m_cbInsound, 0, 0, 1, 3);
    m_sbSound_find = named(new QToolButton(gbSound), "sbSound_find");
    m_sbSound_find->setText(QStringLiteral("등록자"));
    m_labInsound_found = named(new QLabel(gbSound), "labInsound_found");
    m_sbSound_notfind = named(new QToolButton(gbSound), "sbSound_notfind");
    m_sbSound_notfind->setText(QStringLiteral("미등록자"));
    m_labInsound_notfound = named(new QLabel(gbSound), "labInsound_notfound");
    // The labels hold the chosen file paths themselves; bcmdSaveClick reads the paths back from
    // the label text.
    for (QLabel *l : {m_labInsound_found, m_labInsound_notfound}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(360);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    sound->addWidget(m_sbSound_find, 1, 0);
    sound->addWidget(m_labInsound_found, 1, 1, 1, 2);
    sound->addWidget(m_sbSound_notfind, 2, 0);
    sound->addWidget(m_labInsound_notfound, 2, 1, 1, 2);
    lay->addWidget(gbSound);
    connect(m_sbSound_find, &QToolButton::clicked, this, &CtiConfigDialog::sbSound_findClick);
    connect(m_sbSound_notfind, &QToolButton::clicked, this, &CtiConfigDialog::sbSound_notfindClick);

    m_gbPort = named(new QGroupBox(QStringLiteral("포트"), page), "gbPort");
    auto *port = new QHBoxLayout(m_gbPort);
    // Filled in formShow from the system's ports and the stored com_port.
    m_combPort = named(new QComboBox(m_gbPort), "combPort");
    m_combPort->setMinimumWidth(160);
    m_sbSeekport = named(new QPushButton(QStringLiteral("자동찾기"), m_gbPort), "sbSeekport");
    m_sbSeekport->setAutoDefault(false);
    m_labModel = named(new QLabel(m_gbPort), "labModel");
    port->addWidget(m_combPort);
    port->addWidget(m_sbSeekport);
    port->addWidget(m_labModel, 1);
    lay->addWidget(m_gbPort);
    connect(m_sbSeekport, &QPushButton::clicked, this, &CtiConfigDialog::sbSeekportClick);

    auto *server = new QHBoxLayout;
    m_sbKtline = named(new QPushButton(QStringLiteral("CTI 서버"), page), "sbKtline");
    m_sbKtline->setAutoDefault(false);
    auto *ktHint = new QLabel(QStringLiteral("☜ 클릭 후 환경설정 하세요."), page);
    m_sbKtcidinfo = named(new QPushButton(QStringLiteral("자세히 알아보기...."), page), "sbKtcidinfo");
    m_sbKtcidinfo->setFlat(true);
    m_sbKtcidinfo->setAutoDefault(false);
    server->addWidget(m_sbKtline);
    server->addWidget(ktHint);
    server->addStretch(1);
    server->addWidget(m_sbKtcidinfo);
    lay->addLayout(server);
    connect(m_sbKtline, &QPushButton::clicked, this, &CtiConfigDialog::sbKtlineClick);
    connect(m_sbKtcidinfo, &QPushButton::clicked, this, &CtiConfigDialog::sbKtcidinfoClick);
    lay->addStretch(1);
    return page;
}

QWidget *CtiConfigDialog::buildLgPage()
{
    auto *page = named(new QWidget, "tsLg");
    auto *lay = new QVBoxLayout(page);
    auto *account = new QGridLayout;
    m_edLgip = edit(page, "edLgip", 40);
    m_edLg070id = edit(page, "edLg070id", 20);
    m_edLgid = edit(page, "edLgid", 4);
    m_edLgpwd = edit(page, "edLgpwd", 20, true);
    account->addWidget(new QLabel(QStringLiteral("DCS IP"), page), 0, 0);
    account->addWidget(m_edLgip, 0, 1, 1, 3);
    account->addWidget(new QLabel(QStringLiteral("전화번호/내선"), page), 1, 0);
    account->addWidget(m_edLg070id, 1, 1);
    account->addWidget(m_edLgid, 1, 2);
    account->addWidget(new QLabel(QStringLiteral("비밀 번호"), page), 2, 0);
    account->addWidget(m_edLgpwd, 2, 1);
    lay->addLayout(account);
    // Return in these fields moves the focus to the next control.
    for (QLineEdit *e : {m_edLgip, m_edLg070id, m_edLgid, m_edLgpwd})
        nextComponentOn(e);
    // Any change to the number, the extension or the password can turn autorun on through
    // edLg070idChange.
    for (QLineEdit *e : {m_edLg070id, m_edLgpwd, m_edLgid})
        connect(e, &QLineEdit::textChanged, this, &CtiConfigDialog::edLg070idChange);
    // The number is reformatted with format_phone once editing ends, not on each keystroke.
    connect(m_edLg070id, &QLineEdit::editingFinished, this,
            [this] { m_edLg070id->setText(format_phone(m_edLg070id->text())); });

    auto *links = new QHBoxLayout;
    m_sbLgRegist = named(new QPushButton(QStringLiteral("Lg U+ 인터넷 전화 등록하기"), page), "sbLgRegist");
    m_sbLginfo = named(new QPushButton(QStringLiteral("설치, 환경 설정 알아보기.."), page), "sbLginfo");
    for (QPushButton *b : {m_sbLgRegist, m_sbLginfo})
        b->setAutoDefault(false);
    links->addWidget(m_sbLgRegist);
    links->addWidget(m_sbLginfo);
    links->addStretch(1);
    lay->addLayout(links);
    connect(m_sbLgRegist, &QPushButton::clicked, this, &CtiConfigDialog::sbLgRegistClick);
    connect(m_sbLginfo, &QPushButton::clicked, this, &CtiConfigDialog::sbLginfoClick);

    auto *gbLines = named(new QGroupBox(QStringLiteral("외부 회선"), page), "gbLines");
    auto *lines = new QGridLayout(gbLines);
    const char *heads[] = {"제목", "070-전화 번호", "비밀번호", "내선번호", "DCS"};
    for (int c = 0; c < 5; ++c)
        lines->addWidget(new QLabel(QString::fromUtf8(heads[c]), gbLines), 0, c + 1);
    // The five outside lines use indexes 1 to 5 of the arrays. formShow and save map them to the
    // same indexes of m_state.outsideLines.
    for (int n = 1; n <= 5; ++n) {
        const auto nm = [n](const char *base) { return QStringLiteral("%1%2").arg(QLatin1String(base)).arg(n); };
        m_edTel_title[n] = new QLineEdit(gbLines);
        m_edTel_title[n]->setObjectName(nm("edTel_title"));
        m_edTel_title[n]->setMaxLength(8);
        m_edTel_no[n] = new QLineEdit(gbLines);
        m_edTel_no[n]->setObjectName(nm("edTel_no"));
        m_edTel_no[n]->setMaxLength(14);
        m_edTel_pwd[n] = new QLineEdit(gbLines);
        m_edTel_pwd[n]->setObjectName(nm("edTel_pwd"));
        m_edTel_pwd[n]->setMaxLength(20);
        m_edTel_pwd[n]->setEchoMode(QLineEdit::Password);
        m_edTel_keyno[n] = new QLineEdit(gbLines);
        m_edTel_keyno[n]->setObjectName(nm("edTel_keyno"));
        m_edTel_keyno[n]->setMaxLength(14);
        m_cbDcs[n] = new QCheckBox(gbLines);
        m_cbDcs[n]->setObjectName(nm("cbDcs"));
        lines->addWidget(new QLabel(QString::number(n), gbLines), n, 0);
        lines->addWidget(m_edTel_title[n], n, 1);
        lines->addWidget(m_edTel_no[n], n, 2);
        lines->addWidget(m_edTel_pwd[n], n, 3);
        lines->addWidget(m_edTel_keyno[n], n, 4);
        lines->addWidget(m_cbDcs[n], n, 5);
        for (QLineEdit *e : {m_edTel_title[n], m_edTel_no[n], m_edTel_pwd[n], m_edTel_keyno[n]})
            nextComponentOn(e);
        QLineEdit *no = m_edTel_no[n];
        // Captures its own edit, so each row's lambda reformats only that row's number.
        connect(no, &QLineEdit::editingFinished, this, [no] { no->setText(format_phone(no->text())); });
    }
    lay->addWidget(gbLines);

    auto *ring = new QHBoxLayout;
    m_rbFirst_my = named(new QRadioButton(QStringLiteral("본인 전화 먼저 울림"), page), "rbFirst_my");
    m_rbFirst_you = named(new QRadioButton(QStringLiteral("상대방 전화 먼저 울림"), page), "rbFirst_you");
    m_cbPhoneview_lg = named(new QCheckBox(QStringLiteral("폰 이미지"), page), "cbPhoneview_lg");
    ring->addWidget(m_rbFirst_my);
    ring->addWidget(m_rbFirst_you);
    ring->addStretch(1);
    ring->addWidget(m_cbPhoneview_lg);
    lay->addLayout(ring);
    // Writes cti_phone_view into the shared state at once; see cbPhoneview_lgClick.
    onClick(m_cbPhoneview_lg, [this] { cbPhoneview_lgClick(); });
    lay->addStretch(1);
    return page;
}

QWidget *CtiConfigDialog::buildMoimstonePage()
{
    auto *page = named(new QWidget, "tsMoimstone");
    auto *lay = new QVBoxLayout(page);
    auto *form = new QGridLayout;
    m_edVoipip = edit(page, "edVoipip", 20);
    m_edVoipport = edit(page, "edVoipport", 20);
    m_edVoipid = edit(page, "edVoipid", 20);
    // Hidden, but formShow still fills it and save copies it back, so the stored id passes through
    // unchanged.
    m_edVoipid->hide();
    m_edVoippassword = edit(page, "edVoippassword", 20, true);
    m_sbSeek_moimstones = named(new QPushButton(QStringLiteral("폰 검색"), page), "sbSeek_moimstones");
    m_sbSeek_moimstones->setAutoDefault(false);
    form->addWidget(new QLabel(QStringLiteral("전화기 IP"), page), 0, 0);
    form->addWidget(m_edVoipip, 0, 1);
    form->addWidget(m_sbSeek_moimstones, 0, 2);
    form->addWidget(new QLabel(QStringLiteral("포트"), page), 1, 0);
    form->addWidget(m_edVoipport, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("비밀 번호"), page), 2, 0);
    form->addWidget(m_edVoippassword, 2, 1);
    m_edCfa_number = edit(page, "edCfa_number", 20);
    form->addWidget(new QLabel(QStringLiteral("착신 전환 번호"), page), 3, 0);
    form->addWidget(m_edCfa_number, 3, 1);
    lay->addLayout(form);
    connect(m_sbSeek_moimstones, &QPushButton::clicked, this, &CtiConfigDialog::sbSeek_moimstonesClick);

    auto *row = new QHBoxLayout;
    m_rgModel = radio_group(page, "rgModel", QStringLiteral("모델"), {QStringLiteral("기본"), QStringLiteral("녹취")},
                            &m_rgModelButtons, true);
    row->addWidget(m_rgModel);
    // An exclusive group, so checking one earpiece button unchecks the other.
    auto *earpiece = new QButtonGroup(page);
    m_sbHandset = named(new QToolButton(page), "sbHandset");
    m_sbHandset->setText(QStringLiteral("핸드셋"));
    m_sbHeadset = named(new QToolButton(page), "sbHeadset");
    m_sbHeadset->setText(QStringLiteral("헤드셋"));
    for (QToolButton *b : {m_sbHandset, m_sbHeadset}) {
        b->setCheckable(true);
        earpiece->addButton(b);
        row->addWidget(b);
    }
    row->addStretch(1);
    m_cbPhoneview = named(new QCheckBox(QStringLiteral("폰 이미지 보이기"), page), "cbPhoneview");
    row->addWidget(m_cbPhoneview);
    // Like the box on the m_tsLg page, this writes cti_phone_view into the shared state directly.
    onClick(m_cbPhoneview, [this] { cbPhoneviewClick(); });
    lay->addLayout(row);

    auto *gbVolume = named(new QGroupBox(QStringLiteral("볼륨 / 마이크"), page), "gbVolume");
    auto *vol = new QGridLayout(gbVolume);
    for (int i = 0; i < 7; ++i) {
        auto *s = named(new QSlider(Qt::Horizontal, gbVolume), kSliderNames[i]);
        // The telephone takes levels 0 to 15 (the stored bytes default to 8).
        s->setRange(0, 15);
        s->setSingleStep(1);
        s->setPageStep(1);
        s->setTickPosition(QSlider::TicksBelow);
        m_sliders[std::size_t(i)] = s;
        auto *value = new QLabel(gbVolume);
        value->setMinimumWidth(20);
        // The number beside each slider follows its value, including values set by formShow.
        connect(s, &QSlider::valueChanged, value, [value](int v) { value->setNum(v); });
        vol->addWidget(new QLabel(QString::fromUtf8(kSliderCaptions[i]), gbVolume), i, 0);
        vol->addWidget(s, i, 1);
        vol->addWidget(value, i, 2);
    }
    lay->addWidget(gbVolume);
    lay->addStretch(1);
    return page;
}

QWidget *CtiConfigDialog::buildMypbxPage()
{
    auto *page = named(new QWidget, "tsMypbx");
    auto *lay = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    m_edMypbxIp = edit(page, "edMypbxIp", 40);
    m_edMypbxport = edit(page, "edMypbxport", 20);
    m_edMypbxId = edit(page, "edMypbxId", 20);
    m_edMypbxPassword = edit(page, "edMypbxPassword", 20, true);
    form->addRow(QStringLiteral("IP-PBX 주소"), m_edMypbxIp);
    form->addRow(QStringLiteral("포트"), m_edMypbxport);
    form->addRow(QStringLiteral("사용자"), m_edMypbxId);
    form->addRow(QStringLiteral("비밀 번호"), m_edMypbxPassword);
    lay->addLayout(form);

    // Shown only to the master; formShow sets its visibility from m_master.
    m_pnMypbx_info = named(new QGroupBox(QStringLiteral("녹취 자료 (FTP)"), page), "pnMypbx_info");
    auto *ftp = new QFormLayout(m_pnMypbx_info);
    m_edMypbxFtpPort = edit(m_pnMypbx_info, "edMypbxFtpPort", 20);
    m_edMypbxFtpId = edit(m_pnMypbx_info, "edMypbxFtpId", 20);
    m_edMypbxFtpPassword = edit(m_pnMypbx_info, "edMypbxFtpPassword", 20, true);
    ftp->addRow(QStringLiteral("FTP 포트"), m_edMypbxFtpPort);
    ftp->addRow(QStringLiteral("FTP 사용자"), m_edMypbxFtpId);
    ftp->addRow(QStringLiteral("FTP 비밀 번호"), m_edMypbxFtpPassword);
    lay->addWidget(m_pnMypbx_info);
    lay->addStretch(1);
    return page;
}

QWidget *CtiConfigDialog::buildRecordPage()
{
    auto *page = named(new QWidget, "tsRecord");
    auto *lay = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    m_cbAutorecording = named(new QCheckBox(QStringLiteral("통화 시작시 자동 녹취"), page), "cbAutorecording");
    m_cbSkiptime = named(new QComboBox(page), "cbSkiptime");
    for (const char *t : kSkipTimes)
        m_cbSkiptime->addItem(QString::fromLatin1(t));
    top->addWidget(m_cbAutorecording);
    top->addWidget(m_cbSkiptime);
    top->addWidget(new QLabel(QStringLiteral("(초) 후"), page));
    top->addStretch(1);
    lay->addLayout(top);
    onClick(m_cbAutorecording, [this] { cbAutorecordingClick(); });

    m_cbMydowndelete = named(new QCheckBox(QStringLiteral("녹취자료 다운 받은 후 원본자료(Server 측) 삭제 ( IP-PBX "
                                                          "모델만 적용)"),
                                           page),
                             "cbMydowndelete");
    // Disabled, yet formShow checks it from cti_download_delete and save stores its state.
    m_cbMydowndelete->setEnabled(false);
    lay->addWidget(m_cbMydowndelete);

    auto *path = new QHBoxLayout;
    m_edRecpath = edit(page, "edRecpath", 254);
    m_sbRecpath = named(new QToolButton(page), "sbRecpath");
    m_sbRecpath->setText(QStringLiteral("..."));
    path->addWidget(new QLabel(QStringLiteral("저장 폴더"), page));
    path->addWidget(m_edRecpath, 1);
    path->addWidget(m_sbRecpath);
    lay->addLayout(path);
    connect(m_sbRecpath, &QToolButton::clicked, this, &CtiConfigDialog::sbRecpathClick);

    auto *where = new QHBoxLayout;
    m_rbNetdir = named(new QRadioButton(QStringLiteral("네트워크 공유 폴더에 저장"), page), "rbNetdir");
    m_rbFtpdir = named(new QRadioButton(QStringLiteral("원격지 서버에  저장"), page), "rbFtpdir");
    where->addWidget(m_rbNetdir);
    where->addWidget(m_rbFtpdir);
    where->addStretch(1);
    lay->addLayout(where);
    // Both radios share rbNetdirClick, which shows the FTP fields whenever the sender isn't the
    // network-folder radio.
    onClick(m_rbNetdir, [this] { rbNetdirClick(m_rbNetdir); });
    onClick(m_rbFtpdir, [this] { rbNetdirClick(m_rbFtpdir); });

    m_pnFtpdir = named(new QWidget(page), "pnFtpdir");
    auto *ftp = new QGridLayout(m_pnFtpdir);
    ftp->setContentsMargins(0, 0, 0, 0);
    m_edFtpdir_ip = edit(m_pnFtpdir, "edFtpdir_ip", 40);
    m_edFtpdir_port = edit(m_pnFtpdir, "edFtpdir_port", 20);
    m_edFtpdir_id = edit(m_pnFtpdir, "edFtpdir_id", 20);
    m_edFtpdir_pwd = edit(m_pnFtpdir, "edFtpdir_pwd", 20, true);
    m_edFtpdir_url = edit(m_pnFtpdir, "edFtpdir_url", 80);
    ftp->addWidget(new QLabel(QStringLiteral("서버"), m_pnFtpdir), 0, 0);
    ftp->addWidget(m_edFtpdir_ip, 0, 1);
    ftp->addWidget(new QLabel(QStringLiteral("포트"), m_pnFtpdir), 0, 2);
    ftp->addWidget(m_edFtpdir_port, 0, 3);
    ftp->addWidget(new QLabel(QStringLiteral("사용자"), m_pnFtpdir), 1, 0);
    ftp->addWidget(m_edFtpdir_id, 1, 1);
    ftp->addWidget(new QLabel(QStringLiteral("비밀 번호"), m_pnFtpdir), 1, 2);
    ftp->addWidget(m_edFtpdir_pwd, 1, 3);
    ftp->addWidget(new QLabel(QStringLiteral("URL"), m_pnFtpdir), 2, 0);
    ftp->addWidget(m_edFtpdir_url, 2, 1, 1, 3);
    for (QLineEdit *e : {m_edFtpdir_ip, m_edFtpdir_port, m_edFtpdir_id, m_edFtpdir_pwd, m_edFtpdir_url})
        nextComponentOn(e);
    lay->addWidget(m_pnFtpdir);

    auto *player = new QHBoxLayout;
    m_sbPlayer = named(new QToolButton(page), "sbPlayer");
    m_sbPlayer->setText(QStringLiteral("플레이어"));
    m_labPlayer = named(new QLabel(page), "labPlayer");
    m_labPlayer->setFrameShape(QFrame::StyledPanel);
    player->addWidget(m_sbPlayer);
    player->addWidget(m_labPlayer, 1);
    lay->addLayout(player);
    connect(m_sbPlayer, &QToolButton::clicked, this, &CtiConfigDialog::sbPlayerClick);

    // Filled by formShow from rec_license.txt in the system folder when that file exists.
    m_mmRecord_checkup = named(new QPlainTextEdit(page), "mmRecord_checkup");
    m_mmRecord_checkup->setReadOnly(true);
    lay->addWidget(m_mmRecord_checkup, 1);
    m_cbRecord_checkup =
        named(new QCheckBox(QStringLiteral("통화녹음 주의/ 안내사항을 확인하였습니다."), page), "cbRecord_checkup");
    lay->addWidget(m_cbRecord_checkup);
    return page;
}

QWidget *CtiConfigDialog::buildPhoneListPage()
{
    auto *page = named(new QWidget, "tsPhonelist");
    auto *lay = new QVBoxLayout(page);
    m_rdgCti = named(new DataGrid(page), "rdgCti");
    // The grid shows the record set's rows. The two FieldLineEdits below are bound to the same set
    // and edit its current row.
    m_rdgCti->setRecordSet(m_fqrPhonelist);
    m_rdgCti->gridModel()->setColumns({{QStringLiteral("PHONENUM"), QStringLiteral("전화 번호"), 130},
                                       {QStringLiteral("TITLE"), QStringLiteral("표시 내용"), 170},
                                       {QStringLiteral("ACTIONPHONES"), QStringLiteral("응답 폰번호"), 130},
                                       {QStringLiteral("DOC"), QStringLiteral("적요"), 140}});
    // No editing in the grid itself; rows change only through the bound edits and the buttons
    // below.
    m_rdgCti->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rdgCti->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setup_grid(m_rdgCti);
    // Sets the widths of the first three columns explicitly; the last column stretches to fill the
    // rest.
    const int widths[] = {130, 170, 130};
    for (int i = 0; i < 3; ++i)
        m_rdgCti->setColumnWidth(i, widths[i]);
    m_rdgCti->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(m_rdgCti, 1);

    auto *form = new QGridLayout;
    m_dbePhone = named(new FieldLineEdit(page), "dbePhone");
    m_dbePhone->bind(m_fqrPhonelist, QStringLiteral("PHONENUM"));
    m_dbePhone->setMaxLength(19);
    m_dbeCalltitle = named(new FieldLineEdit(page), "dbeCalltitle");
    m_dbeCalltitle->bind(m_fqrPhonelist, QStringLiteral("TITLE"));
    m_dbeCalltitle->setMaxLength(61);
    nextComponentOn(m_dbePhone);
    nextComponentOn(m_dbeCalltitle);
    form->addWidget(new QLabel(QStringLiteral("전화 번호"), page), 0, 0);
    form->addWidget(m_dbePhone, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("표시 내용"), page), 1, 0);
    form->addWidget(m_dbeCalltitle, 1, 1);
    lay->addLayout(form);

    auto *buttons = new QHBoxLayout;
    // Has no text yet; setPhoneListButtons gives it text and icon and switches it between new and
    // cancel.
    m_bcmdAppend = named(new QPushButton(page), "bcmdAppend");
    m_bcmdDelete = named(new QPushButton(QStringLiteral("삭 제"), page), "bcmdDelete");
    m_bcmdSave2 = named(new QPushButton(QStringLiteral("저 장"), page), "bcmdSave2");
    for (QPushButton *b : {m_bcmdAppend, m_bcmdDelete, m_bcmdSave2}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    lay->addLayout(buttons);
    connect(m_bcmdAppend, &QPushButton::clicked, this, &CtiConfigDialog::bcmdAppendClick);
    connect(m_bcmdDelete, &QPushButton::clicked, this, &CtiConfigDialog::bcmdDeleteClick);
    connect(m_bcmdSave2, &QPushButton::clicked, this, &CtiConfigDialog::bcmdSave2Click);
    return page;
}

QWidget *CtiConfigDialog::buildEtcPage()
{
    auto *page = named(new QWidget, "tsEtc");
    auto *lay = new QVBoxLayout(page);

    auto *gbFont = named(new QGroupBox(QStringLiteral("발신자 표시 글꼴"), page), "gbFont");
    auto *fonts = new QGridLayout(gbFont);
    m_view_main_fontname = named(new QFontComboBox(gbFont), "view_main_fontname");
    m_view_main_fontsize = named(new QComboBox(gbFont), "view_main_fontsize");
    // Sizes run from 10 to 40 for the number and from 6 to 20 for the line title. All four combos
    // are editable, so any text can be typed, and validateInputs checks the sizes on save.
    for (int s = 10; s <= 40; ++s)
        m_view_main_fontsize->addItem(QString::number(s));
    m_view_main_fontbold = named(new QCheckBox(QStringLiteral("강조(굵게)"), gbFont), "view_main_fontbold");
    m_view_sub_fontname = named(new QFontComboBox(gbFont), "view_sub_fontname");
    m_view_sub_fontsize = named(new QComboBox(gbFont), "view_sub_fontsize");
    for (int s = 6; s <= 20; ++s)
        m_view_sub_fontsize->addItem(QString::number(s));
    m_view_sub_fontbold = named(new QCheckBox(QStringLiteral("강조(굵게)"), gbFont), "view_sub_fontbold");
    // QFontComboBox derives from QComboBox, so the casts let all four combos share one loop.
    for (QComboBox *c : {static_cast<QComboBox *>(m_view_main_fontname), m_view_main_fontsize,
                         static_cast<QComboBox *>(m_view_sub_fontname), m_view_sub_fontsize})
        c->setEditable(true);
    fonts->addWidget(new QLabel(QStringLiteral("전화 번호"), gbFont), 0, 0);
    fonts->addWidget(m_view_main_fontname, 0, 1);
    fonts->addWidget(m_view_main_fontsize, 0, 2);
    fonts->addWidget(m_view_main_fontbold, 0, 3);
    fonts->addWidget(new QLabel(QStringLiteral("회선 제목"), gbFont), 1, 0);
    fonts->addWidget(m_view_sub_fontname, 1, 1);
    fonts->addWidget(m_view_sub_fontsize, 1, 2);
    fonts->addWidget(m_view_sub_fontbold, 1, 3);
    // Sample texts that fontPreviewChange renders in the chosen fonts.
    m_mmledTel = named(new QLabel(QStringLiteral("010 ) 012-3456"), gbFont), "mmledTel");
    m_labTrunknumtitle = named(new QLabel(QStringLiteral("[대표번호] 02 ) 123-4567"), gbFont), "labTrunknumtitle");
    m_mmledTel->setMinimumHeight(60);
    fonts->addWidget(m_mmledTel, 2, 0, 1, 4);
    fonts->addWidget(m_labTrunknumtitle, 3, 0, 1, 4);
    lay->addWidget(gbFont);
    // Any change of family, size or bold redraws both previews.
    for (QComboBox *c : {static_cast<QComboBox *>(m_view_main_fontname), m_view_main_fontsize,
                         static_cast<QComboBox *>(m_view_sub_fontname), m_view_sub_fontsize})
        connect(c, &QComboBox::currentTextChanged, this, &CtiConfigDialog::fontPreviewChange);
    for (QCheckBox *b : {m_view_main_fontbold, m_view_sub_fontbold})
        connect(b, &QCheckBox::toggled, this, &CtiConfigDialog::fontPreviewChange);

    auto *row = new QHBoxLayout;
    // Ids 0 to 2 of this group are the stored cti_popup_mode; ids 0 and 1 of the next group are
    // the stored maninfo_mode.
    m_rgPopup_mode = radio_group(page, "rgPopup_mode", QStringLiteral("발신자 확인 팝업창 보기"),
                                 {QStringLiteral("팝업창 띄우지 않음"), QStringLiteral("팝업창 항상 띄움"),
                                  QStringLiteral("메인창이 숨겨져 있을때만 보임")},
                                 &m_rgPopup_modeButtons);
    m_rgManinfo = radio_group(page, "rgManinfo", QStringLiteral("발신자 확인"),
                              {QStringLiteral("기본정보->상세정보"), QStringLiteral("상세정보")}, &m_rgManinfoButtons);
    row->addWidget(m_rgPopup_mode);
    row->addWidget(m_rgManinfo);
    lay->addLayout(row);

    auto *times = new QHBoxLayout;
    m_cbViewtimes = named(new QComboBox(page), "cbViewtimes");
    for (const char *t : kViewTimes)
        m_cbViewtimes->addItem(QString::fromLatin1(t));
    times->addWidget(new QLabel(QStringLiteral("팝업창 보이는 시간"), page));
    times->addWidget(m_cbViewtimes);
    times->addWidget(new QLabel(QStringLiteral("(초)"), page));
    times->addStretch(1);
    lay->addLayout(times);
    lay->addStretch(1);
    return page;
}

// ---------------------------------------------------------------- helpers

void CtiConfigDialog::onClick(QAbstractButton *button, std::function<void()> handler)
{
    // The handler is kept per button so that setCheckedByCode can run it when code changes the
    // button, because setChecked doesn't emit clicked. A second call for the same button replaces
    // the stored handler, while both connections remain.
    m_clickHandlers.insert(button, handler);
    connect(button, &QAbstractButton::clicked, this, [handler] { handler(); });
}

void CtiConfigDialog::setCheckedByCode(QAbstractButton *button, bool on)
{
    // A button already in the wanted state is left alone, and no handler runs.
    if (!button || button->isChecked() == on)
        return;
    button->setChecked(on);
    // Unchecking a radio runs no handler. A radio being checked, or a checkbox changed either way,
    // runs its click handler. For example, checking m_cbCtiipauto runs cbCtiipautoClick, which
    // clears m_cbCtipublic and m_cbSavectiinfo.
    if (qobject_cast<QRadioButton *>(button) && !on)
        return;
    const auto it = m_clickHandlers.constFind(button);
    if (it != m_clickHandlers.constEnd())
        it.value()();
}

void CtiConfigDialog::nextComponentOn(QWidget *w)
{
    // The dialog becomes the widget's event filter, so eventFilter sees that widget's key presses
    // first.
    w->installEventFilter(this);
}

bool CtiConfigDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in an entry field moves on to the next control.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The key is consumed even when there is no next widget, so Return in a filtered field
            // doesn't reach the dialog.
            if (auto *w = qobject_cast<QWidget *>(watched)) {
                if (QWidget *next = w->nextInFocusChain())
                    next->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

int CtiConfigDialog::pageIndex(QWidget *page) const
{
    // Returns -1 when the page isn't in the tab widget.
    return m_pcCticonfig->indexOf(page);
}

void CtiConfigDialog::showError(const QString &text)
{
    show_message(this, text, QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
}

// ---------------------------------------------------------------- showing

void CtiConfigDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show centers the dialog on the owner's window and loads the settings; later
    // shows keep what the user has entered.
    if (!m_shown) {
        m_shown = true;
        if (QWidget *owner = parentWidget()) {
            const QRect g = owner->window()->frameGeometry();
            // Puts the dialog's center on the owner's frame center. For a frame centered at (800,
            // 450) and a 640×560 dialog, rect().center() is (319, 279), so the dialog moves to
            // (481, 171).
            move(g.center() - rect().center());
        }
        formShow();
    }
}

void CtiConfigDialog::formShow()
{
    // Works on the shared record: load_cti_settings refills m_state.cti and m_state.outsideLines
    // in place before any control is set.
    CtiSettings &cti = m_state.cti;
    // 1. The settings as the file holds them now.
    const QPoint ownerPos = parentWidget() ? parentWidget()->window()->pos() : QPoint();
    QString error;
    // A failed load is logged only while the database is open; the controls are then filled from
    // whatever the record holds.
    if (!load_cti_settings(cti, m_state.outsideLines, m_db, m_user, ownerPos, &error) && m_db.isOpen())
        qWarning("telephony settings: %s", qPrintable(error));

    // 2.
    m_labModel->setText(cti.cti_device_in_model);
    const QString license = system_path(QStringLiteral("rec_license.txt"));
    if (QFileInfo(license).isFile())
        m_mmRecord_checkup->setPlainText(read_text_file(license));

    // 3.
    m_combPort->clear();
    // When m_systemPortsSet is true, m_systemPorts replaces the system's port list. cti_port_items
    // builds the entries from that list and the stored port, which is then selected by text.
    m_combPort->addItems(cti_port_items(m_systemPortsSet ? m_systemPorts : system_serial_ports(), cti.com_port));
    select_text(m_combPort, cti.com_port);
    // A stored area code found in the list is selected. One that isn't found gives index -1 and an
    // empty field. An empty code selects the blank first entry and clears the text.
    if (!cti.cti_ddd.isEmpty()) {
        const int i = m_cbDdd->findText(cti.cti_ddd);
        m_cbDdd->setCurrentIndex(i);
        if (i < 0)
            m_cbDdd->setEditText(QString());
    } else {
        m_cbDdd->setCurrentIndex(0);
        m_cbDdd->setEditText(QString());
    }
    m_edTel_middle->setText(cti.cti_intel_middle);
    m_edTel_tail->setText(cti.cti_intel_tail);

    // 4. The extension of the user's row wins over the file's.
    if (m_user.KPHONE.size() < 3) {
        // An extension of fewer than three characters, such as "12", counts as none: the file's
        // value is shown and stays editable. An extension such as "201" is shown read-only
        // instead.
        m_edKeyphoneno->setText(cti.cti_keyphoneno);
        m_edKeyphoneno->setReadOnly(false);
    } else {
        m_edKeyphoneno->setText(m_user.KPHONE);
        m_edKeyphoneno->setReadOnly(true);
    }

    // 5.
    m_edPrenum->setText(cti.cti_prenum);
    // A stored mode outside the group's ids clears the group, through set_item_index.
    set_item_index(m_rgPopup_modeButtons, cti.cti_popup_mode);
    select_text(m_cbViewtimes, QString::number(cti.view_time));
    m_edRecpath->setText(cti.rec_path);
    m_labPlayer->setText(cti.cti_rec_player);
    m_edCallme->setText(cti.cti_callme);
    set_item_index(m_rgManinfoButtons, cti.maninfo_mode);
    set_item_index(m_gbCidmodeButtons, cti.cti_keyphone_cid_mode);

    // 6.
    m_chosenKind = cti.device_offset;
    // m_loadedKind keeps the kind read from the file, while m_chosenKind follows the radio
    // buttons; save hands both to cti_save_warning.
    m_loadedKind = cti.device_offset;
    // A kind is shown by its radio only when it indexes m_kindButtons and a button exists there,
    // as for 13. A kind such as 7 or -1 is shown by name and number in m_labKind instead.
    const bool hasButton = m_chosenKind >= 0 && m_chosenKind < int(m_kindButtons.size())
                           && m_kindButtons[std::size_t(m_chosenKind)];
    if (hasButton) {
        // Checking the radio replays rbNoneClick, which lays out the tabs for that kind and clears
        // m_labKind.
        setCheckedByCode(m_kindButtons[std::size_t(m_chosenKind)], true);
        m_labKind->clear();
    } else {
        m_labKind->setText(QStringLiteral("현재 설정된 장치: %1 (%2)")
                               .arg(device_kind_name(m_chosenKind))
                               .arg(m_chosenKind));
    }
    // The automatic port search is offered for kinds 3 and 4 only.
    m_sbSeekport->setVisible(m_chosenKind == 3 || m_chosenKind == 4);

    // 7.
    setCheckedByCode(m_cbAutorun, cti.autorun != 0);
    setCheckedByCode(m_cbAutorecording, cti.auto_recording != 0);
    setCheckedByCode(m_cbMydowndelete, cti.cti_download_delete != 0);
    select_text(m_cbSkiptime, cti.voip_moimstone_auto_recording_skiptime);
    setCheckedByCode(m_cbRecord_checkup, cti.cti_use_record != 0);

    // 8. A box that starts with the program needs a port.
    if (cti.device_offset != 0 && m_cbAutorun->isChecked() && port_preselect_allowed()) {
        // If nothing or the first entry is selected, COM1 is chosen; otherwise the stored port is
        // selected again. If COM1 is not in the list, select_text leaves no selection.
        if (m_combPort->currentIndex() <= 0)
            select_text(m_combPort, QStringLiteral("COM1"));
        else
            select_text(m_combPort, cti.com_port);
    }

    // 9.
    setCheckedByCode(m_cbInsound, cti.cti_connect_sound == 1);
    m_labInsound_found->setText(cti.cti_connect_sound_file);
    m_labInsound_notfound->setText(cti.cti_connect_sound_file2);
    // Public is applied first, then auto-connect. If both are stored as 1, the auto-connect
    // handler unchecks public and m_cbSavectiinfo, so auto-connect wins.
    setCheckedByCode(m_cbCtipublic, cti.is_public == 1);
    setCheckedByCode(m_cbCtiipauto, cti.is_autoip == 1);
    setCheckedByCode(m_cbIn2inskip, cti.cti_is_in2in_skip == 1);

    // 10.
    m_edCtimainip->setText(cti.main_ip);
    m_edCtimainport->setText(QString::number(cti.main_port));
    m_edLgip->setText(cti.cti_lg_ip);
    m_edLg070id->setText(cti.cti_lg_070id);
    m_edLgid->setText(cti.cti_lg_id);
    m_edLgpwd->setText(cti.cti_lg_pwd);
    if (cti.cti_remotecall_firstring != 0)
        setCheckedByCode(m_rbFirst_you, true);
    else
        setCheckedByCode(m_rbFirst_my, true);
    m_edMypbxIp->setText(cti.cti_mypbx_ip);
    m_edMypbxport->setText(QString::number(cti.cti_mypbx_port));
    m_edMypbxId->setText(cti.cti_mypbx_id);
    m_edMypbxPassword->setText(cti.cti_mypbx_pwd);
    m_edMypbxFtpPort->setText(QString::number(cti.cti_mypbx_ftp_port));
    m_edMypbxFtpId->setText(cti.cti_mypbx_ftp_id);
    m_edMypbxFtpPassword->setText(cti.cti_mypbx_ftp_pwd);

    // 11.
    m_view_main_fontname->setCurrentFont(QFont(cti.view_main_fontname));
    // setEditText afterwards shows the stored family name itself, whatever entry setCurrentFont
    // selected.
    m_view_main_fontname->setEditText(cti.view_main_fontname);
    m_view_main_fontsize->setEditText(QString::number(cti.view_main_fontsize));
    setCheckedByCode(m_view_main_fontbold, cti.view_main_fontbold == 1);
    m_view_sub_fontname->setCurrentFont(QFont(cti.view_sub_fontname));
    m_view_sub_fontname->setEditText(cti.view_sub_fontname);
    m_view_sub_fontsize->setEditText(QString::number(cti.view_sub_fontsize));
    setCheckedByCode(m_view_sub_fontbold, cti.view_sub_fontbold == 1);
    // The combos and boxes already redraw the preview when they change; this call covers the case
    // where none of them changed.
    fontPreviewChange();

    // 12.
    m_labMyip->setText(QStringLiteral("내 IP : %1").arg(local_ip_address()));
    // Runs after m_cbCtiipauto is set, because device_tabs reads it. It may check m_cbAutorun or
    // m_cbSavectiinfo for the kind.
    showDeviceTabs(cti.device_offset);
    // Applied after showDeviceTabs and the auto-connect handler, so the stored is_info_save
    // decides this box last.
    setCheckedByCode(m_cbSavectiinfo, cti.is_info_save == 1);

    // 13.
    m_pnMypbx_info->setVisible(m_master);

    // 14.
    m_edVoipip->setText(cti.voip_moimstone_ip);
    m_edVoipport->setText(cti.voip_moimstone_port);
    m_edVoipid->setText(cti.voip_moimstone_id);
    m_edVoippassword->setText(cti.voip_moimstone_password);
    set_item_index(m_rgModelButtons, cti.voip_moimstone_model);
    for (int i = 0; i < 7; ++i)
        m_sliders[std::size_t(i)]->setValue(int(cti.*kSliderFields[i]));
    m_edCfa_number->setText(cti.voip_moimstone_cfa_number);
    if (cti.voip_ftp_upload_mode != 0)
        setCheckedByCode(m_rbFtpdir, true);
    else
        setCheckedByCode(m_rbNetdir, true);
    // Set directly as well, because a radio that is already checked runs no handler and would
    // leave the panel's visibility as it was.
    m_pnFtpdir->setVisible(m_rbFtpdir->isChecked());
    m_edFtpdir_ip->setText(cti.voip_ftp_upload_domain);
    m_edFtpdir_port->setText(cti.voip_ftp_upload_port);
    m_edFtpdir_id->setText(cti.voip_ftp_upload_id);
    m_edFtpdir_pwd->setText(cti.voip_ftp_upload_password);
    m_edFtpdir_url->setText(cti.voip_ftp_upload_url);
    setCheckedByCode(m_cbPhoneview, cti.cti_phone_view == 1);
    // An earpiece mode starting with 'E' selects the headset; anything else, including an empty
    // text, selects the handset.
    if (cti.voip_moimstone_earpiece_mode.startsWith(QLatin1Char('E')))
        m_sbHeadset->setChecked(true);
    else
        m_sbHandset->setChecked(true);

    // 15.
    for (int n = 1; n <= 5; ++n) {
        // Title, number, password and extension come from EXT1TITLE, EXT1GUBUN, EXT1DOC and DOC;
        // any nonzero EXT1NUM checks the DCS box.
        const OutsideLine &line = m_state.outsideLines[std::size_t(n)];
        m_edTel_title[n]->setText(line.EXT1TITLE);
        m_edTel_no[n]->setText(line.EXT1GUBUN);
        m_edTel_pwd[n]->setText(line.EXT1DOC);
        m_edTel_keyno[n]->setText(line.DOC);
        setCheckedByCode(m_cbDcs[n], line.EXT1NUM != 0);
    }

    // The telephone list is the first page, shown with its rows.
    if (m_pcCticonfig->isTabVisible(pageIndex(m_tsPhonelist))) {
        // If the list page is already current, setCurrentWidget emits nothing, so the change
        // handler is called directly to open the list.
        if (m_pcCticonfig->currentIndex() == pageIndex(m_tsPhonelist))
            pcCticonfigChange(pageIndex(m_tsPhonelist));
        else
            m_pcCticonfig->setCurrentWidget(m_tsPhonelist);
    }
}

void CtiConfigDialog::showDeviceTabs(int kind)
{
    // This is also how a radio click records the chosen kind that save stores.
    m_chosenKind = kind;
    m_pcCticonfig->setTabVisible(pageIndex(m_tsPhonelist), true);
    // device_tabs decides which pages and controls apply, from the kind, the auto-connect box and
    // the server's device kind. The list tab is made visible first and then set to the decided
    // value.
    const DeviceTabs t = device_tabs(kind, m_cbCtiipauto->isChecked(), m_state.serverDeviceKind);
    m_pcCticonfig->setTabVisible(pageIndex(m_tsLg), t.lg);
    m_pcCticonfig->setTabVisible(pageIndex(m_tsMoimstone), t.moimstone);
    m_pcCticonfig->setTabVisible(pageIndex(m_tsMypbx), t.mypbx);
    m_pcCticonfig->setTabVisible(pageIndex(m_tsRecord), t.recording);
    m_pcCticonfig->setTabVisible(pageIndex(m_tsPhonelist), t.phoneList);
    m_gbPort->setVisible(t.portGroup);
    m_sbSeekport->setVisible(kind == 3 || kind == 4);
    m_cbIn2inskip->setVisible(t.in2inSkip);
    // These can only check the boxes; a kind that doesn't call for them leaves the boxes as they
    // were.
    if (t.checkAutorun)
        setCheckedByCode(m_cbAutorun, true);
    if (t.checkSavectiinfo)
        setCheckedByCode(m_cbSavectiinfo, true);
}

// ---------------------------------------------------------------- saving

bool CtiConfigDialog::validateInputs(QString *message, QWidget **focus)
{
    // The checks run in order and stop at the first failure, which sets the message and the
    // control to focus.
    bool ok = false;
    for (QComboBox *size : {m_view_main_fontsize, m_view_sub_fontsize}) {
        const int value = size->currentText().trimmed().toInt(&ok);
        // "12" passes, while an empty text, "12pt" or "0" fails.
        if (!ok || value <= 0) {
            *message = QStringLiteral("글자 크기는 숫자로 입력해 주세요.\n[ %1 ]").arg(size->currentText());
            *focus = size;
            return false;
        }
    }
    // Fewer than three characters count as no port, so an empty field, "80" or "99" all become
    // 3060 before the check; "70000" and "30a0" are refused. bcmdSaveClick applies the same rule
    // when it stores the port.
    QString port = m_edCtimainport->text().trimmed();
    if (port.size() < 3)
        port = QStringLiteral("3060");
    const int portNumber = port.toInt(&ok);
    if (!ok || portNumber <= 0 || portNumber > 65535) {
        *message = QStringLiteral("포트 번호는 1 ~ 65535 사이의 숫자로 입력해 주세요.\n[ %1 ]").arg(port);
        *focus = m_edCtimainport;
        return false;
    }
    return true;
}

void CtiConfigDialog::bcmdSaveClick()
{
    // Every input is checked before anything is taken over, so a refused
    // input leaves the settings as they were.
    QString message;
    QWidget *focus = nullptr;
    if (!validateInputs(&message, &focus)) {
        showError(message);
        if (focus) {
            // Walks up from the failing control to the page that is a tab of m_pcCticonfig and
            // shows it. Switching pages runs the page handlers as a user's switch would, including
            // closing the phone list when that page is left.
            for (QWidget *p = focus->parentWidget(); p; p = p->parentWidget())
                if (m_pcCticonfig->indexOf(p) >= 0) {
                    m_pcCticonfig->setCurrentWidget(p);
                    break;
                }
            focus->setFocus();
        }
        return;
    }

    // 1. One warning at most; none stops the save.
    CtiSaveInputs in;
    in.autorun = m_cbAutorun->isChecked();
    in.loadedKind = m_loadedKind;
    in.chosenKind = m_chosenKind;
    in.lgPwd = m_edLgpwd->text();
    in.lg070id = m_edLg070id->text();
    in.lgId = m_edLgid->text();
    in.mypbxIp = m_edMypbxIp->text();
    in.mypbxPort = m_edMypbxport->text();
    in.mypbxId = m_edMypbxId->text();
    in.mypbxPassword = m_edMypbxPassword->text();
    in.voipIp = m_edVoipip->text();
    in.voipPort = m_edVoipport->text();
    in.voipPassword = m_edVoippassword->text();
    in.mainIp = m_edCtimainip->text();
    in.mainPort = m_edCtimainport->text();
    in.comPort = m_combPort->currentText();
    // cti_save_warning is given the loaded and chosen kinds together with the entered account,
    // address and port texts. The warning it picks is shown, and the save goes on regardless.
    const CtiSaveWarning warning = cti_save_warning(in);
    if (warning != CtiSaveWarning::None)
        show_message(this, cti_save_warning_text(warning), QStringLiteral("확인"), QMessageBox::Ok,
                     QMessageBox::Warning);

    // 2. The controls into a copy of the record.
    CtiSettings s = m_state.cti;
    // 0 when the first ring radio is checked; 1 when the other radio, or neither, is checked.
    s.cti_remotecall_firstring = m_rbFirst_my->isChecked() ? 0 : 1;
    s.com_port = m_combPort->currentText();
    s.cti_ddd = m_cbDdd->currentText();
    s.cti_intel_middle = m_edTel_middle->text();
    s.cti_intel_tail = m_edTel_tail->text().trimmed();
    s.cti_keyphoneno = m_edKeyphoneno->text();
    // item_index gives -1 for a group with nothing checked, and that -1 is stored as it is.
    s.maninfo_mode = item_index(m_rgManinfoButtons);
    s.cti_keyphone_cid_mode = item_index(m_gbCidmodeButtons);
    s.cti_popup_mode = item_index(m_rgPopup_modeButtons);
    // Takes the number at the start of the combo text, so "20" gives 20.
    s.view_time = leading_number(m_cbViewtimes->currentText());
    s.autorun = m_cbAutorun->isChecked() ? 1 : 0;
    s.auto_recording = m_cbAutorecording->isChecked() ? 1 : 0;
    s.cti_download_delete = m_cbMydowndelete->isChecked() ? 1 : 0;
    s.voip_moimstone_auto_recording_skiptime = m_cbSkiptime->currentText();
    s.cti_use_record = m_cbRecord_checkup->isChecked() ? 1 : 0;
    // The saved kind is m_chosenKind, not a radio state, so a kind without a button stays as
    // loaded unless a kind radio was clicked.
    s.device_offset = m_chosenKind;
    s.cti_connect_sound = m_cbInsound->isChecked() ? 1 : 0;
    s.cti_connect_sound_file = m_labInsound_found->text();
    s.cti_connect_sound_file2 = m_labInsound_notfound->text();
    s.rec_path = m_edRecpath->text();
    s.cti_rec_player = m_labPlayer->text();
    s.cti_prenum = m_edPrenum->text();
    s.cti_callme = m_edCallme->text();
    s.is_public = m_cbCtipublic->isChecked() ? 1 : 0;
    s.is_autoip = m_cbCtiipauto->isChecked() ? 1 : 0;
    s.is_info_save = m_cbSavectiinfo->isChecked() ? 1 : 0;
    s.cti_is_in2in_skip = m_cbIn2inskip->isChecked() ? 1 : 0;
    s.main_ip = m_edCtimainip->text();
    // Writes 3060 into the edit itself, so the field shows the port that is stored; validateInputs
    // already accepted the value under the same rule.
    if (m_edCtimainport->text().trimmed().size() < 3)
        m_edCtimainport->setText(QStringLiteral("3060"));
    s.main_port = m_edCtimainport->text().trimmed().toInt();
    // A model group with nothing selected stores 0.
    s.voip_moimstone_model = static_cast<qint8>(qMax(0, item_index(m_rgModelButtons)));
    for (int i = 0; i < 7; ++i)
        s.*kSliderFields[i] = static_cast<qint8>(m_sliders[std::size_t(i)]->value());
    s.voip_moimstone_ip = m_edVoipip->text();
    s.voip_moimstone_port = m_edVoipport->text();
    s.voip_moimstone_id = m_edVoipid->text();
    s.voip_moimstone_password = m_edVoippassword->text();
    s.voip_moimstone_cfa_number = m_edCfa_number->text();
    // 0 when the network-folder radio is checked; 1 when the FTP radio, or neither, is checked.
    s.voip_ftp_upload_mode = m_rbNetdir->isChecked() ? 0 : 1;
    s.voip_ftp_upload_domain = m_edFtpdir_ip->text();
    s.voip_ftp_upload_port = m_edFtpdir_port->text();
    s.voip_ftp_upload_id = m_edFtpdir_id->text();
    s.voip_ftp_upload_password = m_edFtpdir_pwd->text();
    s.voip_ftp_upload_url = m_edFtpdir_url->text();
    s.cti_lg_ip = m_edLgip->text();
    s.cti_lg_070id = m_edLg070id->text();
    s.cti_lg_id = m_edLgid->text();
    s.cti_lg_pwd = m_edLgpwd->text();
    s.cti_mypbx_ip = m_edMypbxIp->text();
    s.cti_mypbx_port = port_text_number(m_edMypbxport->text());
    s.cti_mypbx_id = m_edMypbxId->text();
    s.cti_mypbx_pwd = m_edMypbxPassword->text();
    s.cti_mypbx_ftp_port = port_text_number(m_edMypbxFtpPort->text());
    s.cti_mypbx_ftp_id = m_edMypbxFtpId->text();
    s.cti_mypbx_ftp_pwd = m_edMypbxFtpPassword->text();
    s.view_main_fontname = m_view_main_fontname->currentText();
    s.view_sub_fontname = m_view_sub_fontname->currentText();
    s.view_main_fontsize = m_view_main_fontsize->currentText().trimmed().toInt();
    s.view_sub_fontsize = m_view_sub_fontsize->currentText().trimmed().toInt();
    s.view_main_fontbold = m_view_main_fontbold->isChecked() ? 1 : 0;
    s.view_sub_fontbold = m_view_sub_fontbold->isChecked() ? 1 : 0;

    // 5. The outside lines go with the settings, in one save.
    OutsideLines lines = m_state.outsideLines;
    // The same mapping of rows 1 to 5 as in formShow, in the other direction.
    for (int n = 1; n <= 5; ++n) {
        OutsideLine &line = lines[std::size_t(n)];
        line.EXT1TITLE = m_edTel_title[n]->text();
        line.EXT1GUBUN = m_edTel_no[n]->text();
        line.EXT1DOC = m_edTel_pwd[n]->text();
        line.DOC = m_edTel_keyno[n]->text();
        line.EXT1NUM = m_cbDcs[n]->isChecked() ? 1 : 0;
    }

    // 3.
    QString error;
    // On failure, neither m_state nor the dialog changes: the message is shown and the dialog
    // stays open for another try.
    if (!save_cti_settings(s, lines, m_db, m_user, &error)) {
        showError(QStringLiteral("환경 설정을 저장하지 못했습니다.\n%1").arg(error));
        return;
    }
    // The shared state takes the new record and lines only after the save succeeded.
    m_state.cti = s;
    m_state.outsideLines = lines;

    // 4. The exchange profile of the installation, only for the master.
    if (m_master) {
        PbxDefaults profile;
        profile.mypbx_port = m_edMypbxport->text();
        profile.mypbx_id = m_edMypbxId->text();
        profile.mypbx_password = m_edMypbxPassword->text();
        profile.mypbx_ftp_port = m_edMypbxFtpPort->text();
        profile.mypbx_ftp_id = m_edMypbxFtpId->text();
        profile.mypbx_ftp_password = m_edMypbxFtpPassword->text();
        // A failure here is only reported; the settings are already saved, and the dialog still
        // closes as saved.
        if (!save_pbx_defaults(profile, &error))
            showError(QStringLiteral("IP-PBX 기본 설정 파일을 저장하지 못했습니다.\n%1").arg(error));
    }

    // 6.
    m_saved = true;
    // The callback set by the caller runs before the confirmation box; open_cti_config uses it to
    // set phone_config_pending.
    if (m_onSaved)
        m_onSaved();

    // 7.
    show_message(this, kCtiSavedText, QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Information);
    // accept goes through done, which settles and closes the phone list first.
    accept();
}

void CtiConfigDialog::bcmdCancelClick()
{
    reject();
}

// Every way out goes through here, including accept, reject, Escape and closing the window,
// because QDialog routes them all to done.
void CtiConfigDialog::done(int result)
{
    // A phone whose save can't be settled now keeps the dialog open.
    if (!end_edit(this, m_fqrPhonelist))
        return;
    // Closing the set before the base done means no list edit is left open when exec returns and
    // the dialog is destroyed.
    m_fqrPhonelist->close();
    QDialog::done(result);
}

// ---------------------------------------------------------------- device page

void CtiConfigDialog::rbNoneClick(QAbstractButton *sender)
{
    // Connected to every kind radio, not only rbNone; the kind comes from the "tag" property set
    // in buildDevicePage.
    showDeviceTabs(sender->property("tag").toInt());
    // Once a real button is picked, the note about a kind without a button is cleared.
    m_labKind->clear();
}

void CtiConfigDialog::sbSeekportClick()
{
    // Kind 0 means no device is chosen, so there is nothing to search for.
    if (m_chosenKind == 0) {
        showError(QStringLiteral("선택된 수신장치가 없습니다. [수신장치] 에서 장치를 먼져 선택해 주세요 "));
        return;
    }
    // The running link's incoming port is closed first and isn't reopened here.
    if (m_state.comPort && m_state.comPort->isOpen())
        m_state.comPort->close();
    // For any other kind, the port is closed and no search runs.
    if (m_chosenKind == 3 || m_chosenKind == 4)
        searchSerialPort();
}

void CtiConfigDialog::searchSerialPort()
{
    PortSearchWindow window(this);
    if (m_chosenKind == 3 || m_chosenKind == 4)
        window.setModelList(QString::fromLatin1(kSerialBoxModels));
    // The search window gets both the incoming and the outgoing port objects of the state.
    window.setBoxPorts({m_state.comPort, m_state.comPort_out});
    // An optional hook that can adjust the window before it runs.
    if (m_portSearchSetup)
        m_portSearchSetup(window);
    window.exec();
    // Only found() equal to 1 counts as success. A found port missing from the combo is added
    // before it is selected.
    if (window.found() == 1) {
        const QString port = window.foundPort();
        if (m_combPort->findText(port) < 0)
            m_combPort->addItem(port);
        select_text(m_combPort, port);
        // Written straight into m_state.cti, so the flag stays in the shared state even if the
        // dialog is cancelled; a save carries it through the record copy.
        m_state.cti.cti_is_memory = window.memoryFlag();
    }
}

void CtiConfigDialog::pickSound(QLabel *label, const QString &fallback)
{
    QString current = label->text();
    // An empty path, or one whose file no longer exists, starts the file dialog at the default
    // sound below the program folder.
    if (current.isEmpty() || !QFileInfo(current).isFile())
        current = program_relative_path(fallback);
    // A cancelled dialog returns an empty text, and the label keeps its path.
    const QString chosen = pick_open_file(this, QStringLiteral("연결 알림 사운드"), current, kSoundFilter);
    // The path is kept as chosen: file names are case-sensitive here.
    if (!chosen.isEmpty())
        label->setText(chosen);
}

void CtiConfigDialog::sbSound_findClick()
{
    pickSound(m_labInsound_found, QStringLiteral("System\\cti_dingdong_00.wav"));
}

void CtiConfigDialog::sbSound_notfindClick()
{
    pickSound(m_labInsound_notfound, QStringLiteral("System\\cti_bell_03.wav"));
}

void CtiConfigDialog::sbPlayerClick()
{
    QString current = m_labPlayer->text();
    // Without a usable current player, the file dialog starts in the program folder.
    if (current.isEmpty() || !QFileInfo(current).isFile())
        current = program_folder();
    const QString chosen = pick_open_file(this, QStringLiteral("사운드 플레이어"), current,
                                          QStringLiteral("사운드 플레이어 (*.exe *);;모든 파일 (*)"));
    if (!chosen.isEmpty())
        m_labPlayer->setText(chosen);
}

void CtiConfigDialog::sbRecpathClick()
{
    const QString chosen = pick_folder(this, QStringLiteral("녹취 자료 저장을 위한 폴더 선택"), m_edRecpath->text());
    // Cancelling the folder dialog leaves the field as it was.
    if (!chosen.isEmpty())
        m_edRecpath->setText(chosen);
}

void CtiConfigDialog::sbKtlineClick()
{
    // m_kindButtons[0] is the no-device radio; checking it runs rbNoneClick with kind 0.
    setCheckedByCode(m_kindButtons[0], true);
    setCheckedByCode(m_cbAutorun, true);
    m_sbSeekport->hide();
    // If the address is empty or auto-connect is off, auto-connect is turned on, which through its
    // handler clears the public and save-info boxes, and the address is set to the loopback
    // 127.0.0.1.
    if (m_edCtimainip->text().isEmpty() || !m_cbCtiipauto->isChecked()) {
        setCheckedByCode(m_cbCtiipauto, true);
        m_edCtimainip->setText(QStringLiteral("127.0.0.1"));
    }
    // A running server program is brought to the front; otherwise it is started.
    if (send_window_message(QStringLiteral("TfrmLinkmere"), MessageRestore))
        return;
    const QString program = QStringLiteral("Linkmere.exe");
    // The program is looked up and launched from the program folder, so that folder is entered
    // first. A missing program and a failed launch give the same error.
    enter_program_folder();
    if (find_sibling_program(program).isEmpty() || !launch_program(program, QStringList())) {
        showError(QStringLiteral("%1 프로그램을 찾을 수 없습니다.\n프로그램 폴더를 확인해 주세요. ").arg(program));
    }
}

namespace {

// The help pages are documents of the installation's System folder.
void open_help_page(QWidget *parent, const QString &file)
{
    const QString path = system_path(file);
    // A missing file and a failed open both show the full path in the message.
    if (!QFileInfo(path).isFile() || !open_document(path))
        show_message(parent, QStringLiteral("도움말 페이지를 찾을 수 없습니다.\n%1").arg(path),
                     QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
}

} // namespace

void CtiConfigDialog::sbKtcidinfoClick()
{
    open_help_page(this, QStringLiteral("help_cti_server.htm"));
}

void CtiConfigDialog::sbLginfoClick()
{
    open_help_page(this, QStringLiteral("help_lg_centrex.htm"));
}

void CtiConfigDialog::sbLgRegistClick()
{
    // Only a web address is opened; the setting comes from a file anyone
    // with access to the program folder can edit.
    const QUrl url(m_state.cti.lg_uplus_admin_url.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        showError(QStringLiteral("인터넷 전화 등록 페이지의 주소가 설정되어 있지 않습니다.\n(cti.ini [LG_INFO] "
                                 "lg_uplus_admin_url)"));
        return;
    }
    if (!open_document(url.toString()))
        showError(QStringLiteral("인터넷 전화 등록 페이지를 열 수 없습니다."));
}

void CtiConfigDialog::edLg070idChange()
{
    // Needs a password plus either the number or the extension; a password and an extension alone
    // turn autorun on. This handler doesn't turn autorun off.
    if (!m_edLgpwd->text().isEmpty() && (!m_edLg070id->text().isEmpty() || !m_edLgid->text().isEmpty()))
        setCheckedByCode(m_cbAutorun, true);
}

void CtiConfigDialog::cbPhoneviewClick()
{
    // Writes straight into m_state.cti, so the choice reaches the shared state at once, whether or
    // not the dialog is saved. pcCticonfigChange copies it into the other page's box when that
    // page is entered.
    m_state.cti.cti_phone_view = m_cbPhoneview->isChecked() ? 1 : 0;
}

void CtiConfigDialog::cbPhoneview_lgClick()
{
    m_state.cti.cti_phone_view = m_cbPhoneview_lg->isChecked() ? 1 : 0;
}

void CtiConfigDialog::sbSeek_moimstonesClick()
{
    // Without phone discovery, only a message is shown and the address must be typed.
    if (!has_phone_discovery()) {
        showError(QStringLiteral("전화기 검색 기능은 아직 사용할 수 없습니다.\n전화기의 IP 주소를 직접 입력해 주세요."));
        return;
    }
    // Passes the typed port; an empty optional means nothing was chosen, and the fields stay as
    // they were.
    const std::optional<FoundPhone> phone = open_phone_discovery(this, m_edVoipport->text());
    if (!phone)
        return;
    m_edVoipip->setText(phone->address);
    // The found phone's number goes into the extension field.
    m_edKeyphoneno->setText(phone->number);
}

// ---------------------------------------------------------------- basic and recording pages

void CtiConfigDialog::cbCtipublicClick()
{
    // Sharing the device and auto-connecting to another PC exclude each other; checking one clears
    // the other.
    if (m_cbCtipublic->isChecked())
        setCheckedByCode(m_cbCtiipauto, false);
}

void CtiConfigDialog::cbCtiipautoClick()
{
    if (m_cbCtiipauto->isChecked()) {
        setCheckedByCode(m_cbCtipublic, false);
        // Auto-connect also clears the save-info box.
        setCheckedByCode(m_cbSavectiinfo, false);
    }
}

void CtiConfigDialog::cbAutorecordingClick()
{
    // Auto recording without auto-connect turns the save-info box on; this handler doesn't clear
    // it.
    if (m_cbAutorecording->isChecked() && !m_cbCtiipauto->isChecked())
        setCheckedByCode(m_cbSavectiinfo, true);
}

void CtiConfigDialog::rbNetdirClick(QAbstractButton *sender)
{
    // The FTP fields are shown for any sender other than the network-folder radio.
    m_pnFtpdir->setVisible(sender != m_rbNetdir);
}

// ---------------------------------------------------------------- pages and the telephone list

void CtiConfigDialog::pcCticonfigChange(int index)
{
    QWidget *page = m_pcCticonfig->widget(index);
    // Entering the list page opens its rows. Entering either phone page copies cti_phone_view into
    // that page's box, since the other page's box may have changed it.
    if (page == m_tsPhonelist)
        openPhoneList();
    else if (page == m_tsLg)
        setCheckedByCode(m_cbPhoneview_lg, m_state.cti.cti_phone_view == 1);
    else if (page == m_tsMoimstone)
        setCheckedByCode(m_cbPhoneview, m_state.cti.cti_phone_view == 1);
}

void CtiConfigDialog::pcCticonfigChanging(int leaving)
{
    // Leaving the list drops a row that was not saved.
    if (m_pcCticonfig->widget(leaving) == m_tsPhonelist && m_fqrPhonelist->isOpen()) {
        // One whose save can't be settled now stays, and the list with it.
        if (end_edit(this, m_fqrPhonelist))
            m_fqrPhonelist->close();
    }
}

void CtiConfigDialog::openPhoneList()
{
    // An open list keeps its rows and position.
    if (m_fqrPhonelist->isOpen())
        return;
    // On failure the error is shown, and the buttons still follow whatever state the set reports.
    if (!m_fqrPhonelist->open(kPhoneListSelect))
        showError(m_fqrPhonelist->lastError());
    dsPhonelistStateChange(m_fqrPhonelist->state());
}

void CtiConfigDialog::dsPhonelistStateChange(RecordState state)
{
    // Edit and Insert count as editing; every other state counts as browsing.
    setPhoneListButtons(state == RecordState::Edit || state == RecordState::Insert ? 1 : 0);
}

void CtiConfigDialog::setPhoneListButtons(int editing)
{
    m_bcmdAppend->setEnabled(true);
    // The tag decides what bcmdAppendClick does: 1 cancels the pending row, 0 appends a new one.
    m_bcmdAppend->setProperty("tag", editing ? 1 : 0);
    if (editing) {
        m_bcmdAppend->setText(QStringLiteral("취 소"));
        m_bcmdAppend->setIcon(system_glyph(QStringLiteral("sb_undo_16x16.bmp")));
        m_bcmdDelete->setEnabled(false);
        m_bcmdSave2->setEnabled(true);
    } else {
        m_bcmdAppend->setText(QStringLiteral("신 규"));
        m_bcmdAppend->setIcon(system_glyph(QStringLiteral("sb_new_16x16.bmp")));
        m_bcmdDelete->setEnabled(true);
        m_bcmdSave2->setEnabled(false);
    }
}

void CtiConfigDialog::bcmdAppendClick()
{
    // In cancel mode, the pending row is handed to end_edit and no new row is made.
    if (m_bcmdAppend->property("tag").toInt() == 1) {
        end_edit(this, m_fqrPhonelist);
        return;
    }
    // The list page may not have opened the set yet, so it is opened here first.
    openPhoneList();
    // append runs the new-record handler, which fills OID, OFFICEID and USERID.
    if (!m_fqrPhonelist->append()) {
        showError(m_fqrPhonelist->lastError());
        return;
    }
    m_dbePhone->setFocus();
}

void CtiConfigDialog::bcmdDeleteClick()
{
    // The delete permission is checked only when no row is being edited.
    if (!m_fqrPhonelist->isEditing() && m_user.DELETEOK != 1) {
        showError(QStringLiteral("자료를 삭제할 권한이 없습니다."));
        return;
    }
    if (!ask_yes_no(this, QStringLiteral("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구할수 없습니다."),
                    QStringLiteral("확인")))
        return;
    // While a row is being edited, a confirmed answer goes to end_edit, and no stored row is
    // removed.
    if (m_fqrPhonelist->isEditing()) {
        end_edit(this, m_fqrPhonelist);
        return;
    }
    // With an empty list or no current row there is nothing to delete.
    if (m_fqrPhonelist->isEmpty() || m_fqrPhonelist->currentRow() < 0)
        return;
    if (!m_fqrPhonelist->remove())
        showError(m_fqrPhonelist->lastError());
}

void CtiConfigDialog::bcmdSave2Click()
{
    if (!m_fqrPhonelist->isEditing())
        return;
    // post runs the before-post check, which refuses without write permission and reformats the
    // number.
    if (!m_fqrPhonelist->post())
        showError(m_fqrPhonelist->lastError());
}

// ---------------------------------------------------------------- other page

void CtiConfigDialog::fontPreviewChange()
{
    // The main settings render m_mmledTel and the sub settings render m_labTrunknumtitle. A size
    // without a leading number keeps that label's current size.
    apply_preview_font(m_mmledTel, m_view_main_fontname->currentText(), m_view_main_fontsize->currentText(),
                       m_view_main_fontbold->isChecked());
    apply_preview_font(m_labTrunknumtitle, m_view_sub_fontname->currentText(), m_view_sub_fontsize->currentText(),
                       m_view_sub_fontbold->isChecked());
}

} // namespace quorvic

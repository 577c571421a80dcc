/*
 * Implements the messaging window: a member search panel on the left, and on the right tabs for
 * text, voice and fax sending, automatic notices, service settings and a result log. The
 * constructor builds every widget and sets start values through initComposer; the first show then
 * sets up the grid, callback numbers and member query through formShow. Each sending page's
 * widgets live in m_pages, indexed by ComposerPage. Recipients are list items that carry a name
 * and number in item roles, which recipients() reads back for a send. Closing waits while a send
 * or one of the window's modal dialogs runs. The openers at the end show the composer as a free
 * modal window or register it as a hosted view.
 */
#include "messaging/windows/message_composer.h"

#include "base/clock.h"
#include "base/codepage.h"
#include "base/phone_text.h"
#include "base/text_functions.h"
#include "data/data_module.h"
#include "data/login.h"
#include "data/record_set.h"
#include "messaging/composer_rules.h"
#include "messaging/messaging_state.h"
#include "messaging/recipient_items.h"
#include "messaging/send_activity.h"
#include "messaging/xroshot_send.h"
#include "messaging/windows/send_progress.h"
#include "messaging/voice_player.h"
#include "messaging/windows/found_numbers_dialog.h"
#include "messaging/windows/byte_length_validator.h"
#include "messaging/windows/byte_limited_memo.h"
#include "messaging/windows/composer_auto_page.h"
#include "shell/main_menu_actions.h"
#include "shell/main_window.h"
#include "shell/view_registry.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/grid_helpers.h"
#include "widgets/grid_model.h"
#include "widgets/edit_end.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QGridLayout>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvic {

namespace {

// The name and number a recipient list item was made from.
constexpr int kRecipientNameRole = Qt::UserRole;
// addListItem stores the name and number under these two roles, while the item's text is the
// displayed form. recipients() reads all three back.
constexpr int kRecipientNumberRole = Qt::UserRole + 1;

// The byte limit of both message memos and their counters, as in "0/1000".
constexpr int kTextLimit = 1000;
// labNameClick inserts this placeholder at most once per text.
const QString kNamePlaceholder = QStringLiteral("{받는분}");

// The captions of the text page's symbol buttons; each appends exactly its caption.
const QStringList &symbol_captions()
{
    // Built once. buildSymbolButtons lays the 48 captions out 12 to a row, giving 4 rows.
    static const QStringList captions{
        QStringLiteral("＆"), QStringLiteral("＊"), QStringLiteral("※"), QStringLiteral("→"), QStringLiteral("↑"),
        QStringLiteral("↓"), QStringLiteral("↔"), QStringLiteral("♥"), QStringLiteral("◑"), QStringLiteral("◐"),
        QStringLiteral("☜"), QStringLiteral("☞"), QStringLiteral("♪"), QStringLiteral("♬"), QStringLiteral("♡"),
        QStringLiteral("★"), QStringLiteral("☆"), QStringLiteral("♠"), QStringLiteral("◆"), QStringLiteral("◇"),
        QStringLiteral("〓"), QStringLiteral("◎"), QStringLiteral("▶"), QStringLiteral("▷"), QStringLiteral("◀"),
        QStringLiteral("◁"), QStringLiteral("▲"), QStringLiteral("▼"), QStringLiteral("●"), QStringLiteral("○"),
        QStringLiteral("◈"), QStringLiteral("⊙"), QStringLiteral("♂"), QStringLiteral("♀"), QStringLiteral("『"),
        QStringLiteral("』"), QStringLiteral("℡"), QStringLiteral("㏘"), QStringLiteral("∏"), QStringLiteral("♨"),
        QStringLiteral("■"), QStringLiteral("＼"), QStringLiteral("☎"), QStringLiteral("☏"), QStringLiteral("^"),
        QStringLiteral("㈜"), QStringLiteral("("), QStringLiteral(")")};
    return captions;
}

const QStringList &provider_items()
{
    // Each item's index is its button id in m_rgSmscorporation and the value stored as
    // SMS_CORPORATION_MODE.
    static const QStringList items{QStringLiteral("문자발송 또는 FAX발송 서비스 기능을 사용하지 않음"),
                                   QStringLiteral("슈어엠의 문자 서비스만 이용"),
                                   QStringLiteral("KT-크로샷의 문자 및 FAX 서비시만 이용"),
                                   QStringLiteral("문자는 : 슈어엠,  FAX는 : 크로샷 서비스 이용")};
    return items;
}

MessagingSettings &shared_settings()
{
    // Every read and write here goes to the one session settings object that other code shares.
    return session_messaging_settings();
}

// width: the number of characters the box is made wide enough for (0: as the layout gives).
QComboBox *make_combo(QWidget *parent, const QString &name, const QStringList &items, bool typed, int width)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(typed);
    box->addItems(items);
    box->setMaxVisibleItems(12);
    // The minimum contents length widens the box for the given number of characters.
    if (width > 0) {
        box->setMinimumContentsLength(width);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    return box;
}

QLabel *make_label(QWidget *parent, const QString &text, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

void select_text_item(QComboBox *box, const QString &text)
{
    // findText returns -1 for text not in the list, which clears the selection. An editable box
    // then also drops its edit text, so no earlier typed value remains.
    box->setCurrentIndex(box->findText(text));
    if (box->isEditable() && box->currentIndex() < 0)
        box->setEditText(QString());
}

} // namespace

ComposerPage composer_page_for_view(int view)
{
    // Every view other than the voice and fax views opens on the text page.
    switch (view) {
    case ViewVoice:
        return ComposerPage::Voice;
    case ViewFax:
        return ComposerPage::Fax;
    default:
        return ComposerPage::Sms;
    }
}

// ---------------------------------------------------------------- construction

MessageComposer::MessageComposer(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("frmSmsMain"));
    setWindowTitle(QStringLiteral("휴대폰 문자 메시지 보내기"));
    buildWindow();

    // m_hosted 1 marks a composer hosted in the main window. run_free_composer sets it to 0, and
    // formShow reads it to decide on the member query and the close panel.
    m_mmLog->clear();
    m_hosted = 1;
    // initComposer runs after buildWindow because it fills the widgets built there.
    initComposer();
    m_pcSample->setCurrentIndex(0);

    // currentChanged only gives the new index. m_lastPage keeps the previous one so pcSmsChanging
    // learns which page is being left before pcSmsChange lays out the new one.
    m_lastPage = m_pcSms->currentIndex();
    connect(m_pcSms, &QTabWidget::currentChanged, this, [this](int index) {
        pcSmsChanging(ComposerPage(m_lastPage));
        m_lastPage = index;
        pcSmsChange();
    });
    // A composer opened while another sends starts with its service
    // controls off.
    connect(&SendActivity::instance(), &SendActivity::sendingChanged, this,
            &MessageComposer::holdServiceControls);
    // Applies the current state at once, because the signal only reports later changes.
    holdServiceControls(SendActivity::isSending());
}

MessageComposer::~MessageComposer()
{
    // A window is never closed under its send but by the program's end: the
    // send goes with it (its task ends it within a bounded time and writes
    // its log to the send log file). The holds it releases, and its own,
    // tell no part of this window, which is half gone. A call it left in a
    // library keeps its service held until it returns.
    disconnect(&SendActivity::instance(), nullptr, this, nullptr);
    // The QPointers are null once their task is gone, and deleting null does nothing.
    delete m_xroshotTask.data();
    delete m_suremTask.data();
}

void MessageComposer::buildWindow()
{
    // activePage turns the current tab index straight into a ComposerPage. The order of the addTab
    // calls below must therefore follow that enum: text 0, voice 1, fax 2, then the other pages.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    layout->addWidget(m_splitter);

    // Left: the member search panel (its search controls belong to the
    // member search).
    m_pnNames = new QWidget(m_splitter);
    m_pnNames->setObjectName(QStringLiteral("pnNames"));
    buildMemberPanel();

    // Right: the pages and, for a free window, the close panel.
    m_pnBase = new QWidget(m_splitter);
    m_pnBase->setObjectName(QStringLiteral("pnBase"));
    auto *baseLayout = new QVBoxLayout(m_pnBase);
    baseLayout->setContentsMargins(2, 2, 2, 2);
    m_pcSms = new QTabWidget(m_pnBase);
    m_pcSms->setObjectName(QStringLiteral("pcSms"));
    baseLayout->addWidget(m_pcSms, 1);
    m_pnClose = new QWidget(m_pnBase);
    m_pnClose->setObjectName(QStringLiteral("pnClose"));
    auto *closeLayout = new QHBoxLayout(m_pnClose);
    closeLayout->setContentsMargins(4, 2, 4, 2);
    closeLayout->addStretch();
    auto *bcmdClose = new QPushButton(QStringLiteral("닫기"), m_pnClose);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    bcmdClose->setMinimumSize(100, 30);
    closeLayout->addWidget(bcmdClose);
    baseLayout->addWidget(m_pnClose);
    connect(bcmdClose, &QPushButton::clicked, this, &MessageComposer::bcmdCloseClick);

    m_splitter->addWidget(m_pnNames);
    m_splitter->addWidget(m_pnBase);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Starting widths, with the panel at 240 and the pages at 760. Only the pages stretch when the
    // window grows.
    m_splitter->setSizes({240, 760});

    // Each call fills m_pages[index]. The suffix marks the object names, the byte limit sets the
    // number field, and the last flag gives the text or voice layout instead of the fax area.
    m_pcSms->addTab(buildSendingPage(0, QString(), 14, true), QStringLiteral("(문자)서비스"));
    m_pcSms->addTab(buildSendingPage(1, QStringLiteral("1"), 14, true), QStringLiteral("(음성)설문조사"));
    m_pcSms->addTab(buildSendingPage(2, QStringLiteral("2"), 20, false), QStringLiteral("FAX 주고/받기"));
    m_autoPage = new ComposerAutoPage;
    m_pcSms->addTab(m_autoPage, QStringLiteral("자동알림 서비스"));
    auto *tsConfig = new QWidget;
    tsConfig->setObjectName(QStringLiteral("tsConfig"));
    buildConfigPage(tsConfig);
    m_pcSms->addTab(tsConfig, QStringLiteral("환경설정"));
    auto *tsLog = new QWidget;
    tsLog->setObjectName(QStringLiteral("tsLog"));
    buildLogPage(tsLog);
    m_pcSms->addTab(tsLog, QStringLiteral("결과"));
}

void MessageComposer::buildMemberPanel()
{
    auto *layout = new QVBoxLayout(m_pnNames);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);

    auto *searchLine = new QHBoxLayout;
    searchLine->setSpacing(2);
    searchLine->addWidget(make_label(m_pnNames, QStringLiteral("이름/회사"), QStringLiteral("Label1")));
    m_edName = new QLineEdit(m_pnNames);
    m_edName->setObjectName(QStringLiteral("edName"));
    // The name field takes at most 20 bytes as ByteLengthValidator counts them.
    m_edName->setValidator(new ByteLengthValidator(20, m_edName));
    // eventFilter clears this field on focus and runs the search on Enter.
    m_edName->installEventFilter(this);
    searchLine->addWidget(m_edName, 1);
    auto *bcmdAllseek = new QToolButton(m_pnNames);
    bcmdAllseek->setObjectName(QStringLiteral("bcmdAllseek"));
    bcmdAllseek->setText(QStringLiteral("전체"));
    bcmdAllseek->setToolTip(QStringLiteral("모든\r\n자료\r\n보기"));
    searchLine->addWidget(bcmdAllseek);
    auto *sbSeek = new QToolButton(m_pnNames);
    sbSeek->setObjectName(QStringLiteral("sbSeek"));
    sbSeek->setText(QStringLiteral("검색"));
    sbSeek->setToolTip(QStringLiteral("자료검색"));
    searchLine->addWidget(sbSeek);
    layout->addLayout(searchLine);

    auto *sbAddhphone = new QPushButton(QStringLiteral("검색된 자료 모두 > 발송 등록"), m_pnNames);
    sbAddhphone->setObjectName(QStringLiteral("sbAddhphone"));
    layout->addWidget(sbAddhphone);
    auto *hints = new QHBoxLayout;
    hints->addWidget(make_label(m_pnNames, QStringLiteral("전체 등록 : 검색 후"), QStringLiteral("Label2")));
    hints->addStretch();
    hints->addWidget(make_label(m_pnNames, QStringLiteral("개별 등록 : 더블클릭"), QStringLiteral("Label3")));
    layout->addLayout(hints);

    // Without a data module the record set gets a default-constructed connection, and formShow
    // then opens no query.
    m_fqrSms = new RecordSet(DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase(), this);
    m_fqrSms->setTable(QStringLiteral("addr"));
    m_fqrSms->setKeyColumn(QStringLiteral("OID"));
    m_fqrSms->setReadOnly(true);
    m_rdgSms = new DataGrid(m_pnNames);
    m_rdgSms->setObjectName(QStringLiteral("rdgSms"));
    m_rdgSms->setRecordSet(m_fqrSms);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<GridColumn> columns{{QStringLiteral("NAME"), QStringLiteral("이름"), 73},
                              {QStringLiteral("HPHONE"), QStringLiteral("휴대폰"), 99},
                              {QStringLiteral("TEL1"), QStringLiteral("TEL1"), 101},
                              {QStringLiteral("OFFICE"), QStringLiteral("회사"), 105},
                              {QStringLiteral("FAX2"), QStringLiteral("팩스"), 98},
                              {QString(), QString(), 100}};
    // Numbers are right-aligned in the mobile and TEL1 columns.
    columns[1].alignment = right;
    columns[2].alignment = right;
    m_rdgSms->gridModel()->setColumns(columns);
    m_rdgSms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rdgSms->setSelectionBehavior(QAbstractItemView::SelectRows);
    draw_grid_row(m_rdgSms, Qt::white, color_from_bgr(0x408A4F));
    layout->addWidget(m_rdgSms, 1);

    auto *countLine = new QHBoxLayout;
    countLine->addWidget(make_label(m_pnNames, QStringLiteral("검색자료:")));
    m_labCount = make_label(m_pnNames, QStringLiteral("0"), QStringLiteral("labCount"));
    m_labCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countLine->addWidget(m_labCount);
    countLine->addWidget(make_label(m_pnNames, QStringLiteral("개")));
    countLine->addStretch();
    layout->addLayout(countLine);
    m_pnNames->setMinimumWidth(180);

    connect(bcmdAllseek, &QToolButton::clicked, this, &MessageComposer::bcmdAllseekClick);
    connect(sbSeek, &QToolButton::clicked, this, &MessageComposer::sbSeekClick);
    connect(sbAddhphone, &QPushButton::clicked, this, &MessageComposer::sbAddhphoneClick);
    connect(m_rdgSms, &QAbstractItemView::doubleClicked, this, &MessageComposer::rdgSmsDblClick);
    // The total can become known after open; this signal updates the count label then.
    connect(m_fqrSms, &RecordSet::countKnown, this, &MessageComposer::updateMemberCount);
}

QWidget *MessageComposer::buildSendingPage(int index, const QString &suffix, int telBytes, bool withText)
{
    // Both pageNames and the tables below are indexed by index, so index must be 0, 1 or 2.
    static const char *pageNames[] = {"tsSms", "tsVoice", "tsFax"};
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(pageNames[index]));
    SendingPage &p = m_pages[size_t(index)];
    // Appends the page's suffix: "edTel" becomes "edTel1" on the voice page and "edTel2" on the
    // fax page, and stays "edTel" on the text page.
    auto named = [&suffix](const char *name) { return QLatin1String(name) + suffix; };

    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);

    // Recipients: the number to add, the list and its count.
    auto *recipients = new QGroupBox(QStringLiteral("받는 사람"), page);
    recipients->setObjectName(named("gbTels"));
    auto *recLayout = new QVBoxLayout(recipients);
    p.edTel = new QLineEdit(recipients);
    p.edTel->setObjectName(named("edTel"));
    p.edTel->setValidator(new ByteLengthValidator(telBytes, p.edTel));
    p.edTel->setPlaceholderText(index == 2 ? QStringLiteral("팩스 번호") : QStringLiteral("전화 번호"));
    auto *telLine = new QHBoxLayout;
    telLine->setSpacing(2);
    telLine->addWidget(p.edTel, 1);
    // The add buttons of each page, by their names.
    static const QStringList addButtons[] = {{QStringLiteral("sbSmsadd")},
                                             {QStringLiteral("SpeedButton74")},
                                             {QStringLiteral("sbSmsadd2"), QStringLiteral("SpeedButton96")}};
    // The fax page gets two add buttons. Every add button and Return in the number field go to the
    // same sbSmsaddClick.
    for (const QString &name : addButtons[index]) {
        auto *add = new QToolButton(recipients);
        add->setObjectName(name);
        add->setText(name == QLatin1String("SpeedButton96") ? QStringLiteral("+") : QStringLiteral("추가"));
        add->setToolTip(QStringLiteral("받는 사람에 추가"));
        telLine->addWidget(add);
        connect(add, &QToolButton::clicked, this, &MessageComposer::sbSmsaddClick);
    }
    recLayout->addLayout(telLine);
    if (index == 2)
        recLayout->addWidget(buildFaxKeypad(recipients));
    connect(p.edTel, &QLineEdit::returnPressed, this, &MessageComposer::sbSmsaddClick);
    p.lbTels = new QListWidget(recipients);
    p.lbTels->setObjectName(named("lbTels"));
    p.lbTels->setSelectionMode(QAbstractItemView::ExtendedSelection);
    recLayout->addWidget(p.lbTels, 1);

    // "Del" and "Clear", each a letter badge and its word, by page.
    struct ListLabels
    {
        const char *delLetter, *delWord, *clearLetter, *clearWord, *delText, *clearText;
    };
    // On the fax page the word drops its first letter, so the badge letter and the word together
    // read "Del" and "Clear".
    static const ListLabels listLabels[] = {{"labDel2", "labDel", "labAlldel2", "labAlldel", "Del", "Clear"},
                                            {"Label96", "Label95", "Label94", "Label78", "Del", "Clear"},
                                            {"Label64", "Label63", "labAlldel21", "labAlldel22", "el", "lear"}};
    const ListLabels &ll = listLabels[index];
    auto *editLine = new QHBoxLayout;
    editLine->setSpacing(0);
    // Adds a badge and its word. Both are clickable and call the same member function through the
    // pointer, so either label deletes or clears.
    auto addPair = [&](const char *letterName, const QString &letter, const char *wordName, const QString &word,
                       const QString &hint, void (MessageComposer::*onClick)()) {
        auto *badge = make_label(recipients, letter, QLatin1String(letterName));
        badge->setStyleSheet(QStringLiteral("color: white; background: #800000; font-weight: bold; padding: 0 3px"));
        auto *text = make_label(recipients, word, QLatin1String(wordName));
        text->setStyleSheet(QStringLiteral("color: #800000; text-decoration: underline"));
        for (QLabel *l : {badge, text}) {
            l->setToolTip(hint);
            makeClickable(l, [this, onClick] { (this->*onClick)(); });
            editLine->addWidget(l);
        }
        editLine->addSpacing(8);
    };
    addPair(ll.delLetter, QStringLiteral("D"), ll.delWord, QLatin1String(ll.delText),
            QStringLiteral("선택항목 지우기"), &MessageComposer::labDelClick);
    addPair(ll.clearLetter, QStringLiteral("C"), ll.clearWord, QLatin1String(ll.clearText),
            QStringLiteral("전체 지우기"), &MessageComposer::labAlldelClick);
    editLine->addStretch();
    recLayout->addLayout(editLine);
    auto *countLine = new QHBoxLayout;
    countLine->addWidget(make_label(recipients, QStringLiteral("받는 사람 수 :")));
    p.labTel = make_label(recipients, QStringLiteral("0"), named("labTel"));
    QFont bold = p.labTel->font();
    bold.setBold(true);
    p.labTel->setFont(bold);
    countLine->addWidget(p.labTel);
    countLine->addStretch();
    recLayout->addLayout(countLine);
    recipients->setFixedWidth(190);
    layout->addWidget(recipients);

    // The message: title, text, counter and the aids of the text page.
    auto *message = new QWidget(page);
    auto *msgLayout = new QVBoxLayout(message);
    msgLayout->setContentsMargins(0, 0, 0, 0);
    // The text and voice pages get a title, memo and counter here. The fax page gets its fax area
    // instead, so its mmData and edTitle stay null.
    if (withText) {
        auto *titleLine = new QHBoxLayout;
        auto *titleLabel = make_label(message, QStringLiteral("제목"), index == 0 ? QStringLiteral("Label21") : QString());
        titleLine->addWidget(titleLabel);
        p.edTitle = new QLineEdit(message);
        p.edTitle->setObjectName(named("edTitle"));
        p.edTitle->setValidator(new ByteLengthValidator(50, p.edTitle));
        titleLine->addWidget(p.edTitle, 1);
        if (index == 0) {
            auto *sbSave = new QToolButton(message);
            sbSave->setObjectName(QStringLiteral("sbSave"));
            sbSave->setText(QStringLiteral("저장"));
            sbSave->setToolTip(QStringLiteral("데이타 저장"));
            titleLine->addWidget(sbSave);
            connect(sbSave, &QToolButton::clicked, this, &MessageComposer::sbSaveClick);
        }
        msgLayout->addLayout(titleLine);

        p.mmData = new ByteLimitedMemo(message);
        p.mmData->setObjectName(named("mmData"));
        // The memo refuses text beyond kTextLimit bytes. resetTextLimits later sets page 0's limit
        // again.
        p.mmData->setMaxBytes(kTextLimit);
        p.mmData->setMinimumSize(220, 200);
        if (index == 0) {
            // The text and, beside it, the attached picture.
            auto *textLine = new QHBoxLayout;
            textLine->addWidget(p.mmData, 1);
            textLine->addWidget(buildPicturePanel(message));
            msgLayout->addLayout(textLine, 1);
        } else {
            msgLayout->addWidget(p.mmData, 1);
        }

        auto *counterLine = new QHBoxLayout;
        if (index == 0) {
            auto *phone = make_label(message, QStringLiteral("☎"), QStringLiteral("Label6"));
            counterLine->addWidget(phone);
            m_labName = make_label(message, kNamePlaceholder, QStringLiteral("labName"));
            m_labName->setStyleSheet(QStringLiteral("color: #0000ff; text-decoration: underline"));
            m_labName->setToolTip(QStringLiteral("받는 사람의 이름이 들어갈 자리"));
            counterLine->addWidget(m_labName);
            auto *labClear = make_label(message, QStringLiteral("지우기"), QStringLiteral("labClear"));
            labClear->setStyleSheet(QStringLiteral("color: #800000; text-decoration: underline"));
            counterLine->addWidget(labClear);
            // The phone sign, the title label and "지우기" all clear the title and text through
            // labClearClick.
            for (QLabel *l : {phone, titleLabel, labClear})
                makeClickable(l, [this] { labClearClick(); });
            makeClickable(m_labName, [this] { labNameClick(); });
        }
        counterLine->addStretch();
        p.labDatacount = make_label(message, counter_text(0, kTextLimit), named("labDatacount"));
        p.labDatacount->setFont(bold);
        counterLine->addWidget(p.labDatacount);
        msgLayout->addLayout(counterLine);
        if (index == 0) {
            // The attached picture's path (empty: no picture).
            m_labJpg = make_label(message, QString(), QStringLiteral("labJpg"));
            auto *pictureLine = new QHBoxLayout;
            pictureLine->addWidget(m_labJpg, 1);
            // A picture search on the web, beside the picture.
            auto *web = new QPushButton(QStringLiteral("웹이미지"), message);
            web->setObjectName(QStringLiteral("sbShow_web"));
            web->setToolTip(QStringLiteral("인터넷을 통한\n이미지 검색"));
            connect(web, &QPushButton::clicked, this, &MessageComposer::sbShow_webClick);
            pictureLine->addWidget(web);
            msgLayout->addLayout(pictureLine);
            msgLayout->addWidget(buildSymbolButtons());
        } else {
            // The chosen voice file (empty: none).
            m_labWav = make_label(message, QString(), QStringLiteral("labWav"));
            msgLayout->addWidget(m_labWav);
            buildVoiceControls(message, msgLayout);
        }
        // Each memo drives its own counter. The text page uses text_counter_colour and its memo's
        // limit; the voice page uses voice_counter_colour and kTextLimit.
        if (index == 0)
            connect(p.mmData, &QPlainTextEdit::textChanged, this, &MessageComposer::mmDataChange);
        else
            connect(p.mmData, &QPlainTextEdit::textChanged, this, &MessageComposer::mmData1Change);
    } else {
        // The fax cover and documents take this place.
        auto *faxArea = new QWidget(message);
        faxArea->setObjectName(QStringLiteral("pnFaxcover"));
        buildFaxArea(faxArea);
        msgLayout->addWidget(faxArea, 1);
    }

    // Sending time and callback number.
    auto *when = buildReservationBox(p, suffix);
    msgLayout->addWidget(when);
    auto *callbackLine = new QHBoxLayout;
    callbackLine->addWidget(make_label(message, index == 2 ? QStringLiteral("보내는 팩스") : QStringLiteral("보내는 번호")));
    p.cbSendtel = make_combo(message, named("cbSendtel"), {}, true, 0);
    callbackLine->addWidget(p.cbSendtel, 1);
    msgLayout->addLayout(callbackLine);
    // Send and result buttons.
    static const char *sendNames[] = {"sbSend", "sbSend1", "sbSendfax"};
    auto *sendLine = new QHBoxLayout;
    auto *send = new QPushButton(index == 2 ? QStringLiteral("팩스 보내기") : QStringLiteral("보내기"), message);
    send->setObjectName(QLatin1String(sendNames[index]));
    send->setMinimumHeight(30);
    auto *result = new QPushButton(QStringLiteral("전송 결과 조회"), message);
    result->setObjectName(named("sbResult"));
    result->setMinimumHeight(30);
    sendLine->addWidget(send, 2);
    sendLine->addWidget(result, 1);
    msgLayout->addLayout(sendLine);
    // Collects the send and result buttons of all three pages, six in all.
    m_sendButtons << send << result;
    connect(send, &QPushButton::clicked, this, &MessageComposer::sbSendClick);
    connect(result, &QPushButton::clicked, this, &MessageComposer::sbResultClick);
    if (index == 0) {
        auto *serviceLine = new QHBoxLayout;
        m_sbSeekcharge = new QPushButton(QStringLiteral("잔액조회"), message);
        m_sbSeekcharge->setObjectName(QStringLiteral("sbSeekcharge"));
        m_sbCharge = new QPushButton(QStringLiteral("충전하기"), message);
        m_sbCharge->setObjectName(QStringLiteral("sbCharge"));
        serviceLine->addWidget(m_sbSeekcharge);
        serviceLine->addWidget(m_sbCharge);
        serviceLine->addStretch();
        msgLayout->addLayout(serviceLine);
    }
    message->setMinimumWidth(250);
    layout->addWidget(message, 3);

    // Only the text page has the sample tabs. The constructor's m_pcSample call depends on them
    // being built here.
    if (index == 0) {
        // The sample messages and pictures.
        m_pcSample = new QTabWidget(page);
        m_pcSample->setObjectName(QStringLiteral("pcSample"));
        auto *tsSmssample = new QWidget;
        tsSmssample->setObjectName(QStringLiteral("tsSmssample"));
        auto *tsMmssample = new QWidget;
        tsMmssample->setObjectName(QStringLiteral("tsMmssample"));
        m_pcSample->addTab(tsSmssample, QStringLiteral("문자"));
        m_pcSample->addTab(tsMmssample, QStringLiteral("사진"));
        buildSamplePages(tsSmssample, tsMmssample);
        m_pcSample->setMinimumWidth(150);
        layout->addWidget(m_pcSample, 2);
    }
    return page;
}

QWidget *MessageComposer::buildReservationBox(SendingPage &p, const QString &suffix)
{
    // The box has no parent until the caller adds it to a layout. Immediate sending is checked by
    // default, so xroshotJob adds no reservation.
    auto *box = new QGroupBox(QStringLiteral("보내는 시간"));
    auto named = [&suffix](const char *name) { return QLatin1String(name) + suffix; };
    box->setObjectName(named("gbReserve"));
    auto *grid = new QGridLayout(box);
    p.rbBalsong = new QRadioButton(QStringLiteral("즉시"), box);
    p.rbBalsong->setObjectName(named("rbBalsong"));
    p.rbPro = new QRadioButton(QStringLiteral("예약"), box);
    p.rbPro->setObjectName(named("rbPro"));
    p.rbBalsong->setChecked(true);
    grid->addWidget(p.rbBalsong, 0, 0);
    grid->addWidget(p.rbPro, 0, 1);
    grid->setColumnStretch(2, 1);

    // Today's date sets the offered years and the day list for this month.
    const QDate today = Clock::today();
    p.cbYear = make_combo(box, named("cbYear"), reservation_year_items(today), false, 0);
    p.cbMonth = make_combo(box, named("cbMonth"), reservation_month_items(), false, 0);
    p.cbDay = make_combo(box, named("cbDay"), reservation_day_items(today.year(), today.month()), false, 0);
    p.cbSi = make_combo(box, named("cbSi"), reservation_hour_items(), true, 0);
    p.cbBun = make_combo(box, named("cbBun"), reservation_minute_items(), true, 0);
    // Date on one line, time on the next.
    const std::array<QPair<QComboBox *, QString>, 5> parts{{{p.cbYear, QStringLiteral("년")},
                                                            {p.cbMonth, QStringLiteral("월")},
                                                            {p.cbDay, QStringLiteral("일")},
                                                            {p.cbSi, QStringLiteral("시")},
                                                            {p.cbBun, QStringLiteral("분")}}};
    QHBoxLayout *line = nullptr;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Positions 0 and 3 each start a new line: year, month and day on grid row 1, hour and
        // minute on row 2. The line being left gets its stretch first, and the last line gets one
        // after the loop.
        if (i == 0 || i == 3) {
            if (line)
                line->addStretch();
            line = new QHBoxLayout;
            grid->addLayout(line, i == 0 ? 1 : 2, 0, 1, 3);
        }
        parts[i].first->setMinimumWidth(60);
        line->addWidget(parts[i].first);
        line->addWidget(make_label(box, parts[i].second));
    }
    line->addStretch();

    // The page comes from p's offset inside m_pages, which holds only because p is one of its
    // elements. For example, &m_pages[1] gives Voice.
    const ComposerPage page = ComposerPage(int(&p - m_pages.data()));
    // A year or month change refills that page's day list for the new month length.
    for (QComboBox *c : {p.cbYear, p.cbMonth})
        connect(c, &QComboBox::currentIndexChanged, this, [this, page] { cbYearChange(page); });
    return box;
}

QWidget *MessageComposer::buildSymbolButtons()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnSimbol"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    const QStringList &captions = symbol_captions();
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QStringLiteral("sbSimbol%1").arg(i + 1));
        b->setText(captions.at(i));
        b->setFixedSize(26, 22);
        b->setAutoRaise(true);
        // Twelve per row, so button i = 13 goes to row 1, column 1. The buttons are named
        // sbSimbol1 to sbSimbol48.
        grid->addWidget(b, i / 12, i % 12);
        // The caption is captured by value, so each button appends its own symbol.
        connect(b, &QToolButton::clicked, this, [this, caption = captions.at(i)] { sbSimbolClick(caption); });
    }
    return panel;
}

void MessageComposer::buildConfigPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    auto *group = new QGroupBox(QStringLiteral("문자 발송서비스"), page);
    group->setObjectName(QStringLiteral("rgSmscorporation"));
    auto *groupLayout = new QVBoxLayout(group);
    m_rgSmscorporation = new QButtonGroup(group);
    const QStringList &items = provider_items();
    for (int i = 0; i < items.size(); ++i) {
        auto *item = new QRadioButton(items.at(i), group);
        item->setObjectName(QStringLiteral("rgSmscorporation_%1").arg(i));
        // The ids 0 to 3 follow provider_items. checkedId and SMS_CORPORATION_MODE use the same
        // numbers.
        m_rgSmscorporation->addButton(item, i);
        groupLayout->addWidget(item);
    }
    auto *serviceLine = new QHBoxLayout;
    serviceLine->addWidget(group);
    layout->addLayout(serviceLine);
    connect(m_rgSmscorporation, &QButtonGroup::idClicked, this, &MessageComposer::rgSmscorporationClick);

    auto *panels = new QHBoxLayout;
    m_pnSurem = new QGroupBox(QStringLiteral("▒ 슈어엠 이용자 환경설정 ▒"), page);
    m_pnSurem->setObjectName(QStringLiteral("pnSurem"));
    // Empty layouts for the two service panels, which buildServicePanels fills.
    new QVBoxLayout(m_pnSurem);
    m_pnXroshot = new QGroupBox(QStringLiteral("▒ 크로샷 이용자 환경설정 ▒"), page);
    m_pnXroshot->setObjectName(QStringLiteral("pnXroshot"));
    new QVBoxLayout(m_pnXroshot);
    panels->addWidget(m_pnSurem, 1);
    panels->addWidget(m_pnXroshot, 1);
    layout->addLayout(panels, 1);
    buildServicePanels(page, serviceLine);
}

void MessageComposer::buildLogPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    m_mmLog = new QPlainTextEdit(page);
    m_mmLog->setObjectName(QStringLiteral("mmLog"));
    m_mmLog->setReadOnly(true);
    layout->addWidget(m_mmLog, 1);
    auto *line = new QHBoxLayout;
    line->addStretch();
    auto *sbLogclear = new QPushButton(QStringLiteral("지우기"), page);
    sbLogclear->setObjectName(QStringLiteral("sbLogclear"));
    line->addWidget(sbLogclear);
    layout->addLayout(line);
    connect(sbLogclear, &QPushButton::clicked, this, &MessageComposer::sbLogclearClick);
}

void MessageComposer::makeClickable(QLabel *label, std::function<void()> onClick)
{
    // The callback is kept in m_clickLabels under its label, and eventFilter runs it on a
    // left-button release.
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    m_clickLabels.insert(label, std::move(onClick));
}

bool MessageComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edName) {
        if (event->type() == QEvent::FocusIn) {
            // Focusing the name field clears it, so each typed search starts empty.
            clearSeekText();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter runs the quick search and is consumed, so no other handler sees it.
                seekMembers();
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const auto it = m_clickLabels.constFind(watched);
        if (it != m_clickLabels.constEnd() && mouse->button() == Qt::LeftButton) {
            // A copy is called, so the callback runs the same even if it changes m_clickLabels
            // while running.
            const std::function<void()> onClick = it.value();
            onClick();
            return true;
        }
    }
    // All other events go through QWidget's filter unchanged.
    return QWidget::eventFilter(watched, event);
}

MessageComposer::SendingPage *MessageComposer::sendingPage(ComposerPage page)
{
    const int i = int(page);
    // Only the text, voice and fax pages (0 to 2) have a SendingPage. Any other page gives
    // nullptr, which callers check.
    return (i >= 0 && i < 3) ? &m_pages[size_t(i)] : nullptr;
}

QListWidget *MessageComposer::recipientList(ComposerPage page) const
{
    const int i = int(page);
    return (i >= 0 && i < 3) ? m_pages[size_t(i)].lbTels : nullptr;
}

bool MessageComposer::addListItem(QListWidget *list, const Recipient &recipient, bool bulk)
{
    // An item stands once in its list; the same number under another name
    // is another item.
    if (!list->findItems(recipient.item, Qt::MatchExactly).isEmpty()) {
        if (!bulk)
            show_message(this, QStringLiteral("이미 등록된 번호 입니다"));
        return false;
    }
    auto *item = new QListWidgetItem(recipient.item, list);
    item->setData(kRecipientNameRole, recipient.name);
    item->setData(kRecipientNumberRole, recipient.number);
    return true;
}

QList<Recipient> MessageComposer::recipients(ComposerPage page) const
{
    QList<Recipient> out;
    const QListWidget *list = recipientList(page);
    // A page without a list gives an empty list.
    for (int i = 0; list && i < list->count(); ++i) {
        const QListWidgetItem *item = list->item(i);
        out.append(Recipient{item->text(), item->data(kRecipientNameRole).toString(),
                             item->data(kRecipientNumberRole).toString()});
    }
    return out;
}

void MessageComposer::addRecipient(const QString &name, const QString &number, bool bulk)
{
    // Keeps only numbers of 10 to 14 digits. "010-1234-5678" has 11 digits and passes;
    // "02-123-4567" has 9 and is dropped.
    const QString digits = digits_only(number);
    if (digits.size() < 10 || digits.size() > 14)
        return;
    // The item goes into the active page's list, so callers must set the page first, as
    // run_free_composer does.
    const ComposerPage page = activePage();
    QListWidget *list = recipientList(page);
    if (!list)
        return;
    // The text page takes only numbers whose digits start with "01". The voice and fax pages skip
    // this test.
    if (page == ComposerPage::Sms && !digits.startsWith(QStringLiteral("01")))
        return;
    addListItem(list, make_recipient(name, number), bulk);
    updateRecipientCount();
}

void MessageComposer::addFaxRecipient(const QString &name, const QString &number, bool bulk)
{
    // Drops numbers whose cp949_length is under 6. The number always goes into the fax page's
    // list, whichever page is active.
    if (cp949_length(number) < 6)
        return;
    if (addListItem(m_pages[2].lbTels, make_recipient(name, number), bulk))
        updateRecipientCount();
}

void MessageComposer::sbSmsaddClick()
{
    const ComposerPage page = activePage();
    SendingPage *p = sendingPage(page);
    if (!p)
        return;
    const bool fax = page == ComposerPage::Fax;
    const QString text = p->edTel->text();
    // The fax page tests is_phone_number; the text and voice pages test is_mobile_number.
    if (!(fax ? is_phone_number(text) : is_mobile_number(text))) {
        show_message(this, fax ? QStringLiteral("팩스번호를 다시 확인해 주세요")
                               : QStringLiteral("전화번호를 다시 확인해 주세요"));
        return;
    }
    const QString number = format_phone(text.trimmed());
    // The field is emptied once the number passed its test, also when the
    // list then refuses it.
    p->edTel->clear();
    if (fax)
        addFaxRecipient(QStringLiteral("수신자"), number, false);
    else
        addRecipient(QStringLiteral("수신자"), number, false);
}

void MessageComposer::labDelClick()
{
    QListWidget *list = recipientList(activePage());
    if (!list)
        return;
    // Deleting the selected items removes them from the list.
    qDeleteAll(list->selectedItems());
    updateRecipientCount();
}

void MessageComposer::labAlldelClick()
{
    QListWidget *list = recipientList(activePage());
    if (!list)
        return;
    list->clear();
    updateRecipientCount();
}

void MessageComposer::updateRecipientCount()
{
    // Refreshes all three pages' counts, not only the active one.
    for (SendingPage &p : m_pages)
        if (p.labTel && p.lbTels)
            p.labTel->setText(QString::number(p.lbTels->count()));
}

bool MessageComposer::validateMessage()
{
    QString refusal;
    switch (activePage()) {
    case ComposerPage::Sms:
        // The text page is checked against the provider mode, m_message.text, whether a picture is
        // attached, and its recipient count. The fax page and the other pages always pass here.
        refusal = sms_send_refusal(m_rgSmscorporation->checkedId(), m_message.text, !m_labJpg->text().isEmpty(),
                                   m_pages[0].lbTels->count());
        break;
    case ComposerPage::Voice:
        refusal = voice_send_refusal(m_pages[1].mmData->toPlainText(), !m_labWav->text().isEmpty(),
                                     m_pages[1].lbTels->count());
        break;
    default:
        break;
    }
    if (refusal.isEmpty())
        return true;
    show_message(this, refusal);
    return false;
}

ComposerPage MessageComposer::activePage() const
{
    // A direct conversion of the tab index, which depends on the tab order set in buildWindow.
    return ComposerPage(m_pcSms->currentIndex());
}

void MessageComposer::setActivePage(ComposerPage page)
{
    m_pcSms->setCurrentIndex(int(page));
}

// ---------------------------------------------------------------- start values

void MessageComposer::initComposer()
{
    m_message = OutgoingMessage();
    MessagingSettings &settings = shared_settings();
    // Reloads the stored settings into the shared object before they are used here.
    read_sms_settings(settings);
    // A mode with no matching button leaves the group unchecked.
    if (QAbstractButton *item = m_rgSmscorporation->button(settings.SMS_CORPORATION_MODE))
        item->setChecked(true);

    for (int i = 0; i < 3; ++i) {
        SendingPage &p = m_pages[size_t(i)];
        // The fax page has no memo or title, so those pointers are checked. The number field, list
        // and count label exist on every page.
        if (p.mmData)
            p.mmData->clear();
        p.edTel->clear();
        if (p.edTitle)
            p.edTitle->clear();
        p.lbTels->clear();
        p.labTel->setText(QStringLiteral("0"));
    }
    // Also brings the text counter to "0/1000" for the emptied memo. The voice counter is set
    // explicitly on the next line.
    resetTextLimits();
    setCounter(m_pages[1].labDatacount, counter_text(0, kTextLimit), voice_counter_colour(0));
    m_labWav->clear();

    fillAutoMessagePage();
    setReservationTime(Clock::now());
    clearFaxPage();
    showNoImage();
    showProviderControls();
    loadMmsSamples();
}

void MessageComposer::formShow()
{
    setup_grid(m_rdgSms);
    const QList<GridColumn> columns = m_rdgSms->gridModel()->columns();
    // Applies the widths given with the columns in buildMemberPanel.
    for (int i = 0; i < columns.size(); ++i)
        m_rdgSms->setColumnWidth(i, columns.at(i).width);
    pcSmsChange();
    m_memberCondition.clear();
    m_memberBinds.clear();
    m_memberOrder.clear();
    m_edName->clear();
    fillCallbackNumbers();
    // Only a hosted composer queries members, ordered by name. A free window hides its names panel
    // and skips the query.
    if (m_hosted == 1 && DataModule::instance())
        openMemberQuery(QString(), QStringLiteral("ORDER BY NAME"));
    loadSamples();
    if (m_pnNames->isVisibleTo(this))
        m_rdgSms->setFocus();
    // The close panel shows only in a free window; a hosted one closes with its view.
    m_pnClose->setVisible(m_hosted != 1);
}

void MessageComposer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_shown makes formShow run on the first show only. Later shows keep the search, the numbers
    // and the text.
    if (!m_shown) {
        m_shown = true;
        formShow();
    }
}

void MessageComposer::closeEvent(QCloseEvent *event)
{
    // A dialog of this window (the totals, a question) runs on its stack:
    // the window is not freed under it.
    if (ownDialogOpen()) {
        event->ignore();
        return;
    }
    // A running send tells its progress, log and totals to this window: it
    // stays until the send ends. The user's own close (the close box,
    // "닫기") asks whether to stop the send and closes once it has ended; a
    // view switch leaves it. The program's close does not wait for it (the
    // send stops, and a window still here goes with the program).
    if (m_sending) {
        event->ignore();
        // The close box arrives spontaneously and "닫기" sets m_closeClicked, so only these two ask.
        // Other closes during a send are ignored without a question.
        if (event->spontaneous() || m_closeClicked)
            askToStopAndClose();
        return;
    }
    // A sample whose save can't be settled now keeps the window open.
    if (!end_edit(this, m_fqrExam)) {
        event->ignore();
        return;
    }
    // The audio player and the sample queries belong to their pages; the
    // window frees itself.
    m_voicePlayer->stop();
    m_fqrSms->close();
    m_fqrExam->close();
    // Deletion on close is set only once the close is accepted, so an ignored close never frees
    // the window.
    setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}

bool MessageComposer::ownDialogOpen() const
{
    // Any visible child dialog other than a modeless one counts, since it runs its own loop over
    // this window.
    const QList<QDialog *> dialogs = findChildren<QDialog *>();
    return std::any_of(dialogs.cbegin(), dialogs.cend(), [](const QDialog *d) {
        return d->isVisible() && d->windowModality() != Qt::NonModal;
    });
}

void MessageComposer::askToStopAndClose()
{
    // Returns while the question is already open or a stop was already asked for, so repeated
    // closes do not stack questions.
    if (m_closeAfterSend || m_closeAsking)
        return;
    m_closeAsking = true;
    // ask_yes_no runs its own event loop, during which the window can be destroyed. alive turns
    // null then, and nothing more is touched.
    const QPointer<MessageComposer> alive(this);
    const bool stop = ask_yes_no(this, closeQuestion(), QStringLiteral("확인"));
    if (!alive)
        return;
    m_closeAsking = false;
    // Ended while the question was open: the window closes as asked.
    if (stop && !m_sending) {
        bcmdCloseClick();
        return;
    }
    if (!stop)
        return;
    // From here on, further closes return at once without asking again. Each progress window and
    // each task that exists is told to stop.
    m_closeAfterSend = true;
    // The stop the progress window asks for, without asking again.
    if (m_suremProgress)
        m_suremProgress->stop();
    if (m_xroshotProgress)
        m_xroshotProgress->stop();
    if (m_suremTask)
        m_suremTask->requestStop();
    if (m_xroshotTask)
        m_xroshotTask->requestStop();
}

void MessageComposer::bcmdCloseClick()
{
    // The flag is true only while close() runs, which is how closeEvent tells this button from
    // other closes.
    m_closeClicked = true;
    close();
    m_closeClicked = false;
}

// ---------------------------------------------------------------- layout

void MessageComposer::pcSmsChange()
{
    // Each page change resets the reservation fields to the current time.
    setReservationTime(Clock::now());
    const ComposerPage page = activePage();
    const bool fax = page == ComposerPage::Fax;
    if (fax)
        clearFaxPage();
    // On the fax page the mobile and TEL1 columns are hidden; the other pages show them.
    for (const char *field : {"HPHONE", "TEL1"}) {
        const int column = m_rdgSms->columnOfField(QLatin1String(field));
        if (column >= 0)
            m_rdgSms->setColumnHidden(column, fax);
    }
    if (page == ComposerPage::Sms || page == ComposerPage::Voice)
        layoutSampleGrids();
}

void MessageComposer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new size only re-lays the sample grids: what the user typed and the
    // reservation he chose stay.
    layoutSampleGrids();
}

void MessageComposer::showProviderControls()
{
    // An id that provider_controls does not know gives no value and leaves every panel and tab as
    // it was.
    const std::optional<ProviderControls> shown = provider_controls(m_rgSmscorporation->checkedId());
    if (shown) {
        m_pnSurem->setVisible(shown->surem);
        m_sbSeekcharge->setVisible(shown->surem);
        m_sbCharge->setVisible(shown->surem);
        m_pcSms->setTabVisible(int(ComposerPage::Callback), shown->surem);
        m_pnXroshot->setVisible(shown->xroshot);
        m_pcSms->setTabVisible(int(ComposerPage::Voice), shown->xroshot);
        m_pcSms->setTabVisible(int(ComposerPage::Fax), shown->xroshot);
    }
    m_labName->setVisible(true);
}

void MessageComposer::rgSmscorporationClick(int item)
{
    MessagingSettings &settings = shared_settings();
    // Re-reads the stored settings first so only the mode changes when they are written back. A
    // failed write warns, but the controls still switch to the new mode.
    read_sms_settings(settings);
    settings.SMS_CORPORATION_MODE = item;
    QString error;
    if (!write_sms_settings(settings, &error)) {
        show_message(this, QStringLiteral("문자 발송서비스 설정을 저장하지 못했습니다.\n%1").arg(error),
                     QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
    }
    showProviderControls();
    resetTextLimits();
}

void MessageComposer::resetTextLimits()
{
    // Sets the text memo's limit back to kTextLimit and refreshes its counter through
    // mmDataChange.
    m_pages[0].mmData->setMaxBytes(kTextLimit);
    // The counter shows the text as it stands (empty at the start: "0/1000").
    mmDataChange();
}

// ---------------------------------------------------------------- counters and aids

void MessageComposer::setCounter(QLabel *label, const QString &text, const QColor &colour)
{
    label->setText(text);
    QPalette palette = label->palette();
    // The colour goes into the label's WindowText role, which is the role its text is drawn with.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void MessageComposer::mmDataChange()
{
    const SendingPage &p = m_pages[0];
    const int bytes = p.mmData->byteLength();
    // The counter reads "bytes/limit", such as "120/1000", coloured by text_counter_colour for
    // that byte count.
    setCounter(p.labDatacount, counter_text(bytes, p.mmData->maxBytes()), text_counter_colour(bytes));
}

void MessageComposer::mmData1Change()
{
    const SendingPage &p = m_pages[1];
    const int bytes = p.mmData->byteLength();
    setCounter(p.labDatacount, counter_text(bytes, kTextLimit), voice_counter_colour(bytes));
}

void MessageComposer::labClearClick()
{
    m_pages[0].mmData->clear();
    m_pages[0].edTitle->clear();
}

void MessageComposer::sbSimbolClick(const QString &caption)
{
    ByteLimitedMemo *memo = m_pages[0].mmData;
    const QString text = memo->toPlainText();
    // A symbol is typed input: it is added only while it fits.
    if (memo->maxBytes() > 0 && message_length(text + caption) > memo->maxBytes())
        return;
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(caption);
    memo->setTextCursor(cursor);
}

void MessageComposer::labNameClick()
{
    ByteLimitedMemo *memo = m_pages[0].mmData;
    // The placeholder is allowed only once. A second click only shows a message and leaves the
    // text as it is.
    if (memo->toPlainText().contains(kNamePlaceholder)) {
        show_message(this, QStringLiteral("이름 자동입력 부분은 1회만 사용이 가능합니다"), QStringLiteral("확인"));
        return;
    }
    // Unlike a symbol, the placeholder goes in at the cursor, and focus returns to the memo so
    // typing continues there.
    QTextCursor cursor = memo->textCursor();
    cursor.insertText(kNamePlaceholder);
    memo->setTextCursor(cursor);
    memo->setFocus();
}

// ---------------------------------------------------------------- reservation

void MessageComposer::setReservationTime(const QDateTime &now)
{
    const QDate date = now.date();
    int day = date.day();
    // Every sending page shows the date's month, so each day list is made
    // for that month.
    for (ComposerPage page : {ComposerPage::Sms, ComposerPage::Voice, ComposerPage::Fax})
        fillReservationDays(page, date.year(), date.month(), &day);

    // Two digits, zero-padded, matching the items of the year box.
    const QString year = QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
    const QString hour = reservation_hour_text(now.time());
    for (int i = 0; i < 2; ++i) {
        SendingPage &p = m_pages[size_t(i)];
        // The blockers keep cbYearChange from refilling the day list while year and month are set.
        const QSignalBlocker b1(p.cbYear), b2(p.cbMonth);
        p.cbYear->setCurrentIndex(p.cbYear->findText(year));
        // Indexes are value minus 1: month 1 is index 0 and day 1 is index 0. The minute box goes
        // to its first item.
        p.cbMonth->setCurrentIndex(date.month() - 1);
        p.cbDay->setCurrentIndex(day - 1);
        select_text_item(p.cbSi, hour);
        p.cbBun->setCurrentIndex(0);
    }
    // The fax page copies the text page's indexes rather than searching again. Its boxes are built
    // from the same item functions.
    SendingPage &fax = m_pages[2];
    const SendingPage &text = m_pages[0];
    const QSignalBlocker b1(fax.cbYear), b2(fax.cbMonth);
    fax.cbYear->setCurrentIndex(text.cbYear->currentIndex());
    fax.cbMonth->setCurrentIndex(text.cbMonth->currentIndex());
    fax.cbDay->setCurrentIndex(text.cbDay->currentIndex());
    fax.cbSi->setCurrentIndex(text.cbSi->currentIndex());
    fax.cbBun->setCurrentIndex(text.cbBun->currentIndex());
}

void MessageComposer::fillReservationDays(ComposerPage page, int year, int month, int *day)
{
    SendingPage *p = sendingPage(page);
    if (!p)
        return;
    // Blocking the day box keeps its clear and refill from sending index changes.
    const QSignalBlocker block(p->cbDay);
    p->cbDay->clear();
    p->cbDay->addItems(reservation_day_items(year, month));
    // clamp_reservation_day fits the caller's day to the new month, so the index the caller then
    // sets stays within the refilled list.
    if (day)
        *day = clamp_reservation_day(year, month, *day);
}

void MessageComposer::cbYearChange(ComposerPage page)
{
    SendingPage *p = sendingPage(page);
    if (!p || p->cbYear->currentIndex() < 0 || p->cbMonth->currentIndex() < 0)
        return;
    // Keeps the chosen day across a change of month; an empty day text counts as 1. The year box
    // holds two digits, so "25" becomes 2025.
    int day = qMax(1, p->cbDay->currentText().toInt());
    const int month = p->cbMonth->currentText().toInt();
    const int year = 2000 + p->cbYear->currentText().toInt();
    fillReservationDays(page, year, month, &day);
    p->cbDay->setCurrentIndex(day - 1);
}

// ---------------------------------------------------------------- callback numbers, log

void MessageComposer::fillCallbackNumbers()
{
    MessagingSettings &settings = shared_settings();
    read_sms_settings(settings);
    // The same offered numbers fill the text and voice pages, and the automatic page gets them
    // with its stored choice. The fax page gets the fax numbers only.
    const QStringList numbers
        = offered_callback_numbers({settings.RTEL1, settings.RTEL2, settings.RTEL3, settings.RTEL4});
    QComboBox *text = m_pages[0].cbSendtel;
    text->clear();
    text->addItems(numbers);
    // An empty list leaves the editable box with no selection and no edit text.
    text->setCurrentIndex(numbers.isEmpty() ? -1 : 0);
    if (numbers.isEmpty())
        text->setEditText(QString());

    QComboBox *voice = m_pages[1].cbSendtel;
    voice->clear();
    voice->addItems(numbers);
    // The voice page follows the text page's current number, even when that number was typed
    // rather than chosen.
    voice->setCurrentIndex(voice->findText(text->currentText()));
    voice->setEditText(text->currentText());
    m_autoPage->setCallbackItems(numbers, settings.autosend_callback_tel);

    const QStringList faxNumbers = offered_callback_numbers({settings.RFAX1, settings.RFAX2});
    QComboBox *fax = m_pages[2].cbSendtel;
    fax->clear();
    fax->addItems(faxNumbers);
    fax->setCurrentIndex(faxNumbers.isEmpty() ? -1 : 0);
    if (faxNumbers.isEmpty())
        fax->setEditText(QString());

    fillSampleTabs(settings);
}

void MessageComposer::sbLogclearClick()
{
    m_mmLog->clear();
}

void MessageComposer::appendLog(const QString &line)
{
    m_mmLog->appendPlainText(line);
    // Scrolls to the bottom so the newest line stays in view.
    m_mmLog->verticalScrollBar()->setValue(m_mmLog->verticalScrollBar()->maximum());
}

// ---------------------------------------------------------------- steps of other pages

void MessageComposer::fillAutoMessagePage()
{
    m_autoPage->fill(shared_settings());
}

void MessageComposer::pcSmsChanging(ComposerPage leaving)
{
    // The automatic notice settings are written only when the Callback or Config page is left. A
    // failed write warns, and the page change still goes ahead.
    if (leaving != ComposerPage::Callback && leaving != ComposerPage::Config)
        return;
    MessagingSettings &settings = shared_settings();
    m_autoPage->storeAutoNotify(settings);
    QString error;
    if (!write_sms_settings(settings, &error))
        show_message(this, QStringLiteral("자동알림 설정을 저장하지 못했습니다.\n%1").arg(error),
                     QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
}

// ---------------------------------------------------------------- member search

bool MessageComposer::openMemberQuery(const std::optional<QString> &condition, const QString &order,
                                      const QVariantList &binds)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_fqrSms->close();
    // No condition keeps the previous condition and binds, while an empty one clears both. An
    // empty order keeps the previous order, so a search started from sbSeekClick stays ordered by
    // name.
    if (condition) {
        m_memberCondition = condition->isEmpty() ? QString() : QStringLiteral(" WHERE ( %1 ) ").arg(*condition);
        m_memberBinds = condition->isEmpty() ? QVariantList() : binds;
    }
    if (!order.isEmpty())
        m_memberOrder = order;
    // Within the user's data scope, as the member list: the panel, its
    // searches and "add all" (which reads this statement again) show no
    // member the list would not show.
    const bool ok = m_fqrSms->open(
        composer_member_statement(m_memberCondition, m_memberOrder, session_user(), m_fqrSms->database()),
        m_memberBinds);
    if (ok)
        m_fqrSms->first();
    // The wait cursor is restored before any error message appears.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        show_message(this, m_fqrSms->lastError(), {}, QMessageBox::Ok, QMessageBox::Warning);
        m_labCount->setText(QStringLiteral("0"));
        return false;
    }
    // When the total is not yet known, the countKnown signal calls updateMemberCount later.
    if (m_fqrSms->isCountKnown())
        updateMemberCount();
    return true;
}

void MessageComposer::updateMemberCount()
{
    if (!m_fqrSms->isOpen())
        return;
    // A negative total shows as 0.
    const int rows = qMax(0, m_fqrSms->totalCount());
    m_labCount->setText(QString::number(rows));
    // The main window's record-count label, when the composer is hosted there.
    if (QLabel *label = host_count_label(this))
        show_record_count(label, rows);
}

void MessageComposer::seekMembers()
{
    const BoundCondition search = composer_quick_search(m_edName->text());
    // The quick search builds a bound condition from the typed text, and the order stays as it
    // was.
    openMemberQuery(search.text, QString(), search.binds);
}

void MessageComposer::clearSeekText()
{
    m_edName->clear();
}

void MessageComposer::bcmdAllseekClick()
{
    clearSeekText();
    seekMembers();
}

void MessageComposer::sbSeekClick()
{
    clearSeekText();
    const MemberSearchOpener search = member_search();
    // Nothing happens when no member search is registered or when it returns no condition.
    if (const std::optional<QString> condition = search ? search(this) : std::nullopt)
        openMemberQuery(*condition, QString());
}

void MessageComposer::rdgSmsDblClick()
{
    // Needs an open, non-empty set with a current row.
    if (!m_fqrSms->isOpen() || m_fqrSms->isEmpty() || m_fqrSms->currentRow() < 0)
        return;
    const ComposerPage page = activePage();
    const QString name = m_fqrSms->text(QStringLiteral("NAME")).trimmed();
    // The text and voice pages take the row's mobile number; any other page takes its fax number
    // into the fax list. The same tests as the add button apply before the number is added.
    if (page == ComposerPage::Sms || page == ComposerPage::Voice) {
        const QString mobile = m_fqrSms->text(QStringLiteral("HPHONE"));
        if (is_mobile_number(mobile))
            addRecipient(name, mobile.trimmed(), false);
    } else {
        const QString fax = m_fqrSms->text(QStringLiteral("FAX2"));
        if (cp949_length(fax) >= 6)
            addFaxRecipient(name, fax.trimmed(), false);
    }
}

void MessageComposer::sbAddhphoneClick()
{
    if (!m_fqrSms->isOpen() || m_fqrSms->isEmpty())
        return;
    bool fromCurrent = false;
    bool withHome = false;
    {
        FoundNumbersDialog dialog(this);
        dialog.exec();
        if (dialog.resultFlag() != 0)
            return;
        fromCurrent = dialog.fromCurrentRow();
        withHome = dialog.withHomeNumbers();
    }
    const ComposerPage page = activePage();
    // Only the three sending pages take numbers.
    if (page != ComposerPage::Sms && page != ComposerPage::Voice && page != ComposerPage::Fax)
        return;
    FoundSearch search;
    search.db = m_fqrSms->database();
    search.statement = m_fqrSms->statement();
    search.binds = m_fqrSms->binds();
    // Home numbers are included only on the text page with its check box set; the voice page
    // always takes mobile numbers only.
    search.kind = page == ComposerPage::Fax                ? FoundKind::Fax
                  : page == ComposerPage::Sms && withHome ? FoundKind::MobileAndHome
                                                           : FoundKind::Mobile;
    // From the current row on: that row's place in the search as read now
    // (found by its key), or its place in the list when it is gone.
    const int current = qMax(0, m_fqrSms->currentRow());
    search.keyColumn = m_fqrSms->keyColumn();
    // The row's key is passed only when starting from the current row, so the start can be found
    // again in the new read.
    search.key = fromCurrent ? m_fqrSms->rowKey(current) : QString();
    // Every member of the search, read once more on a connection of its own:
    // a search over many members on a busy server takes longer than the
    // window's read timeout and is no sign of a server down. The window
    // paints meanwhile, and Esc stops the read; the numbers go in when the
    // whole search was read, and nothing is added otherwise.
    read_found_numbers_told(this, search, *m_fqrSms, fromCurrent ? current : 0,
                            [this](const QList<FoundNumber> &found) {
                                for (const FoundNumber &n : found) {
                                    switch (n.column) {
                                    case FoundNumber::Mobile:
                                        addRecipient(n.name.trimmed(), n.number.trimmed(), true);
                                        break;
                                    // Home numbers go in untrimmed. addRecipient's digit-count and
                                    // "01" tests then decide which of them are kept.
                                    case FoundNumber::Home:
                                        // The home number as it stands in the row.
                                        addRecipient(n.name, n.number, true);
                                        break;
                                    case FoundNumber::Fax:
                                        addFaxRecipient(n.name.trimmed(), n.number.trimmed(), true);
                                        break;
                                    }
                                }
                                // The counts are refreshed once more after the whole batch.
                                updateRecipientCount();
                            });
}

// ---------------------------------------------------------------- openers

namespace {

// Shows the composer as a free modal window after `prepare` filled it.
void run_free_composer(QWidget *owner, ComposerPage page, const std::function<void(MessageComposer &)> &prepare)
{
    // Each free composer is a new window that deletes itself on close; its own event loop quits
    // when it is destroyed.
    auto *composer = new MessageComposer(owner);
    undock_form(composer);
    // The free window has no member panel, and setHosted(0) makes formShow show the close panel.
    composer->findChild<QWidget *>(QStringLiteral("pnNames"))->hide();
    composer->setHosted(0);
    // The page is set before prepare, so addRecipient adds to that page's list.
    composer->setActivePage(page);
    if (prepare)
        prepare(*composer);
    composer->setAttribute(Qt::WA_DeleteOnClose);
    composer->setWindowModality(Qt::ApplicationModal);
    QPointer<MessageComposer> alive(composer);
    QEventLoop loop;
    QObject::connect(composer, &QObject::destroyed, &loop, &QEventLoop::quit);
    composer->show();
    // The loop runs only if the composer still exists after show, because once it is destroyed
    // nothing would quit the loop.
    if (alive)
        loop.exec(QEventLoop::DialogExec);
}

} // namespace

void open_free_composer(QWidget *owner, ComposerPage page)
{
    run_free_composer(owner, page, {});
}

void open_free_composer(QWidget *owner, ComposerPage page, const QList<QPair<QString, QString>> &recipients)
{
    run_free_composer(owner, page, [&recipients](MessageComposer &composer) {
        // Bulk adds skip duplicates and unfit numbers without a message.
        for (const auto &[name, number] : recipients)
            composer.addRecipient(name, number, true);
    });
}

void open_composer_for(QWidget *owner, const QString &name, const QString &number)
{
    run_free_composer(owner, ComposerPage::Sms, [&](MessageComposer &composer) {
        // Only numbers longer than 9 characters are tried. Refusals are reported, as for a single
        // add.
        if (number.size() > 9)
            composer.addRecipient(name, number, false);
    });
}

void register_composer_views()
{
    for (int view : {int(ViewSms), int(ViewVoice), int(ViewFax)}) {
        // Each of the three views builds a composer on its matching page.
        register_view(view, [](QWidget *panel, int number) -> QWidget * {
            auto *composer = new MessageComposer(panel);
            composer->setActivePage(composer_page_for_view(number));
            return composer;
        });
    }
    register_sms_composer(open_composer_for);
    register_menu_command(QStringLiteral("nnSmsconfig"),
                          [](MainWindow &window) { open_free_composer(&window, ComposerPage::Config); });
    // The settings composer reaches the services: not while a send runs.
    // The main window's close waits for every send: it stops between
    // recipients and ends with its totals and log before the window goes.
    static const bool followsSends = [] {
        SendActivity &activity = SendActivity::instance();
        QObject::connect(&activity, &SendActivity::sendingChanged, &activity,
                         [](bool sending) { set_menu_command_held(QStringLiteral("nnSmsconfig"), sending); });
        // The close hold is given three callbacks: whether sends run, stopping all of them
        // (quietly or not), and whether a send is waiting on a question.
        register_close_hold({[] { return SendActivity::isRunning(); },
                             [](bool quiet) { SendActivity::stopAll(quiet); },
                             [] { return SendActivity::isAsking(); }});
        QObject::connect(&activity, &SendActivity::runningChanged, &activity, [](bool running) {
            // Once no send runs, the main window is told its work has ended.
            if (MainWindow *window = MainWindow::instance(); window && !running)
                window->workEnded();
        });
        return true;
    }();
    Q_UNUSED(followsSends);
}

} // namespace quorvic

// The fax page of the composer: the cover fields and their defaults, the
// four document fields, the number keypad, the cover file and the check
// before a fax is sent.
#include "messaging/windows/message_composer.h"

#include "base/codepage.h"
#include "messaging/fax_cover.h"
#include "messaging/messaging_state.h"
#include "messaging/windows/byte_length_validator.h"
#include "messaging/windows/byte_limited_memo.h"
#include "platform/program_folder.h"
#include "widgets/dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// The keypad stops adding characters once the fax number field holds this many bytes in CP949.
// Each key adds one ASCII character, so a number built on the keypad alone ends at 20 bytes.
constexpr int kFaxNumberBytes = 20;
// The dynamic property under which several buttons carry their number: a document row from 1 to 4,
// or a keypad value. This lets one handler serve all of them.
const char *const kTag = "tag";

// A line edit with the given object name whose input a ByteLengthValidator caps at maxBytes. The
// validator is parented to the field, so it goes away with it.
QLineEdit *make_field(QWidget *parent, const QString &name, int maxBytes)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setValidator(new ByteLengthValidator(maxBytes, field));
    return field;
}

} // namespace

// A fixed path under the program folder. collectFaxDocuments writes the cover text there and then
// lists that file first among the documents to send.
QString MessageComposer::faxCoverPath()
{
    return program_path(QStringLiteral("Temp/faxcover.txt"));
}

// The cover grid puts the checkbox on row 0 across both columns, with the label and control pairs
// on rows 1 to 4. The document grid has one row per tag: the number, the field, the picker and the
// clear button.
void MessageComposer::buildFaxArea(QWidget *area)
{
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *cover = new QGroupBox(QStringLiteral("팩스 표지"), area);
    cover->setObjectName(QStringLiteral("gbFaxcover"));
    auto *coverGrid = new QGridLayout(cover);
    coverGrid->setVerticalSpacing(3);
    m_cbCover = new QCheckBox(QStringLiteral("보낼때 문서의 팩스커버를 함께 보냄"), cover);
    m_cbCover->setObjectName(QStringLiteral("cbCover"));
    coverGrid->addWidget(m_cbCover, 0, 0, 1, 2);
    m_edSendName = make_field(cover, QStringLiteral("edSendName"), 60);
    m_edSendTel = make_field(cover, QStringLiteral("edSendTel"), 60);
    m_edSendTitle = make_field(cover, QStringLiteral("edSendTitle"), 60);
    m_edSendMemo = new ByteLimitedMemo(cover);
    m_edSendMemo->setObjectName(QStringLiteral("edSendMemo"));
    m_edSendMemo->setMaxBytes(250);
    m_edSendMemo->setMinimumHeight(44);
    const std::array<QPair<QString, QWidget *>, 4> rows{{{QStringLiteral("보낸사람"), m_edSendName},
                                                         {QStringLiteral("연 락 처"), m_edSendTel},
                                                         {QStringLiteral("제     목"), m_edSendTitle},
                                                         {QStringLiteral("내     용"), m_edSendMemo}}};
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(rows[size_t(i)].first, cover);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        coverGrid->addWidget(label, i + 1, 0);
        coverGrid->addWidget(rows[size_t(i)].second, i + 1, 1);
    }
    // Row 4 holds the cover text, so only the memo grows when the group gets spare height.
    coverGrid->setRowStretch(4, 1);
    layout->addWidget(cover, 1);

    auto *docs = new QGroupBox(QStringLiteral("[ FAX 보낼 문서 또는 이미지 데이터를 선택해 주세요 ] "), area);
    docs->setObjectName(QStringLiteral("gbFaxdocs"));
    auto *docGrid = new QGridLayout(docs);
    docGrid->setVerticalSpacing(2);
    // Tags run from 1 to 4, and the field for tag t sits at m_edSendDoc[t - 1]. Both buttons of a
    // row carry the same tag, so the handlers know which field to change.
    for (int tag = 1; tag <= 4; ++tag) {
        QLineEdit *field = make_field(docs, QStringLiteral("edSendDoc%1").arg(tag), 100);
        m_edSendDoc[size_t(tag - 1)] = field;
        auto *pick = new QToolButton(docs);
        pick->setObjectName(QStringLiteral("sbSendDoc%1").arg(tag));
        pick->setText(QStringLiteral("…"));
        pick->setToolTip(QStringLiteral("문서검색"));
        pick->setProperty(kTag, tag);
        auto *clear = new QToolButton(docs);
        clear->setObjectName(QStringLiteral("sbSendDocClear%1").arg(tag));
        clear->setText(QStringLiteral("✕"));
        clear->setToolTip(QStringLiteral("내용\r\n삭제"));
        clear->setProperty(kTag, tag);
        docGrid->addWidget(new QLabel(QString::number(tag), docs), tag - 1, 0);
        docGrid->addWidget(field, tag - 1, 1);
        docGrid->addWidget(pick, tag - 1, 2);
        docGrid->addWidget(clear, tag - 1, 3);
        // The lambda keeps the button and reads its tag when clicked, so the slot gets 1 to 4
        // without a separate slot per row.
        connect(pick, &QToolButton::clicked, this, [this, pick] { sbSendDocClick(pick->property(kTag).toInt()); });
        connect(clear, &QToolButton::clicked, this,
                [this, clear] { sbSendDocClearClick(clear->property(kTag).toInt()); });
    }
    layout->addWidget(docs);

    // The help, the file kinds beside the tips.
    auto *helpLine = new QHBoxLayout;
    auto *kinds = new QLabel(QStringLiteral("▶ 보내기 가능한 파일형태\n"
                                            "문서파일 : doc, xls, ppt, pdf, hwp, gul, txt\n"
                                            "이미지파일: bmp, gif, jpg "),
                             area);
    kinds->setObjectName(QStringLiteral("labFaxKinds"));
    auto *tips = new QLabel(QStringLiteral("▶ 활용Tip(주의사항) \n"
                                           "     - 파일에 매크로가 사용되었다면 제거해주세요. \n"
                                           "     - A4 한장에 들어가는 이미지의 최대사이즈는 (544*810) 픽셀입니다"),
                            area);
    tips->setObjectName(QStringLiteral("labFaxTips"));
    tips->setWordWrap(true);
    helpLine->addWidget(kinds);
    helpLine->addWidget(tips, 1);
    // The received-fax button is aligned to the bottom of the help line and runs sbFaxClick.
    auto *received = new QPushButton(QStringLiteral("받은 팩스 확인     "), area);
    received->setObjectName(QStringLiteral("sbGetfaxinfo"));
    received->setToolTip(QStringLiteral("크로샷으로 부터\n크로샷 통신번호를 통해\n받은팩스 확인"));
    connect(received, &QPushButton::clicked, this, &MessageComposer::sbFaxClick);
    helpLine->addWidget(received, 0, Qt::AlignBottom);
    layout->addLayout(helpLine);

    // Enter in a cover or document field moves on to the next control (the
    // cover text takes Enter as a line break).
    for (QLineEdit *field : {m_edSendName, m_edSendTel, m_edSendTitle, m_edSendDoc[0], m_edSendDoc[1], m_edSendDoc[2],
                             m_edSendDoc[3]})
        connect(field, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    // Connected to clicked, which QAbstractButton emits on user clicks but not on setChecked.
    // Ticking the box from code neither loads the defaults nor empties the cover.
    connect(m_cbCover, &QCheckBox::clicked, this, &MessageComposer::cbCoverClick);
}

QWidget *MessageComposer::buildFaxKeypad(QWidget *parent)
{
    auto *pad = new QWidget(parent);
    pad->setObjectName(QStringLiteral("pnKeypad"));
    auto *grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    // Digits 1 to 9 are SpeedButton87 to SpeedButton95, 0 SpeedButton97, the
    // hyphen SpeedButton98 (its hint is what it appends).
    auto add = [&](int number, const QString &caption, int tag, int row, int column) {
        auto *key = new QToolButton(pad);
        key->setObjectName(QStringLiteral("SpeedButton%1").arg(number));
        key->setText(caption);
        key->setProperty(kTag, tag);
        if (tag == 98)
            key->setToolTip(QStringLiteral("-"));
        key->setFixedSize(40, 22);
        grid->addWidget(key, row, column);
        connect(key, &QToolButton::clicked, this, [this, key] { sbKeyClick(key); });
    };
    // Digits are laid out three to a row at row (d - 1) / 3 and column (d - 1) % 3. For example, 5
    // goes to row 1, column 1 as SpeedButton91. Row 3 holds the hyphen at column 0 and 0 at column
    // 1.
    for (int digit = 1; digit <= 9; ++digit)
        add(86 + digit, QString::number(digit), digit, (digit - 1) / 3, (digit - 1) % 3);
    add(98, QStringLiteral("-"), 98, 3, 0);
    add(97, QStringLiteral("0"), 0, 3, 1);
    return pad;
}

void MessageComposer::clearFaxPage()
{
    clearFaxCover();
    clearFaxDocuments();
}

void MessageComposer::clearFaxCover()
{
    m_edSendName->clear();
    m_edSendTel->clear();
    m_edSendTitle->clear();
    m_edSendMemo->clear();
}

void MessageComposer::clearFaxDocuments()
{
    for (QLineEdit *field : m_edSendDoc)
        field->clear();
}

// The session's MessagingSettings record goes through read_sms_settings before its FAX_ fields
// fill the four cover controls. The controls show the record as that call leaves it.
void MessageComposer::loadFaxCoverDefaults()
{
    MessagingSettings &settings = session_messaging_settings();
    read_sms_settings(settings);
    m_edSendName->setText(settings.FAX_NAME);
    m_edSendTel->setText(settings.FAX_TEL);
    m_edSendTitle->setText(settings.FAX_TITLE);
    m_edSendMemo->setPlainText(settings.FAX_MEMO);
}

// Unticking empties all four cover controls, so anything typed there is lost. Ticking again brings
// back the stored defaults, not the earlier edits.
void MessageComposer::cbCoverClick()
{
    if (m_cbCover->isChecked())
        loadFaxCoverDefaults();
    else
        clearFaxCover();
}

// Tags outside 1 to 4 are ignored. A cancelled dialog returns an empty path and leaves the field
// as it was.
void MessageComposer::sbSendDocClick(int tag)
{
    if (tag < 1 || tag > 4)
        return;
    const QString path = pick_open_file(
        this, QStringLiteral("문서검색"), QString(),
        QStringLiteral("지원가능한 모든 자료 (*.hwp *.xls *.doc *.ppt *.pdf *.txt *.jpg *.gif *.bmp *.gul);;한글 (*.hwp);;"
                       "MS-Excel (*.xls);;MS-Word (*.doc);;MS-Powerpoint (*.ppt);;Adobe-Pdf (*.pdf);;Text (*.txt);;"
                       "Jpg  이미지 (*.jpg);;Gif   이미지 (*.gif);;Bmp 이미지 (*.bmp)"));
    if (path.isEmpty())
        return;
    // The path as it stands: file names on this system differ by case.
    m_edSendDoc[size_t(tag - 1)]->setText(path);
}

void MessageComposer::sbSendDocClearClick(int tag)
{
    if (tag < 1 || tag > 4)
        return;
    m_edSendDoc[size_t(tag - 1)]->clear();
}

void MessageComposer::sbKeyClick(QAbstractButton *key)
{
    // The keys always write into the number field of the third sending page, whatever page has
    // focus.
    QLineEdit *field = m_pages[2].edTel;
    if (cp949_length(field->text()) >= kFaxNumberBytes)
        return;
    const int tag = key->property(kTag).toInt();
    // Tag 7 adds "7", and the hyphen key (tag 98) adds its tooltip "-". With the field already at
    // 20 bytes, the earlier return means nothing is added.
    field->setText(field->text() + (tag >= 0 && tag <= 9 ? QString::number(tag) : key->toolTip()));
}

// Rebuilds m_faxDocuments from scratch. The cover file comes first when the box is ticked, then
// each document field in order 1 to 4. The result is true when at least one file was listed.
// m_faxCoverFailed lets validateFax tell a failed cover, already reported here, apart from a fax
// with no documents.
bool MessageComposer::collectFaxDocuments()
{
    m_faxDocuments.clear();
    m_faxCoverFailed = false;
    if (m_cbCover->isChecked()) {
        const QString path = faxCoverPath();
        QString error;
        if (!write_fax_cover(path, m_edSendName->text(), m_edSendMemo->toPlainText(), m_edSendTitle->text(),
                             m_edSendTel->text(), &error)) {
            // The user asked for a cover: the fax doesn't go without it.
            m_faxCoverFailed = true;
            show_message(this, QStringLiteral("팩스 표지 파일을 만들 수 없습니다.\n%1\n%2").arg(path, error), {},
                         QMessageBox::Ok, QMessageBox::Warning);
            return false;
        }
        // The cover is listed only if the file exists after writing.
        if (QFileInfo(path).isFile())
            m_faxDocuments << path;
    }
    for (QLineEdit *field : m_edSendDoc) {
        // Surrounding spaces are dropped. A field that names no existing file, or names a folder,
        // is skipped without a message.
        const QString path = field->text().trimmed();
        if (!path.isEmpty() && QFileInfo(path).isFile())
            m_faxDocuments << path;
    }
    return !m_faxDocuments.isEmpty();
}

bool MessageComposer::validateFax()
{
    // When the cover could not be written, its warning has already been shown, so only the plain
    // no-documents case gets this second message.
    if (!collectFaxDocuments()) {
        if (!m_faxCoverFailed)
            show_message(this, QStringLiteral("FAX 보낼 문서 또는 이미지 데이터를 올바르게 선택해 주셔야 합니다."));
        return false;
    }
    // Documents are checked before recipients, so with neither present only the document message
    // appears.
    if (m_pages[2].lbTels->count() == 0) {
        show_message(this, QStringLiteral("FAX 보낼 대상이 없습니다."));
        return false;
    }
    return true;
}

} // namespace quorvic

/*
 * Builds the page for the three automatic messages sent around a call, along with the first-caller
 * rule and the callback number, and moves these values between its controls and a
 * MessagingSettings. fill() copies a record into the controls, turning stored CR LF into memo line
 * breaks and loading the pictures. storeAutoNotify() does the reverse, cutting each text to its
 * field width. Each moment's controls live in a Group reached through group(moment), and a
 * moment's picture path is kept in a property of its picture label, empty while the placeholder
 * shows. The apply button stores into the session's settings and writes them out.
 */
#include "messaging/windows/composer_auto_page.h"

#include "base/codepage.h"
#include "messaging/messaging_state.h"
#include "messaging/windows/byte_length_validator.h"
#include "messaging/windows/byte_limited_memo.h"
#include "messaging/windows/sample_views.h"
#include "platform/program_folder.h"
#include "widgets/dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

namespace W = messaging_width;

// The property of a picture control that holds its picture's path.
const char *const kPathProperty = "picturePath";
// Which placeholder a picture control shows while it has no picture.
const char *const kPlaceholderProperty = "placeholder";

constexpr int kMemoBytes = 1000;
constexpr int kTitleBytes = 50;
constexpr QSize kPictureSize(120, 150);

// Keeps at most width - 1 bytes of the text through cp949_left. The combo boxes' validators allow
// the same width - 1, so typed text already fits.
QString fit(const QString &text, int width)
{
    return cp949_left(text, width - 1);
}

// A memo shows one "\n" per line break; the record keeps CR LF.
QString memo_form(const QString &text)
{
    // Both CR LF and a lone CR become one "\n", so the memo counts each line break once.
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Reverses memo_form: "a\r\nb" is shown as "a\nb" and saved again as "a\r\nb", and a lone "\r"
// from the record comes back as CR LF.
QString record_form(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

QString placeholder_of(AutoMoment group)
{
    switch (group) {
    case AutoMoment::Ring:
        return QStringLiteral("noPicture_welcome.jpg");
    case AutoMoment::AfterCall:
        return QStringLiteral("noPicture_map.jpg");
    case AutoMoment::MissedCall:
        return QStringLiteral("noPicture_sorry.jpg");
    }
    // Reached only for a value outside the three moments.
    return QStringLiteral("NoMmsPicture.jpg");
}

// The order in which fill() and storeAutoNotify() visit the moments. Each moment reads and writes
// only its own record, so the order does not change the result.
constexpr std::array<AutoMoment, 3> kGroupOrder = {AutoMoment::Ring, AutoMoment::MissedCall, AutoMoment::AfterCall};

} // namespace

ComposerAutoPage::ComposerAutoPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsCallback"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    // The first-caller rule.
    auto *firstRow = new QHBoxLayout;
    m_cbFirstcall = new QCheckBox(QStringLiteral("처음 걸려 온 전화에 대해서만 발송"), this);
    m_cbFirstcall->setObjectName(QStringLiteral("cbFirstcall"));
    firstRow->addWidget(m_cbFirstcall);
    m_rgAready_seekmode = new QGroupBox(this);
    m_rgAready_seekmode->setObjectName(QStringLiteral("rgAready_seekmode"));
    auto *seekLayout = new QHBoxLayout(m_rgAready_seekmode);
    seekLayout->setContentsMargins(6, 2, 6, 2);
    m_seekMode = new QButtonGroup(this);
    const QStringList seekItems{QStringLiteral("고객 정보에서 검색"), QStringLiteral("통화 목록에서 검색")};
    // Button ids are the list indices; showFirstCallPeriod() treats id 1, the second item, as the
    // mode that needs a period.
    for (int i = 0; i < seekItems.size(); ++i) {
        auto *item = new QRadioButton(seekItems.at(i), m_rgAready_seekmode);
        item->setObjectName(QStringLiteral("rgAready_seekmode_%1").arg(i));
        m_seekMode->addButton(item, i);
        seekLayout->addWidget(item);
    }
    firstRow->addWidget(m_rgAready_seekmode);
    m_pnAlready_gugan = new QWidget(this);
    m_pnAlready_gugan->setObjectName(QStringLiteral("pnAlready_gugan"));
    auto *periodLayout = new QHBoxLayout(m_pnAlready_gugan);
    periodLayout->setContentsMargins(0, 0, 0, 0);
    periodLayout->addWidget(new QLabel(QStringLiteral("기간 :   최근 "), m_pnAlready_gugan));
    m_cbFirst_gugan = new QComboBox(m_pnAlready_gugan);
    m_cbFirst_gugan->setObjectName(QStringLiteral("cbFirst_gugan"));
    m_cbFirst_gugan->setEditable(true);
    m_cbFirst_gugan->addItems({QStringLiteral("전체"), QStringLiteral("30"), QStringLiteral("60"),
                               QStringLiteral("90"), QString()});
    // Allows one byte less than the field width, the same cut that fit() applies when storing.
    m_cbFirst_gugan->setValidator(new ByteLengthValidator(W::SeekDays - 1, m_cbFirst_gugan));
    m_cbFirst_gugan->setMinimumWidth(70);
    periodLayout->addWidget(m_cbFirst_gugan);
    periodLayout->addWidget(new QLabel(QStringLiteral("일 동안 처음 걸려온 전화"), m_pnAlready_gugan));
    firstRow->addWidget(m_pnAlready_gugan);
    firstRow->addStretch();
    layout->addLayout(firstRow);

    // The callback number, the apply button and what the page is for.
    auto *callbackRow = new QHBoxLayout;
    callbackRow->addWidget(new QLabel(QStringLiteral("보내는번호"), this));
    m_cbUrlCallback_tel = new QComboBox(this);
    m_cbUrlCallback_tel->setObjectName(QStringLiteral("cbUrlCallback_tel"));
    m_cbUrlCallback_tel->setEditable(true);
    m_cbUrlCallback_tel->setValidator(new ByteLengthValidator(W::CallbackTel - 1, m_cbUrlCallback_tel));
    m_cbUrlCallback_tel->setMinimumWidth(160);
    callbackRow->addWidget(m_cbUrlCallback_tel);
    auto *sbUrl_apply = new QPushButton(QStringLiteral("적용"), this);
    sbUrl_apply->setObjectName(QStringLiteral("sbUrl_apply"));
    sbUrl_apply->setMinimumSize(80, 30);
    callbackRow->addWidget(sbUrl_apply);
    auto *help = new QLabel(QStringLiteral("통화 후 자동으로 회사 약도, 전화번호 등이 담긴 회사 안내용\n"
                                           "홈페이지 주소를 문자로 보냅니다.\n"
                                           "이를 통해 회사에 대한 이미지 홍보 및 위치 안내등 을\n"
                                           "할 수 있습니다."),
                            this);
    help->setObjectName(QStringLiteral("labUrlHelp"));
    help->setStyleSheet(QStringLiteral("color: #000080;"));
    callbackRow->addSpacing(12);
    callbackRow->addWidget(help, 1);
    layout->addLayout(callbackRow);

    // The three messages.
    auto *groups = new QHBoxLayout;
    groups->addWidget(buildGroup(AutoMoment::Ring, QStringLiteral("첫 번째 벨 울림 후"), QStringLiteral("ring")), 1);
    groups->addWidget(
        buildGroup(AutoMoment::AfterCall, QStringLiteral("통화 완료 후 전송"), QStringLiteral("callafter")), 1);
    groups->addWidget(
        buildGroup(AutoMoment::MissedCall, QStringLiteral("부재중 벨 울림 끝난 후"), QStringLiteral("ringafter")),
        1);
    layout->addLayout(groups, 1);

    connect(m_cbFirstcall, &QCheckBox::clicked, this, &ComposerAutoPage::cbFirstcallClick);
    connect(m_seekMode, &QButtonGroup::idClicked, this, &ComposerAutoPage::rgAready_seekmodeClick);
    connect(sbUrl_apply, &QPushButton::clicked, this, &ComposerAutoPage::sbUrl_applyClick);

    // Starts from default settings so every control holds a value before a real record is filled
    // in.
    fill(MessagingSettings());
}

// Creates one moment's box, stores its controls in that moment's Group and wires its buttons.
// Object names take the given suffix.
QGroupBox *ComposerAutoPage::buildGroup(AutoMoment moment, const QString &caption, const QString &suffix)
{
    auto *box = new QGroupBox(caption, this);
    box->setObjectName(QStringLiteral("gbUrl_") + suffix);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);
    Group &g = group(moment);

    g.on = new QCheckBox(QStringLiteral("사용"), box);
    g.on->setObjectName(QStringLiteral("cbUrl_") + suffix);
    auto *clear = new QLabel(QStringLiteral("지우기"), box);
    clear->setObjectName(QStringLiteral("labUrl_") + suffix);
    clear->setCursor(Qt::PointingHandCursor);
    clear->setStyleSheet(QStringLiteral("color: #0000ff; text-decoration: underline;"));
    // The filter finds the label by pointer in m_clearLabels, which is indexed by the moment's
    // value, so eventFilter() can turn the index back into the moment.
    clear->setProperty("autoGroup", int(moment));
    // A QLabel has no click signal, so the page watches this label's mouse release.
    clear->installEventFilter(this);
    m_clearLabels[size_t(moment)] = clear;
    auto *top = new QHBoxLayout;
    top->addWidget(g.on);
    top->addStretch();
    top->addWidget(clear);
    grid->addLayout(top, 0, 0, 1, 2);

    g.title = new QLineEdit(box);
    g.title->setObjectName(QStringLiteral("edUrlTitle_") + suffix);
    g.title->setPlaceholderText(QStringLiteral("제목"));
    g.title->setValidator(new ByteLengthValidator(kTitleBytes, g.title));
    grid->addWidget(g.title, 1, 0, 1, 2);

    g.memo = new ByteLimitedMemo(box);
    g.memo->setObjectName(QStringLiteral("mmUrlMemo_") + suffix);
    g.memo->setMaxBytes(kMemoBytes);
    g.memo->setMinimumHeight(120);
    grid->addWidget(g.memo, 2, 0, 1, 2);

    g.picture = new QLabel(box);
    g.picture->setObjectName(QStringLiteral("imgUrl_") + suffix);
    g.picture->setFixedSize(kPictureSize);
    g.picture->setFrameShape(QFrame::Box);
    g.picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The placeholder name is stored on the label, so showAutoNotifyPlaceholder() needs nothing
    // but the label itself.
    g.picture->setProperty(kPlaceholderProperty, placeholder_of(moment));
    grid->addWidget(g.picture, 3, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);

    auto *get = new QPushButton(QStringLiteral("사진"), box);
    get->setObjectName(QStringLiteral("sbUrlGetimage_") + suffix);
    auto *drop = new QPushButton(QStringLiteral("X"), box);
    drop->setObjectName(QStringLiteral("sbUrlImageClear_") + suffix);
    drop->setToolTip(QStringLiteral("사진\n삭제"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(get);
    buttons->addWidget(drop);
    buttons->addStretch();
    grid->addLayout(buttons, 3, 1, 2, 1);
    grid->setRowStretch(2, 1);

    // The moment is captured by value, so each group's buttons act only on that group.
    connect(get, &QPushButton::clicked, this, [this, moment] { sbUrlGetimageClick(moment); });
    connect(drop, &QPushButton::clicked, this, [this, moment] { sbUrlImageClearClick(moment); });
    return box;
}

bool ComposerAutoPage::eventFilter(QObject *watched, QEvent *event)
{
    // A left-button release on one of the three clear labels clears its group and consumes the
    // event; every other event goes to QWidget.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (size_t i = 0; i < m_clearLabels.size(); ++i) {
            if (watched == m_clearLabels[i]) {
                labUrlClick(AutoMoment(i));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ComposerAutoPage::fill(const MessagingSettings &s)
{
    // Only the stored value 1 checks the box; any other value leaves it unchecked.
    m_cbFirstcall->setChecked(s.autosend_firstcall == 1);
    // button() returns null for an id with no button, and then no radio is changed.
    if (QAbstractButton *item = m_seekMode->button(s.autosend_already_seek_mode))
        item->setChecked(true);
    m_rgAready_seekmode->setVisible(m_cbFirstcall->isChecked());
    m_cbFirst_gugan->setEditText(s.autosend_already_seek_days);
    showFirstCallPeriod();

    m_cbUrlCallback_tel->setEditText(s.autosend_callback_tel);

    for (const AutoMoment moment : kGroupOrder) {
        const AutoMessageSettings &stored = group_of(s, moment);
        Group &g = group(moment);
        g.on->setChecked(stored.on == 1);
        g.memo->clear();
        // The memo's byte limit applies only to user input, so a longer stored text shows whole
        // and is cut by fit() on the next store.
        g.memo->setPlainText(memo_form(stored.text));
        g.title->setText(stored.title);
        // A path that is not an existing .jpg shows the placeholder and leaves the label without a
        // path, so the next store saves an empty picture.
        showAutoNotifyImage(stored.picture, g.picture);
    }
}

void ComposerAutoPage::storeAutoNotify(MessagingSettings &s) const
{
    s.autosend_firstcall = m_cbFirstcall->isChecked() ? 1 : 0;
    // checkedId() is -1 when no radio is checked, and that is stored as 0.
    s.autosend_already_seek_mode = quint8(std::max(0, m_seekMode->checkedId()));
    s.autosend_already_seek_days = fit(m_cbFirst_gugan->currentText(), W::SeekDays);
    s.autosend_callback_tel = fit(m_cbUrlCallback_tel->currentText(), W::CallbackTel);
    for (const AutoMoment moment : kGroupOrder) {
        AutoMessageSettings &stored = group_of(s, moment);
        const Group &g = group(moment);
        stored.on = g.on->isChecked() ? 1 : 0;
        // record_form runs before fit, so each line break costs its CR and LF bytes within
        // W::AutoText.
        stored.text = fit(record_form(g.memo->toPlainText()), W::AutoText);
        stored.title = fit(g.title->text(), W::AutoTitle);
        // Empty while the placeholder shows, since only showAutoNotifyImage() sets the path.
        stored.picture = fit(picturePath(g.picture), W::AutoPicture);
    }
}

void ComposerAutoPage::setCallbackItems(const QStringList &items, const QString &stored)
{
    m_cbUrlCallback_tel->clear();
    m_cbUrlCallback_tel->addItems(items);
    // findText() gives -1 for a number not in the list, which selects no item; setEditText() then
    // still shows the stored number.
    m_cbUrlCallback_tel->setCurrentIndex(m_cbUrlCallback_tel->findText(stored));
    m_cbUrlCallback_tel->setEditText(stored);
}

void ComposerAutoPage::sbUrl_applyClick()
{
    // Writes into the session's own settings before saving, so they keep the page's values even
    // when the write fails.
    MessagingSettings &settings = session_messaging_settings();
    storeAutoNotify(settings);
    QString error;
    if (!write_sms_settings(settings, &error)) {
        show_message(this, QStringLiteral("자동알림 설정을 저장하지 못했습니다.\n%1").arg(error),
                     QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    show_message(this, QStringLiteral("적용 되었습니다."));
}

void ComposerAutoPage::cbFirstcallClick()
{
    m_rgAready_seekmode->setVisible(m_cbFirstcall->isChecked());
    showFirstCallPeriod();
}

void ComposerAutoPage::rgAready_seekmodeClick()
{
    showFirstCallPeriod();
}

void ComposerAutoPage::showFirstCallPeriod()
{
    // The period panel shows only when the first-call box is checked and the second search mode
    // (id 1) is chosen.
    m_pnAlready_gugan->setVisible(m_cbFirstcall->isChecked() && m_seekMode->checkedId() == 1);
}

// Clears the title and the memo only; the use box and the picture stay as they are.
void ComposerAutoPage::labUrlClick(AutoMoment moment)
{
    Group &g = group(moment);
    g.title->clear();
    g.memo->clear();
}

void ComposerAutoPage::sbUrlGetimageClick(AutoMoment moment)
{
    const QString path = pick_open_file(this, QStringLiteral("이미지 선택( *.jpg,   *.gif )"),
                                        program_path(QStringLiteral("MmsSample")),
                                        QStringLiteral("JPEG Image File (*.jpg);;Gif Image File (*.gif)"));
    if (path.isEmpty())
        return;
    // The path is kept as chosen (on this platform another case names
    // another file), and whole: the field holds 79 bytes, and a path cut to
    // fit would name no file, so the message would go without its picture.
    if (cp949_length(path) > W::AutoPicture - 1) {
        show_message(this,
                     QStringLiteral(
                         "사진 파일의 경로가 너무 깁니다.\n%1\n경로는 %2 바이트(한글은 한 자에 2 바이트)까지 "
                         "저장할 수 있습니다. 사진을 경로가 짧은 폴더(예: 프로그램 폴더의 MmsSample)로 "
                         "옮긴 후 다시 선택해 주세요.")
                         .arg(path)
                         .arg(W::AutoPicture - 1),
                     QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    showAutoNotifyImage(path, group(moment).picture);
}

void ComposerAutoPage::sbUrlImageClearClick(AutoMoment moment)
{
    showAutoNotifyPlaceholder(group(moment).picture);
}

void ComposerAutoPage::showAutoNotifyImage(const QString &path, QLabel *control)
{
    const QFileInfo file(path);
    // Only an existing file ending in .jpg, in any letter case, is loaded. A .gif from the dialog,
    // a missing file or an unloadable one gives a null pixmap and falls back to the placeholder.
    const QPixmap picture = path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive) && file.isFile()
                                ? QPixmap(path)
                                : QPixmap();
    if (picture.isNull()) {
        showAutoNotifyPlaceholder(control);
        return;
    }
    // The path is recorded only once a picture actually shows, so picturePath() never names a file
    // that failed to load.
    control->setProperty(kPathProperty, path);
    control->setToolTip(path);
    control->setPixmap(fitted_on_white(picture.toImage(), control->size()));
}

void ComposerAutoPage::showAutoNotifyPlaceholder(QLabel *control)
{
    // The path is cleared first so a store saves empty. clear() drops the previous pixmap, so a
    // missing placeholder file leaves the label blank.
    control->setProperty(kPathProperty, QString());
    control->setToolTip(QString());
    control->clear();
    const QString placeholder
        = program_path(QStringLiteral("System/") + control->property(kPlaceholderProperty).toString());
    if (QFileInfo(placeholder).isFile())
        control->setPixmap(QPixmap(placeholder)); // unscaled
}

QString ComposerAutoPage::picturePath(const QLabel *control)
{
    // A null control gives an empty path.
    return control ? control->property(kPathProperty).toString() : QString();
}

QLabel *ComposerAutoPage::pictureControl(AutoMoment moment) const
{
    return group(moment).picture;
}

} // namespace quorvic

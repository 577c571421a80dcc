/*
 * A modal dialog that asks for a printout and the rows it covers. Each printout button carries its
 * mode as the "tag" property. Clicking one stores the tag in m_mode and accepts; "닫 기" and Esc
 * store kPrintModeNone and reject. done() reads the checked target radio into m_target on every
 * close, so the caller can read printMode() and printTarget() afterwards. Captions come from the
 * DataModule's print titles, or from m_ownTitles when there is none. Two "…" buttons edit titles
 * 10 and 1.
 */
#include "printing/windows/print_chooser.h"

#include "data/data_module.h"
#include "printing/print_dispatch.h"
#include "printing/windows/print_setup_dialog.h"
#include "printing/windows/title_input.h"
#include "widgets/dialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Buttons and their modes, in the order they stand on the form. The modes
// the chooser has no named button for get one named after the mode.
struct ModeButton
{
    // The printout's mode: the button's tag, and the index of its title.
    int mode;
    const char *name;
};
// The grid rows follow this order. Mode 4 has no entry, so modeButton(4) gives null.
constexpr ModeButton kButtons[] = {
    {10, "sbPrnDetail_1"}, {0, "sbPrnMode0"}, {1, "sbPrnPhone"}, {6, "sbPrnMode6"},
    {9, "sbPrnMode9"},     {7, "sbPrnMode7"}, {2, "sbPrnMode2"}, {3, "SpeedButton3"},
    {8, "sbPrnMode8"},     {5, "SpeedButton6"},
};

} // namespace

PrintChooser::PrintChooser(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrnmode"));
    setWindowTitle(QStringLiteral("프린트"));
    // Fixed border, no close box: the form ends by its buttons or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    // m_ownTitles is used by titles() only when no DataModule exists, so it is loaded only then.
    if (!DataModule::instance())
        load_print_titles(m_ownTitles);

    auto *heading = new QLabel(QStringLiteral("출력 방법을 선택해 주세요 !"), this);
    heading->setObjectName(QStringLiteral("labHeading"));
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() + 2);
    heading->setFont(hf);

    // The printouts.
    auto *grid = new QGridLayout;
    int row = 0;
    for (const ModeButton &b : kButtons) {
        // Mode 3's caption is fixed text. The others come from the titles, and refreshCaptions
        // later updates only modes 10 and 1.
        const QString caption = b.mode == 3 ? QStringLiteral("우편물 발송용 라벨    (A4 - 대)")
                                            : titles().titles[b.mode];
        QPushButton *button = addModeButton(b.mode, QLatin1String(b.name), caption);
        grid->addWidget(button, row, 0);
        if (b.mode == 10 || b.mode == 1) {
            auto *edit = new QToolButton(this);
            edit->setObjectName(b.mode == 10 ? QStringLiteral("sbConfig1") : QStringLiteral("SpeedButton13"));
            // The tag is the mode, so sbConfig1Click edits the title with the same index as the
            // button beside it.
            edit->setProperty("tag", b.mode);
            edit->setText(QStringLiteral("…"));
            edit->setToolTip(QStringLiteral("출력물 제목 설정"));
            connect(edit, &QToolButton::clicked, this, &PrintChooser::sbConfig1Click);
            grid->addWidget(edit, row, 1);
            (b.mode == 10 ? m_sbConfig1 : m_SpeedButton13) = edit;
        }
        ++row;
    }

    // The rows.
    m_rgPrnmode = new QGroupBox(QStringLiteral("프린트 대상 자료"), this);
    m_rgPrnmode->setObjectName(QStringLiteral("rgPrnmode"));
    m_targets = new QButtonGroup(this);
    auto *targetLayout = new QVBoxLayout(m_rgPrnmode);
    const QString items[] = {QStringLiteral("검색된 모든 자료"), QStringLiteral("(☞) 표시된 자료만"),
                             QStringLiteral("부분 표시된 자료만")};
    // The ids 0..2 are what done() casts to PrintTarget; for example "부분 표시된 자료만" is id 2.
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(items[i], m_rgPrnmode);
        radio->setObjectName(QStringLiteral("rgPrnmode_%1").arg(i));
        m_targets->addButton(radio, i);
        targetLayout->addWidget(radio);
    }
    auto *note = new QLabel(QStringLiteral("* 부분 표시된 자료 :\nCtrl 키 또는 Shift 키를 누른 상태에서\n마우스로 선택\n"
                                           "(노란색으로 표시됨)"),
                            this);
    note->setObjectName(QStringLiteral("labNote"));

    m_sbPrncfg = new QPushButton(QStringLiteral("프린트 환경 설정"), this);
    m_sbPrncfg->setObjectName(QStringLiteral("sbPrncfg"));
    m_sbPrncfg->setAutoDefault(false);
    connect(m_sbPrncfg, &QPushButton::clicked, this, &PrintChooser::sbPrncfgClick);
    m_bcmdClose = new QPushButton(QStringLiteral("닫 기"), this);
    m_bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    m_bcmdClose->setAutoDefault(false);
    connect(m_bcmdClose, &QPushButton::clicked, this, &PrintChooser::bcmdCloseClick);

    auto *right = new QVBoxLayout;
    right->addWidget(m_rgPrnmode);
    right->addWidget(note);
    right->addStretch();
    right->addWidget(m_sbPrncfg);
    right->addWidget(m_bcmdClose);

    auto *body = new QHBoxLayout;
    body->addLayout(grid, 3);
    body->addSpacing(12);
    body->addLayout(right, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addSpacing(6);
    layout->addLayout(body);
    // Keeps the layout's own size but never narrower than 560 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(560, 0)));
}

QPushButton *PrintChooser::addModeButton(int mode, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setProperty("tag", mode);
    button->setAutoDefault(false);
    button->setMinimumHeight(30);
    button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
    // Mode 5 first goes through the sender-label dialog; every other mode is chosen at once.
    if (mode == 5)
        connect(button, &QPushButton::clicked, this, &PrintChooser::SpeedButton6Click);
    else
        connect(button, &QPushButton::clicked, this, &PrintChooser::sbPrnDetail_3Click);
    m_modeButtons.insert(mode, button);
    return button;
}

QPushButton *PrintChooser::modeButton(int mode) const
{
    return m_modeButtons.value(mode);
}

PrintTitles &PrintChooser::titles()
{
    if (DataModule *dm = DataModule::instance())
        return dm->printTitles();
    return m_ownTitles;
}

void PrintChooser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program starts resets the form; a spontaneous show from the window system
    // keeps the user's choices.
    if (!event->spontaneous())
        formShow();
}

void PrintChooser::formShow()
{
    m_target = PrintTarget::All;
    m_targets->button(0)->setChecked(true);
    refreshCaptions();
}

void PrintChooser::refreshCaptions()
{
    // These two buttons always exist, since kButtons lists modes 10 and 1.
    m_modeButtons.value(10)->setText(titles().titles[10]);
    m_modeButtons.value(1)->setText(titles().titles[1]);
}

void PrintChooser::sbPrnDetail_3Click()
{
    if (QObject *button = sender())
        m_mode = button->property("tag").toInt() & 0xFF;
    accept();
}

void PrintChooser::bcmdCloseClick()
{
    m_mode = kPrintModeNone;
    QDialog::reject();
}

void PrintChooser::reject()
{
    // Esc ends up in QDialog::reject through bcmdCloseClick, so m_mode is cleared on both paths.
    bcmdCloseClick();
}

void PrintChooser::done(int result)
{
    const int item = m_targets->checkedId();
    // Runs for accept and reject alike. With no radio checked (-1) or an id outside 0..2, the
    // target becomes 0.
    m_target = static_cast<PrintTarget>(item >= 0 && item <= 2 ? item : 0);
    QDialog::done(result);
}

void PrintChooser::sbPrncfgClick()
{
    open_print_setup(this);
}

void PrintChooser::sbConfig1Click()
{
    if (QObject *button = sender())
        editTitle(button->property("tag").toInt());
}

void PrintChooser::editTitle(int index)
{
    if (index < 0 || index >= PrintTitles::Count)
        return;
    QString text = titles().titles[index];
    if (!ask_print_title(this, &text))
        return;
    // The edit goes into a copy, so a failed save leaves the titles in memory and the captions as
    // they were. A cancelled input returns before anything changes.
    PrintTitles changed = titles();
    changed.titles[index] = text;
    QString error;
    if (!save_print_titles(changed, &error)) {
        show_message(this, QStringLiteral("출력물 제목을 저장하지 못했습니다.\n%1").arg(error), QStringLiteral("확인"),
                     QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Writes into the DataModule's titles, or into m_ownTitles when there is no DataModule.
    titles() = changed;
    refreshCaptions();
}

void PrintChooser::SpeedButton6Click()
{
    const SenderLabelDialog dialog = sender_label_dialog();
    if (!dialog) {
        show_message(this, kLayoutNotAvailable, QStringLiteral("확인"));
        return;
    }
    // The sender-label dialog stands over the chooser (hiding a modal
    // dialog would end its run); the chooser stays open when it is cancelled.
    if (dialog(this)) {
        // The chooser closes with mode 5 only when the sender-label dialog reports success.
        m_mode = 5;
        accept();
    }
}

} // namespace quorvic

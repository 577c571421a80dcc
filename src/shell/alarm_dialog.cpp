/*
 * A modal dialog for the clock's alarm. It takes the hour, minute and second from editable
 * two-digit combo boxes, with a repeat box that hides the hour, a sound file chosen through a file
 * picker, and a message line. The owner fills it with setValues, runs it, checks result(), which
 * is 1 only when sbSet closed it, and then reads values(). values() parses the combo texts, so a
 * number typed by hand comes back as typed, within its validator's range.
 */
#include "shell/alarm_dialog.h"

#include "widgets/dialogs.h"
#include "platform/program_folder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvic {

namespace {
// Lists 0 to last in steps of step, as two-digit text. Typing accepts at most two characters,
// validated from 0 to top, so a minute list of 00, 05, … 55 still lets 37 be typed. NoInsert keeps
// typed values out of the list.
QComboBox *make_combo(QWidget *parent, const char *name, int last, int step, int top)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    for (int i = 0; i <= last; i += step)
        combo->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(2);
    combo->lineEdit()->setValidator(new QIntValidator(0, top, combo));
    return combo;
}

// Same format as the combo items, so findText(two_digits(7)) finds "07".
QString two_digits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

AlarmDialog::AlarmDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGet_time_info"));
    setWindowTitle(QStringLiteral("예약 시간"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // The hour list has every value from 0 to 23. Minutes and seconds list steps of 5 up to 55 but
    // accept any typed value from 0 to 59.
    m_cbSi = make_combo(this, "cbSi", 23, 1, 23);
    m_cbBun = make_combo(this, "cbBun", 55, 5, 59);
    m_cbCho = make_combo(this, "cbCho", 55, 5, 59);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(m_cbSi);
    auto *hourLabel = new QLabel(QStringLiteral("시"), this);
    timeRow->addWidget(hourLabel);
    timeRow->addWidget(m_cbBun);
    timeRow->addWidget(new QLabel(QStringLiteral("분"), this));
    timeRow->addWidget(m_cbCho);
    timeRow->addWidget(new QLabel(QStringLiteral("초"), this));
    timeRow->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("알림 시간"), this), 0, 0);
    grid->addLayout(timeRow, 0, 1);

    m_cbLoop = new QCheckBox(QStringLiteral("시간은 무시하고 같은 분:초에 알림"), this);
    m_cbLoop->setObjectName(QStringLiteral("cbLoop"));
    grid->addWidget(m_cbLoop, 1, 1);

    m_soundFile = new QLabel(this);
    m_soundFile->setObjectName(QStringLiteral("labAlram_sound_file"));
    m_soundFile->setMinimumWidth(280);
    auto *sbAlram = new QPushButton(QStringLiteral("소리 선택..."), this);
    sbAlram->setObjectName(QStringLiteral("sbAlram"));
    auto *soundRow = new QHBoxLayout;
    soundRow->addWidget(m_soundFile, 1);
    soundRow->addWidget(sbAlram);
    grid->addWidget(new QLabel(QStringLiteral("알림 소리"), this), 2, 0);
    grid->addLayout(soundRow, 2, 1);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edAlram_doc"));
    m_text->setMaxLength(127);
    grid->addWidget(new QLabel(QStringLiteral("알림 내용"), this), 3, 0);
    grid->addWidget(m_text, 3, 1);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *sbSet = new QPushButton(QStringLiteral("설정"), this);
    sbSet->setObjectName(QStringLiteral("sbSet"));
    auto *sbClose = new QPushButton(QStringLiteral("닫기"), this);
    sbClose->setObjectName(QStringLiteral("sbClose"));
    buttons->addWidget(sbSet);
    buttons->addWidget(sbClose);
    layout->addLayout(buttons);

    // With the loop box checked, the hour box and its label are hidden, and values() then ignores
    // the hour.
    connect(m_cbLoop, &QCheckBox::toggled, this, [this, hourLabel](bool on) {
        m_cbSi->setVisible(!on);
        hourLabel->setVisible(!on);
    });
    connect(sbAlram, &QPushButton::clicked, this, &AlarmDialog::chooseSoundFile);
    // m_result is set before the dialog closes, so it can be read after exec returns. Closing by
    // Esc or the window's close button does not touch it.
    connect(sbSet, &QPushButton::clicked, this, [this] {
        m_result = 1;
        accept();
    });
    connect(sbClose, &QPushButton::clicked, this, [this] {
        m_result = 0;
        reject();
    });
}

void AlarmDialog::setValues(const AlarmDialogValues &v)
{
    const int hourItem = m_cbSi->findText(two_digits(v.hour));
    // An hour outside the list falls back to item 12, "12". For example, hour 30 finds no "30" and
    // shows 12.
    m_cbSi->setCurrentIndex(hourItem >= 0 ? hourItem : 12);
    m_cbLoop->setChecked(v.repeat);
    // toggled fires only on a change, so the hour box's visibility is also set here directly.
    m_cbSi->setVisible(!v.repeat);
    // A minute or second typed earlier (not on the 5-step list) is shown as it
    // was set, so that opening and confirming the dialog keeps the alarm.
    auto setTime = [](QComboBox *combo, int value) {
        // Minute 35 finds item "35". Minute 37 is not listed, so it is shown as edit text "37".
        // Minute 75, or -1, shows item 0, "00".
        const int item = combo->findText(two_digits(value));
        if (item >= 0)
            combo->setCurrentIndex(item);
        else if (value >= 0 && value <= 59)
            combo->setEditText(two_digits(value));
        else
            combo->setCurrentIndex(0);
    };
    setTime(m_cbBun, v.minute);
    setTime(m_cbCho, v.second);
    m_soundFile->setText(v.soundFile);
    m_text->setText(v.text);
}

AlarmDialogValues AlarmDialog::values() const
{
    AlarmDialogValues v;
    v.repeat = m_cbLoop->isChecked();
    // toInt yields 0 for empty or non-numeric text.
    v.hour = v.repeat ? 12 : m_cbSi->currentText().toInt();
    v.minute = m_cbBun->currentText().toInt();
    v.second = m_cbCho->currentText().toInt();
    v.soundFile = m_soundFile->text();
    v.text = m_text->text();
    return v;
}

void AlarmDialog::chooseSoundFile()
{
    QString start = m_soundFile->text();
    // The picker starts at the current sound when that file exists, and otherwise at alram01.wav
    // in the system folder.
    if (start.isEmpty() || !QFileInfo::exists(start))
        start = system_path(QStringLiteral("alram01.wav"));
    const QString chosen = pick_open_file(this, QStringLiteral("알람 사운드"), start,
                                          QStringLiteral("알람 사운드 (*.wav *.mp3)"));
    // A cancelled picker, or a path that is not a regular file, leaves the label unchanged.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    // File names are case-sensitive here: the path is kept as chosen.
    m_soundFile->setText(chosen);
}

} // namespace quorvic

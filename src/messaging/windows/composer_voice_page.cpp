// The voice page of the composer: the WAV file that goes instead of the
// spoken text, the recorder, playing with the level meters, and the answer
// keys asked of the callee.
#include "messaging/windows/message_composer.h"

#include "messaging/voice_player.h"
#include "messaging/windows/byte_limited_memo.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "shell/sound_output.h"
#include "widgets/dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <utility>

namespace quorvic {

namespace {

// Builds one channel's level meter, which is vertical and runs from 0 to 100 with no text. The
// player's levels signal fills it and showStopped sets it back to 0.
QProgressBar *make_meter(QWidget *parent, const QString &name)
{
    auto *meter = new QProgressBar(parent);
    meter->setObjectName(name);
    meter->setOrientation(Qt::Vertical);
    meter->setRange(0, 100);
    meter->setValue(0);
    meter->setTextVisible(false);
    meter->setFixedSize(10, 30);
    return meter;
}

// The fixed 34×28 size keeps the four file buttons the same size side by side in the file line.
QPushButton *make_button(QWidget *parent, const QString &name, const QString &caption, const QString &hint)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setFixedSize(34, 28);
    return button;
}

// The memo's text colour: silver while a voice file stands in for it.
void set_text_colour(QPlainTextEdit *memo, const QColor &colour)
{
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Text, colour);
    memo->setPalette(palette);
}

} // namespace

// Builds the voice page's file line and the help text beneath it. The file line holds the open,
// record, delete and play buttons, the two meters, and the answer check box with its count. The
// player is then made and wired, so that its started and stopped signals switch the play button
// and the other buttons, and its levels drive the meters.
void MessageComposer::buildVoiceControls(QWidget *parent, QBoxLayout *layout)
{
    auto *fileLine = new QHBoxLayout;
    fileLine->setSpacing(2);
    m_sbOpen = make_button(parent, QStringLiteral("sbOpen"), QStringLiteral("열기"), QStringLiteral("음성 파일열기"));
    m_sbRecord = make_button(parent, QStringLiteral("sbRecord"), QStringLiteral("●"), QStringLiteral("녹음하기"));
    m_sbWavdelete
        = make_button(parent, QStringLiteral("sbWavdelete"), QStringLiteral("삭제"), QStringLiteral("음성 파일 삭제"));
    m_sbPlay = make_button(parent, QStringLiteral("sbPlay"), QStringLiteral("▶"), QStringLiteral("Play / Stop"));
    for (QPushButton *b : {m_sbOpen, m_sbRecord, m_sbWavdelete, m_sbPlay})
        fileLine->addWidget(b);
    m_mmLebelLeft = make_meter(parent, QStringLiteral("mmLebel_left"));
    m_mmLebelRight = make_meter(parent, QStringLiteral("mmLebel_right"));
    fileLine->addSpacing(6);
    fileLine->addWidget(m_mmLebelLeft);
    fileLine->addWidget(m_mmLebelRight);
    fileLine->addStretch();
    m_cbSurvey = new QCheckBox(QStringLiteral("답변받기"), parent);
    m_cbSurvey->setObjectName(QStringLiteral("cbSurvey"));
    fileLine->addWidget(m_cbSurvey);
    auto *count = new QLabel(QStringLiteral("응답 갯수"), parent);
    fileLine->addWidget(count);
    m_cbSurveynum = new QComboBox(parent);
    m_cbSurveynum->setObjectName(QStringLiteral("cbSurveynum"));
    // The count box offers "1" to "10". answerKeys turns the chosen text back into a number, so it
    // only ever yields 1 to 10 while the box is checked.
    for (int i = 1; i <= 10; ++i)
        m_cbSurveynum->addItem(QString::number(i));
    fileLine->addWidget(m_cbSurveynum);
    layout->addLayout(fileLine);

    auto *help = new QLabel(QStringLiteral("▶ 입력한 내용은 음성으로 바뀌어 전달됩니다. (최대 1,000 byte, 한글 500자)\n"
                                           "▶ 답변받기를 선택하면, 눌러야 할 번호를 내용에 꼭 안내해 주세요."),
                            parent);
    help->setObjectName(QStringLiteral("labVoiceHelp"));
    help->setWordWrap(true);
    layout->addWidget(help);

    m_voicePlayer = new VoicePlayer(this);
    connect(m_voicePlayer, &VoicePlayer::started, this, &MessageComposer::showPlaying);
    connect(m_voicePlayer, &VoicePlayer::stopped, this, &MessageComposer::showStopped);
    // Each levels signal sets the left and right meters as the values come in. showStopped later
    // returns both meters to 0.
    connect(m_voicePlayer, &VoicePlayer::levels, this, [this](int left, int right) {
        m_mmLebelLeft->setValue(left);
        m_mmLebelRight->setValue(right);
    });
    connect(m_sbOpen, &QPushButton::clicked, this, &MessageComposer::sbOpenClick);
    connect(m_sbRecord, &QPushButton::clicked, this, &MessageComposer::sbRecordClick);
    connect(m_sbWavdelete, &QPushButton::clicked, this, &MessageComposer::sbWavdeleteClick);
    connect(m_sbPlay, &QPushButton::clicked, this, &MessageComposer::sbPlayClick);
}

// A cancelled pick gives an empty path and changes nothing. A chosen file's path goes into
// m_labWav, which validateMessage and xroshotJob read. The voice memo's text turns silver to show
// that the file replaces it.
void MessageComposer::sbOpenClick()
{
    const QString path = pick_open_file(this, QStringLiteral("음성 파일열기"), program_path(QStringLiteral("Data_Voice")),
                                        QStringLiteral("웨이브 파일 (*.wav)"));
    if (path.isEmpty())
        return;
    m_labWav->setText(path);
    set_text_colour(m_pages[1].mmData, QColor(0xC0, 0xC0, 0xC0));
}

// Recording runs in a separate program. Only a failure to start it is reported, and the recording
// is not picked up here.
void MessageComposer::sbRecordClick()
{
    if (!launch_program(QStringLiteral("TapeMaker.exe")))
        show_message(this, QStringLiteral("녹음 프로그램(TapeMaker)을 실행할 수 없습니다."));
}

void MessageComposer::sbWavdeleteClick()
{
    // Stops before clearing so the player no longer holds the file. The memo text returns to
    // black, and showStopped is called directly so the buttons and meters are reset even when
    // nothing was playing.
    m_voicePlayer->stop();
    m_labWav->clear();
    set_text_colour(m_pages[1].mmData, Qt::black);
    showStopped();
}

void MessageComposer::sbPlayClick()
{
    // The play button's caption is the play state. It reads "▶" when idle and "■" while playing,
    // as set by showPlaying and showStopped.
    if (m_sbPlay->text() == QStringLiteral("▶"))
        playVoiceFile(m_labWav->text());
    else
        m_voicePlayer->stop();
}

void MessageComposer::playVoiceFile(const QString &path)
{
    // Any file already playing is stopped first, even when the new path is then rejected.
    m_voicePlayer->stop();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Without the sound module the file still plays, silently against its
    // clock; the user is told why, once.
    static bool told = false;
    QString moduleError;
    // std::exchange sets told and returns its old value. The warning and message therefore appear
    // only at the first failure in the program's run, while sound_engine is still tried on every
    // play.
    if (!sound_engine(&moduleError) && !std::exchange(told, true)) {
        qWarning("the voice file plays silently: the sound module did not load\n%s", qPrintable(moduleError));
        show_message(this, QStringLiteral("소리 모듈(%1)을 불러오지 못해 음성 파일을 소리 없이 재생합니다.\n"
                                          "프로그램 폴더에 이 파일이 프로그램과 함께 설치되어 있는지 확인해 주세요.")
                               .arg(QLatin1String(kSoundModuleFile)));
    }
    // A refused play shows the player's own error string.
    if (!m_voicePlayer->play(path))
        show_message(this, QStringLiteral("음성 파일을 재생할 수 없습니다.\n%1").arg(m_voicePlayer->errorString()));
}

// While a file plays, record, open and delete are disabled, so the file cannot be changed or
// removed under the player.
void MessageComposer::showPlaying()
{
    m_sbPlay->setText(QStringLiteral("■"));
    for (QPushButton *b : {m_sbRecord, m_sbOpen, m_sbWavdelete})
        b->setEnabled(false);
}

void MessageComposer::showStopped()
{
    m_sbPlay->setText(QStringLiteral("▶"));
    for (QPushButton *b : {m_sbRecord, m_sbOpen, m_sbWavdelete})
        b->setEnabled(true);
    m_mmLebelLeft->setValue(0);
    m_mmLebelRight->setValue(0);
}

// Returns 0 when answers are not asked for; otherwise returns the chosen count, so the text "3"
// gives 3.
int MessageComposer::answerKeys() const
{
    return m_cbSurvey->isChecked() ? m_cbSurveynum->currentText().toInt() : 0;
}

} // namespace quorvic

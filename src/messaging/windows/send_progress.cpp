#include "messaging/windows/send_progress.h"

#include "messaging/send_activity.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace quorvic {

SendProgress::SendProgress(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSmsSending"));
    setWindowTitle(QStringLiteral("자료전송중 ..."));
    setModal(false);
    setFixedSize(380, 150);

    auto *layout = new QVBoxLayout(this);
    m_lab = new QLabel(this);
    m_lab->setObjectName(QStringLiteral("lab"));
    QFont bold = m_lab->font();
    bold.setBold(true);
    m_lab->setFont(bold);
    layout->addWidget(m_lab);
    m_labState = new QLabel(this);
    m_labState->setObjectName(QStringLiteral("labState"));
    layout->addWidget(m_labState);
    m_labSendname = new QLabel(QStringLiteral("전송 준비중"), this);
    m_labSendname->setObjectName(QStringLiteral("labSendname"));
    layout->addWidget(m_labSendname);
    m_labCallback = new QLabel(this);
    m_labCallback->setObjectName(QStringLiteral("labCallback"));
    layout->addWidget(m_labCallback);
    m_pbIng = new QProgressBar(this);
    m_pbIng->setObjectName(QStringLiteral("pbIng"));
    m_pbIng->setRange(0, 100);
    m_pbIng->setValue(0);
    layout->addWidget(m_pbIng);

    placeAtBottomRight();
    // The program's close stops every send without a question.
    connect(&SendActivity::instance(), &SendActivity::stopRequested, this, [this] {
        if (m_running)
            markStop();
    });
}

void SendProgress::placeAtBottomRight()
{
    // The work area of the primary screen, wherever the opener stands.
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    move(area.x() + area.width() - frame.width(), area.y() + area.height() - frame.height());
}

void SendProgress::finish()
{
    m_running = false;
    // The question whether to stop is moot now: it goes as Escape would.
    if (m_asking) {
        for (QMessageBox *box : findChildren<QMessageBox *>())
            box->close();
    }
    close();
}

void SendProgress::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The frame is known only now that the window is shown.
    placeAtBottomRight();
}

void SendProgress::closeEvent(QCloseEvent *event)
{
    if (!m_running) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    askToStop();
}

void SendProgress::reject()
{
    if (!m_running) {
        QDialog::reject();
        return;
    }
    askToStop();
}

void SendProgress::askToStop()
{
    // The engine waits while the question is open; a second close meanwhile
    // asks nothing more.
    if (m_asking || m_stopRequested)
        return;
    m_asking = true;
    // The send shows the hourglass; the question is answered with the arrow.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool stop = ask_yes_no(
        this, QStringLiteral("발송을 중지할까요?\n지금 보내고 있는 수신자까지 보내고 중지합니다."),
        QStringLiteral("확인"));
    QApplication::restoreOverrideCursor();
    m_asking = false;
    // The send ended meanwhile and its holder let the window go.
    if (m_deleteAfterQuestion) {
        deleteLater();
        return;
    }
    if (stop && m_running)
        markStop();
}

void SendProgress::markStop()
{
    if (m_stopRequested)
        return;
    m_stopRequested = true;
    m_labCallback->setText(QStringLiteral("발송을 중지하는 중입니다 ..."));
    emit stopAsked();
}

SendProgressHold::SendProgressHold(QWidget *owner, const QString &caption, int maximum)
    : m_window(new SendProgress(owner))
{
    m_window->lab()->setText(caption);
    m_window->pbIng()->setRange(0, maximum);
    m_window->pbIng()->setValue(0);
    m_window->show();
}

SendProgressHold::~SendProgressHold()
{
    if (!m_window)
        return;
    m_window->finish();
    if (m_window->isAsking())
        m_window->deleteAfterQuestion();
    else
        delete m_window.data();
}

void SendProgressHold::setState(const QString &text)
{
    if (m_window)
        m_window->labState()->setText(text);
}

void SendProgressHold::setRecipientLine(const QString &text)
{
    if (m_window)
        m_window->labSendname()->setText(text);
}

void SendProgressHold::setValue(int value)
{
    if (m_window)
        m_window->pbIng()->setValue(value);
}

void SendProgressHold::stop()
{
    if (m_window)
        m_window->markStop();
}

bool SendProgressHold::stopRequested() const
{
    return SendActivity::stopAsked() || (m_window && m_window->stopRequested());
}

} // namespace quorvic

#include "messaging/windows/send_progress.h"

#include <QGuiApplication>
#include <QLabel>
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

void SendProgress::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The frame is known only now that the window is shown.
    placeAtBottomRight();
}

} // namespace quorvic

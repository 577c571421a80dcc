/*
 * Runs a SerialPortSearch inside a small modal window and relays its state text to the label.
 * Before each search starts, the window closes each box port it was given that still exists and is
 * open, then refills its hidden port list from the search, so the program holds none of those
 * ports during the probe. The search is stopped whichever way the window ends, and found(),
 * foundPort() and memoryFlag() read the search object afterwards.
 */
#include "telephony/windows/port_search_window.h"

#include "telephony/devices/serial_port_search.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QVBoxLayout>

namespace quorvic {

PortSearchWindow::PortSearchWindow(QWidget *parent) : QDialog(parent), m_search(new SerialPortSearch(this))
{
    setObjectName(QStringLiteral("frmGetPort"));
    setWindowTitle(QStringLiteral("COM 포트 찾기"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    auto *outer = new QVBoxLayout(this);
    m_labState = new QLabel(QStringLiteral("[ COM 포트 검색 ]을 눌러 주세요 \n... ..."), this);
    m_labState->setObjectName(QStringLiteral("labState"));
    m_labState->setWordWrap(true);
    m_labState->setAlignment(Qt::AlignCenter);
    m_labState->setMinimumSize(300, 70);
    m_labState->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(m_labState, 1);

    // The list of the computer's ports, kept hidden: the search takes its names.
    m_comPort = new QComboBox(this);
    m_comPort->setObjectName(QStringLiteral("comPort"));
    m_comPort->hide();

    auto *buttons = new QHBoxLayout;
    m_bcmdSeek = new QPushButton(QStringLiteral("COM 포트 검색"), this);
    m_bcmdSeek->setObjectName(QStringLiteral("bcmdSeek"));
    m_bcmdClose = new QPushButton(QStringLiteral("닫기"), this);
    m_bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    m_bcmdSeek->setAutoDefault(false);
    m_bcmdClose->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(m_bcmdSeek);
    buttons->addWidget(m_bcmdClose);
    outer->addLayout(buttons);

    connect(m_bcmdSeek, &QPushButton::clicked, this, &PortSearchWindow::bcmdSeekClick);
    connect(m_bcmdClose, &QPushButton::clicked, this, &PortSearchWindow::bcmdCloseClick);
    // Each state text the search emits replaces the label's text.
    connect(m_search, &SerialPortSearch::stateText, m_labState, &QLabel::setText);
    m_search->setBeforeStart([this] {
        // QPointer skips ports deleted since setBoxPorts; ports already closed are left alone.
        for (const QPointer<QSerialPort> &port : m_boxPorts)
            if (port && port->isOpen())
                port->close();
        fillPortList();
    });
    fillPortList();
    resize(360, 150);
}

PortSearchWindow::~PortSearchWindow() = default;

void PortSearchWindow::setModelList(const QString &models)
{
    m_search->setModelList(models);
}

void PortSearchWindow::setBoxPorts(const QList<QSerialPort *> &ports)
{
    // The list is replaced, not added to.
    m_boxPorts.clear();
    for (QSerialPort *p : ports)
        m_boxPorts << QPointer<QSerialPort>(p);
}

int PortSearchWindow::found() const
{
    return m_search->found();
}

QString PortSearchWindow::foundPort() const
{
    return m_search->foundPort();
}

int PortSearchWindow::memoryFlag() const
{
    // passState is reported only when found() is 1; any other found value gives 0.
    return m_search->found() == 1 ? m_search->passState() : 0;
}

void PortSearchWindow::fillPortList()
{
    m_comPort->clear();
    m_comPort->addItems(m_search->ports());
}

void PortSearchWindow::bcmdSeekClick()
{
    m_search->start();
}

void PortSearchWindow::bcmdCloseClick()
{
    close();
}

void PortSearchWindow::closeEvent(QCloseEvent *event)
{
    // A close arrives here, while Escape and other dialog ends reach done() without a close event,
    // so both paths stop the search.
    m_search->stop();
    QDialog::closeEvent(event);
}

void PortSearchWindow::done(int result)
{
    m_search->stop();
    QDialog::done(result);
}

} // namespace quorvic

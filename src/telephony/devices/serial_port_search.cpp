/*
 * Finds the serial port of a caller-ID box by opening each listed port in turn at 19200 8N1,
 * writing an identify frame and giving the port one timer tick to answer with an accepted model.
 * start resets the search and starts the timer. Each tick closes the previous port and opens the
 * next one, while onReadyRead gathers bytes into m_reply and parses them with
 * identify_reply_model. When the list runs out the first time, pass 1 repeats it with the longer
 * command; when it runs out again, finished(false) is emitted. closePort clears m_reply, so a
 * reply counts only if the whole frame arrives within its port's tick.
 */
#include "telephony/devices/serial_port_search.h"

#include "base/codepage.h"
#include "telephony/devices/callerid_serial.h"
#include "telephony/devices/device_frames.h"

#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>

#include <algorithm>

namespace quorvic {

namespace {

// More than the longest accepted reply (543 bytes) with room for junk ahead
// of it: a port that sends more without a whole frame is given up.
constexpr int kReplyLimit = 2048;

} // namespace

// Pass 0 builds STX, ' ', 'P', 18 blanks and ETX, 22 bytes in all. Any nonzero pass inserts 8 more
// blanks, giving 30 bytes.
QByteArray identify_command(int pass)
{
    QByteArray cmd;
    cmd.append(kStx);
    cmd.append(' ');
    cmd.append('P');
    if (pass != 0)
        cmd.append(QByteArray(8, ' '));
    cmd.append(QByteArray(18, ' '));
    cmd.append(kEtx);
    return cmd;
}

std::optional<QString> identify_reply_model(const QByteArray &bytes, int *frameEnd)
{
    // Junk before the first STX is skipped, and the frame ends at the first ETX after it.
    const int stx = bytes.indexOf(kStx);
    if (stx < 0)
        return std::nullopt;
    const int etx = bytes.indexOf(kEtx, stx + 1);
    if (etx < 0)
        return std::nullopt;
    // This is set for any whole frame, even one whose length carries no model.
    if (frameEnd)
        *frameEnd = etx + 1;
    const QByteArray frame = bytes.mid(stx, etx - stx + 1);
    QByteArray model;
    // Any other length returns an empty model rather than nullopt, and model_accepted then rejects
    // it because it has 5 characters or fewer.
    if (frame.size() == 22)
        model = frame.mid(9, 7);
    else if (frame.size() == 543)
        model = frame.mid(17, 7);
    else
        return QString();
    while (!model.isEmpty() && (model.endsWith(' ') || model.endsWith('\0')))
        model.chop(1);
    // The boxes name themselves in the Korean code page; the fixed field may
    // end on the first byte of a two-byte character, which is left out.
    int i = 0;
    // Steps over a byte of 0x81 or more together with its trail byte. For the bytes 'A', 'B',
    // 0xB0, i goes 0, 1, 2, 4; since 4 is past the size of 3, the lone lead byte is chopped,
    // leaving "AB".
    while (i < model.size())
        i += quint8(model.at(i)) >= 0x81 ? 2 : 1;
    if (i > model.size())
        model.chop(1);
    return from_cp949(model);
}

bool model_accepted(const QString &model, const QString &modelList)
{
    if (model.size() <= 5)
        return false;
    // The model's first six characters are matched as a substring of the whole list, so the ';'
    // separators play no part.
    return modelList.contains(model.left(6));
}

bool model_has_memory(const QString &model)
{
    return model.contains(QLatin1String("224")) || model.contains(QLatin1String("424"));
}

QStringList system_serial_ports()
{
    static const QRegularExpression ttyS(QStringLiteral("^/dev/ttyS(\\d+)$"));
    QList<int> com;
    QStringList other;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        const auto m = ttyS.match(path);
        // /dev/ttyS0 becomes COM1, and /dev/ttyS9 becomes COM10.
        if (m.hasMatch())
            com << m.captured(1).toInt() + 1;
        else
            other << path;
    }
    // Sorting the numbers, not the names, puts COM10 after COM9.
    std::sort(com.begin(), com.end());
    other.sort();
    QStringList out;
    for (int n : com)
        out << QStringLiteral("COM%1").arg(n);
    out << other;
    out.removeDuplicates();
    return out;
}

SerialPortSearch::SerialPortSearch(QObject *parent)
    : QObject(parent), m_comSeek(new QSerialPort(this)), m_timSeek(new QTimer(this))
{
    m_comSeek->setObjectName(QStringLiteral("comSeek"));
    // The read buffer is capped at the reply limit, so a chattering port cannot grow it without
    // bound.
    m_comSeek->setReadBufferSize(kReplyLimit);
    m_timSeek->setObjectName(QStringLiteral("timSeek"));
    m_timSeek->setInterval(DefaultTickMs);
    // The port list is taken once, at construction. setPorts replaces it.
    m_ports = system_serial_ports();
    connect(m_timSeek, &QTimer::timeout, this, &SerialPortSearch::tick);
    connect(m_comSeek, &QSerialPort::readyRead, this, &SerialPortSearch::onReadyRead);
}

SerialPortSearch::~SerialPortSearch()
{
    stop();
}

void SerialPortSearch::setModelList(const QString &models)
{
    // Keeps 79 characters, leaving room for the terminator counted in ModelListSize.
    m_models = models.left(ModelListSize - 1);
}

void SerialPortSearch::setPorts(const QStringList &ports)
{
    m_ports = ports;
}

void SerialPortSearch::setTickInterval(int ms)
{
    // Clamped to at least 1 ms.
    m_timSeek->setInterval(qMax(1, ms));
}

int SerialPortSearch::tickInterval() const
{
    return m_timSeek->interval();
}

bool SerialPortSearch::isRunning() const
{
    return m_timSeek->isActive();
}

void SerialPortSearch::start()
{
    m_found = 0;
    // The hook runs before any port is touched, so ports it closes are free by the first tick. The
    // first port is opened only when the timer first fires, one interval after start.
    if (m_beforeStart)
        m_beforeStart();
    closePort();
    m_index = 0;
    m_pass = 0;
    m_ticks = 0;
    m_foundPort.clear();
    m_foundModel.clear();
    emit stateText(QStringLiteral("COM 포트를 검색중입니다.\n잠시만 기다려 주세요 !"));
    m_timSeek->start();
}

void SerialPortSearch::stop()
{
    m_timSeek->stop();
    closePort();
}

void SerialPortSearch::closePort()
{
    if (m_comSeek->isOpen())
        m_comSeek->close();
    m_reply.clear();
}

void SerialPortSearch::tick()
{
    ++m_ticks;
    // The previous port had its tick to answer.
    closePort();
    if (m_index < m_ports.size()) {
        m_portName = m_ports.at(m_index);
        ++m_index;
        m_comSeek->setPortName(serial_device_path(m_portName));
        m_comSeek->setBaudRate(QSerialPort::Baud19200);
        m_comSeek->setDataBits(QSerialPort::Data8);
        m_comSeek->setParity(QSerialPort::NoParity);
        m_comSeek->setStopBits(QSerialPort::OneStop);
        m_comSeek->setFlowControl(QSerialPort::NoFlowControl);
        if (m_comSeek->open(QIODevice::ReadWrite)) {
            // A pty refuses the modem lines ("Inappropriate ioctl"): harmless.
            m_comSeek->setDataTerminalReady(false);
            m_comSeek->setRequestToSend(false);
            // Clears the error left by the refused modem-line calls, so it does not stay set on
            // the port.
            m_comSeek->clearError();
            emit stateText(QStringLiteral("%1 에 연결된 장치를 확인중입니다.\n잠시만 기다려 주세요.").arg(m_portName));
            sendIdentify();
        } else {
            emit stateText(QStringLiteral("오류가 발생했습니다.\n%1 Open Error").arg(m_portName));
            // On a failed open, the next port is tried on the next tick.
            m_found = 0;
        }
        // The open port now waits one full interval for its answer.
        return;
    }
    // Every port of this pass was tried.
    closePort();
    // The second pass is over with no box found: the search fails.
    if (m_pass != 0) {
        m_timSeek->stop();
        m_pass = -1;
        emit stateText(QStringLiteral("장치 검색에 실패했습니다.\n장치의 연결상태를 다시 확인해 주세요"));
        emit finished(false);
        return;
    }
    // No port is opened on this tick, so the second pass starts on the next one.
    m_pass = 1;
    m_index = 0;
    emit stateText(QStringLiteral("COM 포트를 검색중입니다. (Memory 지원장치)\n잠시만 기다려 주세요 !"));
}

void SerialPortSearch::sendIdentify()
{
    // A write error only means this port gets no answer.
    m_comSeek->write(identify_command(m_pass == 0 ? 0 : 1));
}

void SerialPortSearch::onReadyRead()
{
    // Bytes arriving after closePort are ignored.
    if (!m_comSeek->isOpen())
        return;
    m_reply += m_comSeek->readAll();
    int end = 0;
    const std::optional<QString> model = identify_reply_model(m_reply, &end);
    if (!model) {
        // Not a whole frame yet: the rest may follow before the next tick.
        if (m_reply.size() > kReplyLimit)
            closePort();
        return;
    }
    if (model_accepted(*model, m_models)) {
        // The timer is stopped before anything else, so no later tick reopens a port.
        m_timSeek->stop();
        m_foundPort = m_portName;
        m_foundModel = *model;
        // After a find, m_pass stops counting passes and records whether the model has memory: 1
        // for a 224 or 424 model.
        m_pass = model_has_memory(*model) ? 1 : 0;
        emit stateText(QStringLiteral("장치를 찾았습니다.\n장치 정보: [%1] - %2 ").arg(m_foundPort, m_foundModel));
        m_found = 1;
        // The port is closed before finished(true) is emitted, so a handler of that signal finds
        // it free.
        closePort();
        emit finished(true);
        return;
    }
    // A whole frame that names no model of the list: this port is done.
    closePort();
}

} // namespace quorvic

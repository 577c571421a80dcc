#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSerialPort;
class QTimer;

namespace quorvic {

// The models of the serial caller-ID boxes that the port search accepts.
inline constexpr const char *kSerialBoxModels = "CTI-131;CTI-220;CTI-224;CTI-420;CTI-424;CTI-172";

// The identify command 'P' (blank line character, blank data): 22 bytes in
// pass 0; in pass 1, with the eight blanks of a box with memory, 30 bytes.
QByteArray identify_command(int pass);

// The model name that a box's reply carries: the bytes from the first STX to
// the first ETX after it, 22 bytes long (7 bytes at offset 9) or 543 bytes
// long (7 bytes at offset 17), trailing blanks removed, read in the Korean
// code page (a character the field cuts in half is left out). Empty for
// a frame of another length; nullopt while the bytes hold no whole frame.
// *frameEnd (when given) is set to the index after the frame's ETX.
std::optional<QString> identify_reply_model(const QByteArray &bytes, int *frameEnd = nullptr);

// A model is accepted when it has more than 5 characters and its first 6
// occur anywhere in the model list ("CTI-22" of a CTI-220 matches).
bool model_accepted(const QString &model, const QString &modelList);

// Boxes with memory report a model containing "224" or "424".
bool model_has_memory(const QString &model);

// The serial ports the system reports, in a stable order: /dev/ttyS<n> as
// "COM<n+1>" (in number order), then every other port by its device path.
QStringList system_serial_ports();

// Whether the settings dialog may preselect the stored serial port in its
// port list: always.
inline bool port_preselect_allowed() { return true; }

// The search of the serial port of a caller-ID box: every port of the list in
// turn is opened (19200 8N1, no flow control), sent the identify command and
// given one tick to answer with a model of the list; a second pass tries them
// all again with the memory form of the command. A reply that comes in
// several reads is gathered until the tick that closes the port.
class SerialPortSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr int ModelListSize = 80;  // terminator included
    static constexpr int DefaultTickMs = 2000;

    explicit SerialPortSearch(QObject *parent = nullptr);
    ~SerialPortSearch() override;

    // Up to 79 characters of model names separated by ';'.
    void setModelList(const QString &models);
    QString modelList() const { return m_models; }

    // The ports to try (names as the settings keep them: "COM3" or a device
    // path). Without a list of its own the search takes system_serial_ports().
    void setPorts(const QStringList &ports);
    QStringList ports() const { return m_ports; }

    void setTickInterval(int ms);
    int tickInterval() const;

    // Runs when a search starts, before the first port is opened (closes the
    // ports of the telephony links, so that the box's port is free).
    void setBeforeStart(std::function<void()> hook) { m_beforeStart = std::move(hook); }

    void start();
    // Stops the timer and closes the port under test.
    void stop();
    bool isRunning() const;

    int found() const { return m_found; }          // 1 when a box answered
    int passState() const { return m_pass; }       // 0/1 pass, -1 failed, memory flag after a find
    QString foundPort() const { return m_foundPort; }
    QString foundModel() const { return m_foundModel; }
    int ticks() const { return m_ticks; }          // ticks since the last start

signals:
    void stateText(const QString &text);
    void finished(bool found);

private:
    void tick();
    void sendIdentify();
    void onReadyRead();
    void closePort();

    QSerialPort *m_comSeek;
    QTimer *m_timSeek;
    std::function<void()> m_beforeStart;
    QString m_models;
    QStringList m_ports;
    QString m_portName;   // the name of the port under test
    QByteArray m_reply;   // what the port under test sent so far
    QString m_foundPort;
    QString m_foundModel;
    int m_found = 0;
    int m_pass = 0;
    int m_index = 0;
    int m_ticks = 0;
};

} // namespace quorvic

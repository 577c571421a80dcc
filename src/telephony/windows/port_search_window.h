#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class QSerialPort;

namespace quorvic {

class SerialPortSearch;

// The search window "COM 포트 찾기": finds the serial port of a caller-ID box
// by its identify reply. The caller sets the accepted models, runs it
// modally and afterwards reads found(), foundPort() and memoryFlag().
class PortSearchWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PortSearchWindow(QWidget *parent = nullptr);
    ~PortSearchWindow() override;

    void setModelList(const QString &models);
    // The ports of the telephony links, closed when a search starts so that
    // the box's port is free.
    void setBoxPorts(const QList<QSerialPort *> &ports);

    int found() const;
    QString foundPort() const;
    // 1 for a box with memory (its model contains "224" or "424").
    int memoryFlag() const;

    SerialPortSearch *search() const { return m_search; }

    void bcmdSeekClick();
    void bcmdCloseClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void fillPortList();

    SerialPortSearch *m_search;
    QList<QPointer<QSerialPort>> m_boxPorts;
    QLabel *m_labState = nullptr;
    QPushButton *m_bcmdSeek = nullptr;
    QPushButton *m_bcmdClose = nullptr;
    QComboBox *m_comPort = nullptr;
};

} // namespace quorvic

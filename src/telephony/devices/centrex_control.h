#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorvic {

class ControlScript;

// The carrier centrex control as the program uses it: the operations it
// calls and the events it handles. Every event carries one text of fields
// "KEY:value" separated by "|" (the command error: a name and a value).
// The vendor's control does not exist on this platform; the factory makes
// the simulator below.
class CentrexControl : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // LoginServer: a 16-bit result, non-zero when logged in; nullopt when
    // the control raised an error. The address is left out when not given.
    virtual std::optional<qint16> loginServer(const QString &id, const QString &secret,
                                              const std::optional<QString> &address) = 0;
    virtual void disconnectServer() = 0;
    virtual void startRecord() = 0;
    virtual void stopRecord() = 0;
    virtual void click2Call(const QString &number, const QString &second, const QString &third) = 0;
    virtual void hangUp() = 0;
    virtual void hangUpDst() = 0;
    virtual void hangUpChannel(const QString &channel) = 0;
    // RemoteCall; false when the control raised an error.
    virtual bool remoteCall(const QString &first, const QString &mode, const QString &extra,
                            const QString &second) = 0;

signals:
    void sendLoginResultEvent(const QString &text);
    void sendRingEvent(const QString &text);
    void sendChannelListEvent(const QString &text);
    void sendChannelOutEvent(const QString &text);
    void sendCommandResultEvent(const QString &text);
    void sendCmdErrorEvent(const QString &name, const QString &value);
    void sendNetworkErrorEvent(const QString &text);
};

// The simulated centrex control: events from a script (see ControlScript),
// every call logged, the password never. Event names are the control's:
// OnSendLoginResultEvent, OnSendRingEvent, OnSendChannelListEvent,
// OnSendChannelOutEvent, OnSendCommandResultEvent, OnSendCmdErrorEvent
// (message "NAME|VALUE": the name up to the first '|'),
// OnSendNetworkErrorEvent; the events the program ignores (OnSendDtmfEvent,
// OnSendEtcEvent, OnSendPeerMsgEvent, OnSendSMSEvent, OnReadyStateChange)
// are accepted and dropped. LoginServer answers 1 unless the script says
// otherwise; RemoteCall answers success unless the script answers "error".
class SimulatedCentrexControl : public CentrexControl
{
    Q_OBJECT
public:
    explicit SimulatedCentrexControl(QObject *parent = nullptr);

    ControlScript &script() const { return *m_script; }

    std::optional<qint16> loginServer(const QString &id, const QString &secret,
                                      const std::optional<QString> &address) override;
    void disconnectServer() override;
    void startRecord() override;
    void stopRecord() override;
    void click2Call(const QString &number, const QString &second, const QString &third) override;
    void hangUp() override;
    void hangUpDst() override;
    void hangUpChannel(const QString &channel) override;
    bool remoteCall(const QString &first, const QString &mode, const QString &extra, const QString &second) override;

private:
    void raise(const QString &name, const QByteArray &message);

    ControlScript *m_script = nullptr;
};

// Makes the centrex control of that name ("lgPhone", "lgPhone_remote"). The
// default makes the simulator, which plays "<name>.script" from the
// program's system folder and appends its calls to "<name>.log" there.
using CentrexControlFactory = std::function<CentrexControl *(const QString &name, QObject *parent)>;
void register_centrex_control_factory(CentrexControlFactory factory); // empty: the default
CentrexControl *make_centrex_control(const QString &name, QObject *parent);

} // namespace quorvic

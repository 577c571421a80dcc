#pragma once

#include "telephony/netphone/phone_message.h"

#include <QColor>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class QUdpSocket;

namespace quorvic {

struct CtiSettings;
struct PhoneSession;
class TelephonyState;

// The UDP link to the network telephone: the receiving server, the sending
// client, the resend supervision and the re-registration timer, the
// registration with its MD5 challenge and the dispatch of every accepted
// message. It works on the telephony state's settings, PhoneSession and
// found-telephone table by reference; the state line it shows goes out as
// signals (and is kept for reading), so the main window stays thin.
//
// Messages it does not act on itself (the telephone's calls, notifications,
// hang-ups, recording answers, discovery answers) are handed on as signals.
class PhoneLink : public QObject
{
    Q_OBJECT
public:
    // Resend intervals of the supervision, by resend count.
    static constexpr int kResendIntervals[5] = {500, 1000, 2000, 500, 1000};
    static constexpr int kReregisterInterval = 30000;

    explicit PhoneLink(TelephonyState &state, QObject *parent = nullptr);
    ~PhoneLink() override;

    // Local address the UDP components bind to (any address by default).
    void setLocalAddress(const QHostAddress &address) { m_localAddress = address; }
    QHostAddress localAddress() const { return m_localAddress; }
    // The phone-settings-changed flag (1 after the telephony settings were
    // saved; 0 again after the values were sent). The link keeps its own
    // until the main window hands it the window's.
    void setSettingsChangedFlag(quint8 *flag) { m_settingsChanged = flag ? flag : &m_ownSettingsChanged; }
    quint8 &settingsChangedFlag() { return *m_settingsChanged; }
    // Reloads the telephony settings at every connect step.
    void setSettingsLoader(std::function<void(CtiSettings &)> loader) { m_loadSettings = std::move(loader); }

    // --- the main window's side ---
    void startTelephony() { resetPhoneSession(1); }
    void stopTelephony() { resetPhoneSession(0); }
    // The connect step for the network telephone: reload the settings, reset
    // the link and connect (its result is not looked at).
    void connectIpPhone();
    // Reads every pending datagram of the server.
    void idudpServerUDPRead();
    // One datagram as the server received it: filtered, then dispatched.
    // True when it passed the filter.
    bool takeDatagram(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort);
    void idudpServerStatus(const QString &status);
    void timeSendTimer();
    void timeReregistTimer();

    // --- link and registration ---
    void resetPhoneSession(int withControls);
    bool connectPhone();
    bool openPhoneServer(const QString &portText, bool broadcast);
    bool openPhoneClient(const QString &address, const QString &portText, bool broadcast);
    void reopenPhoneClient(const QString &address, const QString &portText, bool broadcast);
    void closePhoneLinks();
    void sendRegister();
    // Acts on the message just copied into the session's received message.
    void handlePhoneMessage(const QHostAddress &sender, quint16 senderPort);

    // --- messages ---
    void sendPhoneMessage(const QString &command, const QString &subcommand, const QString &callid = {},
                          const QString &display = {}, const QString &dial = {});
    void sendPhoneReply(const QString &reply);
    void resendLastMessage();
    void sendQueryAlive();
    void sendInvite(const QString &number);
    void sendBye();
    void sendGetConfig();
    void sendSetConfig();
    void sendRecord(const QString &callid, const QString &number, int recordingPort);
    void sendRecordStop();
    // Shows the title and the explanation of the ERROR text, in yellow.
    void phoneErrorText(const QString &title, const QString &error);
    // Clears the state line; with flag 1 also empties the found-telephone
    // table and leaves it open (answers to the telephone's requests are sent
    // only while it is open).
    void clearFoundPhones(int flag);

    // --- state line ---
    // Text without a title.
    void showPhoneState(const QString &text, const QColor &colour);
    void showPhoneSubstate(const QString &title, const QString &text, const QColor &colour);
    QString stateTitle() const { return m_title; }
    QString stateText() const { return m_text; }
    QColor stateColour() const { return m_colour; }
    QString stateGlyph() const { return m_glyph; }

    // --- components ---
    QUdpSocket *idudpServer() const { return m_server; }
    bool serverActive() const;
    bool clientActive() const;
    bool clientBroadcast() const { return m_clientBroadcast; }
    QHostAddress clientHost() const { return m_clientHost; }
    quint16 clientPort() const { return m_clientPort; }
    QTimer *timeSend() const { return m_timeSend; }
    QTimer *timeReregist() const { return m_timeReregist; }

    TelephonyState &state() { return m_state; }
    PhoneSession &session();

signals:
    // The main window's state line: title (labSubcmd), text (labState), colour.
    void stateLineChanged(const QString &title, const QString &text, const QColor &colour);
    // The state glyph: a picture of the System folder and the shape's colour.
    void stateGlyphChanged(const QString &pictureFile, const QColor &colour);
    // The recording buttons are to be hidden.
    void recordControlsHideRequested();
    // The telephone accepted the registration.
    void registered();
    // Handed on to the call events, recording and discovery.
    void phoneFound(const quorvic::PhoneMessage &message, const QHostAddress &address, quint16 port);
    void phoneInvite(const quorvic::PhoneMessage &message);
    void phoneBye(const quorvic::PhoneMessage &message);
    void phoneRecordAnswer(const quorvic::PhoneMessage &message);
    void phoneNotify(const quorvic::PhoneMessage &message);

private:
    bool writeToClient(const QByteArray &bytes);
    void setStateLine(const QString &title, const QString &text, const QColor &colour);
    void handleRegisterAnswer();
    bool fromConfiguredPhone(const QHostAddress &sender) const;
    // One of this host's addresses (the client's own included).
    bool isOwnAddress(const QHostAddress &sender) const;

    TelephonyState &m_state;
    QUdpSocket *m_server = nullptr;
    QUdpSocket *m_client = nullptr;
    QTimer *m_timeSend = nullptr;
    QTimer *m_timeReregist = nullptr;
    QHostAddress m_localAddress = QHostAddress::Any;
    QHostAddress m_clientHost;
    quint16 m_clientPort = 0;
    bool m_clientBroadcast = false;
    bool m_serverBroadcast = false;
    quint8 m_ownSettingsChanged = 0;
    quint8 *m_settingsChanged = &m_ownSettingsChanged;
    std::function<void(CtiSettings &)> m_loadSettings;
    QString m_title;
    QString m_text;
    QColor m_colour = Qt::white;
    QString m_glyph;
};

// The address with its last "." and everything after it replaced by ".255"
// (at most 41 characters are looked at); unchanged when it has no dot.
QString broadcast_address(const QString &address);

// The integer value of the leading digits of a port text, 0 when none.
quint16 phone_port_value(const QString &portText);

} // namespace quorvic

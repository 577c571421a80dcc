/*
 * Implements the simulated centrex control and the factory that makes controls by name. Each
 * simulator owns a ControlScript. `raise` turns the script's events from cp949 bytes into the
 * control's typed signals. Each operation logs itself to the script with `called`. Where an
 * operation returns a value, it reads the script's answer, keyed by method and first argument. The
 * factory is one function object held in a function-local static; registration replaces it, and
 * `make_centrex_control` passes it to `make_named_control`.
 */
#include "telephony/devices/centrex_control.h"

#include "base/codepage.h"
#include "telephony/devices/control_script.h"

namespace quorvic {

namespace {

CentrexControlFactory &factory()
{
    static CentrexControlFactory f;
    return f;
}

} // namespace

SimulatedCentrexControl::SimulatedCentrexControl(QObject *parent)
    : CentrexControl(parent), m_script(new ControlScript(this))
{
    connect(m_script, &ControlScript::event, this, &SimulatedCentrexControl::raise);
}

void SimulatedCentrexControl::raise(const QString &name, const QByteArray &message)
{
    // The control's texts are wide; the program reads them in the Korean code page.
    const QString text = from_cp949(message);
    if (name == QLatin1String("OnSendLoginResultEvent"))
        emit sendLoginResultEvent(text);
    else if (name == QLatin1String("OnSendRingEvent"))
        emit sendRingEvent(text);
    else if (name == QLatin1String("OnSendChannelListEvent"))
        emit sendChannelListEvent(text);
    else if (name == QLatin1String("OnSendChannelOutEvent"))
        emit sendChannelOutEvent(text);
    else if (name == QLatin1String("OnSendCommandResultEvent"))
        emit sendCommandResultEvent(text);
    else if (name == QLatin1String("OnSendNetworkErrorEvent"))
        emit sendNetworkErrorEvent(text);
    else if (name == QLatin1String("OnSendCmdErrorEvent")) {
        // The text is split at the first bar only: "LOGIN|A|B" gives name "LOGIN" and value "A|B".
        // With no bar, the whole text is the name and the value is empty.
        const int bar = text.indexOf(QLatin1Char('|'));
        emit sendCmdErrorEvent(bar < 0 ? text : text.left(bar), bar < 0 ? QString() : text.mid(bar + 1));
    }
}

std::optional<qint16> SimulatedCentrexControl::loginServer(const QString &id, const QString &secret,
                                                           const std::optional<QString> &address)
{
    QStringList args{id, secret};
    if (address)
        args << *address;
    // Argument index 1, the secret, is written to the log as "***". The optional address is logged
    // only when it is given.
    m_script->called(QStringLiteral("LoginServer"), args, {1});
    const QString a = m_script->answer(QStringLiteral("LoginServer"), id).value_or(QStringLiteral("1"));
    if (a == QLatin1String("error"))
        return std::nullopt;
    // Any other answer is read as a number. A non-numeric answer converts to 0, which callers
    // treat as not logged in.
    return qint16(a.toInt());
}

void SimulatedCentrexControl::disconnectServer()
{
    m_script->called(QStringLiteral("DisconnectServer"), {});
}

void SimulatedCentrexControl::startRecord()
{
    m_script->called(QStringLiteral("StartRecord"), {});
}

void SimulatedCentrexControl::stopRecord()
{
    m_script->called(QStringLiteral("StopRecord"), {});
}

void SimulatedCentrexControl::click2Call(const QString &number, const QString &second, const QString &third)
{
    m_script->called(QStringLiteral("Click2Call"), {number, second, third});
}

void SimulatedCentrexControl::hangUp()
{
    m_script->called(QStringLiteral("HangUp"), {});
}

void SimulatedCentrexControl::hangUpDst()
{
    m_script->called(QStringLiteral("HangUpDst"), {});
}

void SimulatedCentrexControl::hangUpChannel(const QString &channel)
{
    m_script->called(QStringLiteral("HangUpChannel"), {channel});
}

bool SimulatedCentrexControl::remoteCall(const QString &first, const QString &mode, const QString &extra,
                                         const QString &second)
{
    m_script->called(QStringLiteral("RemoteCall"), {first, mode, extra, second});
    // With no scripted answer, nullopt differs from "error", so the call succeeds by default.
    return m_script->answer(QStringLiteral("RemoteCall"), first) != QStringLiteral("error");
}

void register_centrex_control_factory(CentrexControlFactory f)
{
    factory() = std::move(f);
}

CentrexControl *make_centrex_control(const QString &name, QObject *parent)
{
    return make_named_control<CentrexControl, SimulatedCentrexControl>(factory(), name, parent);
}

} // namespace quorvic

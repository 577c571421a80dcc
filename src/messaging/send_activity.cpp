#include "messaging/send_activity.h"

#include <memory>

namespace quorvic {

SendActivity &SendActivity::instance()
{
    // Never freed: windows may still disconnect from it while the process
    // ends, and a thread left in a library posts its hold's end to it.
    static auto *activity = new SendActivity;
    return *activity;
}

QString SendActivity::heldText(MessagingService service)
{
    const QString name = service == MessagingService::Surem ? QStringLiteral("슈어엠 문자") : QStringLiteral("KT-크로샷");
    return QStringLiteral("중지한 발송(또는 조회)이 아직 %1 서비스의 응답을 기다리고 있습니다.\n"
                          "그 응답이 올 때까지 이 서비스로는 보내거나 조회할 수 없습니다.\n"
                          "잠시 후 다시 해 주세요.")
        .arg(name);
}

void SendActivity::stopAll(bool quiet)
{
    SendActivity &a = instance();
    if (a.m_runs == 0)
        return;
    a.m_stopAsked = true;
    a.m_quiet = a.m_quiet || quiet;
    emit a.stopRequested();
}

void SendActivity::take()
{
    if (++m_holds == 1)
        emit sendingChanged(true);
}

void SendActivity::release()
{
    if (--m_holds == 0)
        emit sendingChanged(false);
}

SendActivity::Hold::Hold()
{
    instance().take();
}

SendActivity::Hold::~Hold()
{
    instance().release();
}

SendActivity::ThreadHold::ThreadHold(MessagingService service) : m_service(service)
{
    instance().take();
}

SendActivity::ThreadHold::~ThreadHold()
{
    SendActivity &a = instance();
    if (!m_left) {
        a.release();
        return;
    }
    --a.m_left[size_t(m_service)];
}

void SendActivity::ThreadHold::leave()
{
    if (m_left)
        return;
    m_left = true;
    SendActivity &a = instance();
    ++a.m_left[size_t(m_service)];
    a.release();
}

void SendActivity::giveBack(ThreadHold *hold)
{
    // Queued to the activity's thread, after whatever the calling thread
    // posted there before; a call the program's end never runs still frees
    // the hold with its event.
    std::shared_ptr<ThreadHold> owned(hold);
    QMetaObject::invokeMethod(
        &instance(), [owned]() mutable { owned.reset(); }, Qt::QueuedConnection);
}

SendActivity::Run::Run()
{
    SendActivity &a = instance();
    if (++a.m_runs == 1)
        emit a.runningChanged(true);
}

SendActivity::Run::~Run()
{
    SendActivity &a = instance();
    if (--a.m_runs > 0)
        return;
    // The next send starts without the stop of this one.
    a.m_stopAsked = false;
    a.m_quiet = false;
    emit a.runningChanged(false);
}

} // namespace quorvic

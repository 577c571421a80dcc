#pragma once

#include "messaging/send_activity.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

namespace quorvic {

// One call of a messaging service's library (a balance check, the log-in
// before a service page) made on a thread of its own, so that the window's
// thread never waits on the library. The service is held from the start
// until the call has returned from the library (SendActivity::ThreadHold):
// no send or other call starts on it meanwhile, also after the window that
// asked has gone. `work` runs on the call's thread and touches only what it
// owns; `then` runs afterwards on the thread that started the call, only
// while `owner` is there.
//
// Destroyed before the call has come back (its window or the program ends),
// it waits for nothing: the thread is left to the process's end
// (left_threads.h), `then` never runs, and the service stays held, with its
// reason told to whoever asks (SendActivity::heldText), until the call
// returns.
class ServiceCall : public QObject
{
    Q_OBJECT
public:
    static void start(QObject *owner, MessagingService service, std::function<void()> work,
                      std::function<void()> then);
    ~ServiceCall() override;

signals:
    void threadDone(QPrivateSignal);

private:
    struct Shared;
    ServiceCall(QObject *owner, std::function<void()> then);
    void finish();

    std::shared_ptr<Shared> m_shared;
    std::function<void()> m_then;
    std::thread m_thread;
    // Ended here once the thread is joined, or given back by a thread that
    // was left when it returns; valid while the thread runs.
    SendActivity::ThreadHold *m_hold = nullptr;
};

} // namespace quorvic

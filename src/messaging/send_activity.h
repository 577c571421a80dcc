#pragma once

#include <QObject>
#include <QString>

#include <array>

namespace quorvic {

// The two messaging services, each reached through a library of its own.
enum class MessagingService : int { Surem = 0, Xroshot = 1 };

// Whether a message send (or another call of a service's library) is
// running anywhere in the program. Every send makes its library calls on a
// thread of its own (SuremSendTask, XroshotSendTask, ServiceCall); while it
// runs nothing else may reach a messaging service (a log-out, another log-in
// or a new result callback would break it). Every send holds
// this for its whole length (SendActivity::Hold); the windows with controls
// that reach a service follow sendingChanged and keep them off meanwhile, and
// their handlers ask isSending() before they act.
//
// A call that its owner stopped waiting for (a user's stop, a closed window)
// still holds its service until the call has returned from the library
// (ThreadHold::leave): nothing may log in, out or send on that service
// meanwhile, and whoever asks is told why (heldText). The other service and
// the controls stay usable.
//
// A send also counts as running from its button to its totals (Run): the
// program's close waits for it, after asking it to stop (stopAll).
class SendActivity : public QObject
{
    Q_OBJECT
public:
    static SendActivity &instance();
    static bool isSending() { return instance().m_holds > 0; }
    static bool isRunning() { return instance().m_runs > 0; }
    // A call left in the service's library has not returned yet.
    static bool isHeld(MessagingService service) { return instance().m_left[size_t(service)] > 0; }
    // What a window tells the user who asks a held service for something.
    static QString heldText(MessagingService service);

    // Every running send stops between recipients, the rest counted failed.
    // `quiet`: they end without their totals or other notices (the program
    // closes without asking anyone).
    static void stopAll(bool quiet);
    // Asked by stopAll for the sends running now.
    static bool stopAsked() { return instance().m_stopAsked; }
    static bool endQuietly() { return instance().m_quiet; }

    // Held by one send from its start to its end.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };

    // Held by a thread that calls a service's library, from its start until
    // it has returned, whoever still waits for it. Made and ended on the
    // window's thread: by its owner once it has joined the thread, or, for a
    // thread its owner left (leave), given back by the thread itself when it
    // returns (giveBack), after what the thread posted before.
    class ThreadHold
    {
    public:
        explicit ThreadHold(MessagingService service);
        ~ThreadHold();
        ThreadHold(const ThreadHold &) = delete;
        ThreadHold &operator=(const ThreadHold &) = delete;
        // Its owner stopped waiting (window's thread): the service stays
        // held, the controls go on again.
        void leave();
        bool isLeft() const { return m_left; }

    private:
        MessagingService m_service;
        bool m_left = false;
    };
    // From any thread: the hold ends on the window's thread.
    static void giveBack(ThreadHold *hold);

    // Held while an ended send shows its totals (or another question of its
    // end): a close waits for the user's answer, not for a library.
    static bool isAsking() { return instance().m_asking > 0; }
    class Asking
    {
    public:
        Asking() { ++instance().m_asking; }
        ~Asking() { --instance().m_asking; }
        Asking(const Asking &) = delete;
        Asking &operator=(const Asking &) = delete;
    };

    // Held by one send from its button to its totals.
    class Run
    {
    public:
        Run();
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;
    };

signals:
    void sendingChanged(bool sending);
    void runningChanged(bool running);
    void stopRequested();

private:
    SendActivity() = default;
    void take();
    void release();
    int m_holds = 0;
    int m_runs = 0;
    int m_asking = 0;
    std::array<int, 2> m_left{};
    bool m_stopAsked = false;
    bool m_quiet = false;
};

} // namespace quorvic

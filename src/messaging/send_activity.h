#pragma once

#include <QObject>

namespace quorvic {

// Whether a message send (or another call of a service's library) is
// running anywhere in the program. Every send makes its library calls on a
// thread of its own (SuremSendTask, XroshotSendTask, ServiceCall); while it
// runs nothing else may reach a messaging service (a log-out, another log-in
// or a new result callback would break it). Every send holds
// this for its whole length (SendActivity::Hold); the windows with controls
// that reach a service follow sendingChanged and keep them off meanwhile, and
// their handlers ask isSending() before they act.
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
    int m_holds = 0;
    int m_runs = 0;
    int m_asking = 0;
    bool m_stopAsked = false;
    bool m_quiet = false;
};

} // namespace quorvic

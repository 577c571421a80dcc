#pragma once

#include <QObject>

namespace quorvic {

// Whether a message send is running anywhere in the program. A send runs on
// the GUI thread and lets window messages run between its recipients; while
// it runs nothing else may reach a messaging service (a log-out, another
// log-in or a new result callback would break it). Every send holds this for
// its whole length (SendActivity::Hold); the windows with controls that
// reach a service follow sendingChanged and keep them off meanwhile, and
// their handlers ask isSending() before they act.
class SendActivity : public QObject
{
    Q_OBJECT
public:
    static SendActivity &instance();
    static bool isSending() { return instance().m_holds > 0; }

    // Held by one send from its start to its end.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };

signals:
    void sendingChanged(bool sending);

private:
    SendActivity() = default;
    int m_holds = 0;
};

} // namespace quorvic

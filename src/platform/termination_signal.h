#pragma once

#include <QObject>

class QSocketNotifier;

namespace quorvic {

// Turns SIGTERM (the session ending, a service manager stopping the program)
// into a Qt signal on the GUI thread. Only one object may exist at a time;
// the previous disposition of SIGTERM is put back when it goes.
class TerminationSignal : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override;

    bool isActive() const { return m_notifier != nullptr; }

signals:
    void terminationRequested();

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace quorvic

#pragma once

// Stub programs for the recording tests: a player or merger that writes the
// arguments it was started with, one a line after their count, into a file
// beside itself ("<program>.args"), so a test sees exactly what arrived.

#include "platform/instance_channel.h"
#include "telephony/recording.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace qtest {

inline bool write_arguments_stub(const QString &program)
{
    QFile f(program);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write("#!/bin/sh\n"
            "out=\"$0.args.tmp\"\n"
            "printf '%s\\n' \"$#\" > \"$out\"\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
            "mv \"$out\" \"$0.args\"\n");
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The arguments the stub got (count first), empty before it ran.
inline QStringList stub_arguments(const QString &program)
{
    QFile f(program + QStringLiteral(".args"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

inline void clear_stub_arguments(const QString &program)
{
    QFile::remove(program + QStringLiteral(".args"));
}

// The merge tool's window listening for its messages on the sibling channel,
// on a thread of its own (the sender waits for its answer): the last message
// and the number of wake-ups it got.
class MergerWindow : public QThread
{
public:
    std::atomic<int> received{0};
    std::atomic<int> wakeUps{0};
    std::atomic<bool> listening{false};
    std::atomic<bool> done{false};

protected:
    void run() override
    {
        quorvic::InstanceChannelServer server;
        if (server.listen(quorvic::kMergeToolWindow)) {
            QObject::connect(&server, &quorvic::InstanceChannelServer::messageReceived, [this](int m) {
                received = m;
                if (m == quorvic::kMergeToolMessage)
                    ++wakeUps;
            });
            listening = true;
            exec();
        }
        done = true;
    }
};

} // namespace qtest

// Sends the window message given as the first argument (1134 or 1234) to the
// running main window of this user, as a second start or a sibling program
// does. Exit code 0 when the window confirmed it, 1 when nobody listens.
#include "platform/instance_channel.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    bool ok = false;
    const int message = args.at(1).toInt(&ok);
    if (!ok)
        return 2;
    return quorvic::send_window_message(QStringLiteral("TfrmAddrmain"), message, 5000) ? 0 : 1;
}

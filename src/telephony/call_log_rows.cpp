#include "telephony/call_log_rows.h"

#include "base/phone_text.h"
#include "shell/main_window.h"
#include "shell/view_registry.h"
#include "telephony/devices/device_dispatch.h"
#include "telephony/recording.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvic {

namespace {

RecordingPlayer &player()
{
    static RecordingPlayer p;
    return p;
}

} // namespace

QString recording_file_of_row(const QString &recPath, const QString &recfile)
{
    const QString name = recfile.trimmed();
    if (recPath.trimmed().isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QStringLiteral("..")))
        return QString();
    QString folder = recPath;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = build_recording_path(folder, name);
    const QFileInfo file(path);
    if (!file.isFile())
        return QString();
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString real = file.canonicalFilePath();
    if (root.isEmpty() || !real.startsWith(root + QLatin1Char('/')))
        return QString();
    return real;
}

bool delete_recording_file(const QString &recPath, const QString &recfile)
{
    const QString path = recording_file_of_row(recPath, recfile);
    return !path.isEmpty() && QFile::remove(path);
}

QString member_phone_column(const QString &number)
{
    return number.startsWith(QStringLiteral("01")) ? QStringLiteral("HPHONE") : QStringLiteral("TEL2");
}

QString consultation_row_number(const QString &hphone, const QString &tel1, const QString &tel2,
                                const QString &tel3)
{
    for (const QString &n : {hphone, tel2, tel3, tel1})
        if (n.trimmed().size() >= 7)
            return format_phone(n);
    return QString();
}

void register_recording_player(RecordingPlayer p)
{
    player() = std::move(p);
}

void play_recording(QWidget *parent, const QString &recfile)
{
    if (player())
        player()(parent, recfile);
    else
        show_message(parent, kRecordingNotAvailable, QStringLiteral("확인"));
}

void start_recording(QWidget *parent)
{
    start_recording(MainWindow::instance(), parent);
}

void send_sms_to(QWidget *parent, const QString &name, const QString &number)
{
    MainWindow *main = MainWindow::instance();
    if (!main || !sms_composer()) {
        show_message(parent, kMessagingNotAvailable, QStringLiteral("확인"));
        return;
    }
    main->sendSmsTo(name, number);
}

} // namespace quorvic

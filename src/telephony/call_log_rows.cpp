#include "telephony/call_log_rows.h"

#include "base/phone_text.h"
#include "data/data_module.h"
#include "data/db_link.h"
#include "shell/main_window.h"
#include "shell/view_registry.h"
#include "telephony/devices/device_dispatch.h"
#include "telephony/recording.h"
#include "telephony/recording_playback.h"
#include "telephony/telephony_state.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QSqlError>
#include <QFile>
#include <QFileInfo>

namespace quorvic {

QString recording_file_of_row(const QString &recPath, const QString &recfile)
{
    return find_recording_file(recPath, recfile.trimmed());
}

bool delete_recording_file(const QString &recPath, const QString &recfile)
{
    const QString path = recording_file_of_row(recPath, recfile);
    return !path.isEmpty() && QFile::remove(path);
}

WriteResult set_call_start_time(const QSqlDatabase &db, const QString &id, const QString &time)
{
    bool number = false;
    const qint64 key = id.trimmed().toLongLong(&number);
    if (!number)
        return WriteResult::NoRowMatched;
    return sql_update_field(db, QStringLiteral("cti"), QStringLiteral("WHERE ID = %1 ").arg(key), time,
                            QStringLiteral("CSTIME"));
}

bool delete_calls_by_key(const QSqlDatabase &db, const QStringList &keyLists, const QString &recPath,
                         QString *error, const QString &alsoWhere, int *deleted)
{
    if (deleted)
        *deleted = 0;
    // All or none: the statements of a long list run in one transaction, and
    // the recordings of its rows go only once it is committed.
    QStringList recordings;
    {
        LinkTransaction transaction(db);
        QSqlError e;
        bool ok = transaction.begin(&e);
        for (const QString &keys : keyLists) {
            if (!ok)
                break;
            // The recordings of exactly the rows this statement deleted.
            const std::optional<QStringList> gone = sql_delete_returning(
                db, QStringLiteral("cti"), QStringLiteral("WHERE ID IN (%1)%2 ").arg(keys, alsoWhere),
                QStringLiteral("RECFILE"), error);
            if (!gone)
                return false;
            recordings += *gone;
        }
        bool unknown = false;
        if (ok)
            ok = transaction.commit(&e, &unknown);
        if (!ok) {
            // The COMMIT's answer lost: it may have been done, the
            // recordings stay until the rows are seen gone.
            if (error)
                *error = unknown ? error_with_detail(kDeleteUnconfirmed, e, Doing::Deleting)
                                 : error_with_detail(QString(), e, Doing::Deleting);
            return false;
        }
    }
    if (deleted)
        *deleted = int(recordings.size());
    if (!recPath.isEmpty())
        for (const QString &recfile : std::as_const(recordings))
            delete_recording_file(recPath, recfile);
    return true;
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

void play_recording(QWidget *parent, const QString &recfile)
{
    if (DataModule *dm = DataModule::instance())
        recording_playback(telephony_state(*dm)).playRecording(recfile, parent);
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

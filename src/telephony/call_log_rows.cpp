/*
 * Row-level actions of the call-log screen. They find and delete a row's recording file, change a
 * row's start time, and delete rows together with their recordings. They also pick the member
 * column and consultation number for a phone number, and pass play, record and message commands to
 * the telephony state and the main window. The delete reads each row's RECFILE before deleting, so
 * that only the files of the IDs that sql_delete_keys reports as gone are removed.
 */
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
#include <QHash>
#include <QSqlQuery>
#include <QSqlError>
#include <QFile>
#include <QFileInfo>

namespace quorvic {

QString recording_file_of_row(const QString &recPath, const QString &recfile)
{
    // Only the file name is trimmed; recPath is passed as given.
    return find_recording_file(recPath, recfile.trimmed());
}

bool delete_recording_file(const QString &recPath, const QString &recfile)
{
    const QString path = recording_file_of_row(recPath, recfile);
    // An empty path means no file was found, and removal is then not tried.
    return !path.isEmpty() && QFile::remove(path);
}

WriteResult set_call_start_time(const QSqlDatabase &db, const QString &id, const QString &time)
{
    bool number = false;
    // Parsing to an integer lets only a number into the WHERE text. " 42 " gives 42, while "42a"
    // or an empty ID fails and writes nothing.
    const qint64 key = id.trimmed().toLongLong(&number);
    if (!number)
        return WriteResult::NoRowMatched;
    return sql_update_field(db, QStringLiteral("cti"), QStringLiteral("WHERE ID = %1 ").arg(key), time,
                            QStringLiteral("CSTIME"));
}

bool delete_calls_by_key(const QSqlDatabase &db, const QStringList &keyLists, const QString &recPath,
                         QString *error, const QString &alsoWhere, int *deleted)
{
    // Zeroed first, so a caller sees 0 after every early failure.
    if (deleted)
        *deleted = 0;
    QStringList conditions;
    for (const QString &keys : keyLists)
        conditions << QStringLiteral("WHERE ID IN (%1)%2 ").arg(keys, alsoWhere);
    // The recordings the rows name, read first: once the delete is done,
    // whichever of its sends landed, only its keys are left to tell which
    // rows went.
    QHash<QString, QString> recordings;
    if (!recPath.isEmpty()) {
        for (const QString &keys : keyLists) {
            QSqlQuery q(db);
            QSqlError e;
            // This read does not apply alsoWhere, so it may map rows the delete then keeps; only
            // keys in the delete's result are used below.
            if (!run_statement(db, q, QStringLiteral("SELECT ID, RECFILE FROM cti WHERE ID IN (%1)").arg(keys),
                               StatementKind::Read, {}, &e)) {
                if (error)
                    *error = error_with_detail(QString(), e, Doing::Deleting);
                // A failed read stops before anything is deleted.
                return false;
            }
            while (q.next())
                recordings.insert(q.value(0).toString(), q.value(1).toString());
        }
    }
    // All or none, in one transaction decided by its own key when its answer
    // is lost; the recordings of its rows go only once it is done, and only
    // those of the rows it deleted.
    const std::optional<QStringList> gone =
        sql_delete_keys(db, QStringLiteral("cti"), QStringLiteral("ID"), conditions, error);
    // No result means the delete was refused or its outcome is unknown, and no recording is
    // touched.
    if (!gone)
        return false;
    if (deleted)
        *deleted = int(gone->size());
    if (!recPath.isEmpty())
        for (const QString &key : *gone)
            delete_recording_file(recPath, recordings.value(key));
    return true;
}

QString member_phone_column(const QString &number)
{
    // Example: "0101234567" goes to HPHONE and "0212345678" to TEL2.
    return number.startsWith(QStringLiteral("01")) ? QStringLiteral("HPHONE") : QStringLiteral("TEL2");
}

QString consultation_row_number(const QString &hphone, const QString &tel1, const QString &tel2,
                                const QString &tel3)
{
    // Order of preference is HPHONE, TEL2, TEL3, then TEL1. A text of six trimmed characters or
    // fewer is skipped, and the untrimmed text is what gets formatted.
    for (const QString &n : {hphone, tel2, tel3, tel1})
        if (n.trimmed().size() >= 7)
            return format_phone(n);
    return QString();
}

void play_recording(QWidget *parent, const QString &recfile)
{
    // Without a data module nothing plays and no message is shown.
    if (DataModule *dm = DataModule::instance())
        recording_playback(telephony_state(*dm)).playRecording(recfile, parent);
}

void start_recording(QWidget *parent)
{
    // Passes whatever MainWindow::instance() returns, which send_sms_to below treats as possibly
    // null.
    start_recording(MainWindow::instance(), parent);
}

void send_sms_to(QWidget *parent, const QString &name, const QString &number)
{
    MainWindow *main = MainWindow::instance();
    // Both the main window and the composer must exist; otherwise the user only gets the
    // not-available message.
    if (!main || !sms_composer()) {
        show_message(parent, kMessagingNotAvailable, QStringLiteral("확인"));
        return;
    }
    main->sendSmsTo(name, number);
}

} // namespace quorvic

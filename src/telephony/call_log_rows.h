#pragma once

#include "data/db_helpers.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace quorvic {

class MainWindow;

// The local file of a call row's recording (find_recording_file of
// recording.h: the flat name, else the layout of build_recording_path, under
// rec_path only). Empty for a name with a separator or "..", for an empty
// name or folder, and for a file that is not there.
QString recording_file_of_row(const QString &recPath, const QString &recfile);

// Deletes a row's local recording file (recording_file_of_row); false when
// there was none or it could not be deleted.
bool delete_recording_file(const QString &recPath, const QString &recfile);

// Sets the start time (CSTIME) of the one call-log row with that ID, within
// the user's scope: OID is no key of the call log (it repeats, and
// extension-call rows leave it empty). An ID that is empty or no number
// changes nothing (NoRowMatched).
WriteResult set_call_start_time(const QSqlDatabase &db, const QString &id, const QString &time);

// Deletes the call-log rows of the keys (lists of IDs, see shown_key_lists)
// within the user's scope, all or none, and, when `recPath` is given, the
// recording of each row it deleted once the rows are gone. False (the
// reason in *error) when the delete was refused, or its outcome can't be
// told: the recordings stay. `alsoWhere` (" AND ...") narrows the rows
// further; *deleted counts the rows it deleted.
bool delete_calls_by_key(const QSqlDatabase &db, const QStringList &keyLists, const QString &recPath,
                         QString *error = nullptr, const QString &alsoWhere = QString(), int *deleted = nullptr);

// The member column a caller's number goes to: "HPHONE" for a mobile number
// ("01..."), else "TEL2".
QString member_phone_column(const QString &number);

// The number of a new consultation row of a member: the phone layout of the
// first of HPHONE, TEL2, TEL3, TEL1 whose trimmed text has 7 characters or
// more; empty when none has.
QString consultation_row_number(const QString &hphone, const QString &tel1, const QString &tel2,
                                const QString &tel3);

// Plays a call row's recording (recording_playback.h): from the recording
// folder or fetched from the recording server.
void play_recording(QWidget *parent, const QString &recfile);
// The record command of the main window (recording.h), from a window that
// shows its messages.
void start_recording(QWidget *parent);

inline const QString kMessagingNotAvailable = QStringLiteral("문자 발송 화면은 아직 사용할 수 없습니다.");

// The one-recipient message composer (the main window's SendSmsTo), or the
// message that it is not available.
void send_sms_to(QWidget *parent, const QString &name, const QString &number);

} // namespace quorvic

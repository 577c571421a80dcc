#pragma once

#include "base/private_file.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace quorvic {

struct SessionUser;

// The composer's sample messages (table smsexam, ten categories "TAB0" to
// "TAB9") and its sample pictures (the folder MmsSample under the program
// folder). No widgets here: the windows put these together.

// The category key of a tab: "TAB%d".
QString sample_category_key(int tab);

// The sample query of one category for the user: the category bound as the
// first value, the user's data scope appended as an escaped literal, ordered
// by title (the key after it keeps the order stable between pages).
QString sample_statement(int tab, const SessionUser &user, const QSqlDatabase &db, QVariantList *binds);

// The message text as it is kept in DOC (CR LF line breaks, as rows
// written by other workstations have them), and back as a memo shows it
// ("\n").
QString sample_doc_from_memo(const QString &memo);
QString sample_memo_from_doc(const QString &doc);

// The folder of the sample pictures: "MmsSample" under the program folder.
QString mms_sample_folder();

// A sample picture is a .jpg or .gif file, the suffix in any case.
bool is_sample_picture_name(const QString &fileName);

// The full paths of the sample pictures among the plain files of the folder,
// by name. Paths keep the case of the names on the disk (on this platform
// another case would name no file).
QStringList list_sample_pictures(const QString &folder);

// One row of the in-memory picture list: the picture's full path and the
// bytes of its file.
struct SamplePicture
{
    QString path;
    QByteArray bytes;
    FileIdentity file; // the file the name was when it was read
};

// Reads the whole file; false (and why in *error) when it can't be read.
bool read_sample_picture(const QString &path, SamplePicture *picture, QString *error = nullptr);

enum class SampleCopy {
    Copied,       // the picture is now in the folder under *target
    AlreadyThere, // a file of that name (in any case) is there: nothing copied
    Failed,       // the copy failed; *error says why
};

// Copies a picture into the sample folder under its own file name, never
// over a file that is there already. The folder is made when missing.
SampleCopy copy_into_sample_folder(const QString &source, const QString &folder, QString *target,
                                   QString *error = nullptr);

// Deletes a sample picture: only a regular file that lies directly in the
// sample folder, named by its full path. Anything else (a path outside the
// folder, a folder) is refused with a reason in *error. A file of the folder
// that is already gone counts as deleted. With `listed` given, the name is
// deleted only while it still is that file: a file put under the name since
// it was listed is not the one the user chose, and is refused.
bool remove_sample_picture(const QString &path, const QString &folder, QString *error = nullptr,
                           const FileIdentity &listed = {});

} // namespace quorvic

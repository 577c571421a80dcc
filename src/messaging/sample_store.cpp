/*
 * Holds the composer's sample storage: SQL for one category's sample messages, line-break
 * conversion between the stored DOC text and the memo, and the sample picture folder. Pictures are
 * listed by suffix, read whole into SamplePicture, copied in without overwriting, and deleted only
 * when they lie directly in the folder. The functions share no state; the delete compares
 * canonical paths on every call.
 */
#include "messaging/sample_store.h"

#include "data/login.h"
#include "data/session_user.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvic {

QString sample_category_key(int tab)
{
    // Tab 3 gives "TAB3"; the tab number is not range-checked here.
    return QStringLiteral("TAB%1").arg(tab);
}

QString sample_statement(int tab, const SessionUser &user, const QSqlDatabase &db, QVariantList *binds)
{
    const QString condition = QStringLiteral("WHERE TABOID = ? ");
    if (binds)
        *binds = QVariantList{sample_category_key(tab)};
    // The category is a bound value, the one entry set in *binds, while the scope clause from
    // scope_where is joined into the text. OID after TITLE orders rows that share a title.
    return QStringLiteral("SELECT * FROM smsexam ") + condition + scope_where(user, condition, db)
           + QStringLiteral("ORDER BY TITLE, OID ");
}

QString sample_doc_from_memo(const QString &memo)
{
    QString doc = memo;
    // Line ends are first reduced to "\n" so the next step cannot turn an existing "\r\n" into
    // "\r\r\n". For example "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    doc.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    doc.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return doc;
}

QString sample_memo_from_doc(const QString &doc)
{
    QString memo = doc;
    memo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A lone CR left after the CR LF pass also becomes a break, so "a\r\nb\rc" gives "a\nb\nc".
    memo.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return memo;
}

QString mms_sample_folder()
{
    return program_path(QStringLiteral("MmsSample"));
}

bool is_sample_picture_name(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)
           || fileName.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive);
}

QStringList list_sample_pictures(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    // Hidden files are listed too, sorted by name.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        if (is_sample_picture_name(file.fileName()))
            paths << dir.filePath(file.fileName());
    }
    return paths;
}

bool read_sample_picture(const QString &path, SamplePicture *picture, QString *error)
{
    QFile file(path);
    // On failure *picture is left untouched; picture itself must not be null.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("사진 파일을 읽을 수 없습니다.\n%1\n%2").arg(path, file.errorString());
        return false;
    }
    picture->path = path;
    picture->file = identity_at(path);
    picture->bytes = file.readAll();
    return true;
}

namespace {

// The file of that name in the folder, in any case; empty when there is none.
QString same_name_in(const QDir &dir, const QString &name)
{
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &present : names)
        if (present.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(present);
    return QString();
}

} // namespace

SampleCopy copy_into_sample_folder(const QString &source, const QString &folder, QString *target, QString *error)
{
    const QFileInfo from(source);
    const QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("사진 폴더를 만들 수 없습니다.\n%1").arg(folder);
        return SampleCopy::Failed;
    }
    // The lookup ignores case, so "Pic.JPG" already there blocks "pic.jpg".
    const QString existing = same_name_in(dir, from.fileName());
    if (!existing.isEmpty()) {
        if (target)
            *target = existing;
        return SampleCopy::AlreadyThere;
    }
    const QString to = dir.filePath(from.fileName());
    // *target is set before the copy, so it names the intended path even when Failed follows.
    if (target)
        *target = to;
    QFile file(source);
    if (!file.copy(to)) {
        if (error)
            *error = QStringLiteral("사진 파일을 복사하지 못했습니다.\n%1\n%2").arg(source, file.errorString());
        return SampleCopy::Failed;
    }
    return SampleCopy::Copied;
}

bool remove_sample_picture(const QString &path, const QString &folder, QString *error, const FileIdentity &listed)
{
    const QFileInfo file(path);
    // canonicalFilePath is empty for a folder that does not exist, which makes both checks below
    // refuse.
    const QString home = QFileInfo(folder).canonicalFilePath();
    const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath();
    // A sample whose file is already gone from the folder is removed.
    if (!home.isEmpty() && parent == home && !file.exists() && !file.isSymLink() && !file.fileName().isEmpty()
        && file.fileName() != QLatin1String(".."))
        return true;
    // Only a file right in the sample folder: a path that names a file
    // elsewhere (another folder, "..", a link to a folder) is never deleted.
    if (home.isEmpty() || parent != home || file.fileName().isEmpty() || file.fileName() == QLatin1String("..")
        || !(file.isFile() || file.isSymLink())) {
        if (error)
            *error = QStringLiteral("사진 폴더(MmsSample)에 있는 파일이 아니어서 삭제하지 않았습니다.\n%1").arg(path);
        return false;
    }
    // With no listed identity, the plain QFile removal below is used instead.
    if (listed.isValid()) {
        if (!still_names(file.absoluteFilePath(), listed)) {
            if (error)
                *error = QStringLiteral("사진 파일이 그 사이에 바뀌어 삭제하지 않았습니다.\n%1").arg(path);
            return false;
        }
        if (!remove_if_still(file.absoluteFilePath(), listed)) {
            if (error)
                *error = QStringLiteral("사진 파일을 삭제하지 못했습니다.\n%1").arg(path);
            return false;
        }
        return true;
    }
    QFile victim(file.absoluteFilePath());
    if (!victim.remove()) {
        if (error)
            *error = QStringLiteral("사진 파일을 삭제하지 못했습니다.\n%1\n%2").arg(path, victim.errorString());
        return false;
    }
    return true;
}

} // namespace quorvic

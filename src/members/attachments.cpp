/*
 * Sorts attachment rows into pictures, links and files, and derives titles and extensions from
 * chosen files. Copies files into a storage folder without replacing any existing file. Decides
 * which paths may be opened, removed or previewed. openable_target() resolves links and refuses
 * folders, devices, pipes, sockets, executables and desktop launchers; open_attachment_target()
 * then hands the result to a replaceable opener. removable_source() and preview_file() look names
 * up in the photo and document folders, and preview_file() tries the photo folder first.
 */
#include "members/attachments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

namespace quorvic {

// A substring test, so "a.jpg.txt" counts as a picture.
bool is_picture_name(const QString &picname)
{
    const QString lower = picname.toLower();
    return lower.contains(QLatin1String(".jpg")) || lower.contains(QLatin1String(".bmp"))
        || lower.contains(QLatin1String(".gif"));
}

bool is_web_address(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("http://")) || lower.contains(QLatin1String("https://"))
        || lower.contains(QLatin1String("ftp://"));
}

AttachmentKind attachment_kind(const QString &picname, const QString &title)
{
    // The picture test comes first, so a picture name wins over a web-address title; a link needs
    // an empty file name.
    if (is_picture_name(picname))
        return AttachmentKind::Picture;
    if (picname.isEmpty() && is_web_address(title))
        return AttachmentKind::Link;
    return AttachmentKind::File;
}

QString upper_extension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot is kept: "archive.tar.gz" gives ".GZ".
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

QString proposed_title(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString ext = name.mid(dot);
    // "report.pdf" gives "report". A leading-dot name such as ".profile" gives an empty title.
    return name.left(name.indexOf(ext));
}

namespace {

QString safe_file_name(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QLatin1Char('\\'), QLatin1Char('_'));
    s.remove(QChar(0));
    // Repeats until no ".." is left: "a...b" becomes "a..b", then "a.b".
    while (s.contains(QLatin1String("..")))
        s.replace(QLatin1String(".."), QLatin1String("."));
    s = s.trimmed();
    // A name left empty, or just ".", falls back to "document".
    if (s.isEmpty() || s == QLatin1String("."))
        s = QStringLiteral("document");
    return s;
}

} // namespace

QString copy_into_folder(const QString &source, const QString &folder)
{
    const QFileInfo src(source);
    if (folder.isEmpty() || !src.isFile())
        return QString();
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return QString();
    const QString name = safe_file_name(src.fileName());
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a leading-dot name whole, so ".profile" is tried as ".profile (2)" and so on.
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1; n < 10000; ++n) {
        const QString candidate =
            dir.filePath(n == 1 ? name : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext));
        // A dangling link reports not existing but is still a link; skipping it keeps the copy
        // from writing through it.
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        // QFile::copy never replaces an existing file, so a name taken by
        // another workstation meanwhile makes this try the next one.
        if (QFile::copy(source, candidate))
            return candidate;
        // The copy failed while the name is still free, which is not a name clash, so no further
        // names are tried.
        if (!QFileInfo::exists(candidate))
            return QString();
    }
    return QString();
}

namespace {

// A desktop entry: its name, or its first line that is no comment.
bool is_desktop_launcher(const QFileInfo &file)
{
    // The name decides first; otherwise the first 4096 bytes are read. A UTF-8 byte-order mark,
    // blank lines and '#' lines are skipped, and the first other line decides.
    if (file.fileName().endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        return true;
    QFile f(file.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.read(4096).split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.startsWith("\xEF\xBB\xBF"))
            line = line.mid(3);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        return line == "[Desktop Entry]";
    }
    return false;
}

// Why a path that is no regular file is not opened; empty for a regular file.
QString special_file_refusal(const QString &path)
{
    struct stat st {};
    // stat follows links. A failed stat is not refused here, since the caller has already resolved
    // the path.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("폴더는 열지 않습니다.");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("장치 파일은 열지 않습니다.");
    return QStringLiteral("파이프나 소켓 같은 특수 파일은 열지 않습니다.");
}

} // namespace

QString openable_target(const QString &pathOrUrl, QString *why)
{
    const QString text = pathOrUrl.trimmed();
    // Only a strictly parsed http, https or ftp address with a host passes as it stands; file:
    // URLs become local paths, and anything else is taken as a path.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
                          || scheme == QLatin1String("ftp")) && !url.host().isEmpty())
        return text;
    const QString path = url.isLocalFile() ? url.toLocalFile() : text;
    if (path.isEmpty())
        return QString();
    // What a link leads to is what would be opened: that is what is checked
    // and handed on. A missing file (or a link to nothing) has no path.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return QString();
    const QFileInfo target(resolved);
    QString refusal;
    if (const QString kind = special_file_refusal(resolved); !kind.isEmpty())
        refusal = kind;
    else if (target.permissions() & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther))
        refusal = QStringLiteral("실행할 수 있는 파일(실행 권한이 있는 파일)은 열지 않습니다.");
    else if (is_desktop_launcher(target))
        refusal = QStringLiteral("바탕화면 실행 항목(.desktop)은 열지 않습니다.");
    if (!refusal.isEmpty()) {
        if (why)
            *why = refusal + QLatin1Char('\n') + QDir::toNativeSeparators(resolved);
        return QString();
    }
    return resolved;
}

QString removable_source(const QString &picname, const QString &photoFolder, const QString &docFolder)
{
    QString name = picname.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes count as separators; any ".." component refuses the name.
    if (name.isEmpty() || name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QString();
    const QString folder = is_picture_name(name) ? photoFolder : docFolder;
    // A relative name is joined to the folder chosen by the picture test; an absolute name stays
    // as given.
    if (QFileInfo(name).isRelative()) {
        if (folder.isEmpty())
            return QString();
        name = QDir(folder).filePath(name);
    }
    const QFileInfo info(name);
    // A link is refused before it is resolved.
    if (info.isSymLink() || !info.isFile())
        return QString();
    const QString resolved = info.canonicalFilePath();
    for (const QString &root : {photoFolder, docFolder}) {
        const QString base = root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath();
        // Requiring the trailing '/' keeps a sibling such as "photos2" from passing for "photos".
        // Both roots are checked, whichever folder was chosen.
        if (!base.isEmpty() && resolved.startsWith(base + QLatin1Char('/')))
            return resolved;
    }
    return QString();
}

QString preview_file(const QString &picname, const QString &photoFolder, const QString &docFolder,
                     const QString &placeholder)
{
    if (!picname.isEmpty() && QFileInfo(picname).isFile())
        return picname;
    // Only the file-name part is used, with backslashes read as separators, so a name stored with
    // another folder is found in the local folders.
    const QString name = QFileInfo(QString(picname).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (!name.isEmpty()) {
        for (const QString &folder : {photoFolder, docFolder}) {
            if (folder.isEmpty())
                continue;
            const QString candidate = QDir(folder).filePath(name);
            if (QFileInfo(candidate).isFile())
                return candidate;
        }
    }
    if (QFileInfo(placeholder).isFile())
        return placeholder;
    return QString();
}

} // namespace quorvic

#include "platform/process_launch.h"

namespace quorvic {

namespace {
AttachmentOpener &opener_slot()
{
    // One opener for the whole program, empty until set.
    static AttachmentOpener opener;
    return opener;
}
} // namespace

void set_attachment_opener(AttachmentOpener opener)
{
    opener_slot() = std::move(opener);
}

bool open_attachment_target(const QString &target, bool isLink)
{
    // A set opener takes every target.
    if (opener_slot())
        return opener_slot()(target, isLink);
    if (isLink) {
        const QString viewer = find_sibling_program(QStringLiteral("PageLens.exe"));
        // When the viewer program beside the executable exists, its launch result is returned
        // without falling back to the desktop handler.
        if (!viewer.isEmpty())
            return bool(launch_program(viewer, QStringList{target}));
    }
    return open_document(target);
}

} // namespace quorvic

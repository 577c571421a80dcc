#pragma once

#include <QString>

namespace quorvic {

// What an attachment row (table pic) is, told from its PICNAME and TITLE:
// a picture when the file name holds ".jpg", ".bmp" or ".gif" (any case), a
// link when there is no file and the title holds a web address, else a file.
enum class AttachmentKind { Picture, Link, File };
AttachmentKind attachment_kind(const QString &picname, const QString &title);
bool is_picture_name(const QString &picname);
// The title holds "http://", "https://" or "ftp://" (any case).
bool is_web_address(const QString &text);

// The title proposed for a chosen file: its name without folder, cut at the
// first place where its extension text occurs ("a.pdf.pdf" gives "a"); a name
// without extension gives an empty title.
QString proposed_title(const QString &path);

// The extension of a path in upper case with its dot (".PDF"), empty when it
// has none.
QString upper_extension(const QString &path);

// Copies `source` into `folder` under its own file name reduced to a safe
// name (no separators, no ".."); when a file of that name is already there
// (another member's attachment, or an earlier one) the copy gets the next free
// name "name (2).ext", "name (3).ext", ..., so that no stored file is ever
// replaced. The folder is made when missing. Returns the copy's full path,
// or an empty text when the copy failed.
QString copy_into_folder(const QString &source, const QString &folder);

// Where an attachment may be opened from: a web address of http, https or
// ftp as it stands, or an existing regular file that is neither executable
// nor a desktop launcher (named ".desktop" or beginning with "[Desktop
// Entry]"), also when a link leads to it: the desktop's handler would run
// those. A file is given as the path it resolves to, the file that was
// checked, never the link (which could be pointed elsewhere meanwhile).
// Empty when it may not be opened; *why then says why for anything that
// exists but is refused (a folder, a device, a pipe or socket, a program, a
// launcher), and stays empty for what is not there.
QString openable_target(const QString &pathOrUrl, QString *why = nullptr);

// The file that "delete with the source file" may remove for a stored
// attachment name: a name without a folder is the photo folder's (a picture)
// or the document folder's (another file); the file must be a regular file,
// not a link, and lie under the photo or the document folder. Its resolved
// path, or empty for a name that leads elsewhere (a "..", a path outside
// both folders) or to nothing.
QString removable_source(const QString &picname, const QString &photoFolder, const QString &docFolder);

// The picture file to preview for a stored name: the name when it is an
// existing file, else the same file name in the photo folder, else in the
// document folder, else the placeholder; empty when none of them exists.
QString preview_file(const QString &picname, const QString &photoFolder, const QString &docFolder,
                     const QString &placeholder);

} // namespace quorvic

#include <functional>

namespace quorvic {

// Opens a checked attachment target (a web address or a regular file): the
// document viewer "PageLens" of the program folder for a web address when it
// is there, else the desktop's program for it. Tests put a recorder in its
// place; the default is restored with an empty function.
using AttachmentOpener = std::function<bool(const QString &target, bool isLink)>;
void set_attachment_opener(AttachmentOpener opener);
bool open_attachment_target(const QString &target, bool isLink);

} // namespace quorvic

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvic {

// A settings (ini) file, read and written by these rules:
//  - section and key names are matched without regard to case;
//  - a value is the raw text after '=', with surrounding blanks removed and one
//    pair of matching surrounding quotes taken off;
//  - integers are read from their leading digits (optionally signed, "0x" or
//    "$" for hexadecimal); a missing value, or one that does not begin with a
//    number, gives the default;
//  - a write changes only the line of its key (or adds one), so every other
//    key, section, comment, blank line and the order stay as they were, and a
//    file in which nothing changed is written back byte for byte.
// The file is handled as bytes; each name and value is decoded on its own
// (UTF-8 when valid, else the Korean code page 949), so files written in
// the code page load. New text is written as UTF-8.
// Replaces the file at path with content: written to a new file beside it,
// flushed to disk and renamed over the old one, so a failed write (full
// disk, size limit, no permission) keeps the old file whole and leaves no
// temporary file behind (write_whole_file: the temporaries of a write a
// crash cut short go at the file's next write). ownerOnly gives the file mode 0600 (and, as for
// every private file, refuses a link or another user's file at the path and
// makes a missing folder 0700); otherwise an existing file keeps its mode, a
// new one gets the usual mode, and a link at the path has the file it points
// to replaced. Creates the folder when missing. On failure returns false
// with a reason in *error.
bool write_file_replacing(const QString &path, const QByteArray &content, bool ownerOnly = false,
                          QString *error = nullptr);

class ProfileFile;

// A settings file that holds a password (the login saved, an account of
// the exchange, the messaging services, the update server, the database)
// is its owner's alone: one an office wrote by hand, with the rights its
// umask gave, is made owner-only as the program reads it.
ProfileFile read_password_profile(const QString &path);

class ProfileFile
{
public:
    // Reads the file when it exists; a missing or unreadable file is empty.
    explicit ProfileFile(const QString &path);

    QString path() const { return m_path; }
    bool exists() const { return m_exists; }
    // True after a write that changed the content.
    bool isModified() const { return m_modified; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInt(const QString &section, const QString &key, int def) const;
    QByteArray readRaw(const QString &section, const QString &key, const QByteArray &def = {}) const;
    bool hasKey(const QString &section, const QString &key) const;
    bool hasSection(const QString &section) const;

    // Line breaks inside a value are written as blanks: a value is one line.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInt(const QString &section, const QString &key, int value);
    void writeRaw(const QString &section, const QString &key, const QByteArray &value);

    bool removeKey(const QString &section, const QString &key);
    bool removeSection(const QString &section);

    // Names as they are spelled in the file, in file order.
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // The file's content as it would be saved.
    QByteArray toBytes() const;

    // Writes the content to a temporary file beside the old one and renames it
    // over it, so a failed write keeps the old file. ownerOnly makes the file
    // readable and writable by its owner only (files that hold a password).
    // Creates the file's folder when missing. A file read whole that no write
    // changed is left as it is (owner-only first, when asked). On failure
    // returns false and puts a reason into *error.
    bool save(QString *error = nullptr, bool ownerOnly = false);

    // Windows profile integer rule on a value's text: leading blanks, an
    // optional sign, then "0x" or "$" + hexadecimal digits, or decimal digits;
    // the parse stops at the first other character. No digits gives def.
    static int parseInt(const QByteArray &text, int def);

private:
    enum class Kind { Other, Section, Key };
    struct Line
    {
        QByteArray text;   // the line without its terminator
        QByteArray eol;    // "\r\n", "\n", "\r" or empty for the last line
        Kind kind = Kind::Other;
        QString name;      // section or key name, decoded
    };

    void parse(const QByteArray &content);
    static QByteArray valueOf(const Line &line);
    int findSection(const QString &section) const;            // header line index or -1
    int sectionEnd(int header) const;                         // index of the next header or size
    int findKey(int header, const QString &key) const;        // key line index or -1
    int findKeyAnywhere(const QString &section, const QString &key) const;
    static bool sameName(const QString &a, const QString &b);
    QByteArray newEol() const;

    QString m_path;
    bool m_exists = false;
    bool m_modified = false;
    QByteArray m_bom;
    QList<Line> m_lines;
};

} // namespace quorvic

/*
 * Keeps a settings file as a list of lines, each with its bytes, its own line ending and whether
 * it is a section header, a key or anything else, so that toBytes can join them back into the very
 * bytes read, after any byte-order mark. Reads find the first header of the name, then the first
 * key of the name before the next header, and decode its value. Writes change only that key's line
 * or insert one, and mark the content modified. save hands the bytes to write_file_replacing,
 * which checks the path and the rights before write_whole_file replaces the file.
 */
#include "base/profile_file.h"

#include "base/codepage.h"
#include "base/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvic {

namespace {

bool is_blank(char c)
{
    // CR and LF are not blanks here, because parse splits lines on them before any trimming.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

QByteArray trim_blanks(const QByteArray &bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && is_blank(bytes.at(begin)))
        ++begin;
    while (end > begin && is_blank(bytes.at(end - 1)))
        --end;
    return bytes.mid(begin, end - begin);
}

// The UTF-8 byte-order mark is kept apart in m_bom, so no section or key name ever starts with it.
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

} // namespace

ProfileFile::ProfileFile(const QString &path)
    : m_path(path)
{
    QFile file(path);
    // An existing file that cannot be opened is treated as missing: m_exists stays false and there
    // are no lines, so a later save never takes the unchanged shortcut.
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        m_exists = true;
        parse(file.readAll());
    }
}

void ProfileFile::parse(const QByteArray &content)
{
    QByteArray data = content;
    // A mark at the start is not part of the first line; toBytes writes it back first.
    if (data.startsWith(kUtf8Bom)) {
        m_bom = kUtf8Bom;
        data.remove(0, kUtf8Bom.size());
    }
    qsizetype pos = 0;
    const qsizetype size = data.size();
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && data.at(end) != '\n' && data.at(end) != '\r')
            ++end;
        Line line;
        line.text = data.mid(pos, end - pos);
        if (end < size) {
            // CR LF counts as one ending, and a lone CR or LF is an ending of its own. Example:
            // "a\r\r\nb" gives "a" with "\r", an empty line with "\r\n", and "b" with no ending.
            if (data.at(end) == '\r' && end + 1 < size && data.at(end + 1) == '\n')
                line.eol = QByteArrayLiteral("\r\n");
            else
                line.eol = data.mid(end, 1);
        }
        // A last line without an ending leaves pos at size. Content that ends in a terminator adds
        // no empty line, so the bytes rebuild exactly.
        pos = end + line.eol.size();

        const QByteArray trimmed = trim_blanks(line.text);
        if (trimmed.startsWith('[')) {
            qsizetype close = trimmed.indexOf(']');
            // The name is what lies between '[' and the first ']', or the rest of the line when
            // there is no ']': "[ Main ] x" names Main.
            QByteArray name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
            line.kind = Kind::Section;
            line.name = decode_utf8_or_cp949(trim_blanks(name));
        } else if (!trimmed.startsWith(';') && !trimmed.startsWith('#')) {
            qsizetype eq = line.text.indexOf('=');
            if (eq >= 0) {
                line.kind = Kind::Key;
                line.name = decode_utf8_or_cp949(trim_blanks(line.text.left(eq)));
            }
        }
        m_lines.append(line);
    }
}

QByteArray ProfileFile::valueOf(const Line &line)
{
    qsizetype eq = line.text.indexOf('=');
    QByteArray value = trim_blanks(line.text.mid(eq + 1));
    // Only one matching pair of quotes comes off: "\"x\"" gives x, a lone quote stays, and "\"x'"
    // stays whole.
    if (value.size() >= 2) {
        char first = value.front();
        if ((first == '"' || first == '\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

bool ProfileFile::sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int ProfileFile::findSection(const QString &section) const
{
    // The first header of the name wins, so a later section spelled the same way is never read or
    // written by name.
    const QString wanted = section.trimmed();
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).kind == Kind::Section && sameName(m_lines.at(i).name, wanted))
            return i;
    }
    return -1;
}

int ProfileFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && m_lines.at(i).kind != Kind::Section)
        ++i;
    return i;
}

int ProfileFile::findKey(int header, const QString &key) const
{
    // A missing section (-1) makes every key in it missing.
    if (header < 0)
        return -1;
    const QString wanted = key.trimmed();
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (m_lines.at(i).kind == Kind::Key && sameName(m_lines.at(i).name, wanted))
            return i;
    }
    return -1;
}

int ProfileFile::findKeyAnywhere(const QString &section, const QString &key) const
{
    return findKey(findSection(section), key);
}

QByteArray ProfileFile::readRaw(const QString &section, const QString &key, const QByteArray &def) const
{
    const int index = findKeyAnywhere(section, key);
    if (index < 0)
        return def;
    return valueOf(m_lines.at(index));
}

QString ProfileFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int index = findKeyAnywhere(section, key);
    if (index < 0)
        return def;
    return decode_utf8_or_cp949(valueOf(m_lines.at(index)));
}

// Example: " -0x1F" skips the blank, takes the sign, switches to base 16 and reads 1 and F, giving
// -31. "$ff" gives 255 and "12abc" gives 12, while "" or "-" give def.
int ProfileFile::parseInt(const QByteArray &text, int def)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && is_blank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == '-' || text.at(i) == '+')) {
        negative = text.at(i) == '-';
        ++i;
    }
    int base = 10;
    // The "0x" prefix is taken before any digit is read, so "0x" alone has no digits left and
    // gives def, not 0.
    if (i + 1 < n && text.at(i) == '0' && (text.at(i + 1) == 'x' || text.at(i + 1) == 'X')) {
        base = 16;
        i += 2;
    } else if (i < n && text.at(i) == '$') {
        // Hexadecimal is also written as "$1F".
        base = 16;
        ++i;
    }
    quint32 value = 0; // wraps like a 32-bit conversion
    bool any = false;
    for (; i < n; ++i) {
        const char c = text.at(i);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * quint32(base) + quint32(digit);
        any = true;
    }
    if (!any)
        return def;
    // The negation is unsigned too: "-5" reads 5, becomes 4294967291 and turns back into -5 in the
    // cast, while "4294967296" wraps to 0.
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

int ProfileFile::readInt(const QString &section, const QString &key, int def) const
{
    const int index = findKeyAnywhere(section, key);
    if (index < 0)
        return def;
    return parseInt(valueOf(m_lines.at(index)), def);
}

bool ProfileFile::hasKey(const QString &section, const QString &key) const
{
    return findKeyAnywhere(section, key) >= 0;
}

bool ProfileFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

QByteArray ProfileFile::newEol() const
{
    // New lines copy the ending of the first line that has one, so a CR LF file stays CR LF. A
    // file with no ending at all gets "\n".
    for (const Line &line : m_lines) {
        if (!line.eol.isEmpty())
            return line.eol;
    }
    return QByteArrayLiteral("\n");
}

void ProfileFile::writeRaw(const QString &section, const QString &key, const QByteArray &rawValue)
{
    QByteArray value = rawValue;
    // Each line break becomes a blank, so the value stays on its key's line and reads back from
    // it.
    value.replace('\r', ' ');
    value.replace('\n', ' ');
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();

    int header = findSection(sectionName);
    // When there is no such section, header is -1 and findKey gives -1, so the code below adds the
    // section.
    const int index = findKey(header, keyName);
    if (index >= 0) {
        Line &line = m_lines[index];
        // The comparison is with the trimmed, unquoted value, so writing abc over a stored
        // "\"abc\"" keeps the quotes and leaves the content unmodified.
        if (valueOf(line) == value)
            return; // unchanged: keep the line as it stands
        // The key's spelling, the '=' and the blanks after it stay, and everything after them is
        // replaced, quotes included. Example: writing 81 to "Port = 80 " moves start past the
        // blank after '=', and the line becomes "Port = 81".
        qsizetype eq = line.text.indexOf('=');
        qsizetype start = eq + 1;
        while (start < line.text.size() && is_blank(line.text.at(start)))
            ++start;
        line.text = line.text.left(start) + value;
        m_modified = true;
        return;
    }

    const QByteArray eol = newEol();
    if (header < 0) {
        // A new section goes at the end, after a blank line.
        if (!m_lines.isEmpty()) {
            // The file's last line gets an ending first; otherwise toBytes would join the new
            // header onto it.
            if (m_lines.last().eol.isEmpty())
                m_lines.last().eol = eol;
            // A blank line goes in only when the last line is not already blank.
            if (!trim_blanks(m_lines.last().text).isEmpty()) {
                Line blank;
                blank.eol = eol;
                m_lines.append(blank);
            }
        }
        Line head;
        head.text = '[' + sectionName.toUtf8() + ']';
        head.eol = eol;
        head.kind = Kind::Section;
        head.name = sectionName;
        m_lines.append(head);
        header = m_lines.size() - 1;
    }

    // A new key goes after the last key of its section, so blank lines and
    // comments that separate it from the next section stay where they are.
    int insertAt = header + 1;
    // insertAt ends up after the section's last key, or right after the header when the section
    // has no keys.
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (m_lines.at(i).kind == Kind::Key)
            insertAt = i + 1;
    }
    // The line before may be the file's last, with no ending. Example: writing key y into
    // "[A]\nx=1" gives "[A]\nx=1\ny=...\n".
    if (m_lines.at(insertAt - 1).eol.isEmpty())
        m_lines[insertAt - 1].eol = eol;
    Line line;
    line.text = keyName.toUtf8() + '=' + value;
    line.eol = eol;
    line.kind = Kind::Key;
    line.name = keyName;
    m_lines.insert(insertAt, line);
    m_modified = true;
}

// writeRaw compares bytes, so on its own it would rewrite a code-page value equal to this text as
// UTF-8 and set m_modified.
void ProfileFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // The same text already stored (in either encoding) is not rewritten.
    const int index = findKeyAnywhere(section, key);
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' '));
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (index >= 0 && decode_utf8_or_cp949(valueOf(m_lines.at(index))) == clean)
        return;
    writeRaw(section, key, clean.toUtf8());
}

void ProfileFile::writeInt(const QString &section, const QString &key, int value)
{
    // The number is decimal, with a leading '-' when negative, and parseInt reads it back as the
    // same value.
    writeRaw(section, key, QByteArray::number(value));
}

bool ProfileFile::removeKey(const QString &section, const QString &key)
{
    // Only the first key of the name in the first section of the name is removed.
    const int index = findKeyAnywhere(section, key);
    if (index < 0)
        return false;
    const bool wasLast = index == m_lines.size() - 1;
    const QByteArray eol = m_lines.at(index).eol;
    m_lines.removeAt(index);
    // When the removed line was the last, the line before takes the removed line's ending if it
    // had one, and keeps its own otherwise.
    if (wasLast && index > 0)
        m_lines[index - 1].eol = eol.isEmpty() ? m_lines.at(index - 1).eol : eol;
    m_modified = true;
    return true;
}

bool ProfileFile::removeSection(const QString &section)
{
    const int header = findSection(section);
    if (header < 0)
        return false;
    const int end = sectionEnd(header);
    // The header and every line up to the next header go, comments and blank lines included. A
    // later section of the same name stays.
    m_lines.remove(header, end - header);
    m_modified = true;
    return true;
}

QStringList ProfileFile::sections() const
{
    QStringList result;
    // A name that heads two sections is listed twice.
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Section)
            result.append(line.name);
    }
    return result;
}

QStringList ProfileFile::keys(const QString &section) const
{
    QStringList result;
    const int header = findSection(section);
    if (header < 0)
        return result;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (m_lines.at(i).kind == Kind::Key)
            result.append(m_lines.at(i).name);
    }
    return result;
}

QByteArray ProfileFile::toBytes() const
{
    QByteArray out = m_bom;
    for (const Line &line : m_lines) {
        out += line.text;
        out += line.eol;
    }
    return out;
}

bool ProfileFile::save(QString *error, bool ownerOnly)
{
    // Nothing changed since the file was read: it holds these very bytes.
    // Replacing it would cost a flush to disk (tens of milliseconds on a
    // busy disk, at every start) for nothing. A file that must become
    // owner-only is still replaced.
    if (m_exists && !m_modified) {
        // stat follows a link here. The shortcut needs the mode to be exactly 0600, so an
        // unchanged file at 0644 is still rewritten to become owner-only.
        struct stat st;
        if (!ownerOnly
            || (::stat(QFile::encodeName(m_path).constData(), &st) == 0 && (st.st_mode & 0777) == 0600))
            return true;
    }
    if (!write_file_replacing(m_path, toBytes(), ownerOnly, error))
        return false;
    // After a write the object matches the disk, so the next save without edits returns early.
    m_exists = true;
    m_modified = false;
    return true;
}

ProfileFile read_password_profile(const QString &path)
{
    // The rights are narrowed before the read. The result is not checked, and a missing file is
    // read as empty by the constructor.
    make_owner_only(path);
    return ProfileFile(path);
}

bool write_file_replacing(const QString &path, const QByteArray &content, bool ownerOnly, QString *error)
{
    // Every failure goes through here, so *error is set only when the caller passed one.
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFileInfo info(path);
    if (ownerOnly) {
        // A file for its owner alone (a password, members' numbers) is
        // written only as the owner's regular file at its own path: never
        // through a link planted there, never over another user's file.
        QString reason;
        // The folder is made 0700 before the path itself is checked.
        if (!make_private_folder(info.absolutePath(), &reason) || !private_path_usable(path, &reason))
            return fail(reason);
    } else {
        if (info.isSymLink())
            info = QFileInfo(info.symLinkTarget()); // replace the file the link points to
        if (!QDir().mkpath(info.absolutePath()))
            return fail(QStringLiteral("cannot create folder %1").arg(info.absolutePath()));
    }
    const QString target = info.absoluteFilePath();

    struct stat old;
    // hadFile decides below whether the old mode is kept.
    const bool hadFile = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    // A read-only file stays as it is (the rename below would replace it,
    // since that needs only the folder's write right): the write fails.
    if (hadFile && ((old.st_mode & 0222) == 0 || ::access(QFile::encodeName(target).constData(), W_OK) != 0))
        return fail(QStringLiteral("the file is read-only: %1").arg(target));
    // An existing file keeps its rights where the owner may give them; a
    // new one has the usual ones, the umask's.
    WholeFileRights rights;
    rights.create = ownerOnly ? 0600 : 0666;
    // Example: an existing shared file at 0640 ends at exactly 0640. A new shared file is created
    // 0666 and, with umask 022, ends at 0644, since exact is -1.
    rights.exact = ownerOnly ? 0600 : hadFile ? int(old.st_mode & 07777) : -1;
    int err = 0;
    if (!write_whole_file(target, content, rights, &err))
        return fail(QString::fromLocal8Bit(std::strerror(err)));
    return true;
}

} // namespace quorvic

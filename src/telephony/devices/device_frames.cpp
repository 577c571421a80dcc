/*
 * Builds and reads the fixed-layout event and caller-information frames, and cuts STX ... ETX
 * frames out of serial byte streams. Both frame types start as all blanks with STX and ETX at
 * their ends. Fields are written through one blank-padding helper and read back through one helper
 * that stops at the first zero byte and decodes the result. trim_frame_fields rewrites the listed
 * text fields in place, so later readers see trimmed, zero-terminated text. FrameCutter keeps a
 * bounded buffer across reads, and build_event_frame turns each in-port frame it cuts into an
 * event frame.
 */
#include "telephony/devices/device_frames.h"

#include "base/codepage.h"
#include "base/phone_text.h"

#include <algorithm>

namespace quorvic {

namespace {

// Copies at most width bytes of the value and fills the rest of the field with blanks. A longer
// value is cut, and a shorter one never leaves old bytes behind: width 8 with value "0412" gives
// "0412" followed by four blanks.
void write_field(QByteArray &bytes, int offset, int width, const QByteArray &value)
{
    const int n = std::min<int>(width, value.size());
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = i < n ? value.at(i) : ' ';
}

// mid clamps at the array's end, and the read stops at the first zero byte, so a trimmed field
// loses its zero padding before decode_utf8_or_cp949 sees it.
QString field_text(const QByteArray &bytes, int offset, int width)
{
    QByteArray f = bytes.mid(offset, width);
    const int zero = f.indexOf('\0');
    if (zero >= 0)
        f.truncate(zero);
    return decode_utf8_or_cp949(f);
}

// Writing a zero into the field's last byte first makes sure indexOf finds one, so truncate never
// gets -1 and the text keeps at most width - 1 bytes. The field is then refilled with the trimmed
// text and zeros: width 10 holding "  0212" plus blanks becomes "0212" and six zeros.
void trim_field(QByteArray &bytes, int offset, int width)
{
    bytes[offset + width - 1] = '\0';
    QByteArray f = bytes.mid(offset, width);
    const int zero = f.indexOf('\0');
    f.truncate(zero);
    const QByteArray t = trimmed_text(f);
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = i < t.size() ? t.at(i) : '\0';
}

// Offset and width pairs matching the header's enum. The time field and the two channel fields are
// not listed, so they keep their blanks.
constexpr int kEventTextFields[][2] = {
    {11, 18}, {30, 21}, {51, 21}, {72, 20}, {92, 20}, {112, 10}, {122, 10},
    {132, 10}, {142, 80}, {222, 70}, {292, 70}, {442, 20}, {462, 80},
};
// The caller-information fields from the number through the reserved field; the STX at byte 0 and
// the ETX lie outside every pair.
constexpr int kInfoTextFields[][2] = {
    {1, 18}, {19, 22}, {41, 42}, {83, 54}, {137, 62}, {199, 12}, {211, 42}, {253, 42}, {295, 52},
};

} // namespace

DeviceEventFrame::DeviceEventFrame() : bytes(Size, ' ')
{
    bytes[0] = kStx;
    bytes[EtxOffset] = kEtx;
}

void DeviceEventFrame::setField(int offset, int width, const QByteArray &value)
{
    write_field(bytes, offset, width, value);
}

QByteArray DeviceEventFrame::rawField(int offset, int width) const
{
    return bytes.mid(offset, width);
}

QString DeviceEventFrame::text(int offset, int width) const
{
    return field_text(bytes, offset, width);
}

CallerInfoFrame::CallerInfoFrame() : bytes(Size, ' ')
{
    bytes[0] = kStx;
    bytes[EtxOffset] = kEtx;
}

// Delegates to the blank constructor first, so bytes the received array lacks stay blanks;
// received data of Size bytes or more also overwrites the ETX position.
CallerInfoFrame::CallerInfoFrame(const QByteArray &received) : CallerInfoFrame()
{
    for (int i = 0; i < Size && i < received.size(); ++i)
        bytes[i] = received.at(i);
}

void CallerInfoFrame::setField(int offset, int width, const QByteArray &value)
{
    write_field(bytes, offset, width, value);
}

QString CallerInfoFrame::text(int offset, int width) const
{
    return field_text(bytes, offset, width);
}

// Any byte at or below a space counts as blank, control characters included. The comparison is
// unsigned, so bytes of 0x80 and above, as in multibyte text, are kept. All-blank input gives an
// empty array.
QByteArray trimmed_text(const QByteArray &text)
{
    int b = 0;
    int e = text.size();
    while (b < e && static_cast<unsigned char>(text.at(b)) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text.at(e - 1)) <= ' ')
        --e;
    return text.mid(b, e - b);
}

void trim_frame_fields(DeviceEventFrame &frame, CallerInfoFrame *info)
{
    for (const auto &f : kEventTextFields)
        trim_field(frame.bytes, f[0], f[1]);
    // The caller information is optional; with null, only the event frame changes.
    if (info) {
        for (const auto &f : kInfoTextFields)
            trim_field(info->bytes, f[0], f[1]);
    }
}

QString normalize_caller_number(const QString &text, const PhoneFormatter &format)
{
    // The check is case-sensitive and matches the word anywhere, so "anonymous@host" also becomes
    // the placeholder number before formatting.
    const QString source = text.contains(QLatin1String("anonymous"))
        ? QStringLiteral("000-0000-0000")
        : text;
    return (format ? format(source) : format_phone(source)).trimmed();
}

QString frame_caller_number(const DeviceEventFrame &frame, const PhoneFormatter &format)
{
    return normalize_caller_number(frame.number(), format);
}

QString frame_called_number(const DeviceEventFrame &frame, const PhoneFormatter &format)
{
    // Reads the raw field so that trimming happens before decoding, whether or not
    // trim_frame_fields has run on the frame.
    const QByteArray field = frame.rawField(DeviceEventFrame::CalledOffset, DeviceEventFrame::CalledWidth);
    QByteArray t = field;
    const int zero = t.indexOf('\0');
    if (zero >= 0)
        t.truncate(zero);
    return normalize_caller_number(decode_utf8_or_cp949(trimmed_text(t)), format);
}

QList<QByteArray> FrameCutter::feed(const QByteArray &bytes)
{
    // A buffer left at the limit by an earlier read is dropped before the new bytes go in.
    if (m_buffer.size() >= Limit)
        m_buffer.clear();
    QByteArray in = bytes;
    in.replace('\0', ' ');
    m_buffer.append(in);

    QList<QByteArray> frames;
    for (;;) {
        // Waits for more bytes when no STX is buffered or no ETX follows the first STX.
        const qsizetype first = m_buffer.indexOf(kStx);
        if (first < 0)
            break;
        const qsizetype etx = m_buffer.indexOf(kEtx, first);
        if (etx < 0)
            break;
        // The frame starts at the last STX before its ETX: an earlier STX
        // whose frame never ended is noise, not part of this frame.
        const qsizetype stx = m_buffer.lastIndexOf(kStx, etx);
        const qsizetype length = etx - stx + 1;
        // Shorter than the event header (STX, line, letter, ETX) nothing in it
        // can be an event; as long as the limit or longer it is noise, however
        // its bytes arrived.
        if (length >= MinLength && length < Limit)
            frames.append(m_buffer.mid(stx, length));
        // Everything through the ETX is removed whether or not the frame was kept, so a dropped
        // frame is never looked at again.
        m_buffer.remove(0, etx + 1);
    }

    // Trailing bytes without an ETX that reach the limit are cut back to the last STX when that
    // tail is shorter than the limit, otherwise cleared. For example, 1100 bytes with an STX at
    // 1000 keep 100 bytes.
    if (m_buffer.size() >= Limit) {
        const qsizetype stx = m_buffer.lastIndexOf(kStx);
        if (stx >= 0 && m_buffer.size() - stx < Limit)
            m_buffer.remove(0, stx);
        else
            m_buffer.clear();
    }
    return frames;
}

DeviceEventFrame build_event_frame(const QByteArray &cut, const QDateTime &received)
{
    DeviceEventFrame f;
    // Fields are taken from the frame's body only, never from its ETX.
    const QByteArray body = cut.endsWith(kEtx) ? cut.chopped(1) : cut;
    f.setLine(body.size() > 1 ? body.at(1) : ' ');
    f.setLetter(body.size() > 2 ? body.at(2) : ' ');
    // A 22-byte frame is STX, line, letter, 18 number characters and ETX, with no time, so the
    // time of receipt is used instead. A 30-byte frame from a memory box carries 8 time characters
    // after the letter.
    if (cut.size() == 22) {
        f.setField(DeviceEventFrame::TimeOffset, DeviceEventFrame::TimeWidth,
                   received.toString(QStringLiteral("MMddhhmm")).toLatin1());
        f.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, body.mid(3, 18));
    } else {
        f.setField(DeviceEventFrame::TimeOffset, DeviceEventFrame::TimeWidth, body.mid(3, 8));
        f.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, body.mid(11, 18));
    }
    return f;
}

} // namespace quorvic

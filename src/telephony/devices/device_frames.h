#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace quorvic {

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;

// One device event in the fixed 543-byte layout that every telephony link
// builds before the core looks at it. Builders fill the whole frame with
// blanks, then write the fields they know, left-aligned and blank-padded.
// After trim_frame_fields() the text fields are trimmed and zero-terminated.
struct DeviceEventFrame
{
    static constexpr int Size = 543;

    // Field offsets and widths (bytes).
    enum : int {
        LineOffset = 1,
        LetterOffset = 2,
        TimeOffset = 3, TimeWidth = 8,
        NumberOffset = 11, NumberWidth = 18,
        MarkerOffset = 29,
        Reserved1Offset = 30, Reserved1Width = 21,
        Reserved2Offset = 51, Reserved2Width = 21,
        FormattedOffset = 72, FormattedWidth = 20,
        CalledOffset = 92, CalledWidth = 20,
        Reserved3Offset = 112, Reserved3Width = 10,
        Reserved4Offset = 122, Reserved4Width = 10,
        Reserved5Offset = 132, Reserved5Width = 10,
        Reserved6Offset = 142, Reserved6Width = 80,
        CallerSidOffset = 222, CallerSidWidth = 70,
        CalleeSidOffset = 292, CalleeSidWidth = 70,
        CallerChannelOffset = 362, CallerChannelWidth = 40,
        CalleeChannelOffset = 402, CalleeChannelWidth = 40,
        TrunkOffset = 442, TrunkWidth = 20,
        RecFileOffset = 462, RecFileWidth = 80,
        EtxOffset = 542,
    };

    // A blank frame: all blanks, STX at byte 0 and ETX at byte 542.
    DeviceEventFrame();

    QByteArray bytes;

    char line() const { return bytes.at(LineOffset); }
    char letter() const { return bytes.at(LetterOffset); }
    char marker() const { return bytes.at(MarkerOffset); }
    void setLine(char c) { bytes[LineOffset] = c; }
    void setLetter(char c) { bytes[LetterOffset] = c; }

    // Writes a value left-aligned into a field, padded with blanks and cut to
    // the field's width.
    void setField(int offset, int width, const QByteArray &value);
    // The field's bytes as they stand (blanks, zero terminator and all).
    QByteArray rawField(int offset, int width) const;
    // The field's text: its bytes up to the first zero byte, decoded.
    QString text(int offset, int width) const;

    QString number() const { return text(NumberOffset, NumberWidth); }
    QString time() const { return text(TimeOffset, TimeWidth); }
    QString calledExtension() const { return text(CalledOffset, CalledWidth); }
};

// The caller information (348 bytes) that the central telephony server sends
// right after an event frame whose marker byte is 'E'.
struct CallerInfoFrame
{
    static constexpr int Size = 348;
    enum : int {
        NumberOffset = 1, NumberWidth = 18,
        AddrOidOffset = 19, AddrOidWidth = 22,
        NameOffset = 41, NameWidth = 42,
        OfficeOffset = 83, OfficeWidth = 54,
        AddrOffset = 137, AddrWidth = 62,
        AgeOffset = 199, AgeWidth = 12,
        DdnameOffset = 211, DdnameWidth = 42,
        SosockOffset = 253, SosockWidth = 42,
        ReservedOffset = 295, ReservedWidth = 52,
        EtxOffset = 347,
    };

    CallerInfoFrame();
    // Takes received bytes; shorter input is padded with blanks, longer cut.
    explicit CallerInfoFrame(const QByteArray &received);

    QByteArray bytes;

    void setField(int offset, int width, const QByteArray &value);
    QString text(int offset, int width) const;
    QString number() const { return text(NumberOffset, NumberWidth); }
};

// Trims the text fields of an event frame (and of its caller information
// when given) in place: each field's last byte becomes zero, then the text
// is replaced by its trimmed form. A field keeps at most width - 1
// characters. The two channel fields are left as they are.
void trim_frame_fields(DeviceEventFrame &frame, CallerInfoFrame *info = nullptr);

// Leading and trailing blanks and control characters removed.
QByteArray trimmed_text(const QByteArray &text);

// Turns a number into the shown form. Without one, the program's phone
// layout (format_phone, which follows the phone-format setting) is used.
using PhoneFormatter = std::function<QString(const QString &)>;

// "anonymous" anywhere in the text gives the formatted "000-0000-0000",
// anything else the formatted text; the result is trimmed.
QString normalize_caller_number(const QString &text, const PhoneFormatter &format = {});
// The normalised number of the frame's number field.
QString frame_caller_number(const DeviceEventFrame &frame, const PhoneFormatter &format = {});
// The normalised called extension of the frame.
QString frame_called_number(const DeviceEventFrame &frame, const PhoneFormatter &format = {});

// Cuts STX ... ETX frames out of a byte stream that arrives in pieces.
// Bytes are kept across reads, so a frame split over two reads is cut once
// its ETX arrives, and several frames in one read are all cut, in order.
// Bytes ahead of a frame's STX are dropped when that frame is cut; an ETX
// without an STX before it stays until a later frame is cut. The pending
// text is bounded: a run of 1023 bytes or more without a complete frame is
// discarded (keeping a frame start near its end), so noise never grows it.
// Frames shorter than the event header (4 bytes) and frames of 1023 bytes or
// more are dropped, however their bytes arrive.
class FrameCutter
{
public:
    static constexpr int Limit = 1023;
    static constexpr int MinLength = 4; // STX ' ' 'I' ETX

    // Appends the bytes and returns every complete frame, STX and ETX
    // included. Zero bytes are taken as blanks, so a zero byte never cuts
    // the rest of a read off.
    QList<QByteArray> feed(const QByteArray &bytes);

    QByteArray pending() const { return m_buffer; }
    void clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};

// A cut box frame of the in-port as an event frame: the line character and
// letter; for a 22-byte frame the time of receipt ("MMddhhmm") and the 18
// characters after the letter; for any other length the 8-character time
// after the letter and the 18 characters after it.
DeviceEventFrame build_event_frame(const QByteArray &cut, const QDateTime &received);

// True for a frame that carries the box's own time field (a box with memory).
inline bool frame_has_time_field(const QByteArray &cut) { return cut.size() == 30; }

} // namespace quorvic

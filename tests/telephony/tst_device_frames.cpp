/*
 * Unit tests for the telephony device frames, run as Qt data-driven tests: each `_data` slot adds
 * columns and named rows, and the slot of the same name reads one row at a time with QFETCH. The
 * tests cover four things. `build_event_frame` widens a short box frame into a 543-byte event
 * frame. `trim_frame_fields` trims padded fields in place. Caller and called numbers are
 * normalized with an optional formatter. `FrameCutter` cuts STX…ETX frames out of reads that may
 * split or join them. `box_frame` builds the input frames, and `normalizedNumbers` changes the
 * global phone-layout setting on every row.
 */
#include "base/phone_text.h"
#include "telephony/devices/device_frames.h"

#include <QtTest>

using namespace quorvic;

namespace {
// Builds STX, line, letter, optional time, the data padded with spaces or cut to 18 bytes, then
// ETX. Without a time a frame is 1+1+1+18+1 = 22 bytes; with an 8-byte time it is 30 bytes, the
// two sizes the tests use.
QByteArray box_frame(char line, char letter, const QByteArray &data, const QByteArray &time = {})
{
    QByteArray f;
    f += kStx;
    f += line;
    f += letter;
    f += time;
    f += data.leftJustified(18, ' ', true);
    f += kEtx;
    return f;
}
} // namespace

// The fixed frame layouts, the in-place trimming and the cutting of box
// frames out of a byte stream that arrives in arbitrary pieces.
class TestDeviceFrames : public QObject
{
    Q_OBJECT

private slots:
    void buildFromBoxFrame_data()
    {
        QTest::addColumn<QByteArray>("cut");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QByteArray>("number");
        const QByteArray n = "0212345678";
        // With no time in the frame, the expected time is the receipt time from the call below as
        // month, day, hour, minute: 12, 13, 14, 05 gives "12131405", and the seconds are dropped.
        QTest::newRow("22 bytes: time of receipt") << box_frame(' ', 'I', n) << QByteArray("12131405")
                                                  << n.leftJustified(18, ' ');
        // A 30-byte frame carries its own time, and that time is expected to win over the receipt
        // time.
        QTest::newRow("30 bytes: the box's time") << box_frame(' ', 'I', n, "01020304") << QByteArray("01020304")
                                                  << n.leftJustified(18, ' ');
        // Eighteen characters fill the number field with no padding; line '1' checks that the line
        // byte is copied through.
        QTest::newRow("full 18 characters") << box_frame('1', 'I', "012345678901234567") << QByteArray("12131405")
                                            << QByteArray("012345678901234567");
    }
    void buildFromBoxFrame()
    {
        QFETCH(QByteArray, cut);
        QFETCH(QByteArray, time);
        QFETCH(QByteArray, number);
        // The receipt time is only used when the cut frame has no time field of its own.
        const DeviceEventFrame f = build_event_frame(cut, QDateTime(QDate(2026, 12, 13), QTime(14, 5, 59)));
        // The layout checked here has STX at 0, ETX at 542, the line at 1, the letter, an 8-byte
        // time at 3 and an 18-byte number at 11 that ends at 29.
        QCOMPARE(f.bytes.size(), 543);
        QCOMPARE(f.bytes.at(0), kStx);
        QCOMPARE(f.bytes.at(542), kEtx);
        QCOMPARE(f.line(), cut.at(1));
        QCOMPARE(f.letter(), 'I');
        QCOMPARE(f.rawField(3, 8), time);
        QCOMPARE(f.rawField(11, 18), number);
        // Every other field stays blank.
        QCOMPARE(f.bytes.mid(29, 542 - 29), QByteArray(542 - 29, ' '));
        // Only the 30-byte rows are expected to report a time field.
        QCOMPARE(frame_has_time_field(cut), cut.size() == 30);
    }

    void trimming_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blank padded") << QByteArray("  0212345678") << QStringLiteral("0212345678");
        // The number field is 18 wide, but trimming writes a terminating zero at index 17, so an
        // 18-character value keeps only its first 17.
        QTest::newRow("fills the field: first 17 kept") << QByteArray("012345678901234567")
                                                        << QStringLiteral("01234567890123456");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("withheld") << QByteArray("P") << QStringLiteral("P");
    }
    // Besides the number, this fills the called field, a channel field and an 80-byte
    // recording-file field, to show which of them trimming touches.
    void trimming()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, trimmed);
        DeviceEventFrame f;
        f.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, value);
        f.setField(DeviceEventFrame::CalledOffset, DeviceEventFrame::CalledWidth, " 201 ");
        f.setField(DeviceEventFrame::CallerChannelOffset, DeviceEventFrame::CallerChannelWidth, " SIP/1 ");
        f.setField(DeviceEventFrame::RecFileOffset, DeviceEventFrame::RecFileWidth, QByteArray(80, 'r'));
        trim_frame_fields(f);
        QCOMPARE(f.number(), trimmed);
        // The zero at index 17 is expected for every row, including short and empty values.
        QCOMPARE(f.bytes.at(DeviceEventFrame::NumberOffset + 17), '\0');
        QCOMPARE(f.calledExtension(), QStringLiteral("201"));
        // The 80-byte field loses its last byte to the terminator, which leaves 79 characters.
        QCOMPARE(f.text(DeviceEventFrame::RecFileOffset, 80), QString(79, QLatin1Char('r')));
        // The channels are not trimmed here.
        QCOMPARE(f.rawField(DeviceEventFrame::CallerChannelOffset, 7), QByteArray(" SIP/1 "));
        // Trimming must leave the header byte and the closing ETX of the blank frame as they were.
        QCOMPARE(f.line(), ' ');
        QCOMPARE(f.bytes.at(542), kEtx);
    }

    void callerInfoTrimming()
    {
        // The caller-info frame is trimmed through the optional second argument; the event frame
        // passed with it stays blank.
        CallerInfoFrame info;
        info.setField(CallerInfoFrame::NumberOffset, CallerInfoFrame::NumberWidth, "0212345678   ");
        info.setField(CallerInfoFrame::NameOffset, CallerInfoFrame::NameWidth, "  Kim  ");
        DeviceEventFrame f;
        trim_frame_fields(f, &info);
        QCOMPARE(info.number(), QStringLiteral("0212345678"));
        QCOMPARE(info.text(CallerInfoFrame::NameOffset, CallerInfoFrame::NameWidth), QStringLiteral("Kim"));
        // Trimming keeps the frame at its fixed 348 bytes.
        QCOMPARE(info.bytes.size(), 348);
    }

    void normalizedNumbers_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<bool>("formatOn");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << QStringLiteral(" 0212345678 ") << false << QStringLiteral("0212345678");
        // "anonymous" anywhere in the value, even inside a SIP address, is expected to become the
        // all-zero placeholder.
        QTest::newRow("anonymous") << QStringLiteral("anonymous") << false << QStringLiteral("000-0000-0000");
        QTest::newRow("anonymous inside") << QStringLiteral("sip:anonymous@x") << false
                                          << QStringLiteral("000-0000-0000");
        QTest::newRow("anonymous formatted") << QStringLiteral("anonymous") << true
                                             << QStringLiteral("<000-0000-0000>");
        // The formatter returns the number wrapped in spaces and brackets; the rows expect those
        // outer spaces to be gone from the result.
        QTest::newRow("formatted") << QStringLiteral("0212345678") << true << QStringLiteral("<0212345678>");
        // With the phone-format setting on and no formatter, the program's own layout splits
        // "0212345678" into "02)1234-5678".
        QTest::newRow("program layout") << QStringLiteral("0212345678") << false << QStringLiteral("02)1234-5678");
        QTest::newRow("program layout, anonymous") << QStringLiteral("anonymous") << false
                                                   << QStringLiteral("000)0000-0000");
    }
    void normalizedNumbers()
    {
        QFETCH(QString, in);
        QFETCH(bool, formatOn);
        QFETCH(QString, out);
        // An empty PhoneFormatter is passed when formatOn is false, so the plain rows check the
        // path without a formatter.
        const PhoneFormatter fmt = [](const QString &t) { return QStringLiteral(" <%1> ").arg(t); };
        // The program's layout follows the phone-format setting; off for the
        // plain rows, on for the "program layout" rows.
        set_phone_autoform(QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).startsWith("program") ? 1 : 0);
        QCOMPARE(normalize_caller_number(in, formatOn ? fmt : PhoneFormatter()), out);

        // The same input goes through the frame fields as well, so the number read back from a
        // frame is normalized the same way as a bare string.
        DeviceEventFrame f;
        f.setField(DeviceEventFrame::NumberOffset, DeviceEventFrame::NumberWidth, in.toLatin1());
        f.setField(DeviceEventFrame::CalledOffset, DeviceEventFrame::CalledWidth, in.toLatin1());
        trim_frame_fields(f);
        QCOMPARE(frame_caller_number(f, formatOn ? fmt : PhoneFormatter()), out);
        QCOMPARE(frame_called_number(f, formatOn ? fmt : PhoneFormatter()), out);
    }

    void cutter_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QByteArray>("pending");
        // The cut frames returned by `feed` are compared whole, so each expected frame includes
        // its STX and ETX.
        const QByteArray a = box_frame(' ', 'I', "0212345678");
        const QByteArray b = box_frame(' ', 'Z', "A0000000001000");
        const QByteArray m = box_frame(' ', 'I', "0212345678", "12131405");
        QTest::newRow("one frame") << QList<QByteArray>{a} << QList<QByteArray>{a} << QByteArray();
        QTest::newRow("split over two reads")
            << QList<QByteArray>{a.left(7), a.mid(7)} << QList<QByteArray>{a} << QByteArray();
        // The first read holds only the STX, so the cutter must keep a started frame across reads.
        QTest::newRow("split after STX") << QList<QByteArray>{a.left(1), a.mid(1, 5), a.mid(6)}
                                         << QList<QByteArray>{a} << QByteArray();
        QTest::newRow("two frames in one read")
            << QList<QByteArray>{a + b} << QList<QByteArray>{a, b} << QByteArray();
        QTest::newRow("frame and a half") << QList<QByteArray>{a + b.left(10), b.mid(10)}
                                          << QList<QByteArray>{a, b} << QByteArray();
        // Bytes before an STX are dropped, so nothing is left pending.
        QTest::newRow("junk before STX dropped") << QList<QByteArray>{"noise\r\n" + m} << QList<QByteArray>{m}
                                                 << QByteArray();
        // An ETX with no STX ahead of it ends no frame; the bytes stay pending.
        QTest::newRow("ETX without STX kept until a frame is cut")
            << QList<QByteArray>{QByteArray("xx") + kEtx} << QList<QByteArray>{}
            << QByteArray(QByteArray("xx") + kEtx);
        // A zero byte ahead of STX is dropped. One inside a frame is expected to come out as a
        // space at the same position, here at index 12 of the frame.
        QTest::newRow("zero byte ahead of and inside a frame")
            << QList<QByteArray>{QByteArray(1, '\0') + a.left(12) + QByteArray(1, '\0') + a.mid(13)}
            << QList<QByteArray>{a.left(12) + ' ' + a.mid(13)} << QByteArray();
        // A second STX starts the frame over, so the unfinished "abc" is discarded.
        QTest::newRow("unfinished frame before a whole one")
            << QList<QByteArray>{QByteArray(1, kStx) + "abc" + a} << QList<QByteArray>{a} << QByteArray();
        // The longFrame rows below (1102 bytes) are dropped, so the limit is at most 1102. This
        // 1501-byte run without ETX exceeds it and is discarded, and the next read starts clean.
        QTest::newRow("overlong run discarded, following frame kept")
            << QList<QByteArray>{kStx + QByteArray(1500, 'x'), a} << QList<QByteArray>{a} << QByteArray();
        // The STX found after the discarded run in the same read must still open a frame that the
        // next read completes.
        QTest::newRow("overlong run then a frame start in the same read")
            << QList<QByteArray>{kStx + QByteArray(1500, 'x') + a.left(5), a.mid(5)} << QList<QByteArray>{a}
            << QByteArray();
        // Junk with no STX at all is not kept, whatever its length.
        QTest::newRow("overlong junk without STX") << QList<QByteArray>{QByteArray(5000, 'j')}
                                                   << QList<QByteArray>{} << QByteArray();
        // Shorter than the event header: dropped; the header alone is a frame.
        const QByteArray header = QByteArray(1, kStx) + " I" + kEtx;
        // STX+ETX (2 bytes) and STX,"I",ETX (3 bytes) are shorter than the 4-byte header and are
        // dropped; the header alone is kept as a frame.
        QTest::newRow("frames shorter than the header dropped")
            << QList<QByteArray>{QByteArray(1, kStx) + kEtx + QByteArray(1, kStx) + "I" + kEtx + header + a}
            << QList<QByteArray>{header, a} << QByteArray();
        // A frame over the limit is dropped whether it comes in one read,
        // in two, or byte by byte.
        const QByteArray longFrame = kStx + QByteArray(1100, 'x') + kEtx;
        QTest::newRow("overlong frame in one read") << QList<QByteArray>{longFrame + a} << QList<QByteArray>{a}
                                                    << QByteArray();
        QTest::newRow("overlong frame in two reads")
            << QList<QByteArray>{longFrame.left(600), longFrame.mid(600), a} << QList<QByteArray>{a} << QByteArray();
        QList<QByteArray> bytes;
        for (char c : longFrame)
            bytes << QByteArray(1, c);
        bytes << a;
        QTest::newRow("overlong frame byte by byte") << bytes << QList<QByteArray>{a} << QByteArray();
        // This frame is exactly `Limit` bytes long and is still dropped, so a frame must be
        // shorter than `Limit` to be cut.
        const QByteArray limitFrame = kStx + QByteArray(FrameCutter::Limit - 2, 'y') + kEtx;
        QTest::newRow("frame of exactly the limit in one read")
            << QList<QByteArray>{limitFrame, a} << QList<QByteArray>{a} << QByteArray();
    }
    void cutter()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QByteArray, pending);
        FrameCutter c;
        QList<QByteArray> got;
        for (const QByteArray &r : reads) {
            got += c.feed(r);
            // The buffer must stay under `Limit` after every read, including the byte-by-byte row.
            QVERIFY(c.pending().size() < FrameCutter::Limit);
        }
        QCOMPARE(got, frames);
        QCOMPARE(c.pending(), pending);
    }
};

// No widgets are needed, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestDeviceFrames)
#include "tst_device_frames.moc"

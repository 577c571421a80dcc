/*
 * Parses a RIFF WAVE header far enough to find the sample format and the data chunk, then serves
 * frames from the open file on demand, decoding each sample to a signed 16-bit value. open() walks
 * the chunks, checks the format and counts the frames. readFrames() seeks into the data chunk and
 * decodes what it reads. levelsAt() reads a short window through readFrames() and turns its peaks
 * into levels from 0 to 100. close() resets every field except the error, so open() can call it on
 * failure and errorString() still explains why.
 */
#include "messaging/wav_file.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace quorvic {

namespace {

constexpr int kPcm = 1;
constexpr int kFloat = 3;
constexpr int kALaw = 6;
constexpr int kMuLaw = 7;
constexpr int kExtensible = 0xFFFE;

// Expands one G.711 A-law byte to a linear sample.
qint16 alaw_to_linear(uchar a)
{
    a ^= 0x55;
    int t = (a & 0x0f) << 4;
    const int segment = (a & 0x70) >> 4;
    switch (segment) {
    case 0:
        t += 8;
        break;
    case 1:
        t += 0x108;
        break;
    default:
        t += 0x108;
        t <<= segment - 1;
    }
    return qint16((a & 0x80) ? t : -t);
}

// Expands one G.711 mu-law byte to a linear sample.
qint16 mulaw_to_linear(uchar u)
{
    u = ~u;
    int t = ((u & 0x0f) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return qint16((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

} // namespace

bool WavFile::open(const QString &path)
{
    // Clears any previous file and format, so a failed open leaves nothing half-set from the
    // earlier file.
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    const QByteArray head = m_file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
        m_error = QStringLiteral("WAV 파일이 아닙니다.");
        close();
        return false;
    }
    bool haveFormat = false;
    qint64 dataSize = -1;
    // Chunks: a 4-byte id, a 32-bit little-endian size, the body padded to
    // an even length.
    while (!m_file.atEnd()) {
        const QByteArray chunk = m_file.read(8);
        if (chunk.size() < 8)
            break;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        const qint64 body = m_file.pos();
        if (chunk.startsWith("fmt ")) {
            // Reads at most 64 bytes of the format body, which is enough for the extensible
            // sub-format at offset 24. The seek below then skips whatever else is in the chunk.
            const QByteArray fmt = m_file.read(qMin<qint64>(size, 64));
            if (fmt.size() < 16)
                break;
            const uchar *f = reinterpret_cast<const uchar *>(fmt.constData());
            m_format = qFromLittleEndian<quint16>(f);
            m_channels = qFromLittleEndian<quint16>(f + 2);
            m_sampleRate = int(qFromLittleEndian<quint32>(f + 4));
            m_blockAlign = qFromLittleEndian<quint16>(f + 12);
            m_bits = qFromLittleEndian<quint16>(f + 14);
            if (m_format == kExtensible && fmt.size() >= 26)
                m_format = qFromLittleEndian<quint16>(f + 24); // the first two bytes of the sub-format
            haveFormat = true;
        } else if (chunk.startsWith("data")) {
            m_dataOffset = body;
            // Clamps the declared size to the bytes actually in the file, so a truncated file
            // still plays what it has.
            dataSize = qMin<qint64>(size, m_file.size() - body);
            break;
        }
        // Skips the body plus one pad byte when the size is odd; a chunk of size 5 resumes at body
        // + 6.
        if (!m_file.seek(body + qint64(size) + (size & 1)))
            break;
    }
    const bool known = (m_format == kPcm && (m_bits == 8 || m_bits == 16 || m_bits == 24 || m_bits == 32))
                       || (m_format == kFloat && m_bits == 32)
                       || ((m_format == kALaw || m_format == kMuLaw) && m_bits == 8);
    if (!haveFormat || dataSize < 0 || !known || m_channels < 1 || m_channels > 8 || m_sampleRate < 1
        || m_blockAlign != m_channels * (m_bits / 8)) {
        m_error = QStringLiteral("재생할 수 없는 WAV 형식입니다.");
        close();
        return false;
    }
    // Example: 176400 data bytes with a block alignment of 4 give 44100 frames, which is 1000 ms
    // at 44100 Hz.
    m_frames = dataSize / m_blockAlign;
    m_error.clear();
    return true;
}

void WavFile::close()
{
    m_file.close();
    m_format = m_channels = m_sampleRate = m_bits = m_blockAlign = 0;
    m_dataOffset = m_frames = 0;
}

qint16 WavFile::decode(const uchar *s) const
{
    switch (m_format) {
    case kPcm:
        switch (m_bits) {
        case 8:
            // 8-bit PCM is unsigned around 128, so it is centred and scaled up: 255 becomes 32512
            // and 0 becomes -32768.
            return qint16((int(s[0]) - 128) << 8);
        case 16:
            return qFromLittleEndian<qint16>(s);
        case 24:
            // Keeps the top two of the three little-endian bytes, dropping the lowest 8 bits.
            return qint16(qFromLittleEndian<qint16>(s + 1));
        default:
            return qint16(qFromLittleEndian<qint32>(s) >> 16);
        }
    case kFloat: {
        float v;
        const quint32 bits = qFromLittleEndian<quint32>(s);
        std::memcpy(&v, &bits, sizeof v);
        // NaN or infinity decodes as silence; finite values are clamped to -1..1 before scaling.
        if (!std::isfinite(v))
            return 0;
        return qint16(std::lround(qBound(-1.0f, v, 1.0f) * 32767.0f));
    }
    case kALaw:
        return alaw_to_linear(s[0]);
    case kMuLaw:
        return mulaw_to_linear(s[0]);
    default:
        return 0;
    }
}

std::vector<qint16> WavFile::readFrames(qint64 first, qint64 count)
{
    std::vector<qint16> out;
    // Returns empty when the file is closed, when first lies outside 0..m_frames-1, or when count
    // is not positive.
    if (!m_file.isOpen() || first < 0 || first >= m_frames || count <= 0)
        return out;
    count = qMin(count, m_frames - first);
    if (!m_file.seek(m_dataOffset + first * m_blockAlign))
        return out;
    const QByteArray raw = m_file.read(count * m_blockAlign);
    // Counts frames from what was actually read, so a short read yields fewer samples instead of
    // garbage.
    const qint64 frames = raw.size() / m_blockAlign;
    const int bytes = m_bits / 8;
    out.resize(size_t(frames * m_channels));
    const uchar *p = reinterpret_cast<const uchar *>(raw.constData());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = decode(p + i * size_t(bytes));
    return out;
}

std::array<int, 2> WavFile::levelsAt(qint64 positionMs, int windowMs)
{
    std::array<int, 2> levels{0, 0};
    if (m_sampleRate <= 0)
        return levels;
    // Example: 1000 ms at 8000 Hz starts at frame 8000, and the default 50 ms window reads 400
    // frames. The window is at least one frame.
    const qint64 first = positionMs * m_sampleRate / 1000;
    const std::vector<qint16> samples = readFrames(first, qMax<qint64>(1, qint64(windowMs) * m_sampleRate / 1000));
    std::array<int, 2> peak{0, 0};
    for (size_t i = 0; i < samples.size(); ++i) {
        const int channel = int(i % size_t(m_channels));
        // Only the first two channels are measured; further channels are skipped.
        if (channel > 1)
            continue;
        peak[size_t(channel)] = qMax(peak[size_t(channel)], qAbs(int(samples[i])));
    }
    if (m_channels == 1)
        peak[1] = peak[0];
    for (int c = 0; c < 2; ++c)
        levels[size_t(c)] = qMin(100, peak[size_t(c)] * 100 / 32767);
    return levels;
}

} // namespace quorvic

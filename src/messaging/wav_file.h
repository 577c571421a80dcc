#pragma once

#include <QFile>
#include <QString>

#include <array>
#include <vector>

namespace quorvic {

// A WAV file read for playing and for its levels: the RIFF "fmt " and
// "data" chunks of PCM (8, 16, 24 and 32 bits), 32-bit float, A-law and
// mu-law files, plain or in the extensible format. Samples come out as
// 16-bit signed values, frames interleaved by channel.
class WavFile
{
public:
    bool open(const QString &path);
    void close();
    // Why open() failed.
    QString errorString() const { return m_error; }

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    qint64 frameCount() const { return m_frames; }
    qint64 durationMs() const { return m_sampleRate > 0 ? m_frames * 1000 / m_sampleRate : 0; }

    // Up to `count` frames from frame `first` on; fewer at the end.
    std::vector<qint16> readFrames(qint64 first, qint64 count);

    // The peak of the first two channels (a mono file gives both the same)
    // over `windowMs` from the position, 0 to 100.
    std::array<int, 2> levelsAt(qint64 positionMs, int windowMs = 50);

private:
    qint16 decode(const uchar *sample) const;

    QFile m_file;
    QString m_error;
    int m_format = 0; // 1 PCM, 3 float, 6 A-law, 7 mu-law
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_bits = 0;
    int m_blockAlign = 0;
    qint64 m_dataOffset = 0;
    qint64 m_frames = 0;
};

} // namespace quorvic

/*
 * Plays a WavFile through a sound sink fed by a QIODevice wrapper around the file, and runs a 50
 * ms timer that ends playback and emits the left and right levels at the current position. play()
 * opens the file and then tries to start the sink. If the sink does not start, playback goes on
 * silently and the position comes from m_clock instead. stop() is the one place that tears down
 * the sink, the source and the file and emits stopped(); tick() calls it once the end is reached.
 */
#include "messaging/voice_player.h"

#include "shell/sound_output.h"

#include <QTimer>

namespace quorvic {

namespace {

// The file's frames as 16-bit samples, read in order as the sink asks.
class WavSource : public QIODevice
{
public:
    explicit WavSource(WavFile &wav) : m_wav(wav) {}

    bool isSequential() const override { return true; }
    // Counts the frames not yet read, times two bytes per sample per channel, plus whatever the
    // base class still buffers.
    qint64 bytesAvailable() const override
    {
        return (m_wav.frameCount() - m_next) * m_wav.channels() * 2 + QIODevice::bytesAvailable();
    }

protected:
    // Hands the sink only whole frames. For stereo a frame is 4 bytes, so a 4098-byte request
    // reads 1024 frames and returns 4096 bytes. It returns 0 when the request is smaller than one
    // frame and -1 once every frame has been read, which tells the sink the data has ended.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 frameBytes = qint64(m_wav.channels()) * 2;
        const qint64 frames = maxSize / frameBytes;
        if (frames <= 0 || m_next >= m_wav.frameCount())
            return m_next >= m_wav.frameCount() ? -1 : 0;
        const std::vector<qint16> samples = m_wav.readFrames(m_next, frames);
        // Advances by the frames actually decoded, which are fewer than asked near the end of the
        // file.
        m_next += qint64(samples.size()) / m_wav.channels();
        const qint64 bytes = qint64(samples.size()) * 2;
        memcpy(data, samples.data(), size_t(bytes));
        return bytes;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    WavFile &m_wav;
    qint64 m_next = 0;
};

constexpr int kTickMs = 50;

} // namespace

VoicePlayer::VoicePlayer(QObject *parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &VoicePlayer::tick);
}

// Stops the timer first so no tick runs during teardown, then stops the sink before releasing it
// while its source still exists. Unlike stop(), it emits nothing.
VoicePlayer::~VoicePlayer()
{
    m_timer->stop();
    if (m_sink)
        m_sink->stop();
    m_sink.reset();
}

bool VoicePlayer::play(const QString &path)
{
    stop();
    if (!m_wav.open(path)) {
        m_error = m_wav.errorString();
        return false;
    }
    m_error.clear();
    m_playing = true;
    // The result is ignored: without a sink playback still runs, timed by m_clock.
    startSink();
    // The clock starts after the sink so that the two-second stall allowance in tick() counts from
    // the start of output.
    m_clock.start();
    m_timer->start();
    emit started();
    return true;
}

bool VoicePlayer::startSink()
{
    SoundEngine *engine = sound_engine();
    if (!engine)
        return false;
    m_source = std::make_unique<WavSource>(m_wav);
    m_source->open(QIODevice::ReadOnly);
    m_sink = engine->startSamples(m_wav.sampleRate(), m_wav.channels(), m_source.get());
    if (!m_sink) {
        m_source.reset();
        return false;
    }
    return true;
}

qint64 VoicePlayer::positionMs() const
{
    if (!m_playing)
        return 0;
    // With a device, the position is the audio the device has actually processed; otherwise it is
    // the wall-clock time since play().
    if (m_sink)
        return m_sink->processedUSecs() / 1000;
    return m_clock.elapsed();
}

void VoicePlayer::tick()
{
    if (!m_playing)
        return;
    const qint64 position = positionMs();
    bool done = position >= durationMs();
    if (m_sink) {
        // The device has played everything once it goes idle at the end; a
        // device that stalls is given up two seconds after the file's length.
        done = m_sink->state() == SampleOutput::State::Stopped
               || (m_sink->state() != SampleOutput::State::Active && position >= durationMs())
               || m_clock.elapsed() > durationMs() + 2000;
    }
    if (done) {
        stop();
        return;
    }
    // The levels come from the file's own samples at the position, not from the device output.
    const std::array<int, 2> l = m_wav.levelsAt(position);
    emit levels(l[0], l[1]);
}

// Returns early when nothing plays, so calling it twice or from the destructor path emits
// stopped() only once.
void VoicePlayer::stop()
{
    if (!m_playing)
        return;
    m_playing = false;
    m_timer->stop();
    if (m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
    m_source.reset();
    m_wav.close();
    emit levels(0, 0);
    emit stopped();
}

} // namespace quorvic

// The program's sound as a module: loaded by the program at its first
// sound, so that the program itself does not link the media library and
// the libraries it brings.

#include "shell/sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

namespace {

// Plays sound files, one at a time, through a media player routed to this object's own audio
// output.
class MediaFilePlayer : public quorvic::SoundFilePlayer
{
public:
    MediaFilePlayer()
    {
        m_player.setObjectName(QStringLiteral("mpSound"));
        m_player.setAudioOutput(&m_output);
    }
    ~MediaFilePlayer() override { m_player.stop(); }

    void play(const QString &path) override
    {
        // Stopping first ends any sound still playing before the source changes.
        m_player.stop();
        m_player.setSource(QUrl::fromLocalFile(path));
        m_player.play();
    }
    void stop() override
    {
        if (isPlaying())
            m_player.stop();
    }
    bool isPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }

private:
    // Declared first: the player is gone before its output.
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

// Owns the sink it is given, and stops and deletes it when destroyed.
class SinkOutput : public quorvic::SampleOutput
{
public:
    explicit SinkOutput(QAudioSink *sink) : m_sink(sink) {}
    ~SinkOutput() override
    {
        m_sink->stop();
        delete m_sink;
    }

    State state() const override
    {
        // The suspended and idle states of the sink both map to Idle.
        switch (m_sink->state()) {
        case QAudio::ActiveState:
            return State::Active;
        case QAudio::StoppedState:
            return State::Stopped;
        default:
            return State::Idle;
        }
    }
    qint64 processedUSecs() const override { return m_sink->processedUSecs(); }
    void stop() override { m_sink->stop(); }

private:
    QAudioSink *m_sink;
};

} // namespace

class MultimediaSoundPlugin : public QObject, public quorvic::SoundEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvicSoundEngine_iid)
    Q_INTERFACES(quorvic::SoundEngine)

public:
    // True when any output device is listed, not only a default one.
    bool hasOutput() override { return !QMediaDevices::audioOutputs().isEmpty(); }

    std::unique_ptr<quorvic::SoundFilePlayer> createFilePlayer() override
    {
        return std::make_unique<MediaFilePlayer>();
    }

    // Returns null when there is no default output or when the device rejects 16-bit samples at
    // this rate and channel count. It also returns null when the sink reports an error right after
    // start. Otherwise the sink pulls bytes from source while it plays, so source has to stay open
    // for as long as the output is used.
    std::unique_ptr<quorvic::SampleOutput> startSamples(int sampleRate, int channels, QIODevice *source) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return nullptr;
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return nullptr;
        // The sink is made without a parent. SinkOutput takes it over, and the error path deletes
        // it here.
        auto *sink = new QAudioSink(device, format);
        sink->start(source);
        if (sink->error() != QAudio::NoError) {
            delete sink;
            return nullptr;
        }
        return std::make_unique<SinkOutput>(sink);
    }
};

#include "multimedia_plugin.moc"

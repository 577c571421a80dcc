#pragma once

#include "messaging/wav_file.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

class QIODevice;
class QTimer;

namespace quorvic {

class SampleOutput;

// Plays a WAV file on the default sound output and reports the levels of
// the file's own samples at the playing position, for the level meters.
// Without a sound output (or one that can't take the file's format, or
// without the program's sound module) the file is played silently against
// the clock, so its end still comes after its length: no sound device is not
// an error.
class VoicePlayer : public QObject
{
    Q_OBJECT
public:
    explicit VoicePlayer(QObject *parent = nullptr);
    ~VoicePlayer() override;

    // Stops what plays, then plays the file. False (with errorString) when
    // the file can't be read as a WAV file; started() follows a true return.
    bool play(const QString &path);
    // Ends the playing; stopped() follows when something played.
    void stop();
    bool isPlaying() const { return m_playing; }
    // Whether the sound goes to a device (false: silent against the clock).
    bool isAudible() const { return m_sink != nullptr; }
    qint64 positionMs() const;
    qint64 durationMs() const { return m_wav.durationMs(); }
    QString errorString() const { return m_error; }

signals:
    void started();
    void stopped();
    // Left and right, 0 to 100.
    void levels(int left, int right);

private:
    void tick();
    bool startSink();

    WavFile m_wav;
    QString m_error;
    bool m_playing = false;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    std::unique_ptr<QIODevice> m_source;
    // Declared after its source: it goes first.
    std::unique_ptr<SampleOutput> m_sink;
};

} // namespace quorvic

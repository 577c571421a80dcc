#pragma once

#include <QString>
#include <QtGlobal>
#include <QtPlugin>

#include <memory>

class QIODevice;

namespace quorvic {

// The program's sound: the alarm and the rings (sound files) and the voice
// message's samples. The media library behind it brings a dozen libraries
// of its own (the sound server's client, decoders) that the dynamic loader
// would map and relocate at every start, before the first window, for a
// sound that many sessions never play; so it lives in a module that is
// loaded at the first sound. Everything here is inline, so that the module
// needs no symbol of the program.

// A sound file played once on the default output.
class SoundFilePlayer
{
public:
    virtual ~SoundFilePlayer() = default;
    // Stops what plays, then plays the file.
    virtual void play(const QString &path) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};

// 16-bit samples read from a device as the default output asks for them.
class SampleOutput
{
public:
    enum class State { Active, Idle, Stopped };

    virtual ~SampleOutput() = default;
    virtual State state() const = 0;
    // How much of the samples the output has played.
    virtual qint64 processedUSecs() const = 0;
    virtual void stop() = 0;
};

class SoundEngine
{
public:
    virtual ~SoundEngine() = default;
    // Whether the computer has a sound output at all.
    virtual bool hasOutput() = 0;
    virtual std::unique_ptr<SoundFilePlayer> createFilePlayer() = 0;
    // Plays `source` (16-bit samples of this rate and channel count) on the
    // default output; null when there is none, it can't take the format, or
    // it did not start. `source` must outlive the output.
    virtual std::unique_ptr<SampleOutput> startSamples(int sampleRate, int channels, QIODevice *source) = 0;
};

// The engine, loaded from its module at the first call (on the GUI thread)
// and kept until the process ends; null, with the reason in `error`, when
// the module is missing or does not load. The module is looked for in the
// file that QUORVIC_SOUND_MODULE names (the tests' build tree), beside the
// program, then in the program folder.
SoundEngine *sound_engine(QString *error = nullptr);

// The module's file name.
inline constexpr const char *kSoundModuleFile = "libquorvic_sound.so";

// What the user is told once when the ring and the alarm can't sound for
// want of the module (the loader's reasons go to the log).
inline QString sound_module_missing_text()
{
    return QStringLiteral("소리 모듈(%1)을 불러오지 못해 전화벨과 알람 소리가 나지 않습니다.\n"
                          "프로그램 폴더에 이 파일이 프로그램과 함께 설치되어 있는지 확인해 주세요.")
        .arg(QLatin1String(kSoundModuleFile));
}

// What the user is told once when the computer has no sound output: the
// rings and the alarm play to no one.
inline QString sound_output_missing_text()
{
    return QStringLiteral("이 컴퓨터에서 소리를 낼 장치(스피커나 헤드폰)를 찾지 못해 전화벨과 알람 소리가 나지 "
                          "않습니다.\n소리를 들으려면 소리 장치를 연결하거나 켜 주세요.");
}

// What a sound file of the settings sounds for: the notice of a file that
// can't be read tells where that one is chosen.
enum class SoundUse {
    KnownRing,   // a ring from a number of the member records
    UnknownRing, // a ring from any other number
    RingWindow,  // the window that asks to lift the handset (no control)
    Alarm,
};

// The line of one such file, named as `name` (by its name in the program
// folder when it lies there): what it sounds for and where another is
// chosen, or, where nothing chooses it, that it goes back under its name.
inline QString sound_file_missing_line(const QString &name, SoundUse use)
{
    switch (use) {
    case SoundUse::KnownRing:
        return QStringLiteral("%1 (등록된 고객의 전화벨): 환경 메뉴의 \"발신자 표시 (녹취) 환경설정\"에서 \"등록자\" "
                              "단추로 다른 소리 파일을 골라 주세요.")
            .arg(name);
    case SoundUse::UnknownRing:
        return QStringLiteral("%1 (등록되지 않은 번호의 전화벨): 환경 메뉴의 \"발신자 표시 (녹취) 환경설정\"에서 "
                              "\"미등록자\" 단추로 다른 소리 파일을 골라 주세요.")
            .arg(name);
    case SoundUse::Alarm:
        return QStringLiteral("%1 (알람 소리): \"알람 설정\" 단추의 \"예약 시간\" 창에서 \"소리 선택...\"으로 다른 "
                              "소리 파일을 골라 주세요.")
            .arg(name);
    case SoundUse::RingWindow:
        break;
    }
    return QStringLiteral("%1 (수화기를 들라는 알림 소리): 고르는 곳이 없는 소리입니다. 이 파일을 %2 다시 넣어 주세요.")
        .arg(name, QStringView(name).startsWith(QLatin1Char('/')) ? QStringLiteral("그 자리에")
                                                                  : QStringLiteral("프로그램 폴더에 이 이름으로"));
}

// What the user is told once of a sound file of the settings (a ring's, the
// alarm's) that can't be read: its line; further such files are added to
// the notice a line each.
inline QString sound_file_missing_text(const QString &line)
{
    return QStringLiteral("다음 소리 파일을 읽을 수 없어 소리가 나지 않습니다.\n\n%1").arg(line);
}

} // namespace quorvic

#define QuorvicSoundEngine_iid "org.quorvic.SoundEngine/1"
Q_DECLARE_INTERFACE(quorvic::SoundEngine, QuorvicSoundEngine_iid)

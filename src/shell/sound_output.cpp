#include "shell/sound_output.h"

#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>

namespace quorvic {

SoundEngine *sound_engine(QString *error)
{
    // Loaded once; a module that failed is not tried again in this process.
    static SoundEngine *engine = nullptr;
    static QPluginLoader *loader = nullptr; // kept: the module is never unloaded
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        QStringList candidates;
        const QString named = qEnvironmentVariable("QUORVIC_SOUND_MODULE");
        if (!named.isEmpty())
            candidates << named;
        const QString file = QString::fromLatin1(kSoundModuleFile);
        candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + file << program_path(file);
        QStringList reasons;
        for (const QString &path : std::as_const(candidates)) {
            if (!QFileInfo(path).isFile()) {
                reasons << QStringLiteral("%1: 파일이 없습니다").arg(path);
                continue;
            }
            loader = new QPluginLoader(path);
            engine = qobject_cast<SoundEngine *>(loader->instance());
            if (engine)
                break;
            reasons << QStringLiteral("%1: %2").arg(path, loader->errorString());
            delete loader;
            loader = nullptr;
        }
        if (!engine)
            failure = reasons.join(QLatin1Char('\n'));
    }
    if (error)
        *error = failure;
    return engine;
}

} // namespace quorvic

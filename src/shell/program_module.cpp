/*
 * Builds an ordered list of candidate plugin files, loads each in turn with QPluginLoader and
 * returns the first instance whose qt_metacast accepts the interface id. A loader that succeeds is
 * parked in a static list that is never freed, so its module stays loaded for the life of the
 * process. Each candidate that fails adds a "path: reason" line, and the joined lines go back
 * through failure when none loads.
 */
#include "shell/program_module.h"

#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QPluginLoader>
#include <QStringList>

namespace quorvic {

QObject *load_program_module(const char *override, const char *fileName, const char *iid, QString *failure)
{
    QStringList candidates;
    const QString named = qEnvironmentVariable(override);
    if (!named.isEmpty())
        candidates << named;
    const QString file = QString::fromLatin1(fileName);
    candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + file << program_path(file);
    // The program folder is often the program's own: each file is tried
    // (and named among the reasons) once.
    for (QString &path : candidates)
        path = QFileInfo(path).absoluteFilePath();
    candidates.removeDuplicates();
    QStringList reasons;
    for (const QString &path : std::as_const(candidates)) {
        if (!QFileInfo(path).isFile()) {
            reasons << QStringLiteral("%1: 파일이 없습니다").arg(path);
            continue;
        }
        auto *loader = new QPluginLoader(path);
        QObject *instance = loader->instance();
        // qt_metacast matches the iid string that Q_DECLARE_INTERFACE registers, so a plugin that
        // loads but offers another interface is rejected, with the expected iid given as its
        // reason.
        if (instance && instance->qt_metacast(iid)) {
            // Kept: a module is never unloaded.
            static auto *const kept = new QList<QPluginLoader *>;
            kept->append(loader);
            return instance;
        }
        reasons << QStringLiteral("%1: %2").arg(path, instance ? QString::fromLatin1(iid) : loader->errorString());
        delete loader;
    }
    if (failure)
        *failure = reasons.join(QLatin1Char('\n'));
    return nullptr;
}

} // namespace quorvic

/*
 * Lends the process a throwaway program folder. The constructor remembers whether and how
 * QUORVIC_HOME was set and points it at a fresh temporary folder; the destructor puts it back.
 * File helpers resolve paths below that folder.
 */
#include "support/temp_program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qtest {

TempProgramFolder::TempProgramFolder()
{
    // Whether it was set is kept apart from its value, so that an unset variable is unset again,
    // not left set to empty.
    m_hadHome = qEnvironmentVariableIsSet("QUORVIC_HOME");
    m_oldHome = qgetenv("QUORVIC_HOME");
    // When no temporary folder could be made, QUORVIC_HOME is left untouched.
    if (m_dir.isValid()) {
        QDir(m_dir.path()).mkpath(QStringLiteral("system"));
        qputenv("QUORVIC_HOME", QFile::encodeName(m_dir.path()));
    }
}

TempProgramFolder::~TempProgramFolder()
{
    if (m_hadHome)
        qputenv("QUORVIC_HOME", m_oldHome);
    else
        qunsetenv("QUORVIC_HOME");
}

QString TempProgramFolder::filePath(const QString &relative) const
{
    return m_dir.path() + QLatin1Char('/') + relative;
}

bool TempProgramFolder::writeFile(const QString &relative, const QByteArray &content) const
{
    const QString p = filePath(relative);
    // Makes the missing parent folders first, so that "system/sub/x.ini" can be written on an
    // empty folder.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write also counts as a failure.
    return f.write(content) == content.size();
}

QByteArray TempProgramFolder::readFile(const QString &relative) const
{
    QFile f(filePath(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace qtest

#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qtest {

// A temporary program folder with its "system" subfolder, made the program
// folder of this process (QUORVIC_HOME) for as long as the object lives.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString systemPath() const { return m_dir.path() + QStringLiteral("/system"); }
    // Path of a file below the program folder ("system/address.ini").
    QString filePath(const QString &relative) const;
    // Writes a file below the program folder, creating its folders.
    bool writeFile(const QString &relative, const QByteArray &content) const;
    QByteArray readFile(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome = false;
};

} // namespace qtest

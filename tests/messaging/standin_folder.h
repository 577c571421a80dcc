#pragma once

#include "support/temp_program_folder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace qtest {

// A program folder with the stand-in client libraries of both messaging
// services in it. A stand-in answers from the script that the test writes
// beside it and records every call in its journal there.
class StandinFolder
{
public:
    StandinFolder()
    {
        for (const char *lib : {"libappsmscall.so", "libappmmscall.so", "libxroshotsdk.so"}) {
            const QString name = QString::fromLatin1(lib);
            if (!QFile::copy(QString::fromUtf8(QUORVIC_MESSAGING_STANDINS) + u'/' + name,
                             m_folder.filePath(name)))
                m_ok = false;
        }
    }

    bool isValid() const { return m_ok && m_folder.isValid(); }
    QString path() const { return m_folder.path(); }
    const TempProgramFolder &folder() const { return m_folder; }
    QString filePath(const QString &relative) const { return m_folder.filePath(relative); }
    bool writeFile(const QString &relative, const QByteArray &content) const
    {
        return m_folder.writeFile(relative, content);
    }
    QByteArray readFile(const QString &relative) const { return m_folder.readFile(relative); }

    // service: "surem" or "xroshot". A new script also starts a new journal.
    bool setScript(const char *service, const QJsonObject &script) const
    {
        QFile::remove(journalPath(service));
        return m_folder.writeFile(QStringLiteral("%1_standin.json").arg(QLatin1String(service)),
                                  QJsonDocument(script).toJson());
    }

    // The calls recorded so far, optionally only those of one function.
    QList<QJsonObject> calls(const char *service, const QString &fn = {}) const
    {
        QList<QJsonObject> out;
        const QByteArray journal
            = m_folder.readFile(QStringLiteral("%1_standin.log").arg(QLatin1String(service)));
        for (const QByteArray &line : journal.split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (fn.isEmpty() || entry.value(QStringLiteral("fn")).toString() == fn)
                out.append(entry);
        }
        return out;
    }

private:
    QString journalPath(const char *service) const
    {
        return m_folder.filePath(QStringLiteral("%1_standin.log").arg(QLatin1String(service)));
    }

    TempProgramFolder m_folder;
    bool m_ok = true;
};

} // namespace qtest

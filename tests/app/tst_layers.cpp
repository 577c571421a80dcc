#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// The layers of src/ point down only: every #include "<folder>/..." of a
// layer's sources names a folder it may use. A row per layer lists the
// folders its sources must not include.
class TestLayers : public QObject
{
    Q_OBJECT

    // The includes of the folder's sources that name one of `forbidden`, as
    // "file: include" lines.
    static QStringList includesOf(const QString &layer, const QStringList &forbidden)
    {
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^/\"]+)/[^\"]*\""),
                                                QRegularExpression::MultilineOption);
        const QString root = QStringLiteral(QUORVIC_SOURCE_DIR "/src/");
        QStringList found;
        QDirIterator it(root + layer, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                return {QStringLiteral("%1 can't be read").arg(f.fileName())};
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = include.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch hit = m.next();
                if (forbidden.contains(hit.captured(1)))
                    found << f.fileName().mid(root.size()) + QStringLiteral(": ") + hit.captured(0).trimmed();
            }
        }
        return found;
    }

    struct Layer
    {
        const char *folder;
        QStringList forbidden;
    };

    // A row per folder of src/, bottom up.
    static QList<Layer> layers()
    {
        // The program's entry point (app) and the browser view's page engine
        // (plugins, loaded at run time) are included by no layer.
        const QStringList outside{"app", "plugins"};
        const QStringList subsystems{"members", "telephony", "messaging", "organisation", "printing"};
        const QStringList top = QStringList{"shell", "admin"} + subsystems + outside;
        return {
            {"base", QStringList{"platform", "settings", "data", "widgets"} + top},
            {"platform", QStringList{"settings", "data", "widgets"} + top},
            {"settings", QStringList{"data", "widgets"} + top},
            {"data", QStringList{"widgets"} + top},
            {"widgets", top},
            // The shell knows the others only through what they register.
            {"shell", QStringList{"admin"} + subsystems + outside},
            // User administration, the category editor and the user settings
            // sit under the subsystems, which use them.
            {"admin", subsystems + outside},
            // The member records use each of the others: the record editor
            // opens the cooperative and course pickers and the month calendar
            // and counts enrolments (organisation), has the call tab and dials
            // (telephony); the list dials, opens the unknown-number dialog,
            // hands its members to the composer (messaging) and prints
            // (printing).
            {"members", outside},
            // Cooperatives, courses and cases use the member records (a case
            // opens the record editor, the cooperative list and picker the
            // postal-code lookup, the list its column file), nothing of the
            // telephone, messaging or printing.
            {"organisation", QStringList{"telephony", "messaging", "printing"} + outside},
            // Printing and statistics use the member records (the member
            // list's rows, the member statistics' search dialog), not the
            // others.
            {"printing", QStringList{"telephony", "messaging", "organisation"} + outside},
            // Telephony sends the automatic messages after calls (messaging)
            // and prints the call log (printing); it reaches the member records
            // only through what they register.
            {"telephony", QStringList{"members", "organisation"} + outside},
            // Messaging reaches the member records (its recipient search)
            // through what they register; telephony calls it, not the other
            // way round.
            {"messaging", QStringList{"members", "telephony", "organisation", "printing"} + outside},
            // The entry point wires every layer together, but never the page
            // engine: the program starts without it.
            {"app", QStringList{"plugins"}},
            // The page engine and the sound module need no symbol of the
            // program: they include only the shell's inline interfaces of the
            // browser view and of the sound.
            {"plugins", QStringList{"base", "platform", "settings", "data", "widgets", "admin", "app"} + subsystems},
        };
    }

private slots:
    void everyFolderHasARow()
    {
        QStringList rows;
        for (const Layer &layer : layers())
            rows << QLatin1String(layer.folder);
        const QStringList folders =
            QDir(QStringLiteral(QUORVIC_SOURCE_DIR "/src")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &folder : folders)
            QVERIFY2(rows.contains(folder), qPrintable(folder + QStringLiteral(" has no row")));
    }

    void layersPointDown_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QStringList>("forbidden");
        for (const Layer &layer : layers())
            QTest::newRow(layer.folder) << QString::fromLatin1(layer.folder) << layer.forbidden;
    }
    void layersPointDown()
    {
        QFETCH(QString, layer);
        QFETCH(QStringList, forbidden);
        QVERIFY(QDir(QStringLiteral(QUORVIC_SOURCE_DIR "/src/") + layer).exists());
        const QStringList found = includesOf(layer, forbidden);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_APPLESS_MAIN(TestLayers)
#include "tst_layers.moc"

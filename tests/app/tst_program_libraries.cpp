#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// What the program loads before its first line runs: every library it
// links, with theirs, is mapped and relocated at each start. The web engine
// and the Qt Quick scene graph under it are for the browser view alone and
// come with its plugin, on first use; the media library comes with the
// sound module, at the first sound.
class TestProgramLibraries : public QObject
{
    Q_OBJECT

    // The sonames the dynamic loader resolves for `file`, with their own.
    static QStringList loadedLibraries(const QString &file)
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {file});
        if (!ldd.waitForFinished(60000) || ldd.exitCode() != 0)
            return {QStringLiteral("ldd failed: ") + QString::fromLocal8Bit(ldd.readAllStandardError())};
        QStringList names;
        static const QRegularExpression line(QStringLiteral("^\\s*(\\S+)\\s"), QRegularExpression::MultilineOption);
        for (auto m = line.globalMatch(QString::fromLocal8Bit(ldd.readAllStandardOutput())); m.hasNext();)
            names << m.next().captured(1);
        return names;
    }

private slots:
    void browserEngineOnlyInThePlugin_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("web engine core") << "libQt6WebEngineCore";
        QTest::newRow("web engine widgets") << "libQt6WebEngineWidgets";
        QTest::newRow("quick") << "libQt6Quick.so";
        QTest::newRow("quick widgets") << "libQt6QuickWidgets";
        QTest::newRow("qml") << "libQt6Qml.so";
        QTest::newRow("web channel") << "libQt6WebChannel";
    }
    void browserEngineOnlyInThePlugin()
    {
        QFETCH(QString, library);
        const QStringList program = loadedLibraries(QStringLiteral(QUORVIC_PROGRAM));
        const QStringList plugin = loadedLibraries(QStringLiteral(QUORVIC_BROWSER_PLUGIN));
        auto has = [&library](const QStringList &names) {
            return std::any_of(names.cbegin(), names.cend(),
                               [&library](const QString &n) { return n.startsWith(library); });
        };
        QVERIFY2(!program.isEmpty(), "ldd listed nothing for the program");
        QVERIFY2(!has(program), qPrintable(program.join(QLatin1Char(' '))));
        QVERIFY2(has(plugin), qPrintable(plugin.join(QLatin1Char(' '))));
    }

    // The media library and what it brings (the sound server's client,
    // the sound file codecs) are loaded at the first sound, with the
    // program's sound module.
    void soundLibrariesOnlyInTheModule_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("multimedia") << "libQt6Multimedia.so";
        QTest::newRow("sound server client") << "libpulse.so";
        QTest::newRow("sound files") << "libsndfile";
    }
    void soundLibrariesOnlyInTheModule()
    {
        QFETCH(QString, library);
        const QStringList program = loadedLibraries(QStringLiteral(QUORVIC_PROGRAM));
        const QStringList module = loadedLibraries(QStringLiteral(QUORVIC_SOUND_MODULE_FILE));
        auto has = [&library](const QStringList &names) {
            return std::any_of(names.cbegin(), names.cend(),
                               [&library](const QString &n) { return n.startsWith(library); });
        };
        QVERIFY2(!program.isEmpty(), "ldd listed nothing for the program");
        QVERIFY2(!has(program), qPrintable(program.join(QLatin1Char(' '))));
        QVERIFY2(has(module), qPrintable(module.join(QLatin1Char(' '))));
    }

    // libcurl and the libraries it brings (TLS, Kerberos, LDAP, SSH) are
    // loaded at the first transfer, not at every start.
    void transferLibraryOnFirstUse_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("curl") << "libcurl";
        QTest::newRow("ssh") << "libssh2";
        QTest::newRow("ldap") << "libldap";
        QTest::newRow("rtmp") << "librtmp";
    }
    void transferLibraryOnFirstUse()
    {
        QFETCH(QString, library);
        const QStringList program = loadedLibraries(QStringLiteral(QUORVIC_PROGRAM));
        QVERIFY2(!program.isEmpty(), "ldd listed nothing for the program");
        QVERIFY2(std::none_of(program.cbegin(), program.cend(),
                              [&library](const QString &n) { return n.startsWith(library); }),
                 qPrintable(program.join(QLatin1Char(' '))));
    }
};

QTEST_APPLESS_MAIN(TestProgramLibraries)
#include "tst_program_libraries.moc"

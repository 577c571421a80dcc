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

private slots:
    void layersPointDown_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QStringList>("forbidden");
        const QStringList top{"shell", "admin", "members", "telephony", "messaging", "organisation", "printing"};
        QTest::newRow("base") << "base" << QStringList{"platform", "settings", "data", "widgets"} + top;
        QTest::newRow("platform") << "platform" << QStringList{"settings", "data", "widgets"} + top;
        QTest::newRow("settings") << "settings" << QStringList{"data", "widgets"} + top;
        QTest::newRow("data") << "data" << QStringList{"widgets"} + top;
        QTest::newRow("widgets") << "widgets" << top;
        // The shell knows the others only through what they register.
        QTest::newRow("shell") << "shell" << top.mid(1);
        // Telephony and messaging reach the member records through what
        // they register.
        QTest::newRow("telephony") << "telephony" << QStringList{"members"};
        QTest::newRow("messaging") << "messaging" << QStringList{"members"};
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

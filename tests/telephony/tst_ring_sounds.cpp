#include "sound_desk.h"

#include "settings/alarm_settings.h"
#include "shell/sound_output.h"

#include <QAction>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <unistd.h>

using namespace quorvic;

namespace {

// What sox reads of a sound file: "rate channels bits length loudness",
// empty when it reads none.
QString sox_reading(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("soxi"), {path});
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        return {};
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    auto field = [&text](const char *name) {
        const QRegularExpression re(QStringLiteral("%1\\s*:\\s*(\\S+)").arg(QLatin1String(name)));
        return re.match(text).captured(1);
    };
    QProcess stat;
    stat.start(QStringLiteral("sox"), {path, QStringLiteral("-n"), QStringLiteral("stat")});
    if (!stat.waitForFinished(30000) || stat.exitCode() != 0)
        return {};
    const QString stats = QString::fromUtf8(stat.readAllStandardError());
    auto number = [&stats](const char *name) {
        return QRegularExpression(QStringLiteral("%1:\\s*(\\S+)").arg(QRegularExpression::escape(QLatin1String(name))))
            .match(stats)
            .captured(1)
            .toDouble();
    };
    const double seconds = number("Length (seconds)");
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(field("Sample Rate"), field("Channels"), field("Precision"))
        .arg(seconds >= 0.5 && seconds <= 3 ? QStringLiteral("about a second") : QString::number(seconds))
        .arg(number("Maximum amplitude") > 0.2 ? QStringLiteral("heard") : QStringLiteral("silent"));
}

// What the desk was told, but that the computer has no sound output: a
// machine without one says so at its first sound (the desk without an
// output has its own test).
QStringList told()
{
    QStringList said = dialogs::messages();
    said.removeAll(sound_output_missing_text());
    return said;
}

} // namespace

// The rings' and the alarm's sounds in a program folder as the build makes
// it: its default sounds, found under the names the settings give them and
// read by sox; a sound file the settings name that can't be read is told
// once, in the program's words, where the caller's pop-up does not hide it.
class TestRingSounds : public QObject
{
    Q_OBJECT
    qtest::SoundDesk m_desk;

private slots:
    void initTestCase() { m_desk.open(); }
    void cleanupTestCase() { m_desk.close(); }
    void init() { m_desk.ready(); }
    void cleanup() { m_desk.clear(); }

    // The settings' default sound of each ring and of the alarm is a file of
    // the program folder (its "System" found as "system"), a sound sox
    // reads: 16-bit mono, about a second, not silence.
    void defaultSoundsAreThere_data()
    {
        QTest::addColumn<QString>("path");
        const CtiSettings cti = cti_default_settings(load_pbx_defaults());
        QTest::newRow("known caller's ring") << cti.cti_connect_sound_file;
        QTest::newRow("unknown caller's ring") << cti.cti_connect_sound_file2;
        QTest::newRow("ring window's sound") << cti.cti_connect_sound2_file;
        AlarmSettings alarm;
        read_alarm_settings(alarm);
        QTest::newRow("alarm") << alarm.sound_file;
    }
    void defaultSoundsAreThere()
    {
        QFETCH(QString, path);
        QVERIFY2(path.startsWith(m_desk.home->path() + QStringLiteral("/system/")), qPrintable(path));
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QCOMPARE(sox_reading(path), QStringLiteral("16000 1 16-bit about a second heard"));
    }

    // A ring with the sound on plays its caller's default ring through the
    // sound module, the module loaded and nothing told.
    void ringPlaysTheDefaultSound_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("file");
        QTest::newRow("known caller") << QStringLiteral("01012345678") << QStringLiteral("cti_bell_00.wav");
        QTest::newRow("unknown caller") << QStringLiteral("0319998888") << QStringLiteral("cti_bell_03.wav");
    }
    void ringPlaysTheDefaultSound()
    {
        QFETCH(QString, sent);
        QFETCH(QString, file);
        m_desk.ring(sent);
        QCOMPARE(m_desk.tel().lastSound(), m_desk.home->filePath(QStringLiteral("system/") + file));
        QVERIFY(sound_engine());
        QCOMPARE(told(), QStringList());
    }

    // The settings saved, the program folder copied to another place and
    // the program started there: a ring plays the copy's own sound (its name
    // there in other letter case), not the first folder's.
    void copiedFolderRingsWithItsOwnSound()
    {
        QVERIFY(save_cti_file(m_desk.state().cti));
        qtest::TempProgramFolder copy; // the program folder while it lives
        QVERIFY(copy.writeFile(QStringLiteral("system/cti.ini"),
                               m_desk.home->readFile(QStringLiteral("system/cti.ini"))));
        QVERIFY(QFile::copy(m_desk.home->filePath(QStringLiteral("system/cti_bell_03.wav")),
                            copy.filePath(QStringLiteral("system/CTI_Bell_03.WAV"))));
        load_cti_file(m_desk.state().cti);
        m_desk.ring(QStringLiteral("0319998888"));
        QCOMPARE(m_desk.tel().lastSound(), copy.filePath(QStringLiteral("system/CTI_Bell_03.WAV")));
        QCOMPARE(told(), QStringList());
    }

    // A sound file the settings name that is not there (or can't be read)
    // is told once, by its name in the program folder, in the program's
    // words, and each such file once; the notice stands clear of the
    // caller's pop-up that the same ring shows.
    void missingSoundToldOnce()
    {
        CtiSettings &cti = m_desk.state().cti;
        cti.cti_connect_sound_file = m_desk.home->filePath(QStringLiteral("system/gone_known.wav"));
        const QString unreadable = m_desk.home->filePath(QStringLiteral("system/locked.wav"));
        QVERIFY(QFile::copy(m_desk.home->filePath(QStringLiteral("system/cti_bell_03.wav")), unreadable));
        QVERIFY(QFile::setPermissions(unreadable, QFileDevice::Permissions()));
        const auto readable = qScopeGuard(
            [unreadable] { QFile::setPermissions(unreadable, QFile::ReadOwner | QFile::WriteOwner); });
        cti.cti_connect_sound_file2 = unreadable;
        const bool root = ::geteuid() == 0; // root reads any file

        m_desk.ring(QStringLiteral("01012345678"));
        QMessageBox *box = m_desk.notice("soundFileMissing");
        QVERIFY(box);
        QWidget *popup = qtest::visible_windows("frmCtiViewManinfo").value(0);
        QVERIFY(popup);
        QCOMPARE(popup->screen()->availableGeometry().size(), QSize(1280, 1024));
        // Once the ring's pop-up is up, the notice is where it does not hide.
        QTRY_VERIFY2(!box->frameGeometry().intersects(popup->frameGeometry()), qPrintable(qtest::places(box, popup)));
        qtest::close_caller_popups();
        m_desk.ring(QStringLiteral("01012345678"));
        m_desk.ring(QStringLiteral("0319998888"));
        m_desk.ring(QStringLiteral("0319998888"));
        m_desk.w->playSound(cti.cti_connect_sound_file, SoundUse::KnownRing);

        const QString text = box->text();
        QCOMPARE(text.count(QStringLiteral("system/gone_known.wav")), 1);
        QCOMPARE(text.count(QStringLiteral("system/locked.wav")), root ? 0 : 1);
        QVERIFY2(!text.contains(m_desk.home->path()), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("주세요")), qPrintable(text));
        // The rings are chosen in the telephony settings: named by the menu
        // item that opens them.
        QAction *settings = m_desk.w->menuAction(QStringLiteral("nnCticonfig"));
        QVERIFY(settings);
        QVERIFY2(text.contains(QLatin1Char('"') + settings->text() + QLatin1Char('"')), qPrintable(text));
        // Nothing but the file names in letters of the alphabet: no reason
        // in a library's words.
        QString words = text;
        words.remove(QStringLiteral("system/gone_known.wav")).remove(QStringLiteral("system/locked.wav"));
        QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));
        // One notice, told once per file.
        QCOMPARE(m_desk.w->findChildren<QMessageBox *>(QStringLiteral("soundFileMissing"), Qt::FindDirectChildrenOnly)
                     .size(),
                 1);
        QCOMPARE(told().size(), root ? 1 : 2);
    }
};

int main(int argc, char *argv[])
{
    return qtest::run_on_desk_screen<TestRingSounds>(argc, argv);
}

#include "tst_ring_sounds.moc"

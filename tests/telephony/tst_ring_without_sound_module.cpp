#include "sound_desk.h"

#include "shell/sound_output.h"

#include <QRegularExpression>

using namespace quorvic;

// A desk whose program folder lacks the sound module: the first ring with
// its sound on says so once, in the program's words (the module's file
// named once, no path, no loader's reason), where the caller's pop-up that
// the same ring shows does not hide it; later rings and the alarm say
// nothing more, and the calls go on.
class TestRingWithoutSoundModule : public QObject
{
    Q_OBJECT
    qtest::SoundDesk m_desk;
    QTemporaryDir m_gone;

private slots:
    void initTestCase()
    {
        // The module is looked for there first (and beside the program, and
        // in the program folder: neither holds one).
        qputenv("QUORVIC_SOUND_MODULE",
                QFile::encodeName(m_gone.filePath(QString::fromLatin1(kSoundModuleFile))));
        m_desk.open();
    }
    void cleanupTestCase() { m_desk.close(); }
    void init() { m_desk.ready(); }
    void cleanup() { m_desk.clear(); }

    void firstRingTellsOnce()
    {
        m_desk.ring(QStringLiteral("01012345678"));
        QVERIFY(!sound_engine());
        QMessageBox *box = m_desk.notice("soundModuleMissing");
        QVERIFY(box);
        QWidget *popup = qtest::visible_windows("frmCtiViewManinfo").value(0);
        QVERIFY(popup);
        QTRY_VERIFY2(!box->frameGeometry().intersects(popup->frameGeometry()), qPrintable(qtest::places(box, popup)));

        const QString text = box->text();
        QCOMPARE(text.count(QLatin1String(kSoundModuleFile)), 1);
        QVERIFY2(!text.contains(QLatin1Char('/')), qPrintable(text));
        QString words = text;
        words.remove(QLatin1String(kSoundModuleFile));
        QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("주세요")), qPrintable(text));

        qtest::close_caller_popups();
        m_desk.ring(QStringLiteral("0319998888"));
        m_desk.w->playSound(m_desk.state().cti.cti_connect_sound_file, SoundUse::Alarm); // the alarm's turn
        QCOMPARE(dialogs::messages().size(), 1);
        QCOMPARE(m_desk.w->findChildren<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }
};

int main(int argc, char *argv[])
{
    return qtest::run_on_desk_screen<TestRingWithoutSoundModule>(argc, argv);
}

#include "tst_ring_without_sound_module.moc"

#include "sound_desk.h"

#include "shell/sound_output.h"

#include <QRegularExpression>

using namespace quorvic;

// A desk on a computer with no sound output (the media library finds no
// sound server, and starts none): the first ring with its sound on says so
// once, in the program's words, where the caller's pop-up that the same ring
// shows does not hide it; later rings and the alarm say nothing more, and
// the calls go on.
class TestRingWithoutSoundOutput : public QObject
{
    Q_OBJECT
    qtest::SoundDesk m_desk;
    QTemporaryDir m_noServer;

private slots:
    void initTestCase()
    {
        QVERIFY(m_noServer.isValid());
        QFile conf(m_noServer.filePath(QStringLiteral("client.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("autospawn = no\n");
        conf.close();
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(conf.fileName()));
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_noServer.filePath(QStringLiteral("none"))));
        m_desk.open();
    }
    void cleanupTestCase() { m_desk.close(); }
    void init() { m_desk.ready(); }
    void cleanup() { m_desk.clear(); }

    void firstRingTellsOnce()
    {
        m_desk.ring(QStringLiteral("01012345678"));
        QVERIFY(sound_engine());
        QVERIFY(!sound_engine()->hasOutput());
        QMessageBox *box = m_desk.notice("soundOutputMissing");
        QVERIFY(box);
        QWidget *popup = qtest::visible_windows("frmCtiViewManinfo").value(0);
        QVERIFY(popup);
        QTRY_VERIFY2(!box->frameGeometry().intersects(popup->frameGeometry()), qPrintable(qtest::places(box, popup)));

        // The program's words: no library's reason, and what to do.
        const QString text = box->text();
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("전화벨")) && text.contains(QStringLiteral("주세요")), qPrintable(text));

        qtest::close_caller_popups();
        m_desk.ring(QStringLiteral("0319998888"));
        QVERIFY(qtest::visible_windows("frmCtiViewNoManinfo").value(0));
        m_desk.w->playSound(m_desk.state().cti.cti_connect_sound_file, SoundUse::Alarm); // the alarm's turn
        QCOMPARE(dialogs::messages(), QStringList{text});
        QCOMPARE(m_desk.w->findChildren<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }
};

int main(int argc, char *argv[])
{
    return qtest::run_on_desk_screen<TestRingWithoutSoundOutput>(argc, argv);
}

#include "tst_ring_without_sound_output.moc"

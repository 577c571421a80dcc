#include "support/temp_program_folder.h"

#include "telephony/cti_settings.h"
#include "telephony/recording_playback.h"
#include "widgets/dialogs.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace quorvic;

// A recording kept on an FTP server, on a computer where the transfer
// library (libcurl) can't be loaded: the download fails at once, without a
// word of the library's English, and the user reads in the program's words
// that the library is missing (not that the server refused the login).
// libcurl is looked up once per process, so this runs in a process of its
// own.
class TestRecordingWithoutCurl : public QObject
{
    Q_OBJECT

private slots:
    void missingLibraryToldInTheProgramsWords()
    {
        qtest::TempProgramFolder home;
        // A file in the library's place that is no library at all.
        QVERIFY(home.writeFile(QStringLiteral("broken/libcurl.so.4"), "not a shared library"));
        qputenv("QUORVIC_CURL_LIBRARY", QFile::encodeName(home.filePath(QStringLiteral("broken/libcurl.so.4"))));
        // A server that would take the connection: nothing may reach it.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));

        CtiSettings cti;
        cti.voip_ftp_upload_mode = 1;
        cti.voip_ftp_upload_domain = QStringLiteral("127.0.0.1");
        cti.voip_ftp_upload_port = QString::number(server.serverPort());
        cti.voip_ftp_upload_id = QStringLiteral("QuorvicId");
        cti.voip_ftp_upload_password = QStringLiteral("Plimbrowet");
        RecordingPlayback playback(cti);
        QSignalSpy finished(&playback, &RecordingPlayback::downloadFinished);
        dialogs::reset();
        dialogs::set_next_answer(QMessageBox::Ok);
        playback.playRecording(QStringLiteral("Rec_A 01.wav"), nullptr);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!playback.busy());
        QVERIFY(!server.hasPendingConnections());

        QCOMPARE(dialogs::messages().size(), 1);
        const QString message = dialogs::last_message();
        QVERIFY2(message.startsWith(kDownloadFailed + QLatin1Char('\n')), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("libcurl 라이브러리를 불러오지 못했습니다")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("could not")), qPrintable(message));
        QCOMPARE(dialogs::last_icon(), QMessageBox::Warning);
        QVERIFY(!QFileInfo::exists(RecordingPlayback::downloadPath()));
    }
};

QTEST_MAIN(TestRecordingWithoutCurl)
#include "tst_recording_without_curl.moc"

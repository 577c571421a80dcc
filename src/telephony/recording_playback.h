#pragma once

#include "telephony/recording_ftp.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

namespace quorvic {

struct CtiSettings;
class TelephonyState;

// Playing a recording by its stored name: from the recording folder
// (rec_path), or, with voip_ftp_upload_mode 1, fetched from the recording
// server over HTTP (voip_ftp_upload_url) or FTP (voip_ftp_upload_domain and
// its account) into "Data_Voice/temp_download.wav" under the program folder
// and played from there. Downloads run while the windows go on; the progress
// and the state texts come as signals, which the main window's caller panel
// shows (state line, download gauge cgDownload). One lives with the
// session's telephony state.
class RecordingPlayback : public QObject
{
    Q_OBJECT
public:
    explicit RecordingPlayback(CtiSettings &cti, QObject *parent = nullptr);
    ~RecordingPlayback() override;

    // The user's ISRECREAD right exactly "F" refuses with kNoRecordReadRight;
    // names shorter than 4 characters are ignored.
    void playRecording(const QString &name, QWidget *parent);
    // Starts cti_rec_player with the path as its one argument (no shell;
    // without a player, the desktop's program for the file). Nothing for a
    // file that is not there; a player that does not start is reported.
    bool runRecordingPlayer(const QString &path, QWidget *parent);
    void downloadRecordingHttp(const QString &name, QWidget *parent);
    void downloadRecordingFtp(const QString &name, QWidget *parent);

    // A download runs (a second one is refused with kDownloadBusy).
    bool busy() const;
    static QString downloadPath();
    FtpFileDownload *idFtp() const { return m_idFtp; }

signals:
    void stateText(const QString &text, const QColor &colour);
    void downloadBegin(qint64 size);
    void downloadProgress(qint64 done);
    void downloadEnd();
    // After each download, played or not.
    void downloadFinished(bool ok);

private:
    bool prepareDownload(QWidget *parent);
    void httpFinished();
    void ftpFinished(FtpFileDownload::Outcome outcome, const QString &error);
    void failed(const QString &message);

    CtiSettings &m_cti;
    QNetworkAccessManager *m_idHttp = nullptr;
    FtpFileDownload *m_idFtp = nullptr;
    QPointer<QNetworkReply> m_reply;
    QFile *m_httpFile = nullptr;
    bool m_httpBegun = false;
    QPointer<QWidget> m_parent;
};

// The session's playback, made on first use.
RecordingPlayback &recording_playback(TelephonyState &state);

inline const QString kRemoteRecordingNotConfigured =
    QStringLiteral("원격지 파일 링크를 위한 환경설정이 되어 있지 않습니다.\n[발신자 표시 환경설정]-[녹취] 에서 "
                   "환경설정을 완료해 주세요.");
inline const QString kDownloadBusy = QStringLiteral("이미 작업중입니다. 잠시만 기다려 주세요");
inline const QString kFtpConnectFailed = QStringLiteral("접속에 실패 했습니다. 환경을 확인해 주세요");
inline const QString kDownloadFailed = QStringLiteral("녹취 파일을 내려받지 못했습니다.");
inline const QString kPlayerFailed = QStringLiteral("녹취 재생 프로그램을 실행하지 못했습니다.");

} // namespace quorvic

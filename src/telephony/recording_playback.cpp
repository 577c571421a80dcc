/*
 * Plays a recording either from the local recording folder or after downloading it over HTTP or
 * FTP into one temporary file, then hands the file to the configured player. A single
 * RecordingPlayback lives as a named child of the TelephonyState and is found again by that name;
 * it owns the network manager and the FtpFileDownload and forwards their progress as its own
 * signals. A download goes through prepareDownload, then the transfer, then httpFinished or
 * ftpFinished, which either run the player or fall into failed. Only one transfer may run at a
 * time, because both kinds write the same path. m_parent is kept from the request so that messages
 * raised later, when a transfer ends, have a parent.
 */
#include "telephony/recording_playback.h"

#include "data/login.h"
#include "platform/close_on_exec.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "telephony/cti_settings.h"
#include "telephony/recording.h"
#include "telephony/telephony_state.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

namespace quorvic {

namespace {

const char *const kObjectName = "recordingPlayback";
constexpr int kHttpTimeoutMs = 30000;

// Only digits count, and at most five of them: "21a" gives 21 and "123456" gives 12345, while "",
// "0" and "70000" give the fallback.
int port_number(const QString &text, int fallback)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    bool ok = false;
    const int port = digits.left(5).toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : fallback;
}

} // namespace

RecordingPlayback::RecordingPlayback(CtiSettings &cti, QObject *parent)
    : QObject(parent), m_cti(cti)
{
    setObjectName(QLatin1String(kObjectName));
    m_idHttp = new QNetworkAccessManager(this);
    m_idHttp->setObjectName(QStringLiteral("idHttp"));
    m_idFtp = new FtpFileDownload(this);
    m_idFtp->setObjectName(QStringLiteral("idFtp"));
    connect(m_idFtp, &FtpFileDownload::connected, this,
            [this] { emit stateText(QStringLiteral("FTP 서버에 연결 되었습니다"), Qt::white); });
    connect(m_idFtp, &FtpFileDownload::loggedIn, this,
            [this] { emit stateText(QStringLiteral("FTP Logon 성공"), Qt::white); });
    connect(m_idFtp, &FtpFileDownload::status, this, [this](const QString &text) { emit stateText(text, Qt::white); });
    connect(m_idFtp, &FtpFileDownload::workBegin, this, &RecordingPlayback::downloadBegin);
    connect(m_idFtp, &FtpFileDownload::work, this, &RecordingPlayback::downloadProgress);
    connect(m_idFtp, &FtpFileDownload::workEnd, this, [this] {
        emit downloadEnd();
        emit stateText(QStringLiteral("FTP 작업완료"), Qt::white);
    });
    connect(m_idFtp, &FtpFileDownload::finished, this, &RecordingPlayback::ftpFinished);
}

RecordingPlayback::~RecordingPlayback()
{
    if (m_reply) {
        // abort emits finished at once; disconnecting first keeps httpFinished from running on an
        // object that is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    delete m_httpFile;
}

RecordingPlayback &recording_playback(TelephonyState &state)
{
    // Searches direct children only, by object name, so repeated calls reuse the one instance
    // instead of creating more.
    if (auto *p = state.findChild<RecordingPlayback *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly))
        return *p;
    return *new RecordingPlayback(state.cti, &state);
}

QString RecordingPlayback::downloadPath()
{
    return program_path(QStringLiteral("Data_Voice/temp_download.wav"));
}

bool RecordingPlayback::busy() const
{
    return m_reply || m_idFtp->isRunning();
}

void RecordingPlayback::playRecording(const QString &name, QWidget *parent)
{
    if (session_user().ISRECREAD == QLatin1String("F")) {
        show_message(parent, kNoRecordReadRight, QStringLiteral("확인"));
        return;
    }
    // Names shorter than four characters are ignored without a message.
    if (name.size() < 4)
        return;
    if (m_cti.voip_ftp_upload_mode == 1) {
        const QString domain = m_cti.voip_ftp_upload_domain.trimmed();
        const QString url = m_cti.voip_ftp_upload_url.trimmed();
        if (domain.isEmpty() && url.isEmpty()) {
            show_message(parent, kRemoteRecordingNotConfigured, QStringLiteral("확인"));
            return;
        }
        // The URL wins when both are set. A URL under five characters together with a domain of
        // four characters or fewer leaves nothing to do, and no message is shown.
        if (url.size() >= 5)
            downloadRecordingHttp(name, parent);
        else if (domain.size() > 4)
            downloadRecordingFtp(name, parent);
        return;
    }
    const QString path = find_recording_file(m_cti.rec_path, name);
    if (!path.isEmpty())
        runRecordingPlayer(path, parent);
}

bool RecordingPlayback::runRecordingPlayer(const QString &path, QWidget *parent)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QString player = m_cti.cti_rec_player.trimmed();
    bool started = false;
    if (player.isEmpty()) {
        started = open_document(path);
    } else {
        started = launch_program(player, QStringList{path}).started;
        // A player named without a folder may also be a program on the
        // search path.
        if (!started && !player.contains(QLatin1Char('/')) && !player.contains(QLatin1Char('\\'))) {
            const QString found = QStandardPaths::findExecutable(player);
            started = !found.isEmpty() && start_detached(found, {path}, program_folder());
        }
    }
    // Shown whenever the start failed; a file that is not there returns false earlier, without
    // this message.
    if (!started)
        show_message(parent, kPlayerFailed, QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
    return started;
}

bool RecordingPlayback::prepareDownload(QWidget *parent)
{
    // Both transfers write the same local file: one at a time.
    if (busy()) {
        show_message(parent, kDownloadBusy, QStringLiteral("확인"));
        return false;
    }
    // Remembered for the messages that are shown later, when the transfer ends.
    m_parent = parent;
    const QString local = downloadPath();
    QDir().mkpath(QFileInfo(local).absolutePath());
    // Any earlier download is removed before a new transfer starts.
    if (QFileInfo::exists(local))
        QFile::remove(local);
    return true;
}

void RecordingPlayback::failed(const QString &message)
{
    QFile::remove(downloadPath());
    emit downloadEnd();
    show_message(m_parent, message, QStringLiteral("확인"), QMessageBox::Ok, QMessageBox::Warning);
    emit downloadFinished(false);
}

void RecordingPlayback::downloadRecordingHttp(const QString &name, QWidget *parent)
{
    if (!prepareDownload(parent))
        return;
    // Checked after prepareDownload, so a rejected name still goes through failed, which emits
    // downloadEnd and downloadFinished(false).
    if (!is_safe_recording_name(name)) {
        failed(kDownloadFailed);
        return;
    }
    // A file object left from an earlier download is deleted before a new one is opened.
    delete m_httpFile;
    m_httpFile = new QFile(downloadPath());
    if (!m_httpFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failed(kDownloadFailed);
        return;
    }
    QNetworkRequest request(recording_http_url(m_cti.voip_ftp_upload_url, name));
    request.setTransferTimeout(kHttpTimeoutMs);
    m_httpBegun = false;
    m_reply = m_idHttp->get(request);
    // Chunks go to the file as they arrive; whatever remains at the end is written in
    // httpFinished.
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (m_reply && m_httpFile)
            m_httpFile->write(m_reply->readAll());
    });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (!m_httpBegun) {
            m_httpBegun = true;
            // total is -1 when the size is unknown, and the clamp sends 0 instead.
            emit downloadBegin(qMax<qint64>(total, 0));
        }
        emit downloadProgress(received);
    });
    connect(m_reply, &QNetworkReply::finished, this, &RecordingPlayback::httpFinished);
}

void RecordingPlayback::httpFinished()
{
    QNetworkReply *reply = m_reply;
    // Cleared before anything else, so busy() is already false when failed or the player runs.
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 0 means no HTTP status was reported and is accepted; 404, for example, or any
    // network error fails.
    bool ok = reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300));
    if (ok && m_httpFile) {
        const QByteArray rest = reply->readAll();
        ok = m_httpFile->write(rest) == rest.size() && m_httpFile->flush();
    }
    if (m_httpFile) {
        ok = ok && m_httpFile->error() == QFileDevice::NoError;
        m_httpFile->close();
        delete m_httpFile;
        m_httpFile = nullptr;
    }
    if (!ok) {
        failed(kDownloadFailed);
        return;
    }
    emit downloadEnd();
    runRecordingPlayer(downloadPath(), m_parent);
    emit downloadFinished(true);
}

void RecordingPlayback::downloadRecordingFtp(const QString &name, QWidget *parent)
{
    if (!prepareDownload(parent))
        return;
    if (!is_safe_recording_name(name)) {
        failed(kDownloadFailed);
        return;
    }
    // The port text goes through port_number, so a blank or malformed port means 21.
    FtpAccount account;
    account.host = m_cti.voip_ftp_upload_domain.trimmed();
    account.port = port_number(m_cti.voip_ftp_upload_port, 21);
    account.user = m_cti.voip_ftp_upload_id;
    account.password = m_cti.voip_ftp_upload_password;
    // The name as it is stored: FTP servers tell case apart.
    m_idFtp->start(account, name, downloadPath());
}

void RecordingPlayback::ftpFinished(FtpFileDownload::Outcome outcome, const QString &error)
{
    // The transfer's own reasons are libcurl's English: the user reads the
    // program's sentences, and the missing library by its own.
    if (outcome == FtpFileDownload::NoLibrary) {
        // For this outcome the error text is the program's own explanation, so it is shown to the
        // user after the general message.
        failed(kDownloadFailed + QLatin1Char('\n') + error);
        return;
    }
    // libcurl's reasons go only to the log.
    if (outcome != FtpFileDownload::Done)
        qWarning("a recording's download failed: %s", qPrintable(error));
    if (outcome == FtpFileDownload::ConnectFailed) {
        failed(kFtpConnectFailed);
        return;
    }
    if (outcome != FtpFileDownload::Done) {
        failed(kDownloadFailed);
        return;
    }
    // downloadEnd has already come through the workEnd connection, so it is not emitted again
    // here.
    runRecordingPlayer(downloadPath(), m_parent);
    emit downloadFinished(true);
}

} // namespace quorvic

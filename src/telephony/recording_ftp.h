#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace quorvic {

// The account of a recording server reached over FTP.
struct FtpAccount
{
    QString host;
    int port = 21;
    QString user;
    QString password; // never logged, shown or put into an address
};

// One file fetched from an FTP server (passive mode, binary) into a local
// file, on a worker thread so the window never waits. The progress comes as
// signals on the owner's thread: connected at the server's greeting,
// loggedIn once the login was accepted, workBegin with the announced size,
// work with the bytes done, workEnd, then finished. The local file is
// written only by the transfer; a failed transfer removes what it wrote.
class FtpFileDownload : public QObject
{
    Q_OBJECT
public:
    enum Outcome {
        Done,          // the file arrived whole
        ConnectFailed, // no connection, or the login was refused
        TransferFailed, // logged in, but the file could not be fetched or written
        NoLibrary       // libcurl could not be loaded: nothing was tried
    };
    Q_ENUM(Outcome)

    explicit FtpFileDownload(QObject *parent = nullptr);
    // Stops a running transfer and waits for its thread.
    ~FtpFileDownload() override;

    bool isRunning() const;
    // False (nothing started) while a transfer runs.
    bool start(const FtpAccount &account, const QString &remoteName, const QString &localPath,
               int connectTimeoutSeconds = 15);
    void abort();

signals:
    void connected();
    void loggedIn();
    void status(const QString &text);
    void workBegin(qint64 size);
    void work(qint64 done);
    void workEnd();
    // `error`: the program's own words for NoLibrary; the transfer's
    // (libcurl's, in English) for the others, for the log.
    void finished(quorvic::FtpFileDownload::Outcome outcome, const QString &error);

private:
    struct Job;
    std::shared_ptr<Job> m_job;
    QFuture<void> m_future;
};

// The address of a file on the server: "ftp://host:port/" and the file name
// percent-encoded as one path segment (IPv6 hosts in brackets). The account
// goes to the transfer apart, never into the address.
QByteArray ftp_file_url(const QString &host, int port, const QString &remoteName);

} // namespace quorvic

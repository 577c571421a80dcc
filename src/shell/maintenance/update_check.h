#pragma once

#include <QDateTime>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvic {

// The account of the update server, as version.ini [UPGRADE] holds it.
struct UpdateServerAccount
{
    QString host;     // "host" key; only its host part is used
    QString port;     // "port" key, a number as text
    QString user;     // "userid"
    QString password; // "userpwd"; never logged or shown
};

// Outcome of one update and notice check.
struct UpdateCheckResult
{
    enum Code { NothingNew = -1, NewVersion = 1, NewNotice = 2, NewVersionAndNotice = 3 };
    int code = NothingNew;
    QString version; // text after "last_" of the newest version name (at most 24 characters)
    QString notice;  // "yyyymmddhhnn" of the newest notice not yet seen
    QString error;   // why the server could not be asked (empty when it answered)

    bool newVersion() const { return code == NewVersion || code == NewVersionAndNotice; }
    bool newNotice() const { return code == NewNotice || code == NewVersionAndNotice; }
};

// The digits of a text, in order, at most maxDigits of them.
QByteArray collect_digits(const QString &text, int maxDigits = 24);

// The host part of the "host" setting: its leading part up to the first blank,
// '\' or '/', at most maxChars characters considered.
QString update_host_part(const QString &hostSetting, int maxChars = 81);

// Decides the check from the names that the server's folder lists.
// versionText is the installed version as ProgramSettings holds it ("Ver:"
// and the build's version, "Ver:01.00_2015/01/01:0" in form),
// noticeLastCheck the notice_lastcheckdate setting ("yyyymmddhhnn"), now the
// current time. A name holding "last_" is a newer version when the text after
// it is greater than the version digits over their length; a name holding
// "notice_" is a new notice when its time (cut to 12 characters) is later than
// the last check and earlier than now.
UpdateCheckResult evaluate_update_listing(const QStringList &names, const QString &versionText,
                                          const QString &noticeLastCheck, const QDateTime &now);

// Lists the names in the FTP server's folder (passive mode, names only).
// Returns false when the server can't be reached or refuses the login; names
// received before a failure during the listing are still returned in *names.
bool list_update_server(const UpdateServerAccount &account, QStringList *names,
                        QString *error = nullptr, int timeoutSeconds = 10);

// The whole check: list the server's folder, then evaluate the names.
// Blocks; run it off the GUI thread (UpdateChecker does).
UpdateCheckResult check_update_server(const UpdateServerAccount &account, const QString &versionText,
                                      const QString &noticeLastCheck, const QDateTime &now);

// Whether this computer has a network link other than the loopback one.
// Tests can fix the answer with set_internet_connected_override.
bool is_internet_connected();
void set_internet_connected_override(std::optional<bool> value);

// Runs check_update_server on a worker thread and delivers its result on the
// thread that owns this object, so the window stays responsive meanwhile.
class UpdateChecker : public QObject
{
Q_OBJECT
public:
    explicit UpdateChecker(QObject *parent = nullptr);
    ~UpdateChecker() override;

    void start(const UpdateServerAccount &account, const QString &versionText,
               const QString &noticeLastCheck, const QDateTime &now);
    bool isRunning() const { return m_watcher.isRunning(); }

signals:
    void finished(const quorvic::UpdateCheckResult &result);

private:
    QFutureWatcher<UpdateCheckResult> m_watcher;
};

} // namespace quorvic

Q_DECLARE_METATYPE(quorvic::UpdateCheckResult)

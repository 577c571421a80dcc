#include "data/login.h"

#include "data/data_module.h"
#include "base/clock.h"
#include "base/codepage.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/password_hash.h"
#include "settings/program_settings.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sodium.h>

#include "platform/left_threads.h"

#include <memory>

namespace quorvic {

namespace {

bool sodium_ready()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// "F" alone withholds a right; anything else (empty included) grants it.
int right_flag(const QString &text)
{
    return text == QLatin1String("F") ? 0 : 1;
}

// "1" and "T" set a flag; anything else leaves it clear.
int set_flag(const QString &text)
{
    return (text == QLatin1String("1") || text == QLatin1String("T")) ? 1 : 0;
}

int leading_number(const QString &text)
{
    int n = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        n = n * 10 + (c.unicode() - '0');
        if (n > 100000)
            break;
    }
    return n;
}

QString cut(const QString &text, int capacity)
{
    return cp949_left(text, capacity - 1);
}

// What the early password check shares with the GUI thread.
struct EarlyCheck
{
    enum Stage { Reading, Verifying, Done, Failed };

    QMutex mutex;
    QWaitCondition changed;
    Stage stage = Reading;
    QString userId;
    QString password;
    QString stored; // as read, once Verifying
    bool passed = false;
    bool wanted = true;    // false once nobody will take the verdict
    bool finished = false; // the thread has ended
    bool left = false;     // counted as left to the process's end

    void setStage(Stage s)
    {
        QMutexLocker lock(&mutex);
        stage = s;
        changed.wakeAll();
    }
};

// The check a login may take, and the one whose thread runs (the same one
// until a login took it or gave it up).
std::shared_ptr<EarlyCheck> g_early;
std::shared_ptr<EarlyCheck> g_earlyState;
QThread *g_earlyThread = nullptr;
// Checks let go while a server held them: deleted once they have ended.
QList<QThread *> g_letGo;

void delete_ended_let_go()
{
    for (auto it = g_letGo.begin(); it != g_letGo.end();) {
        if ((*it)->isFinished()) {
            (*it)->wait();
            delete *it;
            it = g_letGo.erase(it);
        } else {
            ++it;
        }
    }
}

void run_early_check(const std::shared_ptr<EarlyCheck> &c, const ConnectionParameters &params, int timeout)
{
    const QString name = QStringLiteral("quorvic_early_login_%1").arg(quintptr(c.get()), 0, 16);
    // The hash's work area, at the costs the program makes hashes with, is
    // made by threads of its own while the stored hash is read: the verdict
    // then waits for the rounds alone. A stored hash of other costs, or no
    // hash, lets it go unused.
    HashWorkAreaHandle area = prepare_hash_work_area();
    QString stored;
    bool read = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        apply_connection_parameters(params, db);
        db.setConnectOptions(link_options(timeout));
        if (open_session(db)) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            const QString userId = c->userId;
            if (run_statement(db, q, QStringLiteral("SELECT USERPWD FROM userinfo WHERE USERID = ?"),
                              StatementKind::Read, [&userId](QSqlQuery &b) { b.addBindValue(userId); })
                && q.next()) {
                stored = q.value(0).toString();
                read = true;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);

    bool verify = false;
    {
        QMutexLocker lock(&c->mutex);
        // A plain row is compared in no time: check_login does it itself,
        // and rewrites the row as a hash.
        verify = read && c->wanted && is_password_hash(stored);
        c->stored = stored;
        c->stage = verify ? EarlyCheck::Verifying : EarlyCheck::Failed;
        c->changed.wakeAll();
    }
    if (verify) {
        const bool passed
            = !c->password.isEmpty()
              && password_matches_hash(c->password.toUtf8(), stored.toLatin1(), std::move(area));
        QMutexLocker lock(&c->mutex);
        c->passed = passed;
        c->stage = EarlyCheck::Done;
        c->changed.wakeAll();
    }
    QMutexLocker lock(&c->mutex);
    c->finished = true;
    if (c->left)
        remove_left_thread();
}

// The early check, when it read the very stored text `stored` for this user
// and password and verifies it or has done so; null otherwise. Either way the
// early check is taken: no later login uses it.
std::shared_ptr<EarlyCheck> take_early_check(const QString &userId, const QString &password, const QString &stored)
{
    std::shared_ptr<EarlyCheck> c = std::exchange(g_early, nullptr);
    if (!c)
        return nullptr;
    QMutexLocker lock(&c->mutex);
    const bool same = (c->stage == EarlyCheck::Verifying || c->stage == EarlyCheck::Done) && c->userId == userId
                      && c->password == password && c->stored == stored;
    if (!same) {
        c->wanted = false;
        return nullptr;
    }
    return c;
}

bool early_verdict(EarlyCheck &c)
{
    QMutexLocker lock(&c.mutex);
    while (c.stage == EarlyCheck::Verifying)
        c.changed.wait(&c.mutex);
    return c.stage == EarlyCheck::Done && c.passed;
}

} // namespace

void begin_early_password_check(const ConnectionParameters &params, int queryTimeoutSeconds, const QString &userId,
                                const QString &password)
{
    close_early_password_check(0);
    if (!sodium_ready())
        return;
    auto c = std::make_shared<EarlyCheck>();
    c->userId = userId;
    c->password = password;
    g_early = c;
    g_earlyState = c;
    g_earlyThread = QThread::create([c, params, queryTimeoutSeconds] { run_early_check(c, params, queryTimeoutSeconds); });
    g_earlyThread->setObjectName(QStringLiteral("early password check"));
    g_earlyThread->start();
}

void end_early_password_check()
{
    if (std::shared_ptr<EarlyCheck> c = std::exchange(g_early, nullptr)) {
        QMutexLocker lock(&c->mutex);
        c->wanted = false;
    }
    delete_ended_let_go();
    if (g_earlyThread && g_earlyThread->isFinished()) {
        g_earlyThread->wait();
        delete std::exchange(g_earlyThread, nullptr);
        g_earlyState.reset();
    }
}

void close_early_password_check(int waitMs)
{
    end_early_password_check();
    if (!g_earlyThread)
        return;
    if (g_earlyThread->wait(QDeadlineTimer(waitMs))) {
        delete std::exchange(g_earlyThread, nullptr);
        g_earlyState.reset();
        return;
    }
    // Held by a server that does not answer (within the link's timeouts):
    // the thread and its state are let go, and counted until it ends.
    std::shared_ptr<EarlyCheck> c = std::exchange(g_earlyState, nullptr);
    g_letGo << std::exchange(g_earlyThread, nullptr);
    QMutexLocker lock(&c->mutex);
    if (!c->finished) {
        c->left = true;
        add_left_thread();
    }
}

bool early_password_check_read(QDeadlineTimer deadline)
{
    std::shared_ptr<EarlyCheck> c = g_early;
    if (!c)
        return false;
    QMutexLocker lock(&c->mutex);
    while (c->stage == EarlyCheck::Reading) {
        if (!c->changed.wait(&c->mutex, deadline))
            return false;
    }
    return true;
}

const SessionUser &session_user()
{
    static const SessionUser nobody = [] {
        SessionUser u;
        u.USERID.clear();
        return u;
    }();
    DataModule *dm = DataModule::instance();
    return dm ? dm->settings().user : nobody;
}

QString scope_where(const SessionUser &user, const QString &condition, const QSqlDatabase &db)
{
    const bool andForm = !condition.isEmpty() && !condition.startsWith(QLatin1Char('*'));
    const QString word = andForm ? QStringLiteral("AND") : QStringLiteral("WHERE");
    switch (user.AccessMode) {
    case AccessOwnRows:
        return QStringLiteral(" %1 DDNAME = %2 ").arg(word, sql_literal(db, user.NAME));
    case AccessTeamRows:
        return QStringLiteral(" %1 SOSOCK = %2 ").arg(word, sql_literal(db, user.SOSOCK));
    default:
        return QString();
    }
}

QString scope_condition(const SessionUser &user, const QSqlDatabase &db)
{
    switch (user.AccessMode) {
    case AccessOwnRows:
        return QStringLiteral("DDNAME = %1").arg(sql_literal(db, user.NAME));
    case AccessTeamRows:
        return QStringLiteral("SOSOCK = %1").arg(sql_literal(db, user.SOSOCK));
    default:
        return QString();
    }
}

bool is_sound_condition(const QString &condition, bool backslashEscapes)
{
    int depth = 0;
    const qsizetype n = condition.size();
    auto at = [&](qsizetype i) { return i < n ? condition.at(i) : QChar(); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = condition.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // To the closing quote, as the server reads it: a doubled quote
            // stays inside, and a backslash takes the next character (not
            // in a quoted name, nor where the server's mode makes it a
            // character like any other).
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    return false;
                if (backslashEscapes && condition.at(j) == QLatin1Char('\\') && c != QLatin1Char('`')) {
                    ++j;
                } else if (condition.at(j) == c) {
                    if (at(j + 1) != c)
                        break;
                    ++j;
                }
            }
            i = j;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (--depth < 0)
                return false;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('#')
                   || (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*'))
                   || (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-'))) {
            // A second statement or a comment. "--" whatever follows: the
            // server takes it as a comment before any blank or control
            // character (DEL included), and a condition has no use for it.
            return false;
        }
    }
    return depth == 0;
}

QString where_in_scope(const SessionUser &user, const QString &condition, const QSqlDatabase &db)
{
    const bool none = condition.trimmed().isEmpty() || condition.startsWith(QLatin1Char('*'));
    const QString scope = scope_condition(user, db);
    if (none)
        return scope.isEmpty() ? QString() : QStringLiteral(" WHERE %1 ").arg(scope);
    if (scope.isEmpty())
        return condition;
    QString inner = condition.trimmed();
    static const QRegularExpression where(QStringLiteral("^WHERE\\b"), QRegularExpression::CaseInsensitiveOption);
    // A condition that is not a WHERE clause is kept whole inside the
    // brackets: the statement then fails rather than reach past the scope.
    inner.remove(where);
    // One that could close the bracket early, or hide the scope in a
    // comment, reaches no row at all.
    if (!is_sound_condition(inner, backslash_escapes(db))) {
        qWarning("a condition that could reach past the data scope was refused: %s", qPrintable(inner));
        return QStringLiteral(" WHERE 1 = 0 ");
    }
    return QStringLiteral(" WHERE (%1) AND %2 ").arg(inner.trimmed(), scope);
}

QString where_in_scope(const QString &condition)
{
    DataModule *dm = DataModule::instance();
    return where_in_scope(session_user(), condition, dm ? dm->db() : QSqlDatabase());
}

QString scope_where(const QString &condition)
{
    DataModule *dm = DataModule::instance();
    return scope_where(session_user(), condition, dm ? dm->db() : QSqlDatabase());
}

QString hash_password(const QString &password)
{
    return QString::fromLatin1(make_password_hash(password.toUtf8()));
}

bool is_password_hash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool verify_password(const QString &password, const QString &stored)
{
    if (password.isEmpty() || stored.isEmpty())
        return false;
    if (is_password_hash(stored)) {
        return password_matches_hash(password.toUtf8(), stored.toLatin1());
    }
    // A row from before passwords were hashed.
    const QByteArray a = password.toUtf8();
    const QByteArray b = stored.toUtf8();
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

bool check_login(const QString &userId, const QString &password, ProgramSettings &settings,
                 const std::function<void()> &beside)
{
    DataModule *dm = DataModule::instance();
    if (!dm || !dm->connectDatabase(true))
        return false;

    QSqlQuery q(dm->db());
    q.setForwardOnly(true);
    if (!run_statement(dm->db(), q, QStringLiteral("SELECT * FROM userinfo WHERE USERID = ?"), StatementKind::Read,
                       [&userId](QSqlQuery &b) { b.addBindValue(userId); })
        || !q.next())
        return false;
    const QSqlRecord rec = q.record();
    auto col = [&](const char *name) {
        const int i = rec.indexOf(QLatin1String(name));
        return i < 0 ? QString() : rec.value(i).toString();
    };
    const QString stored = col("USERPWD");
    bool passed = false;
    if (std::shared_ptr<EarlyCheck> early = take_early_check(userId, password, stored)) {
        // Verified, or being verified, since before the windows were built.
        {
            QMutexLocker lock(&early->mutex);
            if (early->stage == EarlyCheck::Done && !early->passed)
                return false;
        }
        if (beside)
            beside();
        passed = early_verdict(*early);
    } else if (beside) {
        // The hash check takes its time and memory by design: it runs on a
        // pool thread while this one does the caller's work.
        QFuture<bool> check = QtConcurrent::run(verify_password, password, stored);
        beside();
        passed = check.result();
    } else {
        passed = verify_password(password, stored);
    }
    if (!passed)
        return false;

    if (!is_password_hash(stored)) {
        // Accepted once in its old plain form: from now on the row holds the hash.
        const QString hash = hash_password(password);
        if (!hash.isEmpty()) {
            QSqlQuery up(dm->db());
            QSqlError e;
            const QString oid = col("OID");
            if (!run_statement(dm->db(), up, QStringLiteral("UPDATE userinfo SET USERPWD = ? WHERE OID = ? AND USERPWD = ?"),
                               StatementKind::Write,
                               [&](QSqlQuery &b) {
                                   b.addBindValue(hash);
                                   b.addBindValue(oid);
                                   b.addBindValue(stored);
                               },
                               &e))
                qWarning("check_login: the password of the user's row could not be rewritten as a hash: %s",
                         qPrintable(e.text()));
        }
    }

    SessionUser &u = settings.user;
    u.OFFICEID = cut(col("OFFICEID"), SessionUser::OfficeIdSize);
    u.USERID = cut(col("USERID"), SessionUser::UserIdSize);
    // The password typed, not the stored form: it is what a silent login
    // with saved credentials needs again.
    u.USERPWD = cut(password, SessionUser::UserPwdSize);
    u.SOSOCK = cut(col("SOSOCK"), SessionUser::SosockSize);
    u.AccessMode = leading_number(col("ACCESSMOD"));
    u.DUTY = right_flag(col("DUTY"));
    u.READOK = right_flag(col("READOK"));
    u.WRITEOK = right_flag(col("WRITEOK"));
    u.DELETEOK = right_flag(col("DELETEOK"));
    u.HIDDENSHOW = set_flag(col("HIDDENSHOW"));
    u.MYDATA = set_flag(col("MYDATA"));
    u.SHARE = col("SHARE").left(SessionUser::ShareWidth).leftJustified(SessionUser::ShareWidth, QLatin1Char(' '));
    u.NAME = cut(col("NAME"), SessionUser::NameSize);
    // New rows carry the very text the read and write scopes compare.
    u.ownerName = u.NAME;
    u.HPHONE = cut(col("HPHONE"), SessionUser::HphoneSize);
    u.ADD11 = cut(col("ADD11"), SessionUser::Add11Size);
    u.ADD12 = cut(col("ADD12"), SessionUser::Add12Size);
    u.ZIP1 = cut(col("ZIP1"), SessionUser::Zip1Size);
    u.TEL1 = cut(col("TEL1"), SessionUser::Tel1Size);
    u.EMAIL = cut(col("EMAIL"), SessionUser::EmailSize);
    u.KPHONE = cut(col("KPHONE"), SessionUser::KphoneSize);
    u.ISCID = cut(col("ISCID"), SessionUser::FlagSize);
    u.ISLINKMERE = cut(col("ISLINKMERE"), SessionUser::FlagSize);
    u.ISREC = cut(col("ISREC"), SessionUser::FlagSize);
    u.ISRECREAD = cut(col("ISRECREAD"), SessionUser::FlagSize);
    u.ISRECDEL = cut(col("ISRECDEL"), SessionUser::FlagSize);

    if (u.USERID == QLatin1String("admin") && u.NAME == QString::fromUtf8(kAdminPlaceholderName))
        u.NAME = QStringLiteral("관리자");
    const QString alwaysAdmin = admin_always_userid();
    if (!alwaysAdmin.isEmpty() && u.USERID == alwaysAdmin)
        u.DUTY = 1;
    // From now on the identity is the row's: reloading address.ini keeps
    // the user ID and the password of this login.
    u.loggedIn = true;
    if (u.MYDATA == 1) {
        u.AccessMode = AccessOwnRows;
        u.MYDATA = 0;
        update_own_user(settings);
    }
    return true;
}

void update_own_user(const ProgramSettings &settings)
{
    DataModule *dm = DataModule::instance();
    if (!dm || !link_usable(dm->db()))
        return;
    const SessionUser &u = settings.user;
    const QString hash = u.USERPWD.isEmpty() ? QString() : hash_password(u.USERPWD);
    QStringList sets;
    if (!hash.isEmpty())
        sets << QStringLiteral("USERPWD = ?");
    sets << QStringLiteral("NAME = ?") << QStringLiteral("HPHONE = ?") << QStringLiteral("ADD11 = ?")
         << QStringLiteral("ADD12 = ?") << QStringLiteral("ZIP1 = ?") << QStringLiteral("TEL1 = ?")
         << QStringLiteral("EMAIL = ?") << QStringLiteral("EDATE = ?");
    QSqlQuery q(dm->db());
    QSqlError e;
    // The profile write is best effort: a failure is only logged.
    if (!run_statement(dm->db(), q,
                       QStringLiteral("UPDATE userinfo SET %1 WHERE USERID = ?").arg(sets.join(QStringLiteral(", "))),
                       StatementKind::Write,
                       [&](QSqlQuery &b) {
                           if (!hash.isEmpty())
                               b.addBindValue(hash);
                           b.addBindValue(cut(u.NAME, SessionUser::NameSize));
                           b.addBindValue(cut(u.HPHONE, SessionUser::HphoneSize));
                           b.addBindValue(cut(u.ADD11, SessionUser::Add11Size));
                           b.addBindValue(cut(u.ADD12, SessionUser::Add12Size));
                           b.addBindValue(cut(u.ZIP1, SessionUser::Zip1Size));
                           b.addBindValue(cut(u.TEL1, SessionUser::Tel1Size));
                           b.addBindValue(cut(u.EMAIL, SessionUser::EmailSize));
                           b.addBindValue(Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
                           b.addBindValue(u.USERID);
                       },
                       &e))
        qWarning("update_own_user: the user's row could not be written: %s", qPrintable(e.text()));
}

QString start_option(const QStringList &arguments)
{
    const QStringList args = arguments.isEmpty() ? QCoreApplication::arguments() : arguments;
    return args.size() > 1 ? args.at(1).toUpper() : QString();
}

bool has_recall_option(const QStringList &arguments)
{
    const QString opt = start_option(arguments);
    return opt.contains(QLatin1String("RECALL")) || opt.contains(QLatin1String("PARAM_TODAY"));
}

} // namespace quorvic

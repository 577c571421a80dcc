// The start's password check in a process of its own: the same verdicts as
// the check in place, nothing it can't vouch for taken as a verdict, and a
// check program that hangs or answers otherwise costs one bounded wait and
// leaves the check to the caller.
#include "data/login.h"
#include "platform/password_check_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

using namespace quorvic;

class TestPasswordCheckProcess : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QByteArray m_realProgram;

    // A stand-in check program: a shell script with `body`.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\n" + body + "\n") < 0)
            return {};
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The program of this build (ctest names it).
        m_realProgram = qgetenv("QUORVIC_PASSWORD_CHECK");
        QVERIFY2(!m_realProgram.isEmpty() && QFileInfo(QString::fromLocal8Bit(m_realProgram)).isExecutable(),
                 "QUORVIC_PASSWORD_CHECK must name the password check program of this build");
    }

    void cleanup() { qputenv("QUORVIC_PASSWORD_CHECK", m_realProgram); }

    // The verdict of the program of this build is the check in place's.
    void sameVerdictAsInPlace_data()
    {
        QTest::addColumn<QString>("hashed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("match");
        QTest::newRow("right") << "quillmop" << "quillmop" << true;
        QTest::newRow("wrong") << "quillmop" << "quillmoq" << false;
        QTest::newRow("one letter short") << "quillmop" << "quillmo" << false;
        QTest::newRow("hangul, spaces, a line end") << QStringLiteral("비밀 번호\n둘째 줄 ")
                                                   << QStringLiteral("비밀 번호\n둘째 줄 ") << true;
        QTest::newRow("the line end left out") << QStringLiteral("비밀 번호\n둘째 줄 ")
                                              << QStringLiteral("비밀 번호둘째 줄 ") << false;
    }
    void sameVerdictAsInPlace()
    {
        QFETCH(QString, hashed);
        QFETCH(QString, typed);
        QFETCH(bool, match);
        const QString stored = hash_password(hashed);
        QVERIFY(is_password_hash(stored));
        QCOMPARE(verify_password(typed, stored), match);
        const std::optional<bool> apart = check_password_in_own_process(stored.toLatin1(), typed.toUtf8(), 30000);
        QVERIFY(apart.has_value());
        QCOMPARE(*apart, match);
    }

    // What the check program can't vouch for is no verdict: the caller
    // checks in place.
    void noVerdict_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("not a hash") << QByteArray("quillmop");
        QTest::newRow("a line end in the stored text") << QByteArray("$argon2id$v=19\nquillmop");
        QTest::newRow("longer than a stored hash") << QByteArray("$argon2id$") + QByteArray(200, 'a');
        QTest::newRow("empty") << QByteArray();
    }
    void noVerdict()
    {
        QFETCH(QByteArray, stored);
        QVERIFY(!check_password_in_own_process(stored, "quillmop", 30000).has_value());
    }

    // A check program that is missing, answers otherwise or not at all.
    void brokenProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("nothing-here"));
        QTest::newRow("no answer") << script(QStringLiteral("silent"), "cat > /dev/null");
        QTest::newRow("another answer") << script(QStringLiteral("other"), "cat > /dev/null; echo yes");
        QTest::newRow("the answer and more") << script(QStringLiteral("more"), "cat > /dev/null; echo match; echo match");
        QTest::newRow("dies") << script(QStringLiteral("dies"), "kill -KILL $$");
    }
    void brokenProgram()
    {
        QFETCH(QString, program);
        qputenv("QUORVIC_PASSWORD_CHECK", program.toLocal8Bit());
        const QString stored = hash_password(QStringLiteral("quillmop"));
        QVERIFY(!check_password_in_own_process(stored.toLatin1(), "quillmop", 30000).has_value());
    }

    // One that never answers is waited for at most the bound, then ended.
    void hangingProgramIsBoundedAndEnded()
    {
        const QString pidFile = m_dir.filePath(QStringLiteral("hang.pid"));
        qputenv("QUORVIC_PASSWORD_CHECK",
                script(QStringLiteral("hang"), "echo $$ > '" + pidFile.toLocal8Bit() + "'; exec sleep 60").toLocal8Bit());
        const QString stored = hash_password(QStringLiteral("quillmop"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!check_password_in_own_process(stored.toLatin1(), "quillmop", 500).has_value());
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(clock.elapsed() >= 450);
        QFile f(pidFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(f.readAll().trimmed().toInt());
        QVERIFY(pid > 0);
        // Ended and reaped: no such process any more.
        QCOMPARE(::kill(pid, 0), -1);
    }

    // The password travels on the socket alone: the program's arguments and
    // environment don't hold it.
    void passwordNotInArgumentsNorEnvironment()
    {
        const QString seen = m_dir.filePath(QStringLiteral("seen.txt"));
        qputenv("QUORVIC_PASSWORD_CHECK",
                script(QStringLiteral("spy"), "{ echo \"$0 $*\"; env; } > '" + seen.toLocal8Bit()
                                                  + "'; cat > /dev/null; echo differ")
                    .toLocal8Bit());
        const QString stored = hash_password(QStringLiteral("quillmop"));
        const std::optional<bool> apart = check_password_in_own_process(stored.toLatin1(), "s3cret-word", 30000);
        QVERIFY(apart.has_value());
        QVERIFY(!*apart);
        QFile f(seen);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("spy"));
        QVERIFY(!text.contains("s3cret-word"));
        QVERIFY(!text.contains("QUORVIC_PASSWORD_CHECK"));
    }
};

QTEST_GUILESS_MAIN(TestPasswordCheckProcess)
#include "tst_password_check_process.moc"

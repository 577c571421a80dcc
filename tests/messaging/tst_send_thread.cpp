// The thread shell both send tasks share, against the stand-in libraries: a
// send the program's end cuts short inside a library call, or stopped
// between recipients, writes to the send log file what went and what did
// not, counted in recipients (a recipient of a two-part message is sent only
// when both parts went), and names every recipient not (surely) sent.
#include "messaging/send_activity.h"
#include "messaging/send_log_file.h"
#include "messaging/surem_send_task.h"
#include "messaging/xroshot_send.h"
#include "standin_folder.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

using namespace quorvic;

namespace {

QList<Recipient> three_recipients()
{
    QList<Recipient> out;
    for (int i = 1; i <= 3; ++i)
        out << make_recipient(QStringLiteral("회원%1").arg(i), QStringLiteral("010-1000-000%1").arg(i));
    return out;
}

std::unique_ptr<QObject> surem_task(int parts)
{
    SuremSendJob job;
    job.recipients = three_recipients();
    job.settings.XID_SUREM = QStringLiteral("coop01");
    job.settings.XPWD_SUREM = QStringLiteral("pw1");
    job.parts = parts;
    job.text = QStringLiteral("총회 안내입니다");
    job.callbackBox = QStringLiteral("02-123-4567");
    auto task = std::make_unique<SuremSendTask>(std::move(job));
    OutgoingMessage message;
    message.partCount = parts;
    task->start(message);
    return task;
}

std::unique_ptr<QObject> xroshot_task(int batch)
{
    XroshotSendJob job;
    job.batch = batch;
    job.recipients = three_recipients();
    job.callback = QStringLiteral("021234567");
    job.text = QStringLiteral("총회 안내입니다");
    job.loginId = QStringLiteral("xr01");
    job.loginPassword = QStringLiteral("xpw");
    auto task = std::make_unique<XroshotSendTask>(std::move(job), std::chrono::seconds(20));
    task->start(OutgoingMessage());
    return task;
}

} // namespace

class TestSendThread : public QObject
{
    Q_OBJECT

    std::unique_ptr<qtest::StandinFolder> m_folder;

    qsizetype calls(const char *service, const char *fn) const
    {
        return m_folder->calls(service, QLatin1String(fn)).size();
    }

    // Waits, without running the event loop (the task's own end must not
    // come first), until `ready` holds; bounded.
    static bool waitFor(const std::function<bool()> &ready)
    {
        const QDeadlineTimer deadline(30000);
        while (!ready()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<qtest::StandinFolder>();
        QVERIFY(m_folder->isValid());
    }
    void cleanupTestCase() { m_folder.reset(); }

    void cutLogCountsRecipients_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QJsonObject>("script");
        // "stop" after that many sends, else the end comes inside the call
        // that hangs.
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<QStringList>("lines");
        const QJsonObject account{{"accounts", QJsonObject{{"coop01", QJsonObject{{"password", "pw1"},
                                                                                  {"balance", 100000}}}}}};
        QJsonObject hangsAtThird = account;
        hangsAtThird.insert(QStringLiteral("delay_ms"), 6000);
        hangsAtThird.insert(QStringLiteral("delay_ms_from"), 3);
        QTest::newRow("surem, two parts, cut in the second recipient's first part")
            << QStringLiteral("surem") << 2 << hangsAtThird << 0
            << QStringList{"총 3 명 : 성공 1 / 실패 2", "결과 모름 (전송실패) : 회원2", "보내지 않음 (전송실패) : 회원3"};
        QJsonObject slow = account;
        slow.insert(QStringLiteral("delay_ms"), 400);
        slow.insert(QStringLiteral("delay_ms_from"), 1);
        QTest::newRow("surem, two parts, stopped after the first recipient")
            << QStringLiteral("surem") << 2 << slow << 2
            << QStringList{"총 3 명 : 성공 1 / 실패 2", "보내지 않음 (전송실패) : 회원2", "보내지 않음 (전송실패) : 회원3"};
        QJsonObject hangsAtFirst = account;
        hangsAtFirst.insert(QStringLiteral("delay_ms"), 6000);
        hangsAtFirst.insert(QStringLiteral("delay_ms_from"), 1);
        QTest::newRow("surem, one part, cut in the first send")
            << QStringLiteral("surem") << 1 << hangsAtFirst << 0
            << QStringList{"총 3 명 : 성공 0 / 실패 3", "결과 모름 (전송실패) : 회원1", "보내지 않음 (전송실패) : 회원2",
                           "보내지 않음 (전송실패) : 회원3"};
        QTest::newRow("xroshot, two a request, cut in the second hand-over")
            << QStringLiteral("xroshot") << 2
            << QJsonObject{{"accounts", QJsonObject{{"xr01", "xpw"}}}, {"hang_ms", 6000}, {"hang_ms_from", 2}} << 0
            << QStringList{"총 3 명 : 성공 2 / 실패 1", "결과 모름 (전송실패) : 회원3"};
    }
    void cutLogCountsRecipients()
    {
        QFETCH(QString, service);
        QFETCH(int, parts);
        QFETCH(QJsonObject, script);
        QFETCH(int, stopAfter);
        QFETCH(QStringList, lines);
        const bool surem = service == QLatin1String("surem");
        QFile::remove(send_log_path());
        QFile::remove(m_folder->filePath(QStringLiteral("standin_waiting.log")));
        QVERIFY(m_folder->setScript(surem ? "surem" : "xroshot", script));
        const char *sendFn = surem ? "SMSSend" : "submit";

        std::unique_ptr<QObject> task = surem ? surem_task(parts) : xroshot_task(parts);
        if (stopAfter > 0) {
            QVERIFY(waitFor([&] { return calls("surem", sendFn) >= stopAfter; }));
            qobject_cast<SuremSendTask *>(task.get())->requestStop();
            // The engine's own end: its connection closed.
            QVERIFY(waitFor([&] { return calls("surem", "SMSClose") == 1; }));
        } else {
            QVERIFY(waitFor([&] { return QFile::exists(m_folder->filePath(QStringLiteral("standin_waiting.log"))); }));
        }
        // The program ends: the task goes, a thread still in the library is
        // left to it.
        task.reset();

        const QString log = QString::fromUtf8(m_folder->readFile(QStringLiteral("Log/send_log.txt")));
        for (const QString &line : lines)
            QVERIFY2(log.contains(line), qPrintable(log));
        QCOMPARE(log.count(QStringLiteral("(전송실패) :")), lines.size() - 1);

        // The call left behind comes back and its send ends on the
        // library's side.
        QVERIFY(waitFor([&] { return calls(surem ? "surem" : "xroshot", surem ? "SMSClose" : "logout") == 1; }));
        QTRY_VERIFY(!SendActivity::isHeld(surem ? MessagingService::Surem : MessagingService::Xroshot)
                    && !SendActivity::isSending());
    }
};

QTEST_MAIN(TestSendThread)
#include "tst_send_thread.moc"

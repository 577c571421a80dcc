// The Xroshot send engine against the stand-in library, whose responses come
// from its own thread: batches and their texts, personalised texts and the
// cuts of every field, the stop after a refused callback number, refused and
// lost requests ending within their bounds, and responses that come after
// the send has ended.
#include "base/codepage.h"
#include "messaging/recipient_items.h"
#include "messaging/xroshot_send.h"
#include "standin_folder.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

using namespace quorvic;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(XroshotKind)

namespace {

QJsonObject serviceScript(const QJsonObject &extra = {})
{
    QJsonObject s{{"accounts", QJsonObject{{"kt_coop", "pw"}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        s.insert(it.key(), it.value());
    return s;
}

QList<Recipient> recipients(int n)
{
    QList<Recipient> out;
    for (int i = 1; i <= n; ++i)
        out << make_recipient(QStringLiteral("회원%1").arg(i),
                              QStringLiteral("010-2000-%1").arg(i, 4, 10, QLatin1Char('0')));
    return out;
}

// A short text "안내" to n members, batch by batch.
XroshotSendJob notice_job(int n, int batch)
{
    XroshotSendJob job;
    job.kind = XroshotKind::ShortText;
    job.batch = batch;
    job.recipients = recipients(n);
    job.text = QStringLiteral("안내");
    return job;
}

// What the engine showed.
struct Seen
{
    QStringList states;
    QStringList lines;
    QStringList log;
    int progress = 0;
    int pumps = 0;

    XroshotSendView view()
    {
        XroshotSendView v;
        v.state = [this](const QString &t) { states << t; };
        v.recipientLine = [this](const QString &t) { lines << t; };
        v.progress = [this](int p) { progress = p; };
        v.log = [this](const QString &t) { log << t; };
        v.pump = [this] { ++pumps; };
        return v;
    }
};

} // namespace

class TestXroshotSend : public QObject
{
    Q_OBJECT

    std::unique_ptr<qtest::StandinFolder> m_folder;

    QList<QJsonObject> submits() const { return m_folder->calls("xroshot", QStringLiteral("submit")); }

    // Logs in with the script, sends the job; returns whether the callback
    // number was refused.
    bool send(const QJsonObject &script, const XroshotSendJob &job, OutgoingMessage &message, Seen &seen,
              std::chrono::milliseconds wait = 5s)
    {
        [&] { QVERIFY(m_folder->setScript("xroshot", script)); }();
        XroshotClient client;
        XroshotResult login;
        [&] { QCOMPARE(client.login(QStringLiteral("kt_coop"), QStringLiteral("pw"), login), 0); }();
        client.ignoreResults();
        return send_xroshot_batches(client, job, message, seen.view(), wait);
    }

private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<qtest::StandinFolder>();
        QVERIFY(m_folder->isValid());
    }
    void cleanupTestCase() { m_folder.reset(); }

    // 450 recipients in batches of 200: requests of 200, 200 and 50, each
    // announced and logged, every recipient's name and number in its entry.
    void batches()
    {
        XroshotSendJob job;
        job.kind = XroshotKind::ShortText;
        job.batch = 200;
        job.recipients = recipients(450);
        job.callback = QStringLiteral("021234567");
        job.title = QStringLiteral("정기총회");
        job.text = QStringLiteral("총회 안내");
        OutgoingMessage message;
        Seen seen;
        QVERIFY(!send(serviceScript({{"delay_ms", 20}}), job, message, seen));

        const QList<QJsonObject> s = submits();
        QCOMPARE(s.size(), 3);
        const QList<int> counts{200, 200, 50};
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(s.at(r).value("count").toInt(), counts.at(r));
            const QJsonArray recipients = s.at(r).value("recipients").toArray();
            QCOMPARE(recipients.size(), counts.at(r));
            const int first = r * 200 + 1;
            QCOMPARE(recipients.first().toObject(),
                     (QJsonObject{{"name", QStringLiteral("회원%1").arg(first)},
                                  {"number", QStringLiteral("0102000%1").arg(first, 4, 10, QLatin1Char('0'))}}));
            QCOMPARE(s.at(r).value("content").toObject().value("text").toString(), QStringLiteral("총회 안내"));
            QCOMPARE(s.at(r).value("title").toString(), QStringLiteral("정기총회"));
            QCOMPARE(s.at(r).value("callback").toString(), QStringLiteral("021234567"));
            QCOMPARE(s.at(r).value("reservation").toString(), QString());
        }
        const QStringList announced{QStringLiteral("총 450 자료중 [1~200] 자료를 보내고 있습니다."),
                                    QStringLiteral("총 450 자료중 [201~400] 자료를 보내고 있습니다."),
                                    QStringLiteral("총 450 자료중 [401~450] 자료를 보내고 있습니다.")};
        QStringList batchStates;
        for (const QString &state : std::as_const(seen.states))
            if (state != QStringLiteral("전송 대기중 ..."))
                batchStates << state;
        QCOMPARE(batchStates, announced);
        QCOMPARE(seen.states.count(QStringLiteral("전송 대기중 ...")), 3);
        QCOMPARE(seen.lines.first(), job.recipients.at(0).item + QStringLiteral(" 외  ( 199 명)"));
        QCOMPARE(seen.lines.last(), job.recipients.at(400).item + QStringLiteral(" 외  ( 49 명)"));
        QCOMPARE(seen.progress, 450);
        QVERIFY(seen.pumps >= 6);
        QCOMPARE(seen.log, (QStringList{
                               QStringLiteral("전송:    200    성공: 000200 / 실패: 000000       ■ ") + seen.lines.at(0),
                               QStringLiteral("전송:    400    성공: 000400 / 실패: 000000       ■ ") + seen.lines.at(1),
                               QStringLiteral("전송:    450    성공: 000450 / 실패: 000000       ■ ") + seen.lines.at(2)}));
        QCOMPARE(message.requests, 3);
        QCOMPARE(message.responses, 3);
        QCOMPARE(message.successes, 450);
        QCOMPARE(message.failures, 0);
        QCOMPARE(message.done, 450);
        QCOMPARE(message.lastResultText, QStringLiteral("요청 3 처리 완료"));
        // Logged out at the end. "delivered" is journaled by the library's
        // own thread after the callback returned, so it may come after the
        // log-out.
        QStringList calls;
        for (const QJsonObject &call : m_folder->calls("xroshot"))
            if (call.value("fn").toString() != QStringLiteral("delivered"))
                calls << call.value("fn").toString();
        QCOMPARE(calls.last(), QStringLiteral("logout"));
    }

    // With batch 1 every recipient gets a text of his own, cut to the kind's
    // limit without splitting a Hangul syllable and trimmed; with a larger
    // batch everyone gets the page's text, cut the same way.
    void texts_data()
    {
        QTest::addColumn<XroshotKind>("kind");
        QTest::addColumn<int>("batch");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // per request
        // "{받는분}님 " is 9 bytes with a 3-syllable name: 81 bytes are left
        // of 90, and the 41st syllable would straddle the limit.
        const QString filler(600, u'가');
        QTest::newRow("short, personalised")
            << XroshotKind::ShortText << 1 << QStringLiteral("{받는분}님 ") + filler
            << QStringList{QStringLiteral("홍길동님 ") + QString(40, u'가'), QStringLiteral("김철수님 ") + QString(40, u'가')};
        QTest::newRow("long, personalised")
            << XroshotKind::LongText << 1 << QStringLiteral("{받는분}님 ") + QString(1200, u'가')
            << QStringList{QStringLiteral("홍길동님 ") + QString(995, u'가'), QStringLiteral("김철수님 ") + QString(995, u'가')};
        QTest::newRow("spoken, personalised")
            << XroshotKind::Spoken << 1 << QStringLiteral("  {받는분}님, 1번을 누르세요  ")
            << QStringList{QStringLiteral("홍길동님, 1번을 누르세요"), QStringLiteral("김철수님, 1번을 누르세요")};
        // A shared text isn't personalised or trimmed, only cut: "a" then
        // syllables, 89 bytes and no room for a 45th syllable.
        QTest::newRow("short, shared") << XroshotKind::ShortText << 200 << QStringLiteral("a") + filler
                                       << QStringList{QStringLiteral("a") + QString(44, u'가')};
        QTest::newRow("long, shared") << XroshotKind::LongText << 200 << QStringLiteral("a") + QString(1200, u'가')
                                      << QStringList{QStringLiteral("a") + QString(999, u'가')};
        QTest::newRow("spoken, shared") << XroshotKind::Spoken << 200 << QStringLiteral(" a") + filler
                                        << QStringList{QStringLiteral(" a") + QString(499, u'가')};
    }
    void texts()
    {
        QFETCH(XroshotKind, kind);
        QFETCH(int, batch);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        XroshotSendJob job;
        job.kind = kind;
        job.batch = batch;
        job.recipients
            = QList<Recipient>{make_recipient(QStringLiteral("홍길동"), QStringLiteral("010-1111-2222")),
                               make_recipient(QStringLiteral("김철수"), QStringLiteral("010-3333-4444"))};
        job.text = text;
        OutgoingMessage message;
        Seen seen;
        send(serviceScript(), job, message, seen);
        const QList<QJsonObject> s = submits();
        QCOMPARE(s.size(), expected.size());
        for (int i = 0; i < s.size(); ++i) {
            const QJsonObject content = s.at(i).value("content").toObject();
            QCOMPARE(content.value("text").toString(), expected.at(i));
            QCOMPARE(content.value("text_bytes").toInt(), cp949_length(expected.at(i)));
            QVERIFY(content.value("text_bytes").toInt() <= xroshot_text_limit(kind));
        }
        if (batch == 1) {
            QCOMPARE(seen.states, (QStringList{QStringLiteral("전송 대기중 ..."),
                                               QStringLiteral("총 2 자료중 1번째 자료를 보내고 있습니다."),
                                               QStringLiteral("전송 대기중 ..."),
                                               QStringLiteral("총 2 자료중 2번째 자료를 보내고 있습니다.")}));
            QCOMPARE(seen.lines, (QStringList{job.recipients.at(0).item, job.recipients.at(1).item}));
        }
    }

    // Fields wider than the records keep what fits, never half a character:
    // the title 67 bytes, a name 50, a number 30, the kept result text 119.
    void fieldsAreCut()
    {
        XroshotSendJob job;
        job.kind = XroshotKind::ShortText;
        job.batch = 5;
        job.title = QString(40, u'제');
        job.recipients
            = QList<Recipient>{{QString(30, u'이') + QStringLiteral(":") + QString(40, QLatin1Char('1')),
                                QString(30, u'이'), QString(40, QLatin1Char('1'))}};
        job.text = QStringLiteral("안내");
        OutgoingMessage message;
        Seen seen;
        const QString longText = QStringLiteral("처리결과") + QString(100, u'가');
        send(serviceScript({{"answers", QJsonObject{{"1", QJsonObject{{"code", 7}, {"text", longText}, {"failures", 0}}}}}}),
             job, message, seen);
        const QJsonObject s = submits().value(0);
        QCOMPARE(s.value("title").toString(), QString(33, u'제'));
        QCOMPARE(s.value("recipients").toArray().first().toObject(),
                 (QJsonObject{{"name", QString(25, u'이')}, {"number", QString(30, QLatin1Char('1'))}}));
        QCOMPARE(message.lastResultCode, 7);
        QCOMPARE(message.lastResultText, QStringLiteral("처리결과") + QString(55, u'가'));
        QCOMPARE(message.successes, 1);
    }

    // -1 with a text naming the callback number ends the send after that
    // request, the recipients not sent counted failed; -1 with another text
    // is counted and the send goes on.
    void minusOne_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("callback number") << QStringLiteral("등록되지 않은 회신번호입니다.") << true;
        QTest::newRow("other") << QStringLiteral("일시적인 오류") << false;
    }
    void minusOne()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        const XroshotSendJob job = notice_job(6, 2);
        OutgoingMessage message;
        Seen seen;
        const bool result = send(
            serviceScript({{"answers", QJsonObject{{"2", QJsonObject{{"code", -1}, {"text", text}}}}}}), job, message, seen);
        QCOMPARE(result, refused);
        QCOMPARE(submits().size(), refused ? 2 : 3);
        QCOMPARE(message.responses, refused ? 2 : 3);
        QCOMPARE(message.successes, refused ? 2 : 4);
        QCOMPARE(message.failures, refused ? 4 : 2);
        QCOMPARE(message.lastResultCode, refused ? -1 : 0);
        QCOMPARE(seen.log.contains(text), refused);
        if (refused) {
            QCOMPARE(seen.log.value(seen.log.size() - 2), text);
            QVERIFY2(seen.log.last().contains(QStringLiteral("보내지 않은 2 명은 전송실패로 셉니다")),
                     qPrintable(seen.log.last()));
        }
    }

    // A refused request is logged and not waited for; a lost response ends
    // the wait at its bound. Either way its recipients count as failed.
    void refusedAndLost_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("refused") << "refuse" << QStringLiteral("전송실패 : errer num [ 3005 ] : %1 외  ( 1 명)");
        QTest::newRow("lost") << "lose" << QStringLiteral("응답없음 : 1 초 동안 전송 결과가 오지 않았습니다 : %1 외  ( 1 명)");
    }
    void refusedAndLost()
    {
        QFETCH(QString, fault);
        QFETCH(QString, logLine);
        const XroshotSendJob job = notice_job(6, 2);
        OutgoingMessage message;
        Seen seen;
        QElapsedTimer timer;
        timer.start();
        send(serviceScript({{fault, QJsonArray{2}}}), job, message, seen, 1s);
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed < 4000, qPrintable(QString::number(elapsed)));
        if (fault == QLatin1String("lose"))
            QVERIFY(elapsed >= 990);
        QCOMPARE(submits().size(), 3);
        QCOMPARE(message.requests, 3);
        QCOMPARE(message.responses, 2);
        QCOMPARE(message.successes, 4);
        // The two recipients of the request are counted failed.
        QCOMPARE(message.failures, 2);
        QCOMPARE(message.done, 6);
        QVERIFY2(seen.log.contains(logLine.arg(job.recipients.at(2).item)), qPrintable(seen.log.join(u'\n')));
        QCOMPARE(seen.log.last(),
                 QStringLiteral("전송:      6    성공: 000004 / 실패: 000002       ■ %1 외  ( 1 명)")
                     .arg(job.recipients.at(4).item));
    }

    // A response may come before the hand-over returns.
    void responseBeforeSubmitReturns()
    {
        const XroshotSendJob job = notice_job(3, 1);
        OutgoingMessage message;
        Seen seen;
        send(serviceScript({{"before_return", QJsonArray{1, 2, 3}}}), job, message, seen, 2s);
        QCOMPARE(message.responses, 3);
        QCOMPARE(message.successes, 3);
        QVERIFY(!seen.log.join(u'\n').contains(QStringLiteral("응답없음")));
    }

    // A response that comes after the send has ended changes nothing: the
    // send's context is gone.
    void lateResponseDropped()
    {
        const XroshotSendJob job = notice_job(1, 1);
        OutgoingMessage message;
        Seen seen;
        send(serviceScript({{"delay_ms", 3000}}), job, message, seen, 1s);
        QCOMPARE(message.responses, 0);
        const OutgoingMessage after = message;
        QTRY_COMPARE_WITH_TIMEOUT(m_folder->calls("xroshot", QStringLiteral("delivered")).size(), 1, 8000);
        QCOMPARE(m_folder->calls("xroshot", QStringLiteral("delivered")).first().value("callback").toBool(), true);
        QCOMPARE(message.responses, after.responses);
        QCOMPARE(message.successes, after.successes);
    }
};

QTEST_GUILESS_MAIN(TestXroshotSend)
#include "tst_xroshot_send.moc"

#include "sound_desk.h"

#include "telephony/call_journal.h"
#include "telephony/outgoing_call.h"

#include <QHelpEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace quorvic;

namespace {

// WCAG's contrast ratio of two colours: 1 (the same) to 21 (black on white).
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// What a ring tells of its call when the call log can't take the call's row
// (a table being restored, the file that keeps such rows unwritable): one
// notice, true in what it says, standing clear of the caller's pop-up that
// the same ring shows (a user reads it without closing the pop-up first).
class TestRingNotices : public QObject
{
    Q_OBJECT
    qtest::SoundDesk m_desk;
    QString m_renamed; // the table taken away, back at the case's end

    void putBack()
    {
        if (!m_renamed.isEmpty())
            QVERIFY(m_desk.db.exec(QStringLiteral("RENAME TABLE %1_restoring TO %1").arg(m_renamed)));
        m_renamed.clear();
    }

private slots:
    void initTestCase() { m_desk.open(); }
    void cleanupTestCase() { m_desk.close(); }
    void init()
    {
        m_desk.ready();
        // No ring sound: its own notice is not what is looked at here.
        m_desk.state().cti.cti_connect_sound = 0;
        m_desk.state().cti.is_info_save = 1;
        CallJournalReplay::instance()->stop();
        QFile::remove(call_journal::path());
    }
    void cleanup()
    {
        m_desk.clear();
        putBack();
        CallJournalReplay::instance()->stop();
        QFile::remove(call_journal::path());
    }

    // The member's ring while a table is being restored, caller saving on:
    // with the member table away the caller is not looked up and the call
    // is kept to be written with its member, which the notice promises only
    // when the call was kept; with the file that keeps calls unwritable (a
    // link planted at its path) the one notice says the call is not logged,
    // why, and why its caller was not looked up, and promises nothing.
    void oneTrueNoticeClearOfThePopup_data()
    {
        QTest::addColumn<QString>("table");   // taken away
        QTest::addColumn<bool>("keepable");   // the file that keeps calls can be written
        QTest::addColumn<QString>("notice");  // the one notice shown
        QTest::addColumn<QString>("popup");   // the ring's pop-up
        QTest::addColumn<bool>("lookedUp");
        const QString member = QStringLiteral("frmCtiViewManinfo");
        const QString unknown = QStringLiteral("frmCtiViewNoManinfo");
        QTest::newRow("caller not looked up, call kept")
            << QStringLiteral("addr") << true << QStringLiteral("msgCallerNotLookedUp") << unknown << false;
        QTest::newRow("caller not looked up, call not kept")
            << QStringLiteral("addr") << false << QStringLiteral("msgCallNotLogged") << unknown << false;
        QTest::newRow("member's call not kept")
            << QStringLiteral("cti") << false << QStringLiteral("msgCallNotLogged") << member << true;
    }
    void oneTrueNoticeClearOfThePopup()
    {
        QFETCH(QString, table);
        QFETCH(bool, keepable);
        QFETCH(QString, notice);
        QFETCH(QString, popup);
        QFETCH(bool, lookedUp);
        QVERIFY(m_desk.db.exec(QStringLiteral("RENAME TABLE %1 TO %1_restoring").arg(table)));
        m_renamed = table;
        if (!keepable)
            QVERIFY(QFile::link(m_desk.home->filePath(QStringLiteral("nowhere/calls.jsonl")), call_journal::path()));

        const QString number = QStringLiteral("010)1234-5678");
        m_desk.ring(QStringLiteral("01012345678"));
        const QList<QWidget *> popups = qtest::visible_windows(popup.toLatin1().constData());
        QCOMPARE(popups.size(), 1);
        QTRY_VERIFY(m_desk.notice(notice.toLatin1().constData()));
        QMessageBox *box = m_desk.notice(notice.toLatin1().constData());

        // One notice.
        QStringList shown;
        for (QMessageBox *b : m_desk.w->findChildren<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly))
            if (b->isVisible())
                shown << b->objectName() + QStringLiteral(": ") + b->text();
        QVERIFY2(shown.size() == 1, qPrintable(shown.join(QStringLiteral("\n---\n"))));

        // True: the call kept and promised, or not logged and nothing promised.
        const QString text = box->text();
        QVERIFY2(text.contains(number), qPrintable(text));
        QCOMPARE(call_journal::entries().size(), keepable ? 1 : 0);
        QCOMPARE(text.contains(QStringLiteral("보관해 두었")), keepable);
        QCOMPARE(text.contains(QStringLiteral("기록합니다")), keepable);
        QCOMPARE(text.contains(QStringLiteral("기록하지 못했습니다")), !keepable);
        QCOMPARE(text.contains(QStringLiteral("발신자를 조회하지 못했습니다")), !lookedUp);

        // Where the pop-up does not hide it.
        QTRY_VERIFY2(!box->frameGeometry().intersects(popups.first()->frameGeometry()),
                     qPrintable(qtest::places(box, popups.first())));
    }

    // A member rings twice while the call table is away (being restored):
    // both calls are kept, and their wait is told once, in one notice that
    // names the table missing, and that one alone. The state line says it
    // too, cut to its width: its tip holds the whole text, readable (not in
    // the line's yellow on the tip's pale ground). A third ring's call is
    // counted in the notice while it is open. Once the table is back the
    // calls are written, once each, and the notice goes.
    void missingCallTableToldOnce()
    {
        const int rowsBefore = m_desk.db.value(QStringLiteral("SELECT COUNT(*) FROM cti")).toInt();
        QVERIFY(m_desk.db.exec(QStringLiteral("RENAME TABLE cti TO cti_restoring")));
        m_renamed = QStringLiteral("cti");
        QSignalSpy replays(CallJournalReplay::instance(), &CallJournalReplay::finished);

        m_desk.ring(QStringLiteral("01012345678"));
        qtest::close_caller_popups();
        m_desk.ring(QStringLiteral("01012345678"));
        QCOMPARE(call_journal::entries().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(m_desk.notice("msgCallsWaiting"), 30000);
        const QString text = m_desk.notice("msgCallsWaiting")->text();
        QVERIFY2(text.contains(QStringLiteral("통화 기록 테이블(cti)이 없습니다")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("고객 정보")), qPrintable(text));
        // Told once: replays that fail for the same reason tell nothing more.
        const qsizetype replaysAtNotice = replays.size();
        QTRY_VERIFY_WITH_TIMEOUT(replays.size() >= replaysAtNotice + 2, 30000);
        QVERIFY2(quorvic::dialogs::messages().size() == 1,
                 qPrintable(quorvic::dialogs::messages().join(QStringLiteral("\n---\n"))));

        // The state line's tip: its whole text, dark on the tip's ground.
        QLabel *line = m_desk.w->labState();
        QVERIFY2(line->text().contains(QStringLiteral("cti")), qPrintable(line->text()));
        const QPoint at = line->rect().center();
        QHelpEvent ask(QEvent::ToolTip, at, line->mapToGlobal(at));
        QApplication::sendEvent(line, &ask);
        QWidget *tip = nullptr;
        QTRY_VERIFY((tip = qtest::visible_windows("qtooltip_label").value(0)) != nullptr);
        auto *tipLabel = qobject_cast<QLabel *>(tip);
        QVERIFY(tipLabel);
        QCOMPARE(tipLabel->text(), line->text());
        tipLabel->ensurePolished();
        const QPalette colours = tipLabel->palette();
        const double ratio =
            contrast(colours.color(tipLabel->foregroundRole()), colours.color(tipLabel->backgroundRole()));
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3")
                                              .arg(colours.color(tipLabel->foregroundRole()).name(),
                                                   colours.color(tipLabel->backgroundRole()).name())
                                              .arg(ratio)));
        QToolTip::hideText();

        qtest::close_caller_popups();
        m_desk.ring(QStringLiteral("01012345678"));
        QTRY_VERIFY_WITH_TIMEOUT(m_desk.notice("msgCallsWaiting")
                                     && m_desk.notice("msgCallsWaiting")->text().contains(QStringLiteral("통화 3건")),
                                 30000);

        putBack();
        QTRY_VERIFY_WITH_TIMEOUT(call_journal::isEmpty(), 30000);
        QCOMPARE(m_desk.db.value(QStringLiteral("SELECT COUNT(*) FROM cti")).toInt(), rowsBefore + 3);
        QVERIFY(quorvic::dialogs::messages().size() == 1);
        QTRY_VERIFY(!m_desk.notice("msgCallsWaiting"));
    }

    // The road beside: a call dialled to the member while the member table
    // is away. Kept, the notice promises to write it with its member; not
    // kept either, nothing promises it: the state line says why it is not
    // logged, and why its party was not looked up.
    void outgoingCallPromisedOnlyWhenKept_data()
    {
        QTest::addColumn<bool>("keepable");
        QTest::newRow("call kept") << true;
        QTest::newRow("call not kept") << false;
    }
    void outgoingCallPromisedOnlyWhenKept()
    {
        QFETCH(bool, keepable);
        QVERIFY(m_desk.db.exec(QStringLiteral("RENAME TABLE addr TO addr_restoring")));
        m_renamed = QStringLiteral("addr");
        if (!keepable)
            QVERIFY(QFile::link(m_desk.home->filePath(QStringLiteral("nowhere/calls.jsonl")), call_journal::path()));

        QString error;
        QCOMPARE(start_outgoing_call(*m_desk.dm, m_desk.state(), m_desk.tel(), QStringLiteral("01012345678"), nullptr,
                                     &error),
                 keepable);
        QCOMPARE(call_journal::entries().size(), keepable ? 1 : 0);
        QStringList shown;
        for (QMessageBox *b : m_desk.w->findChildren<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly))
            if (b->isVisible())
                shown << b->objectName() + QStringLiteral(": ") + b->text();
        if (keepable) {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().startsWith(QStringLiteral("msgCallerNotLookedUp: ")), qPrintable(shown.first()));
            QVERIFY2(shown.first().contains(QStringLiteral("보관해 두었다가")), qPrintable(shown.first()));
        } else {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QStringLiteral("\n---\n"))));
            QVERIFY2(error.contains(QStringLiteral("남기지 못했습니다"))
                         && error.contains(QStringLiteral("발신자를 조회하지 못했습니다")),
                     qPrintable(error));
        }
    }
};

int main(int argc, char *argv[])
{
    return qtest::run_on_desk_screen<TestRingNotices>(argc, argv);
}

#include "tst_ring_notices.moc"

#include "sound_desk.h"

#include "telephony/call_journal.h"
#include "telephony/outgoing_call.h"

#include <QScopeGuard>

using namespace quorvic;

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

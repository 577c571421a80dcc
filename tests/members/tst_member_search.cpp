/*
 * Drives the member search dialog and the member list against a private database server, from Qt
 * Test data tables. One group of rows fills the dialog's named widgets, presses OK and compares
 * the condition text and ok flag the dialog builds; another group types text into the quick search
 * or the dialog and compares the names the list finds. useQuotingMode switches the server's global
 * sql_mode between its starting value and one with NO_BACKSLASH_ESCAPES, then reconnects the data
 * module so its session takes the change. initTestCase must run first: it records the starting
 * mode and adds the extra members, birthdays and a canary table that later checks rely on.
 */
#include "member_fixture.h"

#include "support/private_data_module.h"

#include "members/search_condition.h"
#include "members/windows/member_list.h"
#include "members/windows/member_search_dialog.h"
#include "support/screenshots.h"
#include "widgets/dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

using Inputs = QMap<QString, QString>;
// Lets QTest::addColumn<Inputs> and QFETCH carry the map from widget object name to the text or
// choice to set; without it the data tables could not hold this type.
Q_DECLARE_METATYPE(Inputs)

// The member search dialog: the condition its criteria make, the birthday
// check that keeps it open, and two criteria run through the member list;
// texts typed into it and into the quick search, on a server of this
// test's own whose quoting mode the test sets.
class TestMemberSearch : public QObject
{
    Q_OBJECT
    PrivateServer m_server;
    TempProgramFolder m_home;
    std::unique_ptr<DataModule> m_dm;
    QString m_defaultMode; // the server's sql_mode as it starts
    // -1 means no mode has been applied yet, so the first useQuotingMode call always reaches the
    // server; afterwards it holds 0 or 1 for the mode last applied.
    int m_noBackslashEscapes = -1;

    // Every session of the server from here on with or without
    // NO_BACKSLASH_ESCAPES, the data module's link made again as the
    // program's start makes it.
    void useQuotingMode(bool noBackslashEscapes)
    {
        // Skips the server round trip and reconnect when the asked mode is already in force; -1
        // never equals 0 or 1, so the first call always goes through.
        if (m_noBackslashEscapes == int(noBackslashEscapes))
            return;
        // Appends to the mode read at start, so every other flag the server began with stays; if
        // it started as A,B the new mode is A,B,NO_BACKSLASH_ESCAPES.
        const QString mode = noBackslashEscapes ? m_defaultMode + QStringLiteral(",NO_BACKSLASH_ESCAPES")
                                                : m_defaultMode;
        QVERIFY2(m_server.sql(QStringLiteral("SET GLOBAL sql_mode = '%1'").arg(mode)),
                 qPrintable(m_server.error()));
        // SET GLOBAL reaches only sessions opened after it, so the link is dropped and made anew;
        // otherwise the searches would keep the old quoting rules.
        m_dm->disconnectDatabase();
        QVERIFY(m_dm->connectDatabase(false));
        QSqlQuery q(m_dm->db());
        // Reads the new session's own mode back, which proves the reconnect picked the change up
        // before any search relies on it.
        QVERIFY(q.exec(QStringLiteral("SELECT @@SESSION.sql_mode")) && q.next());
        QCOMPARE(q.value(0).toString().contains(QLatin1String("NO_BACKSLASH_ESCAPES")), noBackslashEscapes);
        // Stored only after every check passed; a failed check returns early and leaves the old
        // value, so the next call tries the switch again.
        m_noBackslashEscapes = int(noBackslashEscapes);
    }

    // Keys rgSex and rgMask select the radio button named key_value, e.g. rgSex with "2" checks
    // rgSex_2; a key naming a combo box sets its text, and any other key must name a line edit,
    // else the key is reported as the failure message.
    static void fill(MemberSearchDialog &d, const Inputs &in)
    {
        for (auto it = in.begin(); it != in.end(); ++it) {
            if (it.key() == QLatin1String("rgSex") || it.key() == QLatin1String("rgMask")) {
                d.findChild<QRadioButton *>(it.key() + QLatin1Char('_') + it.value())->setChecked(true);
            } else if (auto *combo = d.findChild<QComboBox *>(it.key())) {
                combo->setCurrentText(it.value());
            } else {
                auto *edit = d.findChild<QLineEdit *>(it.key());
                QVERIFY2(edit, qPrintable(it.key()));
                edit->setText(it.value());
            }
        }
    }

private slots:
    void initTestCase()
    {
        QString error;
        m_dm = open_private_data_module(m_server, m_home, QStringLiteral("qsearch"),
                                        QStringLiteral("qsearch pw"), &error);
        QVERIFY2(m_dm, qPrintable(error));
        // Names with a backslash (one before a quote), with the character
        // the program escapes LIKE's wildcards with, and a table that a
        // text breaking out of its quotes would drop.
        QList<MemberRow> members = fixture_members();
        // The fourth field is matched against the session user's NAME in the own-rows cases: m11
        // and m12 share it with the user set there, m10 does not, so a backslash with own rows
        // finds the names of m11 and m12 but not m10's.
        members << MemberRow{"m10", "백\\슬래시", "", "이영희", "2팀", "", ""}
                << MemberRow{"m11", "끝\\", "", "김철수", "1팀", "", ""}
                << MemberRow{"m12", "따옴\\'표", "", "김철수", "2팀", "", ""}
                << MemberRow{"m13", "느낌!표", "", "이영희", "1팀", "", ""};
        QVERIFY2(insert_members(m_dm->db(), members, &error), qPrintable(error));
        // m01, m03 and m08 get the sex value that rgSex_2 stands for and one birthday, m02 and m05
        // the other; the one-row canary table is counted after each typed search to show no typed
        // statement ran.
        QVERIFY2(m_server.sql(QStringLiteral(
                         "UPDATE addr SET SEX = '여', BIRTHDAY = '1990-05-05' WHERE OID IN ('m01', 'm03', "
                         "'m08');"
                         "UPDATE addr SET SEX = '남', BIRTHDAY = '1980-01-01' WHERE OID IN ('m02', 'm05');"
                         "CREATE TABLE canary (ID INT PRIMARY KEY); INSERT INTO canary VALUES (1)")),
                 qPrintable(m_server.error()));
        // The starting mode must lack NO_BACKSLASH_ESCAPES, or both quoting modes would be the
        // same and half the typed-text rows would test nothing new.
        const QStringList mode = m_server.rows(QStringLiteral("SELECT @@GLOBAL.sql_mode"));
        QCOMPARE(mode.size(), 1);
        m_defaultMode = mode.first();
        QVERIFY(!m_defaultMode.contains(QLatin1String("NO_BACKSLASH_ESCAPES")));
        // Moves m_noBackslashEscapes from -1 to 0 with one reconnect, so later default-mode rows
        // skip the switch.
        useQuotingMode(false);
        m_dm->settings().user.WRITEOK = 1;
    }
    void cleanupTestCase() { m_dm.reset(); }
    // Runs before every test row; the message checks in condition and the typed-text test read
    // only what the dialogs helper gathered since this reset.
    void init() { dialogs::reset(); }

    void condition_data()
    {
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("condition");
        // No criteria at all: ok, with an empty condition.
        QTest::newRow("empty") << Inputs{} << true << QString();
        // The name is trimmed and upper-cased and wrapped in % signs, " abc " becoming '%ABC%',
        // and each criterion is joined with AND.
        QTest::newRow("name and sex")
                << Inputs{{"edName", " abc "}, {"rgSex", "2"}} << true
                << QStringLiteral("  UPPER(NAME) LIKE '%ABC%' ESCAPE '!'  AND  SEX = '여' ");
        QTest::newRow("quote") << Inputs{{"edName", "o'b\\"}} << true
                               << QStringLiteral("  UPPER(NAME) LIKE '%O\\'B\\\\%' ESCAPE '!'");
        // Digits typed in the phone field are searched in all five phone columns, joined with OR.
        QTest::newRow("phone four digits")
                << Inputs{{"edTel", "5678"}} << true
                << QStringLiteral("  ( HPHONE LIKE '%5678%' ESCAPE '!' OR TEL1 LIKE '%5678%' "
                                  "ESCAPE '!' OR TEL2 LIKE '%5678%' ESCAPE '!' OR TEL3 LIKE "
                                  "'%5678%' ESCAPE '!' OR FAX2 LIKE '%5678%' ESCAPE '!' ) ");
        // A start date later than the end date is swapped, giving the range 2000-01-01 to
        // 2000-12-31.
        QTest::newRow("birthday swapped") << Inputs{{"edBirthdays", "2000-12-31"}, {"edBirthdaye", "2000-01-01"}} << true
                                          << QStringLiteral("  ( BIRTHDAY >= '2000-01-01' AND BIRTHDAY <= '2000-12-31' ) ");
        // A birthday range needs both ends; one alone adds nothing and is still ok.
        QTest::newRow("one birthday only") << Inputs{{"edBirthdays", "2000-12-31"}} << true << QString();
        // Month 13, day 45 is no date: ok is false and the dialog stays open, yet the name
        // criterion was already built.
        QTest::newRow("invalid birthday")
                << Inputs{{"edName", "a"}, {"edBirthdays", "2000-13-45"}, {"edBirthdaye", "2001-01-01"}}
                << false << QStringLiteral("  UPPER(NAME) LIKE '%A%' ESCAPE '!'");
        // A registration start alone is enough for a lower bound.
        QTest::newRow("registration from") << Inputs{{"edWdates", "2026-01-01"}} << true
                                           << QStringLiteral("  WDATE >= '2026-01-01' ");
        // Nine characters are not a full date, so the registration criterion is dropped without an
        // error.
        QTest::newRow("registration 9 chars") << Inputs{{"edWdates", "2026-01-0"}} << true << QString();
        // 2026-02-31 does not exist, so only the end date's upper bound is kept, and ok stays
        // true.
        QTest::newRow("registration no date") << Inputs{{"edWdates", "2026-02-31"}, {"edWdatee", "2026-03-01"}} << true
                                              << QStringLiteral("  WDATE <= '2026-03-01' ");
        // rgMask_2 excludes rows whose SELEC holds the mark; the edit-date range follows it,
        // joined with AND.
        QTest::newRow("edit range and mask") << Inputs{{"edEdates", "2026-01-01"}, {"edEdatee", "2026-02-01"}, {"rgMask", "2"}}
                                             << true
                                             << QStringLiteral("  SELEC <> '☞'   AND  ( EDATE >= '2026-01-01' AND EDATE <= '2026-02-01' ) ");
    }
    void condition()
    {
        QFETCH(Inputs, inputs);
        QFETCH(bool, ok);
        QFETCH(QString, condition);
        MemberSearchDialog d;
        d.show();
        fill(d, inputs);
        // Queues the answer for the message box the bad-date row raises; rows without one never
        // use it.
        dialogs::set_next_answer(QMessageBox::Ok);
        d.findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
        QCOMPARE(d.condition().ok, ok);
        QCOMPARE(d.condition().text, condition);
        // A good condition closes the dialog, a bad date keeps it shown for correction.
        QCOMPARE(d.isVisible(), !ok);
        if (!ok)
            QCOMPARE(dialogs::last_message(), QStringLiteral("날짜(생일/출생일)에 오류가 있습니다. 확인해 주세요!"));
        // After a swap, the start field itself shows the earlier date too.
        if (inputs.contains(QStringLiteral("edBirthdays")) && ok && inputs.contains(QStringLiteral("edBirthdaye")))
            QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("edBirthdays"))->text(), QStringLiteral("2000-01-01"));
    }

    // A text typed into the quick search or the search dialog finds the
    // members whose names hold it, whatever the server's quoting mode: a
    // backslash is a character of the name (on a server with
    // NO_BACKSLASH_ESCAPES it escapes nothing), a quote too, and a '%' or
    // '_' typed keeps its meaning, also after the character the program
    // escapes them with. The same within the user's own rows, where the
    // condition is read for the scope. A text made to break out of its
    // quotes finds nothing and runs nothing.
    void typedTextFoundInEitherQuotingMode_data()
    {
        QTest::addColumn<bool>("noBackslashEscapes");
        // The row runs once through each entry point, so both must quote typed text the same way.
        QTest::addColumn<bool>("dialog"); // the search dialog, else the quick search
        QTest::addColumn<bool>("ownRows");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // This name comes from the fixture rows; the others are the rows initTestCase added.
        const QString brien = QStringLiteral("O'Brien\\Jr");
        const QString end = QStringLiteral("끝\\");
        const QString quote = QStringLiteral("따옴\\'표");
        const QString slash = QStringLiteral("백\\슬래시");
        const QString mark = QStringLiteral("느낌!표");
        struct Case
        {
            const char *name;
            bool ownRows;
            QString typed;
            QStringList names;
        };
        const QList<Case> cases{
                {"backslash", false, QStringLiteral("\\"), {brien, end, quote, slash}},
                {"backslash, own rows", true, QStringLiteral("\\"), {brien, end, quote}},
                {"quote and backslash", false, QStringLiteral("o'brien\\j"), {brien}},
                {"backslash before a quote", false, QStringLiteral("\\'"), {quote}},
                {"backslash before a quote, own rows", true, QStringLiteral("\\'"), {quote}},
                {"percent typed", false, QStringLiteral("o%\\"), {brien}},
                {"underscore typed", false, QStringLiteral("n_j"), {brien}},
                {"escaping character", false, QStringLiteral("!"), {mark}},
                {"escaping character before a percent", false, QStringLiteral("낌!%표"), {mark}},
                {"quote breaking out", false, QStringLiteral("' OR 1=1 -- "), {}},
                {"backslash and quote breaking out", false, QStringLiteral("\\' OR 1=1 #"), {}},
                {"backslash and quote breaking out, own rows", true, QStringLiteral("\\') OR (1=1 #"), {}},
                {"a statement of its own", false, QStringLiteral("\\'; DROP TABLE canary; -- "), {}},
        };
        // Mode is the outer loop, so 2 x 2 x 13 = 52 rows switch the quoting mode only once,
        // halfway through.
        for (const bool noBackslashEscapes : {false, true})
            for (const bool dialog : {false, true})
                for (const Case &c : cases)
                    QTest::addRow("%s, %s, %s", noBackslashEscapes ? "NO_BACKSLASH_ESCAPES" : "default mode",
                                  dialog ? "search dialog" : "quick search", c.name)
                            << noBackslashEscapes << dialog << c.ownRows << c.typed << c.names;
    }
    void typedTextFoundInEitherQuotingMode()
    {
        QFETCH(bool, noBackslashEscapes);
        QFETCH(bool, dialog);
        QFETCH(bool, ownRows);
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        useQuotingMode(noBackslashEscapes);
        SessionUser &user = m_dm->settings().user;
        user.AccessMode = ownRows ? AccessOwnRows : AccessAll;
        user.NAME = QStringLiteral("김철수");
        // Restores AccessAll on every exit, including a failed check's early return, so later rows
        // and tests start with all rows in scope.
        const auto allRows = qScopeGuard([&user] { user.AccessMode = AccessAll; });
        MemberList list;
        list.show();
        // The list searches once when shown; waiting for that search to end means the records
        // compared later come from the typed search.
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        if (dialog) {
            // Answers the search dialog when sbSeekviewClick opens it modally; any other window
            // that opens is left alone.
            ModalAnswerer answer([&typed](QWidget *w) {
                auto *d = qobject_cast<MemberSearchDialog *>(w);
                if (!d)
                    return;
                d->findChild<QLineEdit *>(QStringLiteral("edName"))->setText(typed);
                d->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
            });
            list.sbSeekviewClick();
        } else {
            auto *edName = list.findChild<QLineEdit *>(QStringLiteral("edName"));
            edName->setText(typed);
            // Return in the quick-search field starts the search.
            QTest::keyClick(edName, Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearching(), 30000);
        QStringList found = names_of(list.records());
        std::sort(found.begin(), found.end());
        std::sort(names.begin(), names.end());
        QCOMPARE(found, names);
        // No message box may appear: a typed text that broke the statement would surface there
        // rather than as a short result.
        QCOMPARE(dialogs::messages(), QStringList());
        // Still one row, so no typed statement dropped or emptied the canary table.
        QCOMPARE(m_server.rows(QStringLiteral("SELECT COUNT(*) FROM canary")),
                 QStringList{QStringLiteral("1")});
    }

    void enterMovesFocus()
    {
        MemberSearchDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto *name = d.findChild<QLineEdit *>(QStringLiteral("edName"));
        name->setFocus();
        // Return in the name field must move focus on and not accept the dialog.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(d.isVisible());
        QVERIFY(!name->hasFocus());
        QVERIFY(qtest::save_shot(&d, QStringLiteral("member_search_dialog.png")));
    }

    // Two criteria through the list: the dialog's condition with the scope.
    void twoCriteriaOnTheList()
    {
        m_dm->settings().user.AccessMode = AccessAll;
        MemberList list;
        list.show();
        ModalAnswerer answer([](QWidget *w) {
            auto *d = qobject_cast<MemberSearchDialog *>(w);
            if (!d)
                return;
            // Office text plus the rgSex_2 sex: two criteria combined in one search.
            d->findChild<QLineEdit *>(QStringLiteral("edOffice"))->setText(QStringLiteral("한빛"));
            d->findChild<QRadioButton *>(QStringLiteral("rgSex_2"))->setChecked(true);
            d->findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
        });
        list.sbSeekviewClick();
        QStringList names = names_of(list.records());
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QStringList{"Lee", "가나다", "나비"}));
        QVERIFY(frmSeekdata == nullptr);
        // Within the user's own rows only.
        m_dm->settings().user.AccessMode = AccessOwnRows;
        m_dm->settings().user.NAME = QStringLiteral("김철수");
        // The answerer is still alive, so the reopened dialog gets the same two criteria; only the
        // scope narrows, dropping Lee, whose owner is not the session user.
        list.sbSeekviewClick();
        names = names_of(list.records());
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QStringList{"가나다", "나비"}));
        m_dm->settings().user.AccessMode = AccessAll;
    }
};

QTEST_MAIN(TestMemberSearch)
#include "tst_member_search.moc"

/*
 * Tests the user administration window and its editor against a real database. Small helpers read
 * and write `userinfo` rows directly, bypassing the window, to seed users and check stored
 * columns. `login` runs the program's own `check_login` so the session holds what the program
 * would hold. Tests that drive the editor first call `startAppend` or `startEdit` on the window,
 * then build a `UserEditor` on it, type values and call `bcmdSaveClick`; modal paths are answered
 * by a `ModalAnswerer` callback. The database persists across test functions: `initTestCase` adds
 * two teams and a second administrator "Admin", `search` adds its users once, and tests that
 * delete "admin" or change its password put the row back because later tests log in with the
 * default one.
 */
#include "support/screenshots.h"
#include "support/dm_fixture.h"
#include "data/data_module.h"
#include "admin/user_admin_window.h"
#include "admin/user_editor.h"
#include "base/clock.h"
#include "widgets/data_grid.h"
#include "widgets/dialogs.h"
#include "widgets/field_editors.h"
#include "data/login.h"
#include "shell/main_menu_actions.h"
#include "support/widget_lookup.h"
#include "data/record_set.h"
#include "admin/user_admin.h"

#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace quorvic;
using namespace qtest;

// The user administration against the real database: new users with their
// defaults and hashed passwords, the entry rules, duplicates, deleting the
// administrator, rights, and the session following one's own row.
class TestUserAdmin : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    TempProgramFolder m_home;
    // The data module is opened once over the temporary program folder and the test database, and
    // its settings hold the session user that each test's `login` rewrites.
    qtest::ConnectedDataModule m_dm;

    // Returns every column of the user's row as text, keyed by the upper-cased field name so
    // lookups don't depend on the case the server reports; an empty map means no such user, which
    // `deleting` and `search` use as "not yet seeded".
    QMap<QString, QString> row(const QString &userId)
    {
        QMap<QString, QString> out;
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("SELECT * FROM userinfo WHERE USERID = ?"));
        q.addBindValue(userId);
        if (q.exec() && q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out.insert(q.record().fieldName(i).toUpper(), q.value(i).toString());
        return out;
    }

    // Returns -1 when the query fails, so a broken count fails the comparison instead of matching
    // a real number.
    int userCount()
    {
        QSqlQuery q(m_db.db());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM userinfo")) && q.next() ? q.value(0).toInt() : -1;
    }

    // Builds one `INSERT` with `OID` "oid_" plus the ID, a hashed password and the extra columns;
    // `QMap` iterates in key order, and names and values are appended in the same loop so they
    // stay paired, and every value is bound, so quotes in names need no escaping.
    void addUser(const QString &id, const QString &password, const QMap<QString, QString> &cols)
    {
        QStringList names{QStringLiteral("OID"), QStringLiteral("USERID"), QStringLiteral("USERPWD")};
        QVariantList values{QStringLiteral("oid_") + id, id, hash_password(password)};
        for (auto it = cols.begin(); it != cols.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        QSqlQuery q(m_db.db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO userinfo (%1) VALUES (%2)")
                              .arg(names.join(QLatin1Char(',')),
                                   QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')))));
        for (const QVariant &v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Adds a team row to `items`, keyed "team_" plus the sort number; the team names added here
    // later appear in the team lists that `search` checks.
    void addTeam(const QString &team, int sortNo)
    {
        QSqlQuery q(m_db.db());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO items (OID, ITEMOID, DOC, SORTNO) VALUES (?, 10, ?, ?)")));
        q.addBindValue(QStringLiteral("team_%1").arg(sortNo));
        q.addBindValue(team);
        q.addBindValue(sortNo);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Logs in for real, as the program does.
    void login(const QString &id, const QString &password)
    {
        // Resets the settings to defaults first, so rights a previous test lowered (`DELETEOK` 0,
        // `WRITEOK` 0) don't carry into the next login.
        m_dm->settings() = ProgramSettings();
        QVERIFY(check_login(id, password, m_dm->settings()));
        m_dm->settings().user.loggedIn = true;
    }

    // Types a value into a field the way a user does (Korean arrives
    // committed by the input method).
    static void type(QWidget *editor, const char *name, const QString &text)
    {
        // Select-all plus Delete empties the field the way a user would; the text then arrives as
        // a committed input-method string, the way Hangul reaches a line edit.
        auto *e = child<QLineEdit>(editor, name);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QInputMethodEvent im;
        im.setCommitString(text);
        QCoreApplication::sendEvent(e, &im);
    }

    // Fills the editor of a new row and saves; true when it closed stored.
    bool createUser(UserAdminWindow &admin, const QString &id, const QString &name, const QString &password,
                    QString *message = nullptr)
    {
        // Returns false without opening an editor when the window refuses to append.
        if (!admin.startAppend())
            return false;
        UserEditor editor(&admin);
        editor.show();
        type(&editor, "dbeId", id);
        type(&editor, "dbePwd", password);
        type(&editor, "dbeName", name);
        // The dialog record is cleared just before saving, so the captured message is only the
        // save's own.
        dialogs::reset();
        const bool ok = editor.bcmdSaveClick();
        if (message)
            *message = dialogs::last_message();
        // A refused save leaves the editor open; rejecting it takes the window out of editing,
        // which `entryRules` checks with `isEditing`.
        if (!ok)
            editor.reject();
        return ok;
    }

private slots:
    // "Admin" differs from "admin" only in case; it is set up with the team 영업팀 and scope 2, which
    // later tests rely on for the non-"admin" administrator's limits.
    void initTestCase()
    {
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        addTeam(QStringLiteral("영업팀"), 2);
        addTeam(QStringLiteral("관리팀"), 3);
        addUser(QStringLiteral("Admin"), QStringLiteral("second"),
                {{QStringLiteral("NAME"), QStringLiteral("부관리자")},
                 {QStringLiteral("SOSOCK"), QStringLiteral("영업팀")},
                 {QStringLiteral("ACCESSMOD"), QStringLiteral("2")}});
    }
    // Clears any fixed clock and closes the data module after the last test.
    void cleanupTestCase()
    {
        Clock::clearOverride();
        m_dm.close();
    }
    void init() { dialogs::reset(); }

    // "admin" gives new users the scope of all rows and no team; another
    // administrator ID gives own rows and his own team. Every new row starts
    // with all rights but the administrator's, the share flags and today's
    // dates, and holds a hash with which the user then logs in.
    void newUserDefaults_data()
    {
        // The scope expected is a stored string ("0" all rows, "1" own rows); `scopeChoices`
        // counts the scope radio buttons the creator is offered: 3 for "admin", 2 for "Admin".
        QTest::addColumn<QString>("creator");
        QTest::addColumn<QString>("creatorPwd");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("team");
        QTest::addColumn<int>("scopeChoices");
        QTest::newRow("by admin") << "admin" << "quillmop" << "kim01" << "김철수" << "0" << "" << 3;
        QTest::newRow("by Admin") << "Admin" << "second" << "lee01" << "이영희" << "1" << "영업팀" << 2;
    }
    void newUserDefaults()
    {
        QFETCH(QString, creator);
        QFETCH(QString, creatorPwd);
        QFETCH(QString, id);
        QFETCH(QString, name);
        // The fixed clock makes the expected dates and key exact: 2026-05-06 10:11:12 gives
        // `WDATE` and `EDATE` "2026-05-06" and an `OID` starting "260506:101112:".
        Clock::setOverride(QDateTime(QDate(2026, 5, 6), QTime(10, 11, 12)));
        login(creator, creatorPwd);
        UserAdminWindow admin;
        admin.show();
        QVERIFY(admin.startAppend());
        {
            UserEditor editor(&admin);
            editor.show();
            auto *scope = child<FieldRadioGroup>(&editor, "dbrbAccessmod");
            QTEST(int(scope->findChildren<QRadioButton *>().size()), "scopeChoices");
            // Only "admin" may grant the administrator right.
            QCOMPARE(child<QWidget>(&editor, "dbcbDuty")->isVisible(), creator == QLatin1String("admin"));
            QVERIFY(!child<QLineEdit>(&editor, "dbeId")->isReadOnly());
            type(&editor, "dbeId", id.toUpper()); // IDs are lower case, like the login dialog's
            type(&editor, "dbePwd", QStringLiteral("Pass1234"));
            type(&editor, "dbeName", name);
            // Pressing Return formats the mobile number: "01012345678" becomes "010)1234-5678"
            // while still in the editor.
            type(&editor, "dbeHphone", QStringLiteral("01012345678"));
            QTest::keyClick(child<QLineEdit>(&editor, "dbeHphone"), Qt::Key_Return);
            QCOMPARE(child<QLineEdit>(&editor, "dbeHphone")->text(), QStringLiteral("010)1234-5678"));
            type(&editor, "dbeTel", QStringLiteral("0212345678")); // left as typed until the save
            QVERIFY(editor.bcmdSaveClick());
        }
        const auto r = row(id);
        QVERIFY(!r.isEmpty());
        QTEST(r.value("ACCESSMOD"), "scope");
        QTEST(r.value("SOSOCK"), "team");
        QCOMPARE(r.value("READOK"), QStringLiteral("T"));
        QCOMPARE(r.value("WRITEOK"), QStringLiteral("T"));
        QCOMPARE(r.value("DELETEOK"), QStringLiteral("T"));
        QCOMPARE(r.value("DUTY"), QStringLiteral("F"));
        QCOMPARE(r.value("MYDATA"), QStringLiteral("F"));
        QCOMPARE(r.value("DDNAME"), name);
        QCOMPARE(r.value("SHARE"), QStringLiteral("11111111111111111111"));
        QCOMPARE(r.value("WDATE"), QStringLiteral("2026-05-06"));
        QCOMPARE(r.value("EDATE"), QStringLiteral("2026-05-06"));
        QVERIFY(r.value("OID").startsWith(QLatin1String("260506:101112:")));
        QCOMPARE(r.value("HPHONE"), QStringLiteral("010)1234-5678"));
        // The office number is formatted only at save: "0212345678" with its two-digit area code
        // is stored as "  02)1234-5678", padded with two leading spaces.
        QCOMPARE(r.value("TEL1"), QStringLiteral("  02)1234-5678"));
        // The stored password must be a hash and must not contain the lower-cased plain text.
        QVERIFY2(is_password_hash(r.value("USERPWD")), qPrintable(r.value("USERPWD")));
        QVERIFY(!r.value("USERPWD").contains(QLatin1String("pass1234")));
        Clock::clearOverride();

        // The new user logs in with the password as the login dialog passes it.
        ProgramSettings s;
        // The password was typed as "Pass1234" but logs in only as "pass1234": the saved hash is
        // of the lower-cased text, so the mixed-case form is refused below.
        QVERIFY(check_login(id, QStringLiteral("pass1234"), s));
        QTEST(QString::number(s.user.AccessMode), "scope");
        QCOMPARE(s.user.DUTY, 0);
        QCOMPARE(s.user.WRITEOK, 1);
        QVERIFY(!check_login(id, QStringLiteral("Pass1234"), s));
        // The list shows the new user.
        QVERIFY(admin.fqrUser()->locate(QStringLiteral("USERID"), id));
    }

    // The entry rules, checked before anything is written.
    void entryRules_data()
    {
        // Each row either names the one message the save must show or, when empty, expects the
        // user to be stored; three ASCII letters are refused as a name while two Hangul syllables
        // pass, so the name rule is not a plain character count.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString shortId = QStringLiteral("사용자 아이디는 4자리 이상, 반드시 입력되어야 합니다.");
        const QString shortName = QStringLiteral("사용자 이름을 입력해 주세요. (한글3자리 이상)");
        const QString shortPwd = QStringLiteral("비밀번호는 4자리 이상, 반드시 입력되어야 합니다.");
        const QString dup = QStringLiteral("같은 이름의 아이디 또는 사용자 이름이 이미 있습니다. \r\n확인 후 다시 입력해주세요 !");
        QTest::newRow("id of 3") << "abc" << "홍길동" << "pass" << shortId;
        QTest::newRow("name of 3 bytes") << "abcd" << "abc" << "pass" << shortName;
        QTest::newRow("one syllable") << "abcd" << "홍" << "pass" << shortName;
        QTest::newRow("no password") << "abcd" << "홍길동" << "" << shortPwd;
        QTest::newRow("password of 3") << "abcd" << "홍길동" << "abc" << shortPwd;
        // "admin" is a taken ID and 부관리자 is the name of "Admin", so both duplicate checks are
        // covered, one by ID and one by name.
        QTest::newRow("taken id") << "admin" << "다른사람" << "pass" << dup;
        QTest::newRow("taken name, other id") << "zzzz1" << "부관리자" << "pass" << dup;
        // An ID and name with single quotes must be stored as typed.
        QTest::newRow("quote in name") << "q'1x" << "O'Neil" << "pass" << QString();
        QTest::newRow("two syllables") << "abcd" << "홍길" << "pass" << QString();
    }
    // The row count must grow by exactly one only when the save succeeds; the stored user is
    // deleted again so the next data row starts from the same count and with its ID free.
    void entryRules()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        login(QStringLiteral("admin"), QStringLiteral("quillmop"));
        UserAdminWindow admin;
        admin.show();
        const int before = userCount();
        QString shown;
        const bool stored = createUser(admin, id, name, password, &shown);
        QCOMPARE(stored, message.isEmpty());
        QCOMPARE(shown, message);
        QCOMPARE(userCount(), before + (stored ? 1 : 0));
        QVERIFY(!admin.fqrUser()->isEditing());
        if (stored) {
            QCOMPARE(row(id).value("NAME"), name);
            QSqlQuery q(m_db.db());
            q.prepare(QStringLiteral("DELETE FROM userinfo WHERE USERID = ?"));
            q.addBindValue(id);
            QVERIFY(q.exec());
        }
    }

    // An existing user: ID and name stay, an empty password keeps the stored
    // one, a typed one replaces it with a new hash; ticking the
    // administrator right stores WRITEOK "T".
    void editExisting()
    {
        // `park1` starts with `WRITEOK` "F", so a stored "T" after ticking the administrator right
        // shows the save set it.
        addUser(QStringLiteral("park1"), QStringLiteral("oldpass"),
                {{QStringLiteral("NAME"), QStringLiteral("박민수")}, {QStringLiteral("WRITEOK"), QStringLiteral("F")}});
        login(QStringLiteral("admin"), QStringLiteral("quillmop"));
        UserAdminWindow admin;
        admin.show();
        QVERIFY(admin.fqrUser()->locate(QStringLiteral("USERID"), QStringLiteral("park1")));
        const QString oldHash = row(QStringLiteral("park1")).value("USERPWD");
        {
            QVERIFY(admin.startEdit());
            UserEditor editor(&admin);
            editor.show();
            QVERIFY(child<QLineEdit>(&editor, "dbeId")->isReadOnly());
            QVERIFY(child<QLineEdit>(&editor, "dbeName")->isReadOnly());
            QCOMPARE(child<QLineEdit>(&editor, "dbePwd")->text(), QString()); // never shown
            // While an existing row is being edited the close button stays disabled and only save
            // is offered.
            QVERIFY(!child<QPushButton>(&editor, "bcmdClose")->isEnabled());
            QVERIFY(child<QPushButton>(&editor, "bcmdSave")->isEnabled());
            child<QCheckBox>(&editor, "dbcbDuty")->setChecked(true);
            type(&editor, "dbeKphone", QStringLiteral("301"));
            QVERIFY(editor.bcmdSaveClick());
        }
        auto r = row(QStringLiteral("park1"));
        QCOMPARE(r.value("USERPWD"), oldHash);
        QCOMPARE(r.value("DUTY"), QStringLiteral("T"));
        QCOMPARE(r.value("WRITEOK"), QStringLiteral("T"));
        QCOMPARE(r.value("KPHONE"), QStringLiteral("301"));
        QCOMPARE(r.value("DDNAME"), QStringLiteral("박민수"));

        {
            QVERIFY(admin.startEdit());
            UserEditor editor(&admin);
            editor.show();
            // The second edit sets a new password; its hash must differ from the old one, and the
            // lower-cased form must log in while the old password no longer does.
            type(&editor, "dbePwd", QStringLiteral("NEWPASS"));
            QVERIFY(editor.bcmdSaveClick());
        }
        r = row(QStringLiteral("park1"));
        QVERIFY(r.value("USERPWD") != oldHash);
        ProgramSettings s;
        QVERIFY(check_login(QStringLiteral("park1"), QStringLiteral("newpass"), s));
        QVERIFY(!check_login(QStringLiteral("park1"), QStringLiteral("oldpass"), s));

        // Closing the editor without saving stores nothing.
        {
            QVERIFY(admin.startEdit());
            UserEditor editor(&admin);
            editor.show();
            type(&editor, "dbeKphone", QStringLiteral("999"));
            // Rejecting the editor must leave `KPHONE` at the value of the last save, "301", and
            // take the window out of editing.
            editor.reject();
        }
        QVERIFY(!admin.fqrUser()->isEditing());
        QCOMPARE(row(QStringLiteral("park1")).value("KPHONE"), QStringLiteral("301"));
    }

    // The account "admin" (in any case) is deleted only under MASTER; other
    // users after the question; not at all without the delete right.
    void deleting_data()
    {
        // `args` are the window's start arguments; a second argument "master" is what permits
        // deleting "admin" and shows the key column.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("deleteok");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("message");
        const QStringList plain{QStringLiteral("quorvic")};
        const QStringList master{QStringLiteral("quorvic"), QStringLiteral("master")};
        const QString refused = QStringLiteral("관리자 ID는 삭제 할 수 없습니다");
        QTest::newRow("admin refused") << "admin" << plain << 1 << false << refused;
        QTest::newRow("Admin refused") << "Admin" << plain << 1 << false << refused;
        QTest::newRow("admin under MASTER") << "admin" << master << 1 << true << QString();
        QTest::newRow("user") << "del01" << plain << 1 << true << QString();
        QTest::newRow("no delete right") << "del02" << plain << 0 << false << QStringLiteral("자료를 삭제할 권한이 없습니다.");
    }
    void deleting()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, args);
        QFETCH(int, deleteok);
        QFETCH(bool, deleted);
        QFETCH(QString, message);
        // "admin" and "Admin" already exist; any other target is created just for this row.
        const bool seeded = !row(target).isEmpty();
        if (!seeded)
            addUser(target, QStringLiteral("pass"), {{QStringLiteral("NAME"), QStringLiteral("삭제할 ") + target}});
        login(QStringLiteral("admin"), QStringLiteral("quillmop"));
        m_dm->settings().user.DELETEOK = deleteok;
        // `DELETEOK` is set after `login`, so only the session right changes while the stored row
        // keeps its own value.
        UserAdminWindow admin(nullptr, args);
        admin.show();
        // The key column shows only under MASTER.
        QCOMPARE(admin.rdgUser()->isColumnHidden(0), args.size() < 2);
        QVERIFY(admin.fqrUser()->locate(QStringLiteral("USERID"), target));
        const QMap<QString, QString> saved = row(target);
        // The answer is queued before the click because the delete question is modal; "Yes" lets
        // the deletion go ahead wherever it is allowed.
        dialogs::set_next_answer(QMessageBox::Yes);
        admin.bcmdDeleteClick();
        QCOMPARE(row(target).isEmpty(), deleted);
        if (!message.isEmpty())
            QVERIFY2(dialogs::messages().contains(message), qPrintable(dialogs::messages().join('|')));
        // The deleted "admin" row is reinserted from the columns read before the deletion, all
        // bound as text, because later tests log in as "admin".
        if (deleted && target == QLatin1String("admin")) {
            // Put the administrator back for the other tests.
            QStringList cols = saved.keys();
            QSqlQuery q(m_db.db());
            QStringList marks(cols.size(), QStringLiteral("?"));
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO userinfo (%1) VALUES (%2)").arg(cols.join(','), marks.join(','))));
            for (const QString &c : cols)
                q.addBindValue(saved.value(c));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }

    // Without the write right no user is added or changed.
    void noWriteRight()
    {
        login(QStringLiteral("admin"), QStringLiteral("quillmop"));
        // Only the session's write right is removed; both `startAppend` and `startEdit` must
        // refuse, the first with the message checked, and no row is added.
        m_dm->settings().user.WRITEOK = 0;
        UserAdminWindow admin;
        admin.show();
        const int before = userCount();
        QVERIFY(!admin.startAppend());
        QCOMPARE(dialogs::last_message(), QStringLiteral("자료를 추가할 권한이 없습니다."));
        QVERIFY(!admin.startEdit());
        QCOMPARE(userCount(), before);
    }

    // The search: exactly the ID or name, and the team when chosen; a user
    // other than "admin" sees only his own team.
    void search_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("team");
        QTest::addColumn<QStringList>("ids");
        // A name "kim" matches the users named exactly "kim" (kim2, kim3) but not "kimchi", so the
        // search is exact; "ki%" and the quoted text find nothing, so neither a wildcard nor a
        // quote reaches the query as SQL.
        QTest::newRow("name kim") << "admin" << "kim" << "" << QStringList{"kim2", "kim3"};
        QTest::newRow("id kim2") << "admin" << "kim2" << "" << QStringList{"kim2"};
        QTest::newRow("kim in team") << "admin" << "kim" << "관리팀" << QStringList{"kim3"};
        QTest::newRow("team only") << "admin" << "" << "관리팀" << QStringList{"kim3", "kim4"};
        QTest::newRow("no LIKE") << "admin" << "ki%" << "" << QStringList{};
        QTest::newRow("quote") << "admin" << "x' OR 'a'='a" << "" << QStringList{};
        // "Admin" belongs to 영업팀, so the same "kim" search returns only kim2.
        QTest::newRow("Admin's team") << "Admin" << "kim" << "" << QStringList{"kim2"};
    }
    void search()
    {
        QFETCH(QString, login);
        QFETCH(QString, text);
        QFETCH(QString, team);
        QFETCH(QStringList, ids);
        // The three users are added on the first data row only and stay for the rest of the run.
        if (row(QStringLiteral("kim2")).isEmpty()) {
            addUser(QStringLiteral("kim2"), QStringLiteral("pass"),
                    {{QStringLiteral("NAME"), QStringLiteral("kim")}, {QStringLiteral("SOSOCK"), QStringLiteral("영업팀")}});
            addUser(QStringLiteral("kim3"), QStringLiteral("pass"),
                    {{QStringLiteral("NAME"), QStringLiteral("kim")}, {QStringLiteral("SOSOCK"), QStringLiteral("관리팀")}});
            addUser(QStringLiteral("kim4"), QStringLiteral("pass"),
                    {{QStringLiteral("NAME"), QStringLiteral("kimchi")}, {QStringLiteral("SOSOCK"), QStringLiteral("관리팀")}});
        }
        // The column named `login` hides the member function, hence `this->`.
        this->login(login, login == QLatin1String("admin") ? QStringLiteral("quillmop") : QStringLiteral("second"));
        UserAdminWindow admin;
        admin.show();
        auto *cbSosock = child<QComboBox>(&admin, "cbSosock");
        // Only "admin" may choose a team; its list starts with an empty entry used for "any team",
        // while other users see their own team fixed.
        QCOMPARE(cbSosock->isEnabled(), login == QLatin1String("admin"));
        if (cbSosock->isEnabled()) {
            QCOMPARE(cbSosock->itemText(0), QString());
            QVERIFY(cbSosock->findText(QStringLiteral("관리팀")) > 0);
        } else {
            QCOMPARE(cbSosock->currentText(), QStringLiteral("영업팀"));
        }
        auto *edName = child<QLineEdit>(&admin, "edName");
        edName->setText(text);
        if (cbSosock->isEnabled())
            cbSosock->setCurrentText(team);
        QVERIFY(admin.runQuery());
        QStringList found;
        RecordSet *rs = admin.fqrUser();
        // The found IDs are sorted before comparing, so the test doesn't depend on the query's row
        // order.
        for (int i = 0; i < rs->rowCount(); ++i)
            found << rs->value(i, rs->fieldIndex(QStringLiteral("USERID"))).toString();
        found.sort();
        QCOMPARE(found, ids);
    }

    // Saving one's own row changes the session at once: rights and scope
    // follow the row, and a new password is the session's (and the saved
    // login's) from now on.
    void ownRowRefreshesSession()
    {
        login(QStringLiteral("admin"), QStringLiteral("quillmop"));
        QCOMPARE(m_dm->settings().user.DELETEOK, 1);
        QCOMPARE(m_dm->settings().user.HIDDENSHOW, 0);
        // Turning on the saved login makes the save write the new password to the settings file,
        // read back below.
        m_dm->settings().show_save_pwd = 1;
        UserAdminWindow admin;
        admin.show();
        QVERIFY(admin.fqrUser()->locate(QStringLiteral("USERID"), QStringLiteral("admin")));
        {
            QVERIFY(admin.startEdit());
            UserEditor editor(&admin);
            editor.show();
            // "admin" keeps the administrator right.
            auto *duty = child<QCheckBox>(&editor, "dbcbDuty");
            QVERIFY(duty->isChecked());
            QVERIFY(!duty->isEnabled());
            child<QCheckBox>(&editor, "dbcbDelete")->setChecked(false);
            child<QCheckBox>(&editor, "dcbHiddenshow")->setChecked(true);
            auto *scope = child<FieldRadioGroup>(&editor, "dbrbAccessmod");
            // The third radio button is the team-rows scope, stored as `AccessMode` 2 in the
            // session below.
            scope->findChildren<QRadioButton *>().at(2)->click(); // team rows
            type(&editor, "dbePwd", QStringLiteral("newadmin"));
            QVERIFY(editor.bcmdSaveClick());
        }
        const SessionUser &u = m_dm->settings().user;
        QCOMPARE(u.DELETEOK, 0);
        QCOMPARE(u.HIDDENSHOW, 1);
        QCOMPARE(u.AccessMode, 2);
        QCOMPARE(u.DUTY, 1);
        // The session keeps the password as plain text, while the database holds its hash.
        QCOMPARE(u.USERPWD, QStringLiteral("newadmin"));
        QVERIFY(u.loggedIn);
        // The saved login follows the new password.
        ProgramSettings fromFile;
        load_program_settings(fromFile);
        QCOMPARE(fromFile.user.USERPWD, QStringLiteral("newadmin"));

        // Again without a password: the session is refreshed with the one it holds.
        {
            QVERIFY(admin.fqrUser()->locate(QStringLiteral("USERID"), QStringLiteral("admin")));
            QVERIFY(admin.startEdit());
            UserEditor editor(&admin);
            editor.show();
            child<QCheckBox>(&editor, "dbcbDelete")->setChecked(true);
            QVERIFY(editor.bcmdSaveClick());
        }
        QCOMPARE(m_dm->settings().user.DELETEOK, 1);
        QVERIFY(stored_password_matches(m_db.db(), QStringLiteral("admin"), QStringLiteral("newadmin")));

        // Put the default password back for the other tests.
        QSqlQuery q(m_db.db());
        // Restores the default administrator password, scope "0" and `HIDDENSHOW` "F"; `DELETEOK`
        // is already back to "T" from the second save.
        QVERIFY(q.prepare(QStringLiteral("UPDATE userinfo SET USERPWD = ?, ACCESSMOD = '0', HIDDENSHOW = 'F' WHERE USERID = 'admin'")));
        q.addBindValue(hash_password(QStringLiteral("quillmop")));
        QVERIFY(q.exec());
    }

    // Another administrator ID editing his own row cannot change his team,
    // scope or rights.
    void ownRowOfOtherAdministrator()
    {
        login(QStringLiteral("Admin"), QStringLiteral("second"));
        UserAdminWindow admin;
        admin.show();
        QVERIFY(admin.fqrUser()->locate(QStringLiteral("USERID"), QStringLiteral("Admin")));
        QVERIFY(admin.startEdit());
        UserEditor editor(&admin);
        editor.show();
        QVERIFY(!child<QWidget>(&editor, "dbcbDuty")->isVisible());
        // The delete right is read-only for "Admin" editing its own row: a real mouse click must
        // leave it checked.
        auto *del = child<FieldCheckBox>(&editor, "dbcbDelete");
        QVERIFY(del->isReadOnly());
        QTest::mouseClick(del, Qt::LeftButton);
        QVERIFY(del->isChecked());
        QVERIFY(child<FieldComboBox>(&editor, "dbcSosock")->isReadOnly());
        QVERIFY(child<FieldRadioGroup>(&editor, "dbrbAccessmod")->isReadOnly());
        // The team list is kept by "admin" only.
        editor.labSosockClick();
        QCOMPARE(dialogs::last_message(), QStringLiteral("[소속] 관리는 최고관리자 <admin>만 할 수 있습니다."));
        editor.reject();
    }

    // "admin" keeps the team list through the label: the category editor
    // opens and the editor's list shows the new team afterwards.
    void teamListByAdmin()
    {
        login(QStringLiteral("admin"), QStringLiteral("quillmop"));
        UserAdminWindow admin;
        admin.show();
        QVERIFY(admin.startAppend());
        UserEditor editor(&admin);
        editor.show();
        bool seen = false;
        // The callback sees each window that becomes active; it acts only on the first
        // `frmGetgubun` category editor, appends the team 신규팀, saves and closes it, which ends the
        // modal loop started by the label click.
        ModalAnswerer answer([&](QWidget *w) {
            if (w->objectName() != QLatin1String("frmGetgubun") || seen)
                return;
            seen = true;
            w->findChild<QAbstractButton *>(QStringLiteral("sbAppend"))->click();
            auto *doc = w->findChild<QLineEdit *>(QStringLiteral("dbeDoc"));
            QInputMethodEvent im;
            im.setCommitString(QStringLiteral("신규팀"));
            QCoreApplication::sendEvent(doc, &im);
            w->findChild<QAbstractButton *>(QStringLiteral("sbSave"))->click();
            w->close();
        });
        QTest::mouseClick(child<QLabel>(&editor, "labSosock"), Qt::LeftButton);
        QVERIFY(seen);
        // The new team shows in the editor's list after the category editor closes; this row stays
        // in `items` for the rest of the run.
        QVERIFY(child<QComboBox>(&editor, "dbcSosock")->findText(QStringLiteral("신규팀")) > 0);
        editor.reject();
        QVERIFY(!admin.fqrUser()->isEditing());
    }

    void menuCommands()
    {
        // After registration both menu command names, "nnUser" and "N33", must be known.
        register_user_window_commands();
        QVERIFY(has_menu_command(QStringLiteral("nnUser")));
        QVERIFY(has_menu_command(QStringLiteral("N33")));
    }

    // The real modal path of the add button, and a look at both windows.
    void modalEditorAndScreenshots()
    {
        login(QStringLiteral("admin"), QStringLiteral("quillmop"));
        UserAdminWindow admin;
        admin.show();
        admin.grab().save(qtest::shot_path(QStringLiteral("user_admin.png")));
        bool seen = false;
        // `bcmdAppendClick` opens the editor modally, so it is filled from this callback; clicking
        // save there ends the modal loop, and `seen` keeps the callback from acting twice.
        ModalAnswerer answer([&](QWidget *w) {
            auto *editor = qobject_cast<UserEditor *>(w);
            if (!editor || seen)
                return;
            seen = true;
            type(editor, "dbeId", QStringLiteral("modal1"));
            type(editor, "dbePwd", QStringLiteral("secret"));
            type(editor, "dbeName", QStringLiteral("모달사용자"));
            type(editor, "dbeTel", QStringLiteral("0212345678"));
            // The editor is grabbed before saving so the screenshot shows the typed values.
            editor->grab().save(qtest::shot_path(QStringLiteral("user_edit.png")));
            child<QPushButton>(editor, "bcmdSave")->click();
        });
        admin.bcmdAppendClick();
        QVERIFY(seen);
        QCOMPARE(row(QStringLiteral("modal1")).value("NAME"), QStringLiteral("모달사용자"));
        QVERIFY(!admin.fqrUser()->isEditing());
    }
};

// `QTEST_MAIN` supplies `main`, and the `.moc` include is needed because the `Q_OBJECT` class is
// defined in this `.cpp`.
QTEST_MAIN(TestUserAdmin)
#include "tst_user_admin.moc"

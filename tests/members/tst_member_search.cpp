#include "member_fixture.h"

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
Q_DECLARE_METATYPE(Inputs)

// The member search dialog: the condition its criteria make, the birthday
// check that keeps it open, and two criteria run through the member list.
class TestMemberSearch : public QObject
{
    Q_OBJECT
    TestDatabase m_db;
    TempProgramFolder m_home;
    ConnectedDataModule m_dm;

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
        QTEST_REQUIRE_DB(m_db);
        QVERIFY2(m_dm.open(m_home, m_db), qPrintable(m_dm.error()));
        QString error;
        QVERIFY2(insert_members(m_db.db(), fixture_members(), &error), qPrintable(error));
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET SEX = '여', BIRTHDAY = '1990-05-05' WHERE OID IN ('m01', 'm03', 'm08')")));
        QVERIFY(m_db.exec(QStringLiteral("UPDATE addr SET SEX = '남', BIRTHDAY = '1980-01-01' WHERE OID IN ('m02', 'm05')")));
        m_dm->settings().user.WRITEOK = 1;
    }
    void cleanupTestCase() { m_dm.close(); }
    void init() { dialogs::reset(); }

    void condition_data()
    {
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("condition");
        QTest::newRow("empty") << Inputs{} << true << QString();
        QTest::newRow("name and sex") << Inputs{{"edName", " abc "}, {"rgSex", "2"}} << true
                                      << QStringLiteral("  UPPER(NAME) LIKE '%ABC%'  AND  SEX = '여' ");
        QTest::newRow("quote") << Inputs{{"edName", "o'b\\"}} << true
                               << QStringLiteral("  UPPER(NAME) LIKE '%O''B\\\\\\\\%'");
        QTest::newRow("phone four digits") << Inputs{{"edTel", "5678"}} << true
                                           << QStringLiteral("  ( HPHONE LIKE '%5678%' OR TEL1 LIKE '%5678%' OR TEL2 LIKE "
                                                             "'%5678%' OR TEL3 LIKE '%5678%' OR FAX2 LIKE '%5678%' ) ");
        QTest::newRow("birthday swapped") << Inputs{{"edBirthdays", "2000-12-31"}, {"edBirthdaye", "2000-01-01"}} << true
                                          << QStringLiteral("  ( BIRTHDAY >= '2000-01-01' AND BIRTHDAY <= '2000-12-31' ) ");
        QTest::newRow("one birthday only") << Inputs{{"edBirthdays", "2000-12-31"}} << true << QString();
        QTest::newRow("invalid birthday") << Inputs{{"edName", "a"}, {"edBirthdays", "2000-13-45"}, {"edBirthdaye", "2001-01-01"}}
                                          << false << QStringLiteral("  UPPER(NAME) LIKE '%A%'");
        QTest::newRow("registration from") << Inputs{{"edWdates", "2026-01-01"}} << true
                                           << QStringLiteral("  WDATE >= '2026-01-01' ");
        QTest::newRow("registration 9 chars") << Inputs{{"edWdates", "2026-01-0"}} << true << QString();
        QTest::newRow("registration no date") << Inputs{{"edWdates", "2026-02-31"}, {"edWdatee", "2026-03-01"}} << true
                                              << QStringLiteral("  WDATE <= '2026-03-01' ");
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
        dialogs::set_next_answer(QMessageBox::Ok);
        d.findChild<QPushButton *>(QStringLiteral("bcmdOk"))->click();
        QCOMPARE(d.condition().ok, ok);
        QCOMPARE(d.condition().text, condition);
        QCOMPARE(d.isVisible(), !ok);
        if (!ok)
            QCOMPARE(dialogs::last_message(), QStringLiteral("날짜(생일/출생일)에 오류가 있습니다. 확인해 주세요!"));
        if (inputs.contains(QStringLiteral("edBirthdays")) && ok && inputs.contains(QStringLiteral("edBirthdaye")))
            QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("edBirthdays"))->text(), QStringLiteral("2000-01-01"));
    }

    void enterMovesFocus()
    {
        MemberSearchDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto *name = d.findChild<QLineEdit *>(QStringLiteral("edName"));
        name->setFocus();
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
        list.sbSeekviewClick();
        names = names_of(list.records());
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QStringList{"가나다", "나비"}));
        m_dm->settings().user.AccessMode = AccessAll;
    }
};

QTEST_MAIN(TestMemberSearch)
#include "tst_member_search.moc"

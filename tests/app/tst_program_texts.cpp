#include "admin/error_clear.h"
#include "data/db_link.h"
#include "data/member_scope.h"
#include "data/record_set_internal.h"
#include "widgets/reading_notice.h"

#include <QSqlError>
#include <QtTest>

using namespace quorvic;

// The program's own sentences that ask the user to do something ask it in
// one form, the one of the program's other messages ("... 해 주세요"), and
// those that several windows show name nothing a window may lack (the
// error-record dialog has no list to read again).
class TestProgramTexts : public QObject
{
    Q_OBJECT

private slots:
    void askInOneForm_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::newRow("save unconfirmed") << kSaveUnconfirmed;
        QTest::newRow("delete unconfirmed") << kDeleteUnconfirmed;
        QTest::newRow("error records, delete unconfirmed") << error_clear_message(ErrorClearOutcome::Unconfirmed);
        const auto server = [](const char *code) {
            return database_error_text(QSqlError(QStringLiteral("QMYSQL: Unable to execute query"),
                                                 QStringLiteral("driver words"), QSqlError::StatementError,
                                                 QString::fromLatin1(code)));
        };
        QTest::newRow("server can't be reached") << server("2003");
        QTest::newRow("lock wait") << server("1205");
        QTest::newRow("lost to another desk's write") << server("1213");
        QTest::newRow("cluster node cut off") << server("1047");
        QTest::newRow("read-only server") << server("1290");
        QTest::newRow("member scope unchecked") << kMemberScopeUnchecked;
        QTest::newRow("row changed meanwhile") << detail::kChangedMeanwhile;
        QTest::newRow("rows still being read") << detail::kStillReading;
        QTest::newRow("reading notice") << kReadingNoticeText;
    }
    void askInOneForm()
    {
        QFETCH(QString, sentence);
        QVERIFY2(sentence.contains(QStringLiteral("주세요")), qPrintable(sentence));
        QVERIFY2(!sentence.contains(QStringLiteral("십시오")), qPrintable(sentence));
        QVERIFY2(!sentence.contains(QStringLiteral("목록")), qPrintable(sentence));
    }
};

QTEST_APPLESS_MAIN(TestProgramTexts)
#include "tst_program_texts.moc"

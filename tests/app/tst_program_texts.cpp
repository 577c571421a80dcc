#include "admin/error_clear.h"
#include "data/db_link.h"
#include "data/member_scope.h"
#include "data/record_set_internal.h"
#include "shell/sound_output.h"
#include "telephony/call_journal.h"
#include "telephony/call_log.h"
#include "telephony/incoming_call.h"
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

    // Every sentence a call can show when the server refuses or loses it:
    // the caller's line of the notice on callers not looked up, the state
    // line of a call kept, and the reason a replay of kept calls stopped at.
    // Each says what happens (the caller was not looked up; the call is kept
    // and written by itself), never asks to make the call again or tells it
    // as not saved, and asks only in the one form.
    void callPathSaysWhatHappens_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("says");
        const QList<QPair<const char *, const char *>> codes = {
            {"1044", "no right on the database"}, {"1142", "no right on the table"},
            {"1143", "no right on a column"},     {"1146", "no such table"},
            {"1205", "lock wait"},                {"1047", "cluster node cut off"},
            {"1290", "read-only server"},         {"2013", "lost link"},
            {"1969", "statement time limit"},     {"1064", "a refusal of no kind of its own"},
        };
        for (const auto &[code, what] : codes) {
            const QSqlError error(QStringLiteral("QMYSQL: Unable to execute query"), QStringLiteral("server words"),
                                  QSqlError::StatementError, QString::fromLatin1(code));
            QTest::newRow(qPrintable(QStringLiteral("caller not looked up, %1").arg(QLatin1String(what))))
                << caller_lookup_error(error) << QStringLiteral("발신자를 조회하지 못했습니다");
            QTest::newRow(qPrintable(QStringLiteral("call kept, %1").arg(QLatin1String(what))))
                << kept_call_text(error) << QStringLiteral("보관해 두었습니다");
            QTest::newRow(qPrintable(QStringLiteral("kept calls wait, %1").arg(QLatin1String(what))))
                << call_journal::reasonText(error) << QString();
        }
        QTest::newRow("call kept behind others") << kept_behind_text() << QStringLiteral("보관해 두었습니다");
        QTest::newRow("call kept for its caller") << kept_for_lookup_text() << QStringLiteral("보관해 두었습니다");
    }
    void callPathSaysWhatHappens()
    {
        QFETCH(QString, sentence);
        QFETCH(QString, says);
        QVERIFY2(sentence.contains(says), qPrintable(sentence));
        // The server's words are the detail, never the message.
        QVERIFY2(!sentence.startsWith(QStringLiteral("server words")), qPrintable(sentence));
        for (const char *never : {"십시오", "하세요", "바랍니다", "다시 해 주세요", "다시 하시거나", "저장되지 않았",
                                  "저장하지 못했", "아무것도 바뀌지 않았"})
            QVERIFY2(!sentence.contains(QString::fromUtf8(never)), qPrintable(sentence));
        // A kept call is written by itself: its line says so.
        if (says == QLatin1String("보관해 두었습니다"))
            QVERIFY2(sentence.contains(QStringLiteral("기록합니다")), qPrintable(sentence));
    }

    // The call path names the member records as the program's menus and
    // lists name them ("고객 정보", "고객 리스트"), never by a word of its
    // own.
    void callPathNamesTheRecordsAsTheMenus_data()
    {
        QTest::addColumn<QString>("sentence");
        const auto error = [](const char *code) {
            return QSqlError(QStringLiteral("QMYSQL: Unable to execute query"), QStringLiteral("server words"),
                             QSqlError::StatementError, QString::fromLatin1(code));
        };
        for (const char *code : {"1044", "1146", "1205", "1969", "1064"})
            QTest::newRow(qPrintable(QStringLiteral("caller not looked up, %1").arg(QLatin1String(code))))
                << caller_lookup_error(error(code));
        QTest::newRow("kept calls wait, 1142") << call_journal::reasonText(error("1142"));
        QTest::newRow("kept calls wait, 1146")
            << call_journal::reasonText(QSqlError(QStringLiteral("QMYSQL: Unable to execute query"),
                                                  QStringLiteral("Table 'qvr.addr' doesn't exist"),
                                                  QSqlError::StatementError, QStringLiteral("1146")));
        QTest::newRow("call kept for its caller") << kept_for_lookup_text();
        QTest::newRow("caller panel, records not reached") << kCallerNotLookedUpShort;
        QTest::newRow("caller panel, records not read") << kCallerNotReadShort;
        QTest::newRow("caller's pop-up") << kCallerNotLookedUpText;
    }
    void callPathNamesTheRecordsAsTheMenus()
    {
        QFETCH(QString, sentence);
        QVERIFY2(sentence.contains(QStringLiteral("고객 정보")), qPrintable(sentence));
        QVERIFY2(!sentence.contains(QStringLiteral("회원")), qPrintable(sentence));
    }

    // Calls kept for a missing table wait for that one table: the reason
    // names it from the server's words (in any of its languages), in the
    // program's words for the tables it knows, and no other table beside it.
    void missingTableNamed_data()
    {
        QTest::addColumn<QString>("serverWords");
        QTest::addColumn<QString>("named");
        QTest::newRow("the call table") << QStringLiteral("Table 'qvr.cti' doesn't exist")
                                        << QStringLiteral("통화 기록 테이블(cti)이 없습니다");
        QTest::newRow("the member table") << QStringLiteral("Table 'qvr.addr' doesn't exist")
                                          << QStringLiteral("고객 정보 테이블(addr)이 없습니다");
        QTest::newRow("another table") << QStringLiteral("Table 'qvr.cti_written' doesn't exist")
                                       << QStringLiteral("통화 기록에 쓰는 테이블(cti_written)이 없습니다");
        QTest::newRow("the server's own language") << QStringLiteral("테이블 'qvr.cti' 는 존재하지 않습니다.")
                                                   << QStringLiteral("통화 기록 테이블(cti)이 없습니다");
        QTest::newRow("no name in the words") << QString() << QStringLiteral("통화 기록에 쓰는 테이블이 없습니다");
    }
    void missingTableNamed()
    {
        QFETCH(QString, serverWords);
        QFETCH(QString, named);
        const QString reason = call_journal::reasonText(QSqlError(
            QStringLiteral("QMYSQL: Unable to execute query"), serverWords, QSqlError::StatementError,
            QStringLiteral("1146")));
        QVERIFY2(reason.startsWith(QStringLiteral("데이터베이스에 ") + named), qPrintable(reason));
        QVERIFY2(!reason.contains(QStringLiteral("이나")), qPrintable(reason));
        // Told to the user, not left to the state line.
        QVERIFY(!call_journal::knownWait(QStringLiteral("1146")));
    }

    // The notice of a sound file that can't be read tells, for each file,
    // what it sounds for and where another is chosen: the rings in the
    // telephony settings (by the menu item that opens them), the alarm in
    // its own dialog; the ring window's sound, which nothing chooses, goes
    // back into the program folder under its name.
    void soundNoticeSaysWhereChosen_data()
    {
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("says");
        const QString settings = QStringLiteral("\"발신자 표시 (녹취) 환경설정\"");
        QTest::newRow("known caller's ring")
            << int(SoundUse::KnownRing) << QStringLiteral("system/cti_bell_00.wav")
            << QStringList{QStringLiteral("등록된 고객의 전화벨"), settings, QStringLiteral("\"등록자\"")};
        QTest::newRow("unknown caller's ring")
            << int(SoundUse::UnknownRing) << QStringLiteral("system/cti_bell_03.wav")
            << QStringList{QStringLiteral("등록되지 않은 번호의 전화벨"), settings, QStringLiteral("\"미등록자\"")};
        QTest::newRow("alarm") << int(SoundUse::Alarm) << QStringLiteral("/srv/sounds/alram01.wav")
                               << QStringList{QStringLiteral("알람 소리"), QStringLiteral("\"알람 설정\""),
                                              QStringLiteral("\"소리 선택...\"")};
        QTest::newRow("ring window, program folder")
            << int(SoundUse::RingWindow) << QStringLiteral("system/cti_dingdong_00.wav")
            << QStringList{QStringLiteral("수화기를 들라는 알림 소리"), QStringLiteral("고르는 곳이 없는"),
                           QStringLiteral("프로그램 폴더에 이 이름으로 다시 넣어 주세요")};
        QTest::newRow("ring window, elsewhere")
            << int(SoundUse::RingWindow) << QStringLiteral("/srv/sounds/dingdong.wav")
            << QStringList{QStringLiteral("고르는 곳이 없는"), QStringLiteral("그 자리에 다시 넣어 주세요")};
    }
    void soundNoticeSaysWhereChosen()
    {
        QFETCH(int, use);
        QFETCH(QString, name);
        QFETCH(QStringList, says);
        const QString line = sound_file_missing_line(name, SoundUse(use));
        const QString text = sound_file_missing_text(line);
        QVERIFY2(line.startsWith(name + QStringLiteral(" (")), qPrintable(line));
        QVERIFY2(text.contains(QStringLiteral("읽을 수 없어 소리가 나지 않습니다")), qPrintable(text));
        for (const QString &part : std::as_const(says))
            QVERIFY2(line.contains(part), qPrintable(line + QStringLiteral("\n(no ") + part + QLatin1Char(')')));
        // Only the rings are chosen in the telephony settings.
        const bool ring = use == int(SoundUse::KnownRing) || use == int(SoundUse::UnknownRing);
        QCOMPARE(text.contains(QStringLiteral("환경설정")), ring);
        QCOMPARE(text.count(QStringLiteral("주세요")), 1);
    }
};

QTEST_APPLESS_MAIN(TestProgramTexts)
#include "tst_program_texts.moc"

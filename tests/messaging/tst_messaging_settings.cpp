/*
 * Tests reading and writing the messaging settings in smsclient.ini and smspay.ini, each test in a
 * fresh TempProgramFolder made by init and removed by cleanup. load() stands for a start-up read,
 * and most tests write a file by hand or through write_sms_settings, then read it back. The cases
 * cover how missing keys default and how the provider mode is derived. They also cover how
 * multi-line texts become numbered keys ending in END_OF_ITEM, and how values are cut to byte
 * widths in code page 949. Further cases check that hand-edited and old-encoded files survive a
 * save, and what permissions and errors a save gives. The last table checks the phone-number
 * predicates.
 */
#include "base/codepage.h"
#include "base/profile_file.h"
#include "messaging/messaging_settings.h"
#include "support/temp_program_folder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using namespace quorvic;

namespace {

// Section names used with ProfileFile lookups below.
const QString kEmail = QStringLiteral("EMAIL_INFO");
const QString kCallback = QStringLiteral("SMS_URLCALLBACK_INFO");

// Returns the permission bits, including setuid, setgid and sticky, or -1 when stat fails; used to
// check for exactly 0600.
int fileMode(const QString &path)
{
    struct stat st = {};
    // encodeName gives the local 8-bit file name that stat expects.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// "key=value" lines of one section, as they stand in the file.
QStringList keyLines(const ProfileFile &file, const QString &section)
{
    QStringList out;
    // Values go through readString, so each line shows the value as read back, in the order keys()
    // returns.
    for (const QString &key : file.keys(section))
        out << key + u'=' + file.readString(section, key);
    return out;
}

// A record with every written field set to a text that would break a
// careless ini writer: Hangul with ',', '=', ';' and quotes, blanks at the
// ends, a value that is itself quoted.
MessagingSettings awkwardSettings()
{
    MessagingSettings s;
    // A non-default mode, so a writer that dropped the field would fail the comparison.
    s.SMS_CORPORATION_MODE = 2;
    s.XID = QStringLiteral("크로샷,id=1");
    s.XPWD = QStringLiteral("비번;\"x\"='y'");
    s.XID_SUREM = QStringLiteral("  슈어엠 ");
    s.XPWD_SUREM = QStringLiteral("\"따옴표\"");
    s.XCHROSHOT_NO = QStringLiteral("070-1234-5678");
    s.RTEL1 = QStringLiteral("02-123-4567");
    s.RTEL2 = QStringLiteral("'010-1'");
    s.RTEL3 = QStringLiteral("031)555-0000");
    s.RTEL4 = QStringLiteral("; 주석 아님");
    s.RFAX1 = QStringLiteral("02=123");
    s.RFAX2 = QStringLiteral("[섹션]");
    s.ANY_PASSWORD = QStringLiteral("7");
    s.FAX_NAME = QStringLiteral("홍길동, 조합 \"본점\"");
    s.FAX_TEL = QStringLiteral("02-000-0000");
    s.FAX_TITLE = QStringLiteral("안내 = 공지; 필독");
    s.FAX_MEMO = QStringLiteral("첫 줄 내용, 쉼표 = 등호 ; 세미콜론 'q'");
    s.URL_MMS_WEBIMAGE = QStringLiteral("https://img.test/a?b=1;c=2");
    s.URL_XROSHOT_REGIST = QStringLiteral("https://x.test/r");
    s.URL_XROSHOT_USERINFO = QStringLiteral("https://x.test/u");
    s.URL_XROSHOT_PAYINFO = QStringLiteral("https://x.test/p");
    s.URL_XROSHOT_USEPAY = QStringLiteral("https://x.test/use");
    s.URL_XROSHOT_FIND_IDPWD = QStringLiteral("https://x.test/f");
    s.URL_XROSHOT_RESULT = QStringLiteral("https://x.test/res");
    s.URL_XROSHOT_RECEIVE_FAX = QStringLiteral("https://x.test/fax");
    s.URL_XROSHOT_CALLBACKNUM = QStringLiteral("https://x.test/cb");
    s.URL_SUREM_REGIST = QStringLiteral("https://s.test/reg");
    s.URL_SUREM_FIND_IDPWD = QStringLiteral("https://s.test/find");
    s.URL_SUREM_RESULT = QStringLiteral("https://s.test/res");
    s.URL_SUREM_CHARGE = QStringLiteral("https://s.test/cash");
    // All ten EXAMTITLE entries are set, 0 to 9.
    for (int i = 0; i < 10; ++i)
        s.EXAMTITLE[i] = QStringLiteral("분류%1,=;").arg(i);
    s.autosend_firstcall = 0;
    s.autosend_already_seek_mode = 1;
    s.autosend_already_seek_days = QStringLiteral("30");
    s.autosend_callback_tel = QStringLiteral("02-999-8888");
    // The text with CRLF breaks, an empty line, blanks at the ends and quotes must survive being
    // written as a numbered list.
    s.autosend_callring
        = {1, QStringLiteral("전화 주셔서 감사합니다, {받는분}님\r\n\r\n  들여쓴 줄 \r\n\"끝\""),
           QStringLiteral("제목 = 인사"), QStringLiteral("/tmp/그림 1.jpg")};
    // Records with on set to 0 and to 1, and with empty members, check that empty strings and
    // flags round-trip too.
    s.autosend_callafter = {0, QStringLiteral("통화 후; 안내"), QString(), QString()};
    s.autosend_ringafter = {1, QString(), QStringLiteral("'부재중'"), QString()};
    return s;
}

} // namespace

class TestMessagingSettings : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so init can make a new folder for every test function and cleanup can remove
    // it.
    std::unique_ptr<qtest::TempProgramFolder> m_folder;

    bool writeSmsclient(const QByteArray &content)
    {
        return m_folder->writeFile("system/smsclient.ini", content);
    }
    // sendCounter is set to 99 first so the tests can see what reading does to it; they expect 1
    // afterwards.
    MessagingSettings load()
    {
        MessagingSettings s;
        s.sendCounter = 99;
        read_sms_settings(s);
        return s;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<qtest::TempProgramFolder>();
        QVERIFY(m_folder->isValid());
    }
    void cleanup() { m_folder.reset(); }

    // Without files every field has its default, and reading creates nothing.
    void missingFilesGiveDefaults()
    {
        // load() runs with no files in the folder.
        const MessagingSettings s = load();
        QCOMPARE(s, MessagingSettings());
        QCOMPARE(s.sendCounter, 1);
        QCOMPARE(s.providerMode(), ProviderMode::Surem);
        QCOMPARE(s.XROSHOT_ONETIME_SENDDING, 200);
        QCOMPARE(s.autosend_last_result, 1);
        QCOMPARE(s.EXAMTITLE[0], QStringLiteral("사랑"));
        QCOMPARE(s.EXAMTITLE[9], QStringLiteral("기타"));
        // The default result address is built from XROSHOT_WEB_HOST, not stored as a separate
        // literal.
        QCOMPARE(s.URL_XROSHOT_RESULT, s.XROSHOT_WEB_HOST + QStringLiteral("/MessageList.jsp"));
        QCOMPARE((QList<int>{s.SUREM_PAY, s.SUREM_LMS_PAY, s.SUREM_MMS_PAY, s.XROSHOT_PAY, s.XROSHOT_LMS_PAY,
                             s.XROSHOT_MMS_PAY, s.XROSHOT_VMS_PAY, s.XROSHOT_FMS_PAY}),
                 (QList<int>{22, 55, 275, 22, 55, 275, 200, 50}));
        // Reading alone must not create either file.
        QVERIFY(!QFile::exists(smsclient_ini_path()));
        QVERIFY(!QFile::exists(smspay_ini_path()));
    }

    // An explicit SMS_CORPORATION_MODE wins, whether 0 with both ids or 2 with neither. Otherwise
    // XID alone gives 2, XID_SUREM alone or neither gives 1, and both give 3; an XID of only
    // blanks counts as missing.
    void providerMode_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<int>("mode");
        QTest::newRow("neither id") << QByteArray("XPWD=x\r\n") << 1;
        QTest::newRow("Xroshot id only") << QByteArray("XID=kt\r\n") << 2;
        QTest::newRow("Surem id only") << QByteArray("XID_SUREM=su\r\n") << 1;
        QTest::newRow("both ids") << QByteArray("XID=kt\r\nXID_SUREM=su\r\n") << 3;
        QTest::newRow("explicit 0 with both ids")
            << QByteArray("XID=kt\r\nXID_SUREM=su\r\nSMS_CORPORATION_MODE=0\r\n") << 0;
        QTest::newRow("explicit 2 with neither") << QByteArray("SMS_CORPORATION_MODE=2\r\n") << 2;
        QTest::newRow("blank id is no id") << QByteArray("XID=   \r\nXID_SUREM=su\r\n") << 1;
    }
    void providerMode()
    {
        QFETCH(QByteArray, keys);
        QFETCH(int, mode);
        // Each row's keys are placed under [EMAIL_INFO].
        QVERIFY(writeSmsclient("[EMAIL_INFO]\r\n" + keys));
        QCOMPARE(load().SMS_CORPORATION_MODE, mode);
    }

    // A hand-written file: every kind of key is read, byte fields keep the
    // low byte, the digits of the fax number are made, the fixed codes and
    // hosts are taken, and the Xroshot addresses default on that host.
    void handWrittenFileLoads()
    {
        QVERIFY(writeSmsclient("[EMAIL_INFO]\r\n"
                               "XID=kt01\r\nXPWD=pw\r\nXROSHOT_ONETIME_SENDDING=50\r\n"
                               "XCHROSHOT_NO=070-7777-1234\r\nEXAMTITLE3=미안\r\n"
                               "SUREM_ACCESS_CODE=AB-CD\r\nSUREM_COMPANY_CODE=ZZZ\r\n"
                               "SUREM_DEALER_ID=dealer\r\nXROSHOT_PARTNER_CODE=123\r\n"
                               "XROSHOT_WEB_HOST=https://xr.test/\r\nXROSHOT_DOMAIN=xr.test\r\n"
                               "URL_XROSHOT_RESULT=https://other.test/r\r\nXROSHOT_WAIT_SECONDS=0\r\n"
                               "[SMS_URLCALLBACK_INFO]\r\n"
                               "autosend_firstcall=257\r\nautosend_already_seek_mode=1\r\n"
                               "autosend_already_seek_days=14\r\nautosend_callafter=1\r\n"
                               "autosend_callafter_title=감사\r\nautosend_callafter_img=/tmp/a.png\r\n"
                               "autosend_callafter_0=줄1\r\nautosend_callafter_1=줄2\r\n"
                               "autosend_callafter_2=END_OF_ITEM\r\nautosend_callafter_3=지난 줄\r\n"));
        QVERIFY(m_folder->writeFile("system/smspay.ini",
                                    "[SMS_INFO]\r\nSUREM_PAY=19\r\nXROSHOT_FMS_PAY=40\r\n"
                                    "autosend_last_result=-5\r\n"
                                    "autosend_last_result_doc=잔액 부족\r\n"));
        const MessagingSettings s = load();
        // Mode 2 is derived because only XID is present.
        QCOMPARE(s.SMS_CORPORATION_MODE, 2);
        QCOMPARE(s.XROSHOT_ONETIME_SENDDING, 50);
        // The digits of XCHROSHOT_NO, with the hyphens dropped.
        QCOMPARE(s.xchroshotDigits, QStringLiteral("07077771234"));
        QCOMPARE(s.EXAMTITLE[3], QStringLiteral("미안"));
        // EXAMTITLE4 is absent from the file, so it keeps its default while EXAMTITLE3 is
        // replaced.
        QCOMPARE(s.EXAMTITLE[4], QStringLiteral("안부"));
        QCOMPARE(s.SUREM_ACCESS_CODE, QStringLiteral("AB-CD"));
        QCOMPARE(s.SUREM_COMPANY_CODE, QStringLiteral("ZZZ"));
        QCOMPARE(s.SUREM_DEALER_ID, QStringLiteral("dealer"));
        QCOMPARE(s.XROSHOT_PARTNER_CODE, QStringLiteral("123"));
        QCOMPARE(s.XROSHOT_DOMAIN, QStringLiteral("xr.test"));
        // The host is given with a trailing slash, yet the derived address has no doubled slash.
        QCOMPARE(s.URL_XROSHOT_REGIST, QStringLiteral("https://xr.test/SignUp.jsp"));
        // An explicit address wins over the one derived from the host.
        QCOMPARE(s.URL_XROSHOT_RESULT, QStringLiteral("https://other.test/r"));
        // XROSHOT_WAIT_SECONDS=0 is not taken; the default stays. By contrast, 15 is kept in
        // handEditedKeysSurvive.
        QCOMPARE(s.XROSHOT_WAIT_SECONDS, MessagingSettings().XROSHOT_WAIT_SECONDS);
        // 257 keeps only its low byte: 257 & 0xFF = 1.
        QCOMPARE(s.autosend_firstcall, quint8(1));
        QCOMPARE(s.autosend_already_seek_mode, quint8(1));
        QCOMPARE(s.autosend_already_seek_days, QStringLiteral("14"));
        QCOMPARE(s.autosend_callafter.on, quint8(1));
        QCOMPARE(s.autosend_callafter.title, QStringLiteral("감사"));
        QCOMPARE(s.autosend_callafter.picture, QStringLiteral("/tmp/a.png"));
        // Reading stops at the END_OF_ITEM in _2, so the later _3 line is ignored.
        QCOMPARE(s.autosend_callafter.text, QStringLiteral("줄1\r\n줄2"));
        // With no callring keys in the file, that whole record keeps its default.
        QCOMPARE(s.autosend_callring, AutoMessageSettings());
        QCOMPARE(s.SUREM_PAY, 19);
        // SUREM_LMS_PAY is absent from smspay.ini and keeps its default of 55.
        QCOMPARE(s.SUREM_LMS_PAY, 55);
        QCOMPARE(s.XROSHOT_FMS_PAY, 40);
        QCOMPARE(s.autosend_last_result, -5);
        QCOMPARE(s.autosend_last_result_doc, QStringLiteral("잔액 부족"));
    }

    // For each row, text is written as a list under prefix L, values are the expected keys L_0,
    // L_1, and so on, and readBack is what ini_read_list returns. A final CRLF adds no line, and
    // leading empty lines are written but dropped on read. Empty text writes only the marker at
    // L_0, and a bare LF is read back as CRLF.
    void listEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values"); // keys L_0, L_1, ... in order
        QTest::addColumn<QString>("readBack");
        const QString end = QStringLiteral("END_OF_ITEM");
        QTest::newRow("two lines") << QStringLiteral("첫째 줄\r\n둘째 줄")
                                   << QStringList{"첫째 줄", "둘째 줄", end}
                                   << QStringLiteral("첫째 줄\r\n둘째 줄");
        QTest::newRow("final line end")
            << QStringLiteral("하나\r\n") << QStringList{"하나", end} << QStringLiteral("하나");
        QTest::newRow("empty line inside")
            << QStringLiteral("a\r\n\r\nb") << QStringList{"a", "", "b", end} << QStringLiteral("a\r\n\r\nb");
        QTest::newRow("empty lines first")
            << QStringLiteral("\r\n\r\n본문") << QStringList{"", "", "본문", end} << QStringLiteral("본문");
        QTest::newRow("no line") << QString() << QStringList{end} << QString();
        QTest::newRow("bare LF ends a line")
            << QStringLiteral("가\n나") << QStringList{"가", "나", end} << QStringLiteral("가\r\n나");
        QTest::newRow("blanks and quotes kept") << QStringLiteral("  들여쓰기 \r\n\"인용\"\r\n'작은'")
                                                << QStringList{"  들여쓰기 ", "\"인용\"", "'작은'", end}
                                                << QStringLiteral("  들여쓰기 \r\n\"인용\"\r\n'작은'");
        QTest::newRow("separators") << QStringLiteral("a=b; c,d [e]") << QStringList{"a=b; c,d [e]", end}
                                    << QStringLiteral("a=b; c,d [e]");
        // A line longer than the field keeps 2001 bytes, cut between characters.
        QTest::newRow("long line") << QString(1001, u'가') << QStringList{QString(1000, u'가'), end}
                                   << QString(1000, u'가');
    }
    void listEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        QFETCH(QString, readBack);
        const QString path = m_folder->filePath("system/list.ini");
        {
            // Written and saved in its own scope, then reopened, so the checks read what reached
            // the disk.
            ProfileFile file(path);
            ini_write_list(file, kCallback, QStringLiteral("L"), text);
            QVERIFY(file.save());
        }
        const ProfileFile file(path);
        for (int k = 0; k < values.size(); ++k)
            QCOMPARE(file.readString(kCallback, QStringLiteral("L_%1").arg(k), QStringLiteral("<missing>")),
                     values.at(k));
        // Nothing is written past the marker.
        QVERIFY(!file.hasKey(kCallback, QStringLiteral("L_%1").arg(values.size())));
        // Preset so the check shows that reading replaces the old content.
        QString out = QStringLiteral("old content");
        QCOMPARE(ini_read_list(file, kCallback, QStringLiteral("L"), out), 1);
        QCOMPARE(out, readBack);
    }

    // A shorter list leaves the old higher keys behind; reading stops at the
    // new end marker. A missing key ends a list without a marker.
    void shorterListAndMissingMarker()
    {
        // Works on the in-memory file only; nothing is saved here.
        ProfileFile file(m_folder->filePath("system/list.ini"));
        ini_write_list(file, kCallback, QStringLiteral("L"), QStringLiteral("1\r\n2\r\n3\r\n4"));
        // The one-line list rewrites L_0 and puts the marker at L_1, leaving L_2 = 3 and L_3 = 4
        // from the longer list.
        ini_write_list(file, kCallback, QStringLiteral("L"), QStringLiteral("새 글"));
        QCOMPARE(file.readString(kCallback, QStringLiteral("L_1")), QStringLiteral("END_OF_ITEM"));
        QCOMPARE(file.readString(kCallback, QStringLiteral("L_3")), QStringLiteral("4"));
        QString out;
        ini_read_list(file, kCallback, QStringLiteral("L"), out);
        QCOMPARE(out, QStringLiteral("새 글"));

        // With the marker gone, reading still stops at the missing L_1.
        file.removeKey(kCallback, QStringLiteral("L_1"));
        ini_read_list(file, kCallback, QStringLiteral("L"), out);
        QCOMPARE(out, QStringLiteral("새 글"));
    }

    // Every written field comes back as it was, however awkward its text;
    // the result is the same after a second save (nothing drifts).
    void roundTrip()
    {
        const MessagingSettings s = awkwardSettings();
        QString error;
        QVERIFY2(write_sms_settings(s, &error), qPrintable(error));
        MessagingSettings back = load();
        // sendCounter is not part of what is stored, so it is copied before comparing.
        back.sendCounter = s.sendCounter;
        // xchroshotDigits is computed from XCHROSHOT_NO on load, while the written record never
        // set it.
        back.xchroshotDigits.clear();
        QCOMPARE(back, s);

        const QByteArray first = m_folder->readFile("system/smsclient.ini");
        // Saving the record just read must reproduce the same bytes.
        QVERIFY(write_sms_settings(load(), &error));
        QCOMPARE(m_folder->readFile("system/smsclient.ini"), first);
    }

    // A new file gets its keys in the file's order; the fixed codes, the
    // batch size and URL_MMS_INFO are not written.
    void keyOrderOfNewFile()
    {
        // Default values written to a new file.
        QVERIFY(write_sms_settings(MessagingSettings()));
        const ProfileFile file(smsclient_ini_path());
        // Exactly the two sections, in this order.
        QCOMPARE(file.sections(), (QStringList{"EMAIL_INFO", "SMS_URLCALLBACK_INFO"}));
        QStringList email{"SMS_CORPORATION_MODE",
                          "XID",
                          "XPWD",
                          "XID_SUREM",
                          "XPWD_SUREM",
                          "XCHROSHOT_NO",
                          "ANY_PASSWORD",
                          "RTEL1",
                          "RTEL2",
                          "RTEL3",
                          "RTEL4",
                          "RFAX1",
                          "RFAX2",
                          "FAX_NAME",
                          "FAX_TEL",
                          "FAX_TITLE",
                          "FAX_MEMO",
                          "URL_MMS_WEBIMAGE",
                          "URL_XROSHOT_REGIST",
                          "URL_XROSHOT_USERINFO",
                          "URL_XROSHOT_PAYINFO",
                          "URL_XROSHOT_USEPAY",
                          "URL_XROSHOT_FIND_IDPWD",
                          "URL_XROSHOT_RESULT",
                          "URL_XROSHOT_RECEIVE_FAX",
                          "URL_XROSHOT_CALLBACKNUM",
                          "URL_SUREM_REGIST",
                          "URL_SUREM_FIND_IDPWD",
                          "URL_SUREM_RESULT",
                          "URL_SUREM_CHARGE"};
        // EXAMTITLE0 to EXAMTITLE9 close the EMAIL_INFO section.
        for (int i = 0; i < 10; ++i)
            email << QStringLiteral("EXAMTITLE%1").arg(i);
        QCOMPARE(file.keys(kEmail), email);
        QStringList callback{"autosend_firstcall", "autosend_already_seek_mode", "autosend_already_seek_days",
                             "autosend_callback_tel"};
        // Each of the three automatic messages writes its flag, title and image keys, then its
        // list. With empty text, that list is only _0 holding the marker.
        for (const char *p : {"autosend_callring", "autosend_callafter", "autosend_ringafter"}) {
            const QString prefix = QString::fromLatin1(p);
            callback << prefix << prefix + "_title" << prefix + "_img" << prefix + "_0";
        }
        QCOMPARE(file.keys(kCallback), callback);
        // The default record is written with mode 1.
        QCOMPARE(file.readString(kEmail, "SMS_CORPORATION_MODE"), QStringLiteral("1"));
        QCOMPARE(file.readString(kCallback, "autosend_firstcall"), QStringLiteral("1"));
        QCOMPARE(file.readString(kCallback, "autosend_callring_0"), QStringLiteral("END_OF_ITEM"));
    }

    // Keys no writer owns, comments and unknown keys survive a save, and so
    // do the fixed codes set by hand.
    void handEditedKeysSurvive()
    {
        // The file opens with a comment line and holds keys the writer does not own, including
        // OWN_KEY.
        const QByteArray original
            = "; 관리자가 고친 파일\r\n[EMAIL_INFO]\r\nXROSHOT_ONETIME_SENDDING=37\r\n"
              "URL_MMS_INFO=https://intra.test/mms.htm\r\nSUREM_ACCESS_CODE=NEW-CODE\r\n"
              "XROSHOT_WAIT_SECONDS=15\r\nOWN_KEY=그대로\r\nXID=old\r\n";
        QVERIFY(writeSmsclient(original));
        MessagingSettings s = load();
        s.XID = QStringLiteral("new");
        s.XROSHOT_ONETIME_SENDDING = 1;                          // not written
        s.URL_MMS_INFO = QStringLiteral("https://changed.test"); // not written
        s.SUREM_ACCESS_CODE = QStringLiteral("changed");         // not written
        QVERIFY(write_sms_settings(s));
        const QByteArray saved = m_folder->readFile("system/smsclient.ini");
        // Each line is checked as raw bytes, so the comment, unknown keys and hand-set codes must
        // be kept word for word, while XID is replaced.
        for (const char *line :
             {"; 관리자가 고친 파일\r\n", "XROSHOT_ONETIME_SENDDING=37\r\n",
              "URL_MMS_INFO=https://intra.test/mms.htm\r\n", "SUREM_ACCESS_CODE=NEW-CODE\r\n",
              "XROSHOT_WAIT_SECONDS=15\r\n", "OWN_KEY=그대로\r\n", "XID=new\r\n"})
            QVERIFY2(saved.contains(line), line);
        const MessagingSettings back = load();
        // The hand-set value 37 comes back, not the 1 given to the writer.
        QCOMPARE(back.XROSHOT_ONETIME_SENDDING, 37);
        QCOMPARE(back.URL_MMS_INFO, QStringLiteral("https://intra.test/mms.htm"));
        QCOMPARE(back.SUREM_ACCESS_CODE, QStringLiteral("NEW-CODE"));
        QCOMPARE(back.XROSHOT_WAIT_SECONDS, 15);
    }

    // Values longer than their field keep width - 1 bytes of code page 949,
    // never half a Hangul syllable, on load and on save.
    void longValuesAreCut_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("width");
        QTest::newRow("XID, 41") << "XID" << 41;
        QTest::newRow("RTEL1, 21") << "RTEL1" << 21;
        QTest::newRow("ANY_PASSWORD, 4") << "ANY_PASSWORD" << 4;
        QTest::newRow("FAX_MEMO, 256") << "FAX_MEMO" << 256;
        QTest::newRow("EXAMTITLE0, 21") << "EXAMTITLE0" << 21;
    }
    void longValuesAreCut()
    {
        QFETCH(QString, key);
        QFETCH(int, width);
        // "a" then Hangul: width - 1 bytes would split a syllable when
        // width - 1 is even, so both parities are covered by the table.
        const QString value = QStringLiteral("a") + QString(200, u'한');
        // The hand-written file holds UTF-8, while the widths are measured in code page 949 bytes.
        QVERIFY(writeSmsclient("[EMAIL_INFO]\r\n" + key.toLatin1() + '=' + value.toUtf8() + "\r\n"));
        MessagingSettings s = load();
        const QString loaded = key == "XID"            ? s.XID
                               : key == "RTEL1"        ? s.RTEL1
                               : key == "ANY_PASSWORD" ? s.ANY_PASSWORD
                               : key == "FAX_MEMO"     ? s.FAX_MEMO
                                                       : s.EXAMTITLE[0];
        // A single-byte "a" followed by 2-byte syllables. For width 41, the limit is 40 bytes;
        // since 1 + 39 would end in half a syllable, 1 + 19 * 2 = 39 bytes are kept. For width 4,
        // 1 + 2 = 3 bytes fit the limit exactly.
        const int expectedBytes = 1 + ((width - 2) / 2) * 2;
        QCOMPARE(cp949_length(loaded), expectedBytes);
        QVERIFY(value.startsWith(loaded));

        // The record given to the writer may hold more; the file gets the cut.
        s.FAX_MEMO = value;
        QVERIFY(write_sms_settings(s));
        // Width 256 leaves 255 bytes, which is 1 + 127 * 2, so no syllable is split.
        QCOMPARE(cp949_length(ProfileFile(smsclient_ini_path()).readString(kEmail, "FAX_MEMO")), 255);
    }

    // A file written in code page 949 loads; a
    // save keeps it readable, with unchanged values left in their bytes.
    void oldCodePageFileLoads()
    {
        // The values are stored as code page 949 bytes, not UTF-8.
        QByteArray old = "[EMAIL_INFO]\r\nXID=kt\r\nFAX_NAME=" + to_cp949(QStringLiteral("협동조합 지원센터"))
                         + "\r\nEXAMTITLE0=" + to_cp949(QStringLiteral("봄"))
                         + "\r\n[SMS_URLCALLBACK_INFO]\r\n"
                           "autosend_callring=1\r\nautosend_callring_0="
                         + to_cp949(QStringLiteral("안녕하세요")) + "\r\nautosend_callring_1=END_OF_ITEM\r\n";
        QVERIFY(writeSmsclient(old));
        MessagingSettings s = load();
        QCOMPARE(s.FAX_NAME, QStringLiteral("협동조합 지원센터"));
        QCOMPARE(s.EXAMTITLE[0], QStringLiteral("봄"));
        QCOMPARE(s.autosend_callring.text, QStringLiteral("안녕하세요"));

        s.FAX_TITLE = QStringLiteral("새 제목");
        QVERIFY(write_sms_settings(s));
        const QByteArray saved = m_folder->readFile("system/smsclient.ini");
        // The unchanged FAX_NAME keeps its code page 949 bytes, while the changed FAX_TITLE is
        // written as UTF-8. Reading back below must therefore handle both encodings in one file.
        QVERIFY(saved.contains("FAX_NAME=" + to_cp949(QStringLiteral("협동조합 지원센터")) + "\r\n"));
        QVERIFY(saved.contains("FAX_TITLE=" + QStringLiteral("새 제목").toUtf8() + "\r\n"));
        const MessagingSettings back = load();
        QCOMPARE(back.FAX_NAME, s.FAX_NAME);
        QCOMPARE(back.FAX_TITLE, s.FAX_TITLE);
        QCOMPARE(back.autosend_callring.text, s.autosend_callring.text);
    }

    // smsclient.ini holds passwords: after a save only its owner can read it,
    // also when it was readable by others before.
    void savedFileIsOwnersOnly()
    {
        QVERIFY(writeSmsclient("[EMAIL_INFO]\r\nXPWD=old\r\n"));
        // Made readable by group and others first (0644), so the save must tighten the
        // permissions.
        QVERIFY(QFile::setPermissions(smsclient_ini_path(), QFile::ReadOwner | QFile::WriteOwner
                                                                | QFile::ReadGroup | QFile::ReadOther));
        MessagingSettings s = load();
        s.XPWD = QStringLiteral("secret");
        QVERIFY(write_sms_settings(s));
        QCOMPARE(fileMode(smsclient_ini_path()), 0600);
        QDir system(m_folder->systemPath());
        // Hidden files are listed too, so a temporary or backup file left by the save, or an
        // smspay.ini created by it, would fail this check.
        QCOMPARE(system.entryList(QDir::Files | QDir::Hidden), QStringList{"smsclient.ini"});
    }

    // A write that can't be made is reported with the file's path, and the
    // old file stays whole.
    void failedWritesAreReported()
    {
        // With a folder at the file's path, the write cannot succeed.
        QVERIFY(QDir().mkpath(smsclient_ini_path())); // a folder where the file should be
        QString error;
        QVERIFY(!write_sms_settings(awkwardSettings(), &error));
        QVERIFY2(error.contains(QStringLiteral("smsclient.ini")), qPrintable(error));

        QVERIFY(QDir().mkpath(smspay_ini_path()));
        error.clear();
        // The same check for the result writer and smspay.ini.
        QVERIFY(!write_autosend_result(MessagingSettings(), &error));
        QVERIFY2(error.contains(QStringLiteral("smspay.ini")), qPrintable(error));
    }

    // The last automatic result is written to smspay.ini beside its prices,
    // which stay as supplied; a missing result reads as 1 (no failure).
    void autosendResult()
    {
        QVERIFY(m_folder->writeFile("system/smspay.ini",
                                    "[SMS_INFO]\r\nSUREM_PAY=20\r\nXROSHOT_VMS_PAY=180\r\n"));
        // smspay.ini has prices but no result keys.
        MessagingSettings s = load();
        QCOMPARE(s.autosend_last_result, 1);
        QCOMPARE(s.autosend_last_result_doc, QString());
        s.autosend_last_result = -67;
        // The prefix "[ Code = 67 ], " is 15 bytes, and the four syllables and space after it add
        // 9, giving the 24 bytes counted below.
        s.autosend_last_result_doc = QStringLiteral("[ Code = 67 ], 잔액 부족") + QString(100, u'가');
        QVERIFY(write_autosend_result(s));
        const ProfileFile pay(smspay_ini_path());
        // Only the first two keys are compared: the prices keep their values and places, and the
        // result keys come after them.
        QCOMPARE(keyLines(pay, QStringLiteral("SMS_INFO")).mid(0, 2),
                 (QStringList{"SUREM_PAY=20", "XROSHOT_VMS_PAY=180"}));
        MessagingSettings back;
        // Reads only the result keys into a default record.
        read_autosend_result(back);
        QCOMPARE(back.autosend_last_result, -67);
        // 83 bytes would end in half a syllable: 24 bytes of prefix, then 29
        // whole syllables.
        QCOMPARE(cp949_length(back.autosend_last_result_doc), 82);
        QVERIFY(s.autosend_last_result_doc.startsWith(back.autosend_last_result_doc));
        // The prices are read separately; SUREM_MMS_PAY is absent from the file and keeps 275.
        read_sms_prices(back);
        QCOMPARE(back.SUREM_PAY, 20);
        QCOMPARE(back.XROSHOT_VMS_PAY, 180);
        QCOMPARE(back.SUREM_MMS_PAY, 275);
    }

    // Going by these rows, is_phone_number wants 7 to 18 digits, not counting hyphens, spaces or a
    // leading +: 6 and 19 digits fail. is_mobile_number holds here for numbers starting with 010,
    // 011 or 070 with at most 14 digits; 15 digits fail.
    void phoneTests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<bool>("phone");
        QTest::newRow("mobile with hyphens") << "010-1234-5678" << true << true;
        QTest::newRow("country code in front") << "+82 10-1234-5678" << false << true;
        QTest::newRow("Seoul nine digits") << "02-123-4567" << false << true;
        QTest::newRow("six digits") << "123-456" << false << false;
        QTest::newRow("seven digits") << "123-4567" << false << true;
        QTest::newRow("070 internet phone") << "070-1234-5678" << true << true;
        QTest::newRow("old mobile ten digits") << "011-123-4567" << true << true;
        QTest::newRow("fourteen digits") << "01012345678901" << true << true;
        QTest::newRow("fifteen digits") << "010123456789012" << false << true;
        QTest::newRow("eighteen digits") << "123456789012345678" << false << true;
        QTest::newRow("nineteen digits") << "1234567890123456789" << false << false;
        QTest::newRow("no digits") << "전화 없음" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void phoneTests()
    {
        QFETCH(QString, text);
        QFETCH(bool, mobile);
        QFETCH(bool, phone);
        QCOMPARE(is_mobile_number(text), mobile);
        QCOMPARE(is_phone_number(text), phone);
    }
};

// No widgets are created, so the GUI-less main is used.
QTEST_GUILESS_MAIN(TestMessagingSettings)
#include "tst_messaging_settings.moc"

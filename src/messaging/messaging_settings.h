#pragma once

#include <QString>

#include <array>

namespace quorvic {

class ProfileFile;

// Which messaging service sends what (smsclient.ini key SMS_CORPORATION_MODE).
enum class ProviderMode : int {
    None = 0,    // nothing is sent: the settings must be made first
    Surem = 1,   // text messages through the Surem libraries, automatic messages
    Xroshot = 2, // text, voice and fax messages through the Xroshot library
    Both = 3,    // text through Surem, voice and fax through Xroshot
};

// Field widths in bytes of the Korean code page, the terminator included: a
// value keeps at most width - 1 bytes, cut without splitting a character.
namespace messaging_width {
constexpr int Account = 41; // XID, XPWD, XID_SUREM, XPWD_SUREM, XCHROSHOT_NO and its digits
constexpr int Phone = 21;   // RTEL1..RTEL4, RFAX1, RFAX2
constexpr int AnyPassword = 4;
constexpr int FaxName = 81;
constexpr int FaxTel = 41;
constexpr int FaxTitle = 81;
constexpr int FaxMemo = 256;
constexpr int Url = 120;
constexpr int ExamTitle = 21;
constexpr int SeekDays = 10;
constexpr int CallbackTel = 22;
constexpr int AutoText = 2002;
constexpr int AutoTitle = 82;
constexpr int AutoPicture = 80;
constexpr int LastResultDoc = 84;
} // namespace messaging_width

// One automatic message after calls. Its keys are the group's prefix P
// (autosend_callring, autosend_callafter, autosend_ringafter): P holds the
// switch, P_title, P_img, and P_0, P_1, ... the text as a list.
struct AutoMessageSettings
{
    quint8 on = 0;   // 1: send this message (the key's low byte)
    QString text;    // lines separated by CR LF
    QString title;   // title of a long or picture message
    QString picture; // picture file; empty or missing sends no picture

    bool operator==(const AutoMessageSettings &) const = default;
};

// Every messaging setting: the accounts and choices of smsclient.ini and the
// prices and last automatic result of smspay.ini. Members bear their ini
// keys' names; texts are cut to their widths where they enter the record
// (load) and where they leave it (save).
struct MessagingSettings
{
    int SMS_CORPORATION_MODE = int(ProviderMode::Surem);
    int XROSHOT_ONETIME_SENDDING = 200; // recipients per Xroshot request; read only

    // Prices in won (smspay.ini, read only).
    int SUREM_PAY = 22;
    int SUREM_LMS_PAY = 55;
    int SUREM_MMS_PAY = 275;
    int XROSHOT_PAY = 22;
    int XROSHOT_LMS_PAY = 55;
    int XROSHOT_MMS_PAY = 275;
    int XROSHOT_VMS_PAY = 200;
    int XROSHOT_FMS_PAY = 50;

    QString XID;       // Xroshot account
    QString XPWD;      // stored as typed (the file is the owner's only)
    QString XID_SUREM; // Surem account
    QString XPWD_SUREM;
    QString XCHROSHOT_NO;                           // Xroshot communication (fax) number as typed
    QString xchroshotDigits;                        // its digits, made at every load, never stored
    QString RTEL1, RTEL2, RTEL3, RTEL4;             // callback numbers of the composer
    QString RFAX1, RFAX2;                           // fax callback numbers
    QString ANY_PASSWORD = QStringLiteral("0");     // kept and written back unchanged
    QString FAX_NAME, FAX_TEL, FAX_TITLE, FAX_MEMO; // fax cover defaults

    // Service page addresses.
    // The defaults of the Xroshot pages are paths on XROSHOT_WEB_HOST.
    QString URL_MMS_INFO
        = QStringLiteral("https://www.quorvic.example/etc_html/mms_info/mmsinfo.htm"); // read only
    QString URL_MMS_WEBIMAGE = QStringLiteral("https://image.quorvic.example/bd_image");
    QString URL_XROSHOT_REGIST = QStringLiteral("https://www.xroshot.example/SignUp.jsp");
    QString URL_XROSHOT_USERINFO = QStringLiteral("https://www.xroshot.example/AccountConfirm.jsp");
    QString URL_XROSHOT_PAYINFO = QStringLiteral("https://www.xroshot.example/GuideFee.jsp");
    QString URL_XROSHOT_USEPAY = QStringLiteral("https://www.xroshot.example/MyUseList.jsp");
    QString URL_XROSHOT_FIND_IDPWD = QStringLiteral("https://www.xroshot.example/SearchAccountF.jsp");
    QString URL_XROSHOT_RESULT = QStringLiteral("https://www.xroshot.example/MessageList.jsp");
    QString URL_XROSHOT_RECEIVE_FAX = QStringLiteral("https://www.xroshot.example/MessageReceive.jsp");
    QString URL_XROSHOT_CALLBACKNUM = QStringLiteral("https://www.xroshot.example/CallbackNumber.jsp");
    QString URL_SUREM_REGIST;
    QString URL_SUREM_FIND_IDPWD;
    QString URL_SUREM_RESULT;
    QString URL_SUREM_CHARGE;

    // Titles of the composer's sample categories, keys EXAMTITLE0..EXAMTITLE9.
    std::array<QString, 10> EXAMTITLE
        = {QStringLiteral("사랑"), QStringLiteral("우정"), QStringLiteral("축하"), QStringLiteral("사과"),
           QStringLiteral("안부"), QStringLiteral("감사"), QStringLiteral("기념"), QStringLiteral("유머"),
           QStringLiteral("종교"), QStringLiteral("기타")};

    quint8 autosend_firstcall = 1;         // 1: only first-time callers
    quint8 autosend_already_seek_mode = 0; // 0: in the member records, 1: in the call log
    QString autosend_already_seek_days = QStringLiteral("60");
    QString autosend_callback_tel;
    AutoMessageSettings autosend_callring;  // when a call rings
    AutoMessageSettings autosend_callafter; // after an answered call
    AutoMessageSettings autosend_ringafter; // after a missed call

    int sendCounter = 1; // set to 1 at every load; the automatic sender counts from it

    int autosend_last_result = 1; // negative: the last automatic message failed
    QString autosend_last_result_doc;

    // The services' fixed codes, hosts and the bound of the Xroshot wait:
    // read from smsclient.ini, defaulting to the services' own values, and
    // never written by write_sms_settings.
    QString SUREM_ACCESS_CODE = QStringLiteral("QD-R3T-K7");
    QString SUREM_COMPANY_CODE = QStringLiteral("KZQ");
    QString SUREM_DEALER_ID = QStringLiteral("tarnquil");
    QString XROSHOT_PARTNER_CODE = QStringLiteral("58190427");
    QString MAKER_WEB_HOST = QStringLiteral("https://www.quorvic.example");   // the program's own pages
    QString SUREM_WEB_HOST = QStringLiteral("https://www.surem.example");     // Surem account pages
    QString XROSHOT_WEB_HOST = QStringLiteral("https://www.xroshot.example"); // Xroshot service pages
    QString XROSHOT_DOMAIN = QStringLiteral("xroshot.example");               // passed to the page viewer
    int XROSHOT_WAIT_SECONDS = 60; // longest wait for one Xroshot response

    ProviderMode providerMode() const { return ProviderMode(SMS_CORPORATION_MODE); }

    bool operator==(const MessagingSettings &) const = default;
};

// "<program folder>/system/smsclient.ini" and ".../smspay.ini".
QString smsclient_ini_path();
QString smspay_ini_path();

// Fills the whole record from smsclient.ini (defaults for what is missing),
// sets the send counter to 1, then reads the prices and the last automatic
// result from smspay.ini. A missing file or key is not an error.
void read_sms_settings(MessagingSettings &settings);

// Writes the keys of smsclient.ini that the settings dialog edits, in the
// file's key order; keys it doesn't own (the batch size, URL_MMS_INFO, the
// fixed codes and hosts) and every other line stay as they are. The file is
// replaced as a whole and readable by its owner only (it holds passwords).
// False with a reason in *error when the file could not be written.
bool write_sms_settings(const MessagingSettings &settings, QString *error = nullptr);

// The eight prices from smspay.ini.
void read_sms_prices(MessagingSettings &settings);
// autosend_last_result and its text from smspay.ini.
void read_autosend_result(MessagingSettings &settings);
// Writes autosend_last_result and its text to smspay.ini.
bool write_autosend_result(const MessagingSettings &settings, QString *error = nullptr);
// Whether the start-up notice has told that an automatic message found a
// service library missing (key autosend_library_told of smspay.ini, beside
// the result, which keeps only the values the notice and the sender give
// it). While it is set, the sender records that result no more.
bool autosend_library_told();
bool set_autosend_library_told(bool told, QString *error = nullptr);

// A multi-line text under numbered keys: "<name>_0", "<name>_1", ... one line
// each (lines end at CR LF; a bare LF or CR ends a line too), then one key
// with the value "END_OF_ITEM". A line keeps at most 2001 bytes.
void ini_write_list(ProfileFile &file, const QString &section, const QString &name, const QString &text);
// Rebuilds such a text into destination (cleared first): the values up to
// "END_OF_ITEM" or the first missing key, joined by CR LF; empty lines
// before the first non-empty one are dropped. Returns 1.
int ini_read_list(const ProfileFile &file, const QString &section, const QString &name, QString &destination);

// True when the text's digits number 10 to 14 and begin "01" or "07".
bool is_mobile_number(const QString &text);
// True when the text's digits number 7 to 18.
bool is_phone_number(const QString &text);

} // namespace quorvic

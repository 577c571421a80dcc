/*
 * Reads and writes the messaging settings kept in two profile files: smsclient.ini (accounts,
 * numbers, fax cover fields, service addresses, automatic messages, example titles) and smspay.ini
 * (prices, the last automatic-send result, a flag). Tables pairing each key with a pointer to a
 * member of MessagingSettings drive both the read and the write loops, so one table entry serves
 * both directions. Text values are cut to their field width less one CP949 byte both on reading
 * and on writing. A multi-line text is stored as numbered keys "<name>_0", "<name>_1", ..., ending
 * in a key holding END_OF_ITEM.
 */
#include "messaging/messaging_settings.h"

#include "base/codepage.h"
#include "base/profile_file.h"
#include "base/text_functions.h"
#include "platform/program_folder.h"

namespace quorvic {

namespace {

namespace W = messaging_width;
using S = MessagingSettings;

const QString kEmailInfo = QStringLiteral("EMAIL_INFO");
const QString kCallbackInfo = QStringLiteral("SMS_URLCALLBACK_INFO");
const QString kSmsInfo = QStringLiteral("SMS_INFO");
const QString kEndOfItem = QStringLiteral("END_OF_ITEM");
const QString kCrLf = QStringLiteral("\r\n");

// A list line keeps what fits in the text field less its terminator.
constexpr int kListLineBytes = W::AutoText - 1;
// A list longer than any text the record can hold ends here: a hand-edited
// file with endless numbered keys is not read forever.
constexpr int kMaxListLines = 4096;
// The Xroshot wait is bounded by the setting, within these limits.
constexpr int kMaxWaitSeconds = 3600;

// At most width - 1 code-page bytes of the value, never half a character.
QString fit(const QString &value, int width)
{
    // A width of 1 or less gives an empty text. Width 16 keeps at most 15 bytes, and a two-byte
    // character that would cross the limit is dropped whole.
    return width <= 1 ? QString() : cp949_left(value, width - 1);
}

QString readText(const ProfileFile &file, const QString &section, const QString &key, const QString &def,
                 int width)
{
    // The default is cut to the width too, like a value read from the file.
    return fit(file.readString(section, key, def), width);
}

// A value the profile layer would alter on reading it back (blanks at its
// ends are dropped, one pair of surrounding quotes is taken off) is written
// inside one more pair of quotes, so every text reads back as it was.
bool needsQuotes(const QString &value)
{
    if (value.isEmpty())
        return false;
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; };
    // " x" or "x\t" would read back as "x" without the extra quotes.
    if (blank(value.front()) || blank(value.back()))
        return true;
    const QChar first = value.front();
    // "\"a\"" would read back as "a"; a lone quote character is not altered, hence the size check.
    return value.size() >= 2 && (first == u'"' || first == u'\'') && value.back() == first;
}

void writeText(ProfileFile &file, const QString &section, const QString &key, const QString &value)
{
    // One value is one line: line breaks become blanks, as the layer does.
    QString clean = value;
    clean.replace(u'\r', u' ');
    clean.replace(u'\n', u' ');
    // The comparison is with the cleaned value, so a value differing only in its line breaks
    // counts as unchanged.
    if (file.hasKey(section, key) && file.readString(section, key) == clean)
        return; // unchanged: the line keeps its bytes (and its old encoding)
    if (needsQuotes(clean))
        file.writeRaw(section, key, '"' + clean.toUtf8() + '"');
    else
        file.writeString(section, key, clean);
}

void writeFitted(ProfileFile &file, const QString &section, const QString &key, const QString &value,
                 int width)
{
    writeText(file, section, key, fit(value, width));
}

QString hostPath(const QString &host, const char *path)
{
    QString h = host;
    while (h.endsWith(u'/'))
        h.chop(1);
    return h + QLatin1String(path);
}

// The text fields of EMAIL_INFO that the settings dialog owns, in file order.
struct TextKey
{
    const char *key;
    // A pointer to a member lets one loop read or write every field of a table.
    QString S::*field;
    int width;
};

// Account names and passwords; reading them decides the default provider mode in
// read_sms_settings.
const TextKey kAccountKeys[] = {
    {"XID", &S::XID, W::Account},
    {"XPWD", &S::XPWD, W::Account},
    {"XID_SUREM", &S::XID_SUREM, W::Account},
    {"XPWD_SUREM", &S::XPWD_SUREM, W::Account},
};

const TextKey kNumberKeys[] = {
    {"RTEL1", &S::RTEL1, W::Phone}, {"RTEL2", &S::RTEL2, W::Phone}, {"RTEL3", &S::RTEL3, W::Phone},
    {"RTEL4", &S::RTEL4, W::Phone}, {"RFAX1", &S::RFAX1, W::Phone}, {"RFAX2", &S::RFAX2, W::Phone},
};

const TextKey kFaxKeys[] = {
    {"FAX_NAME", &S::FAX_NAME, W::FaxName},
    {"FAX_TEL", &S::FAX_TEL, W::FaxTel},
    {"FAX_TITLE", &S::FAX_TITLE, W::FaxTitle},
    {"FAX_MEMO", &S::FAX_MEMO, W::FaxMemo},
};

// The thirteen written addresses, in file order, with the path of a default
// on the Xroshot host (null: no default of that kind).
struct UrlKey
{
    const char *key;
    QString S::*field;
    const char *xroshotPath;
};

const UrlKey kUrlKeys[] = {
    {"URL_MMS_WEBIMAGE", &S::URL_MMS_WEBIMAGE, nullptr},
    {"URL_XROSHOT_REGIST", &S::URL_XROSHOT_REGIST, "/SignUp.jsp"},
    {"URL_XROSHOT_USERINFO", &S::URL_XROSHOT_USERINFO, "/AccountConfirm.jsp"},
    {"URL_XROSHOT_PAYINFO", &S::URL_XROSHOT_PAYINFO, "/GuideFee.jsp"},
    {"URL_XROSHOT_USEPAY", &S::URL_XROSHOT_USEPAY, "/MyUseList.jsp"},
    {"URL_XROSHOT_FIND_IDPWD", &S::URL_XROSHOT_FIND_IDPWD, "/SearchAccountF.jsp"},
    {"URL_XROSHOT_RESULT", &S::URL_XROSHOT_RESULT, "/MessageList.jsp"},
    {"URL_XROSHOT_RECEIVE_FAX", &S::URL_XROSHOT_RECEIVE_FAX, "/MessageReceive.jsp"},
    {"URL_XROSHOT_CALLBACKNUM", &S::URL_XROSHOT_CALLBACKNUM, "/CallbackNumber.jsp"},
    {"URL_SUREM_REGIST", &S::URL_SUREM_REGIST, nullptr},
    {"URL_SUREM_FIND_IDPWD", &S::URL_SUREM_FIND_IDPWD, nullptr},
    {"URL_SUREM_RESULT", &S::URL_SUREM_RESULT, nullptr},
    {"URL_SUREM_CHARGE", &S::URL_SUREM_CHARGE, nullptr},
};

// The fixed codes and hosts: read with the services' values as defaults.
const TextKey kFixedKeys[] = {
    {"SUREM_ACCESS_CODE", &S::SUREM_ACCESS_CODE, 0}, {"SUREM_COMPANY_CODE", &S::SUREM_COMPANY_CODE, 0},
    {"SUREM_DEALER_ID", &S::SUREM_DEALER_ID, 0},     {"XROSHOT_PARTNER_CODE", &S::XROSHOT_PARTNER_CODE, 0},
    {"MAKER_WEB_HOST", &S::MAKER_WEB_HOST, 0},       {"SUREM_WEB_HOST", &S::SUREM_WEB_HOST, 0},
    {"XROSHOT_WEB_HOST", &S::XROSHOT_WEB_HOST, 0},   {"XROSHOT_DOMAIN", &S::XROSHOT_DOMAIN, 0},
};

struct GroupKey
{
    const char *prefix;
    AutoMessageSettings S::*group;
};

const GroupKey kGroups[] = {
    {"autosend_callring", &S::autosend_callring},
    {"autosend_callafter", &S::autosend_callafter},
    {"autosend_ringafter", &S::autosend_ringafter},
};

const char *const kPriceKeys[] = {"SUREM_PAY",       "SUREM_LMS_PAY",   "SUREM_MMS_PAY",   "XROSHOT_PAY",
                                  "XROSHOT_LMS_PAY", "XROSHOT_MMS_PAY", "XROSHOT_VMS_PAY", "XROSHOT_FMS_PAY"};
// kPriceKeys, kPriceFields and kPriceDefaults are parallel: index i pairs a key with its field and
// its default. read_sms_prices walks all 8 entries.
int S::*const kPriceFields[]
    = {&S::SUREM_PAY,       &S::SUREM_LMS_PAY,   &S::SUREM_MMS_PAY,   &S::XROSHOT_PAY,
       &S::XROSHOT_LMS_PAY, &S::XROSHOT_MMS_PAY, &S::XROSHOT_VMS_PAY, &S::XROSHOT_FMS_PAY};
const int kPriceDefaults[] = {22, 55, 275, 22, 55, 275, 200, 50};

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QString examKey(int i)
{
    // examKey(0) gives "EXAMTITLE0".
    return QStringLiteral("EXAMTITLE%1").arg(i);
}

// The lines of a text: each ends at CR LF, or at a bare LF or CR (text
// edited on this platform ends its lines with LF alone). A final line end
// adds no empty line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    QString current;
    // "a\r\nb\n" gives "a" and "b"; "a\n\n" gives "a" and an empty line; an empty text gives no
    // lines.
    bool pending = false; // bytes (possibly none) after the last line end
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(current);
            current.clear();
            pending = false;
            // A CR followed by LF is one line end, not two.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            current += c;
            pending = true;
        }
    }
    if (pending)
        lines.append(current);
    return lines;
}

} // namespace

QString smsclient_ini_path()
{
    return system_path(QStringLiteral("smsclient.ini"));
}

QString smspay_ini_path()
{
    return system_path(QStringLiteral("smspay.ini"));
}

void ini_write_list(ProfileFile &file, const QString &section, const QString &name, const QString &text)
{
    const QStringList lines = splitLines(text);
    int k = 0;
    for (const QString &line : lines)
        writeText(file, section, QStringLiteral("%1_%2").arg(name).arg(k++), fit(line, kListLineBytes + 1));
    writeText(file, section, QStringLiteral("%1_%2").arg(name).arg(k), kEndOfItem);
}

int ini_read_list(const ProfileFile &file, const QString &section, const QString &name, QString &destination)
{
    destination.clear();
    for (int k = 0; k < kMaxListLines; ++k) {
        // A missing key reads as END_OF_ITEM, so a list without a terminator ends at its first
        // missing key; a line whose text is exactly END_OF_ITEM also ends it.
        const QString value = file.readString(section, QStringLiteral("%1_%2").arg(name).arg(k), kEndOfItem);
        if (value == kEndOfItem)
            break;
        // The separator goes in only once destination holds text, so empty lines at the start add
        // nothing.
        if (!destination.isEmpty())
            destination += kCrLf;
        destination += value;
    }
    // The result is 1 whatever was read.
    return 1;
}

void read_sms_settings(MessagingSettings &s)
{
    // A default-built MessagingSettings supplies the defaults for keys the file lacks.
    const MessagingSettings defaults;
    const ProfileFile file = read_password_profile(smsclient_ini_path());

    for (const TextKey &k : kAccountKeys)
        s.*k.field = readText(file, kEmailInfo, key(k.key), QString(), k.width);
    s.XROSHOT_ONETIME_SENDDING = file.readInt(kEmailInfo, QStringLiteral("XROSHOT_ONETIME_SENDDING"), 200);
    // Used only when the file has no SMS_CORPORATION_MODE: both account names set gives 3, only
    // XID gives 2, otherwise 1.
    const int mode = !s.XID.isEmpty() && !s.XID_SUREM.isEmpty() ? 3 : !s.XID.isEmpty() ? 2 : 1;
    s.SMS_CORPORATION_MODE = file.readInt(kEmailInfo, QStringLiteral("SMS_CORPORATION_MODE"), mode);
    s.XCHROSHOT_NO = readText(file, kEmailInfo, QStringLiteral("XCHROSHOT_NO"), QString(), W::Account);
    s.xchroshotDigits = fit(digits_only(s.XCHROSHOT_NO), W::Account);
    s.ANY_PASSWORD
        = readText(file, kEmailInfo, QStringLiteral("ANY_PASSWORD"), defaults.ANY_PASSWORD, W::AnyPassword);
    for (const TextKey &k : kNumberKeys)
        s.*k.field = readText(file, kEmailInfo, key(k.key), QString(), k.width);
    for (const TextKey &k : kFaxKeys)
        s.*k.field = readText(file, kEmailInfo, key(k.key), QString(), k.width);

    // The hosts come first: the addresses' defaults are paths on them.
    for (const TextKey &k : kFixedKeys)
        s.*k.field = file.readString(kEmailInfo, key(k.key), defaults.*k.field);
    const int wait
        = file.readInt(kEmailInfo, QStringLiteral("XROSHOT_WAIT_SECONDS"), defaults.XROSHOT_WAIT_SECONDS);
    // A wait of 0 or less falls back to the default; 5000 is lowered to 3600.
    s.XROSHOT_WAIT_SECONDS = wait < 1 ? defaults.XROSHOT_WAIT_SECONDS : qMin(wait, kMaxWaitSeconds);

    // URL_MMS_INFO is read here but not written by write_sms_settings.
    s.URL_MMS_INFO = readText(file, kEmailInfo, QStringLiteral("URL_MMS_INFO"),
                              hostPath(s.MAKER_WEB_HOST, "/etc_html/mms_info/mmsinfo.htm"), W::Url);
    for (const UrlKey &k : kUrlKeys) {
        const QString def = k.xroshotPath ? hostPath(s.XROSHOT_WEB_HOST, k.xroshotPath) : defaults.*k.field;
        s.*k.field = readText(file, kEmailInfo, key(k.key), def, W::Url);
    }

    s.autosend_firstcall = quint8(file.readInt(kCallbackInfo, QStringLiteral("autosend_firstcall"), 1));
    s.autosend_already_seek_mode
        = quint8(file.readInt(kCallbackInfo, QStringLiteral("autosend_already_seek_mode"), 0));
    s.autosend_already_seek_days = readText(file, kCallbackInfo, QStringLiteral("autosend_already_seek_days"),
                                            defaults.autosend_already_seek_days, W::SeekDays);
    s.autosend_callback_tel
        = readText(file, kCallbackInfo, QStringLiteral("autosend_callback_tel"), QString(), W::CallbackTel);
    for (const GroupKey &g : kGroups) {
        AutoMessageSettings &group = s.*g.group;
        const QString prefix = key(g.prefix);
        group.on = quint8(file.readInt(kCallbackInfo, prefix, 0));
        group.title
            = readText(file, kCallbackInfo, prefix + QStringLiteral("_title"), QString(), W::AutoTitle);
        group.picture
            = readText(file, kCallbackInfo, prefix + QStringLiteral("_img"), QString(), W::AutoPicture);
        QString text;
        ini_read_list(file, kCallbackInfo, prefix, text);
        // The joined lines are cut as a whole, so all lines together stay within the text field.
        group.text = fit(text, W::AutoText);
    }
    for (int i = 0; i < int(s.EXAMTITLE.size()); ++i)
        s.EXAMTITLE[i] = readText(file, kEmailInfo, examKey(i), defaults.EXAMTITLE[i], W::ExamTitle);

    // Reset on every read, not kept in the file.
    s.sendCounter = 1;
    // Prices and the last automatic-send result come from smspay.ini, so one call fills the whole
    // structure.
    read_sms_prices(s);
    read_autosend_result(s);
}

bool write_sms_settings(const MessagingSettings &s, QString *error)
{
    ProfileFile file(smsclient_ini_path());

    // XROSHOT_ONETIME_SENDDING, the wait and the fixed codes and hosts are read but never written
    // here, so their file values stay as they are.
    file.writeInt(kEmailInfo, QStringLiteral("SMS_CORPORATION_MODE"), s.SMS_CORPORATION_MODE);
    for (const TextKey &k : kAccountKeys)
        writeFitted(file, kEmailInfo, key(k.key), s.*k.field, k.width);
    writeFitted(file, kEmailInfo, QStringLiteral("XCHROSHOT_NO"), s.XCHROSHOT_NO, W::Account);
    writeFitted(file, kEmailInfo, QStringLiteral("ANY_PASSWORD"), s.ANY_PASSWORD, W::AnyPassword);
    for (const TextKey &k : kNumberKeys)
        writeFitted(file, kEmailInfo, key(k.key), s.*k.field, k.width);
    for (const TextKey &k : kFaxKeys)
        writeFitted(file, kEmailInfo, key(k.key), s.*k.field, k.width);
    for (const UrlKey &k : kUrlKeys)
        writeFitted(file, kEmailInfo, key(k.key), s.*k.field, W::Url);

    file.writeInt(kCallbackInfo, QStringLiteral("autosend_firstcall"), s.autosend_firstcall);
    file.writeInt(kCallbackInfo, QStringLiteral("autosend_already_seek_mode"), s.autosend_already_seek_mode);
    writeFitted(file, kCallbackInfo, QStringLiteral("autosend_already_seek_days"),
                s.autosend_already_seek_days, W::SeekDays);
    writeFitted(file, kCallbackInfo, QStringLiteral("autosend_callback_tel"), s.autosend_callback_tel,
                W::CallbackTel);
    for (const GroupKey &g : kGroups) {
        const AutoMessageSettings &group = s.*g.group;
        const QString prefix = key(g.prefix);
        file.writeInt(kCallbackInfo, prefix, group.on);
        writeFitted(file, kCallbackInfo, prefix + QStringLiteral("_title"), group.title, W::AutoTitle);
        writeFitted(file, kCallbackInfo, prefix + QStringLiteral("_img"), group.picture, W::AutoPicture);
        // The text is cut before it is split, so the stored lines together fit the field that
        // reading fills.
        ini_write_list(file, kCallbackInfo, prefix, fit(group.text, W::AutoText));
    }
    for (int i = 0; i < int(s.EXAMTITLE.size()); ++i)
        writeFitted(file, kEmailInfo, examKey(i), s.EXAMTITLE[i], W::ExamTitle);

    QString reason;
    // Saved for its owner only: the file holds the account passwords.
    if (file.save(&reason, /*ownerOnly=*/true))
        return true;
    if (error)
        *error = file.path() + QStringLiteral(": ") + reason;
    return false;
}

void read_sms_prices(MessagingSettings &s)
{
    const ProfileFile file(smspay_ini_path());
    for (int i = 0; i < 8; ++i)
        s.*kPriceFields[i] = file.readInt(kSmsInfo, key(kPriceKeys[i]), kPriceDefaults[i]);
}

void read_autosend_result(MessagingSettings &s)
{
    const ProfileFile file(smspay_ini_path());
    // With no stored result, 1 is assumed.
    s.autosend_last_result = file.readInt(kSmsInfo, QStringLiteral("autosend_last_result"), 1);
    s.autosend_last_result_doc
        = readText(file, kSmsInfo, QStringLiteral("autosend_last_result_doc"), QString(), W::LastResultDoc);
}

bool write_autosend_result(const MessagingSettings &s, QString *error)
{
    ProfileFile file(smspay_ini_path());
    file.writeInt(kSmsInfo, QStringLiteral("autosend_last_result"), s.autosend_last_result);
    writeFitted(file, kSmsInfo, QStringLiteral("autosend_last_result_doc"), s.autosend_last_result_doc,
                W::LastResultDoc);
    QString reason;
    if (file.save(&reason))
        return true;
    if (error)
        *error = file.path() + QStringLiteral(": ") + reason;
    return false;
}

bool autosend_library_told()
{
    // Only the value 1 counts as told; a missing key reads as 0.
    return ProfileFile(smspay_ini_path()).readInt(kSmsInfo, QStringLiteral("autosend_library_told"), 0) == 1;
}

bool set_autosend_library_told(bool told, QString *error)
{
    ProfileFile file(smspay_ini_path());
    file.writeInt(kSmsInfo, QStringLiteral("autosend_library_told"), told ? 1 : 0);
    QString reason;
    if (file.save(&reason))
        return true;
    if (error)
        *error = file.path() + QStringLiteral(": ") + reason;
    return false;
}

bool is_mobile_number(const QString &text)
{
    const QString digits = digits_only(text);
    // "010-1234-5678" has 11 digits starting with "01", so it passes; only digits are counted,
    // whatever separators the text has.
    return digits.size() >= 10 && digits.size() <= 14
           && (digits.startsWith(QLatin1String("01")) || digits.startsWith(QLatin1String("07")));
}

bool is_phone_number(const QString &text)
{
    const qsizetype n = digits_only(text).size();
    // Between 7 and 18 digits, separators ignored.
    return n >= 7 && n <= 18;
}

} // namespace quorvic

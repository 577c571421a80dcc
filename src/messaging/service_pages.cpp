/*
 * Builds the addresses of the messaging services' web pages and the argument list for the document
 * viewer, and starts that viewer. Host-based addresses go through page_on_host, which joins a
 * trimmed host with a fixed path. Ids and codes from the settings are percent-encoded before they
 * enter a path or query, and with_query picks the separator for an added query. balance_message
 * formats what a balance buys.
 */
#include "messaging/service_pages.h"

#include "platform/process_launch.h"

#include <QLoggingCategory>
#include <QUrl>

namespace quorvic {

namespace {

const char kViewer[] = "PageLens.exe";

// A value put into an address: every byte but the unreserved ones encoded,
// so a typed id can't add a path, query or fragment.
QString encoded(const QString &value)
{
    // QUrl::toPercentEncoding works on the UTF-8 bytes of the value and yields only ASCII, so
    // reading it back as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString with_query(const QString &address, const QString &query)
{
    return address + (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
}

} // namespace

QString page_on_host(const QString &host, const QString &path)
{
    QString h = host.trimmed();
    while (h.endsWith(QLatin1Char('/')))
        h.chop(1);
    return h + path;
}

QString xroshot_regist_address(const MessagingSettings &settings)
{
    return with_query(settings.URL_XROSHOT_REGIST,
                      QStringLiteral("bcode=") + encoded(settings.XROSHOT_PARTNER_CODE));
}

QString surem_member_address(const MessagingSettings &settings)
{
    return page_on_host(settings.SUREM_WEB_HOST,
                        QStringLiteral("/client/%1/regist.asp").arg(encoded(settings.SUREM_DEALER_ID)));
}

QString surem_charge_address(const MessagingSettings &settings)
{
    return page_on_host(settings.SUREM_WEB_HOST, QStringLiteral("/client/%1/cash.asp?usercode=%2")
                                                     .arg(encoded(settings.SUREM_DEALER_ID),
                                                          encoded(settings.XID_SUREM)));
}

QString surem_result_address(const MessagingSettings &settings, int messageKind)
{
    return page_on_host(settings.MAKER_WEB_HOST,
                        QLatin1String(kSuremResultPath)
                            + QStringLiteral("?gid=%1&userid=%2&mode=%3")
                                  .arg(encoded(settings.SUREM_DEALER_ID), encoded(settings.XID_SUREM),
                                       messageKind == 1 ? QStringLiteral("MMS") : QStringLiteral("SMS")));
}

QString surem_cancel_address(const MessagingSettings &settings)
{
    return page_on_host(settings.SUREM_WEB_HOST, QLatin1String(kSuremCancelPath));
}

QString surem_find_id_address(const MessagingSettings &settings)
{
    return page_on_host(settings.MAKER_WEB_HOST, QLatin1String(kSuremFindIdPath));
}

QString written_form_address(const MessagingSettings &settings)
{
    return page_on_host(settings.MAKER_WEB_HOST, QLatin1String(kWrittenFormPath));
}

QStringList xroshot_viewer_arguments(const MessagingSettings &settings, const QString &url, bool login)
{
    return {QStringLiteral("url:") + url,
            QStringLiteral("code:") + settings.XROSHOT_PARTNER_CODE,
            QStringLiteral("userid:") + settings.XID,
            QStringLiteral("userpwd:"),
            QStringLiteral("username:"),
            QStringLiteral("domain:") + settings.XROSHOT_DOMAIN,
            QStringLiteral("telid:") + settings.xchroshotDigits,
            QStringLiteral("login:") + (login ? QStringLiteral("LOGIN") : QString())};
}

QString balance_message(qint64 balance, int smsPrice, int lmsPrice, int mmsPrice)
{
    // Integer division, so a remainder buys nothing: a balance of 10050 at price 20 counts 502. A
    // price of zero or below counts 0 instead of being divided by.
    const auto count = [balance](int price) { return price > 0 ? balance / price : 0; };
    return QStringLiteral("      현재 남은 잔액( %1 원)\n"
                          "   90문자 단문 발송가능 건수 (건당 %2원) : SMS %3 건\n"
                          "1000문자 장문 발송가능 건수 (건당 %4원) : LMS %5 건\n"
                          "   이미지 장문 발송가능 건수 (건당 %6원) : MMS %7 건")
        .arg(balance)
        .arg(smsPrice, 4)
        .arg(count(smsPrice))
        .arg(lmsPrice, 4)
        .arg(count(lmsPrice))
        .arg(mmsPrice, 4)
        .arg(count(mmsPrice));
}

bool start_page_viewer(const QStringList &arguments)
{
    const QString viewer = QString::fromLatin1(kViewer);
    enter_program_folder();
    // Checked before launching, so a missing viewer returns false without any attempt to start it.
    if (find_sibling_program(viewer).isEmpty())
        return false;
    return bool(launch_program(viewer, arguments));
}

} // namespace quorvic

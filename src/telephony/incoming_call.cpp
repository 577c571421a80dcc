#include "telephony/incoming_call.h"

#include "base/clock.h"
#include "base/codepage.h"
#include "base/phone_text.h"
#include "base/text_functions.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "data/db_link.h"
#include "data/phone_blocks.h"
#include "data/session_user.h"
#include "messaging/auto_message.h"
#include "messaging/messaging_settings.h"
#include "messaging/messaging_state.h"
#include "telephony/call_log.h"
#include "telephony/devices/device_frames.h"
#include "telephony/exchange_call_event.h"
#include "telephony/phone_list.h"
#include "telephony/recent_calls.h"
#include "telephony/ring_lookup.h"
#include "telephony/telephony_state.h"

#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace quorvic {

namespace {

QString cut(const QString &text, int capacity)
{
    return cp949_left(text, capacity - 1);
}

// The summary of a caller that is no member: named "미확인", the number kept
// as mobile or office number so that a new member can be made from it.
void fill_unknown_summary(MemberSummary &summary, const QString &number)
{
    summary.clear();
    summary.NAME = kNameUnknown;
    if (number.startsWith(QStringLiteral("01")))
        summary.HPHONE = cut(number, MemberSummary::PhoneSize);
    else
        summary.TEL3 = cut(number, MemberSummary::PhoneSize);
}

} // namespace

bool is_extension_number(const QString &trimmedNumber)
{
    return trimmedNumber.size() < 7 && digits_only(trimmedNumber) != QStringLiteral("114");
}

namespace {

// Set once a database without the block table was met (made before the
// table existed): the lookups then pass over the columns themselves. A
// ring's lookup runs on a thread of its own.
std::atomic<bool> g_noBlockTable = false;

const char *const kMemberColumns = "OID, DDNAME, SOSOCK, NAME, OFFICE, HPHONE, TEL1, TEL2, TEL3, EMAIL, ADDR, AGE";

} // namespace

namespace {

// The members narrowed by a number's blocks, joined to addr.
QString block_filter(const QString &number, const std::function<QString(const QString &)> &value)
{
    return QStringLiteral("JOIN (%1) c ON c.ADDRID = addr.ID ").arg(phone_block_members(number, value));
}

} // namespace

QString caller_lookup_error(const QSqlError &error)
{
    QString sentence;
    switch (error.nativeErrorCode().toInt()) {
    case 1142: // no right on the table
    case 1143: // no right on a column
    case 1044: // no right on the database
        sentence = QStringLiteral("프로그램 계정에 고객 정보를 읽을 권한이 없어 발신자를 조회하지 못했습니다. 관리자에게 "
                                  "알려 주세요.");
        break;
    case 1045: // the account refused (a link made again, the lookup's own)
    case 1129: // this computer blocked
    case 1130: // this computer not let in
        sentence = QStringLiteral("데이터베이스 서버가 프로그램의 접속을 받지 않아 발신자를 조회하지 못했습니다. "
                                  "관리자에게 알려 주세요.");
        break;
    case 1049: // no such database
    case 1146: // no such table
        sentence = QStringLiteral("데이터베이스에 고객 정보 테이블이 없어 발신자를 조회하지 못했습니다. 관리자에게 "
                                  "알려 주세요.");
        break;
    case 1205: // a lock wait, a metadata lock held by a change of the table
        sentence = QStringLiteral("다른 작업이 고객 정보를 잠그고 있어 발신자를 조회하지 못했습니다.");
        break;
    case 1047: // a cluster node cut off from the others
        sentence = QStringLiteral("데이터베이스 서버(클러스터의 한 서버)가 다른 서버들과 연결되지 않아 발신자를 조회하지 "
                                  "못했습니다.");
        break;
    case 1040: // too many connections
    case 1203: // too many of the account's
    case 1226: // a limit of the account's
        sentence = QStringLiteral("데이터베이스 서버의 연결 수가 한도에 이르러 발신자를 조회하지 못했습니다.");
        break;
    case 1317: // interrupted
    case 1969: // the server's time limit for a statement
    case 3024:
        sentence = QStringLiteral("데이터베이스 서버가 고객 정보 조회를 도중에 그만두어 발신자를 조회하지 못했습니다.");
        break;
    default: {
        // The link, and the program's own errors, have a sentence of their
        // own, which says why.
        const QString why = is_link_lost(error) || error.nativeErrorCode().isEmpty() ? database_error_text(error)
                                                                                   : QString();
        sentence = why.isEmpty()
                       ? QStringLiteral("데이터베이스 서버가 고객 정보 조회를 처리하지 못해 발신자를 조회하지 못했습니다.")
                       : QStringLiteral("발신자를 조회하지 못했습니다. ") + why;
        break;
    }
    }
    return call_journal::withDetail(sentence, error);
}

QString caller_lookup_statement(const QString &number, bool withBlocks,
                                const std::function<QString(const QString &)> &value)
{
    QString sql = QStringLiteral("SELECT %1 FROM addr ").arg(QLatin1String(kMemberColumns));
    if (withBlocks)
        sql += block_filter(number, value);
    const QString pattern = value(QLatin1Char('%') + number + QLatin1Char('%'));
    sql += QStringLiteral("WHERE ( HPHONE LIKE %1 OR TEL1 LIKE %1 OR TEL2 LIKE %1 OR TEL3 LIKE %1 OR FAX2 LIKE %1 ) "
                          "ORDER BY addr.ID")
               .arg(pattern);
    return sql;
}

namespace {

// A lookup that failed with `e`: the flags and the program's words set.
std::optional<QStringList> lookup_failed(const QSqlError &e, bool *failed, QString *error, bool *linkLost)
{
    if (failed)
        *failed = true;
    if (linkLost)
        *linkLost = is_link_lost(e);
    if (error)
        *error = caller_lookup_error(e);
    return std::nullopt;
}

// The first member row of the query `q` (run, before its first row) into
// `summary` (kMemberColumns), and each further row as a line of the pop-up's
// list; nullopt when there is none, or when reading them failed (*failed
// and the rest then set).
std::optional<QStringList> member_rows(QSqlQuery &q, MemberSummary &summary, bool *failed, QString *error,
                                       bool *linkLost)
{
    if (!q.next())
        return std::nullopt;
    auto text = [&q](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
    summary.OID = cut(text(0), MemberSummary::OidSize);
    summary.DDNAME = cut(text(1), MemberSummary::DdnameSize);
    summary.SOSOCK = cut(text(2), MemberSummary::SosockSize);
    summary.NAME = cut(text(3), MemberSummary::NameSize);
    summary.OFFICE = cut(text(4), MemberSummary::OfficeSize);
    summary.HPHONE = cut(text(5), MemberSummary::PhoneSize);
    summary.TEL1 = cut(text(6), MemberSummary::PhoneSize);
    summary.TEL2 = cut(text(7), MemberSummary::PhoneSize);
    summary.TEL3 = cut(text(8), MemberSummary::PhoneSize);
    summary.EMAIL = cut(text(9), MemberSummary::EmailSize);
    summary.ADDR = cut(text(10), MemberSummary::AddrSize);
    summary.AGE = cut(text(11), MemberSummary::AgeSize);
    QStringList more;
    while (q.next())
        more << pad_cp949(text(3), 20, true, true) + QStringLiteral("  ") + pad_cp949(text(4), 26, true, true)
                    + QStringLiteral("  ") + pad_cp949(text(5), 13, false, false);
    if (q.lastError().isValid()) {
        return lookup_failed(q.lastError(), failed, error, linkLost);
    }
    return more;
}

} // namespace

std::optional<QStringList> find_caller_rows(const QSqlDatabase &db, const QString &number, MemberSummary &summary,
                                            bool *failed, QString *error, bool *linkLost)
{
    if (failed)
        *failed = false;
    if (linkLost)
        *linkLost = false;
    summary.clear();
    summary.NAME = kNameUnknown;
    const QStringList blocks = g_noBlockTable ? QStringList() : phone_blocks(number);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QSqlError sqlError;
    // One round trip while the phone rings: the values go in through the
    // driver's escaping, not as a prepared statement (which costs a trip
    // of its own before the one that runs it).
    auto run = [&](const QStringList &with) {
        const QString sql = caller_lookup_statement(number, !with.isEmpty(),
                                                    [&db](const QString &v) { return sql_literal(db, v); });
        return run_statement(db, q, sql, StatementKind::Read, {}, &sqlError);
    };
    bool ok = run(blocks);
    // 1146: no such table; only the block table's absence is the older
    // database's (a missing member table is a refusal like any other).
    if (!ok && !blocks.isEmpty() && sqlError.nativeErrorCode() == QStringLiteral("1146")
        && sqlError.databaseText().contains(QStringLiteral("addr_phone_gram"))) {
        g_noBlockTable = true;
        ok = run({});
    }
    if (!ok) {
        return lookup_failed(sqlError, failed, error, linkLost);
    }
    return member_rows(q, summary, failed, error, linkLost);
}

std::optional<QStringList> find_member_by_key(const QSqlDatabase &db, const QString &key, MemberSummary &summary,
                                              bool *failed, QString *error, bool *linkLost)
{
    if (failed)
        *failed = false;
    if (linkLost)
        *linkLost = false;
    summary.clear();
    summary.NAME = kNameUnknown;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QSqlError sqlError;
    const QString sql = QStringLiteral("SELECT %1 FROM addr WHERE OID = %2 ORDER BY addr.ID")
                            .arg(QLatin1String(kMemberColumns), sql_literal(db, key));
    if (!run_statement(db, q, sql, StatementKind::Read, {}, &sqlError)) {
        return lookup_failed(sqlError, failed, error, linkLost);
    }
    return member_rows(q, summary, failed, error, linkLost);
}

CallerLookup lookup_caller(const QSqlDatabase &db, const DeviceEventFrame &frame, const CallerInfoFrame *info,
                           const ExchangeCallEvent *event, const QList<PhoneListEntry> &phoneList,
                           const SessionUser &user)
{
    return lookup_caller(
        [&db](const QString &number, MemberSummary &summary, CallerLookup &r) {
            return find_caller_rows(db, number, summary, &r.failed, &r.error, &r.linkLost);
        },
        frame, info, event, phoneList, user);
}

CallerLookup lookup_caller(const CallerFinder &find, const DeviceEventFrame &frame, const CallerInfoFrame *info,
                           const ExchangeCallEvent *event, const QList<PhoneListEntry> &phoneList,
                           const SessionUser &user)
{
    CallerLookup r;
    CallRecord &rec = r.record;
    new_call_record(rec, kDirectionIncoming, user);
    const QString number = frame_caller_number(frame);
    rec.LINE = QString(QLatin1Char(frame.line()));
    rec.TELNO = number;
    rec.CALLER = number;
    rec.CALLEE = frame_called_number(frame);
    rec.CALLERSID = frame.text(DeviceEventFrame::CallerSidOffset, DeviceEventFrame::CallerSidWidth);
    rec.CALLEESID = frame.text(DeviceEventFrame::CalleeSidOffset, DeviceEventFrame::CalleeSidWidth);
    if (event) {
        rec.CALLERCHANNEL = exchange_row_channel(event->callerChannel);
        rec.CALLEECHANNEL = exchange_row_channel(event->calleeChannel);
    } else {
        rec.CALLERCHANNEL =
            frame.text(DeviceEventFrame::CallerChannelOffset, DeviceEventFrame::CallerChannelWidth).trimmed();
        rec.CALLEECHANNEL =
            frame.text(DeviceEventFrame::CalleeChannelOffset, DeviceEventFrame::CalleeChannelWidth).trimmed();
    }
    rec.RECFILE = frame.text(DeviceEventFrame::RecFileOffset, DeviceEventFrame::RecFileWidth);
    rec.TRUNKNUM = format_phone(frame.text(DeviceEventFrame::TrunkOffset, DeviceEventFrame::TrunkWidth));
    rec.TRUNKTITLE = phone_list_title(phoneList, rec.TRUNKNUM);

    MemberSummary &summary = r.summary;
    if (number == kWithheldNumber) {
        fill_unknown_summary(summary, QString());
        summary.TEL3.clear();
        r.recentKind = RecentIncomingUnknown;
        r.recentText = format_caller_line(number);
        return r;
    }

    if (!info) {
        r.further = find(number, summary, r);
        if (r.failed)
            return r;
    } else {
        const QString key = info->text(CallerInfoFrame::AddrOidOffset, CallerInfoFrame::AddrOidWidth);
        if (!key.isEmpty()) {
            summary.clear();
            summary.NAME = info->text(CallerInfoFrame::NameOffset, CallerInfoFrame::NameWidth);
            summary.OFFICE = info->text(CallerInfoFrame::OfficeOffset, CallerInfoFrame::OfficeWidth);
            summary.DDNAME = info->text(CallerInfoFrame::DdnameOffset, CallerInfoFrame::DdnameWidth);
            summary.SOSOCK = info->text(CallerInfoFrame::SosockOffset, CallerInfoFrame::SosockWidth);
            summary.ADDR = info->text(CallerInfoFrame::AddrOffset, CallerInfoFrame::AddrWidth);
            summary.AGE = info->text(CallerInfoFrame::AgeOffset, CallerInfoFrame::AgeWidth);
            summary.OID = key;
            if (number.startsWith(QStringLiteral("01")))
                summary.HPHONE = cut(number, MemberSummary::PhoneSize);
            else
                summary.TEL3 = cut(number, MemberSummary::PhoneSize);
            r.further = QStringList();
        }
    }

    if (r.further) {
        r.recentKind = RecentIncomingKnown;
        r.recentText = format_caller_line(number, summary.NAME, summary.OFFICE);
        take_member_summary(rec, summary);
    } else {
        r.recentKind = RecentIncomingUnknown;
        r.recentText = format_caller_line(number);
        fill_unknown_summary(summary, number);
    }
    return r;
}

QString caller_known(const QSqlDatabase &db, const QString &number, const MessagingSettings &messaging,
                     const QDate &today, const QString &ringingOid)
{
    const QString like = sql_literal(db, QLatin1Char('%') + number + QLatin1Char('%'));
    std::optional<int> count;
    if (messaging.autosend_already_seek_mode == 0) {
        const QString columns =
            QStringLiteral("hphone LIKE %1 OR tel1 LIKE %1 OR tel2 LIKE %1 OR tel3 LIKE %1").arg(like);
        const QStringList blocks = g_noBlockTable ? QStringList() : phone_blocks(number);
        if (blocks.isEmpty()) {
            count = count_rows(db, QStringLiteral("addr"), QStringLiteral("WHERE ") + columns);
        } else {
            const QString filter =
                block_filter(number, [&db](const QString &b) { return sql_literal(db, b); });
            count = count_rows(db, QStringLiteral("addr"), QStringLiteral("%1WHERE ( %2 )").arg(filter, columns));
        }
    } else {
        QString condition = QStringLiteral("WHERE telno LIKE %1").arg(like);
        bool isNumber = false;
        const int days = messaging.autosend_already_seek_days.trimmed().toInt(&isNumber);
        if (isNumber && days > 0)
            condition += QStringLiteral(" AND cstime > %1")
                             .arg(sql_literal(db, today.addDays(-days).toString(QStringLiteral("yyyy-MM-dd"))
                                                      + QStringLiteral(" 00:00:00")));
        // The ringing call's own row, written before this count, is no
        // earlier call.
        if (!ringingOid.isEmpty())
            condition += QStringLiteral(" AND oid <> %1").arg(sql_literal(db, ringingOid));
        count = count_rows(db, QStringLiteral("cti"), condition);
    }
    if (!count) {
        qWarning("caller_known: whether %s called before could not be counted", qPrintable(number));
        return QString();
    }
    return *count >= 1 ? QStringLiteral("FOUND") : QStringLiteral("NOTFOUND");
}

bool first_call_unknown(const MessagingSettings &messaging, const QString &callerKnown)
{
    return messaging.autosend_firstcall == 1 && callerKnown != QLatin1String("FOUND")
           && callerKnown != QLatin1String("NOTFOUND");
}

PopupChoice choose_popup(const PopupInputs &in)
{
    if (in.popupMode <= 0)
        return PopupChoice::None;
    if (in.trayActive && !in.memberListOpen)
        return PopupChoice::Mini;
    if (in.memberListOpen && !in.editorOpen && !in.ctiNewOpen && in.popupMode != 2) {
        if (!in.known)
            return PopupChoice::Unknown;
        if (in.maninfoMode == 0)
            return PopupChoice::Member;
        // Opening the member in the list would close the rows being edited
        // there: the pop-up shows the caller instead.
        if (in.maninfoMode == 1)
            return in.listEditing ? PopupChoice::Member : PopupChoice::OpenInList;
    }
    return PopupChoice::None;
}

void close_caller_popups(DataModule &dm)
{
    for (QPointer<QWidget> *open : {&dm.forms().frmCtiViewManinfo, &dm.forms().frmCtiViewNoManinfo}) {
        QWidget *w = open->data();
        if (!w)
            continue;
        // Gone from the screen at once, and freed a moment later: freeing
        // a window costs, and the ring's own pop-up is not to wait for it.
        const bool freeOnClose = w->testAttribute(Qt::WA_DeleteOnClose);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        if (!w->close()) {
            w->setAttribute(Qt::WA_DeleteOnClose, freeOnClose);
            continue;
        }
        *open = nullptr;
        if (freeOnClose)
            QTimer::singleShot(kClosedPopupFreedAfterMs, w, &QObject::deleteLater);
    }
}

namespace {

// The call-start row; a row that can't be written is said to the view. A
// caller who could not be looked up is kept without asking the server, and
// looked up when the row is written; why he was not looked up is told with
// what became of the row, in one notice: the promise to write the call once
// it is kept, or why it is not logged.
bool insert_call_start(CallLog &log, CallRecord &record, IncomingCallView &view, const QDateTime &at = QDateTime())
{
    const QString notLookedUpWhy = record.callerNotLookedUp ? record.notLookedUpWhy : QString();
    const QString number = record.TELNO.trimmed();
    QString reason;
    switch (log.writeCallLog(record, CallLog::InsertCall, at)) {
    case CallLog::Result::Written:
        return true;
    case CallLog::Result::Kept:
        view.reportCallKept(record.TELNO, log.lastError());
        if (!notLookedUpWhy.isEmpty())
            view.reportCallerNotLookedUp(number, notLookedUpWhy, true);
        return true;
    case CallLog::Result::Skipped:
        reason = QStringLiteral("데이터베이스에 연결되어 있지 않습니다.");
        break;
    case CallLog::Result::Failed:
        reason = log.lastError();
        break;
    }
    if (!notLookedUpWhy.isEmpty())
        reason += QLatin1Char('\n') + notLookedUpWhy;
    view.reportCallNotLogged(record.TELNO, reason);
    return false;
}

} // namespace

bool handle_incoming_call(DataModule &dm, TelephonyState &state, IncomingCallView &view, DeviceEventFrame &frame,
                          CallerInfoFrame *info, const ExchangeCallEvent *event)
{
    // What the ring before this one still had to do is done first.
    CallLog::runDeferredCallStart();
    const CtiSettings &cti = state.cti;
    const SessionUser &user = dm.settings().user;
    const QString number = frame_caller_number(frame).trimmed();
    state.phoneSession.caller_known_result.clear();
    CallLog log(dm.db(), user.USERID, user.OFFICEID);

    if (is_extension_number(number)) {
        close_caller_popups(dm);
        // The record carries the number as an incoming call does, so the
        // panel shows it and a logged row can be closed at the hang-up.
        CallRecord rec;
        new_call_record(rec, kDirectionIncoming, user);
        rec.NAME = QStringLiteral("내선");
        rec.TELNO = number;
        rec.CALLER = number;
        rec.LINE = QString(QLatin1Char(frame.line()));
        state.currentCall = rec;
        view.showCallOnMain(state.currentCall);
        const bool skip = cti.cti_is_in2in_skip == 1 || (cti.is_autoip == 1 && cti.is_info_save == 0);
        const bool logged = skip || insert_call_start(log, state.currentCall, view);
        if (cti.cti_connect_sound == 1)
            view.playSound(cti.cti_connect_sound_file, SoundUse::KnownRing);
        return logged;
    }

    // The number is shown at once from what the frame holds: the lookup
    // may wait for a slow or frozen server, and the call must not wait
    // with it.
    CallRecord atHand;
    new_call_record(atHand, kDirectionIncoming, user);
    atHand.NAME.clear();
    atHand.TELNO = number;
    atHand.CALLER = number;
    atHand.LINE = QString(QLatin1Char(frame.line()));
    view.showCallOnMain(atHand);

    // The lookup runs aside and is waited for a short while only; while the
    // link is known down nothing is asked.
    RingLookupAnswer answer;
    CallerLookup found = lookup_caller(
        [&dm, &answer](const QString &n, MemberSummary &summary, CallerLookup &r) {
            answer = ring_lookup(dm.db(), n, summary);
            r.failed = answer.failed;
            r.linkLost = answer.unreachable;
            r.error = answer.error;
            return answer.further;
        },
        frame, info, event, state.phoneList, user);
    if (found.failed) {
        // The member records can't be read, for whatever reason (the link,
        // a server that doesn't answer, a refused read, a cluster node cut
        // off): the caller is no stranger but one not looked up. The call
        // goes on: its row is kept and gets the member's key when it is
        // written, once the records can be read.
        found.further.reset();
        found.record.callerNotLookedUp = true;
        if (!found.linkLost)
            found.record.notLookedUpWhy = found.error;
        found.recentKind = RecentIncomingUnknown;
        found.recentText = format_caller_line(number, kCallerNotLookedUpName);
        fill_unknown_summary(found.summary, number);
    }
    view.addRecentCall(found.recentKind, found.recentText);
    const bool known = found.further.has_value();
    state.currentCall = found.record;
    // The call-start row is written once the caller is on the screen, with
    // the start it has now: the current call and the pop-up carry the times
    // the row will have (the hang-up finds the row by them).
    const bool logRow = cti.is_info_save == 1;
    const QDateTime start = Clock::now();
    if (logRow) {
        state.currentCall.CSTIME = call_time_text(start);
        state.currentCall.CETIME = state.currentCall.CSTIME;
        state.currentCall.CTIMES = 0;
    }
    view.showCallOnMain(state.currentCall);
    if (cti.cti_connect_sound == 1)
        view.playSound(known ? cti.cti_connect_sound_file : cti.cti_connect_sound_file2,
                       known ? SoundUse::KnownRing : SoundUse::UnknownRing);
    close_caller_popups(dm);

    PopupInputs in;
    in.popupMode = cti.cti_popup_mode;
    in.maninfoMode = cti.maninfo_mode;
    in.trayActive = view.trayActive();
    in.memberListOpen = !dm.forms().frmListdata.isNull();
    in.editorOpen = !dm.forms().frmEditdata.isNull();
    in.ctiNewOpen = !dm.forms().frmCtiNew.isNull();
    in.known = known;
    auto *list = dynamic_cast<MemberListSink *>(dm.forms().frmListdata.data());
    in.listEditing = list && list->membersEditing();
    const QString callee = found.record.CALLEE;
    switch (choose_popup(in)) {
    case PopupChoice::Mini:
        view.showMiniPopup(found.summary, state.currentCall);
        break;
    case PopupChoice::Unknown:
        view.showUnknownCallerPopup(number, callee, found.record.TRUNKTITLE, found.summary);
        break;
    case PopupChoice::Member:
        view.showMemberPopup(number, callee, found.record.TRUNKTITLE, found.summary, *found.further);
        break;
    case PopupChoice::OpenInList:
        if (list)
            list->openMemberByOid(found.summary.OID);
        break;
    case PopupChoice::None:
        break;
    }
    // A link that is down is said on the state line and in the pop-up; any
    // other reason a caller was not looked up is told for each caller: at
    // once when no row is written for the call, else with what became of
    // its row (insert_call_start).
    if (found.failed && !found.linkLost && !logRow)
        view.reportCallerNotLookedUp(number, found.error, false);


    // Then, in this order: the call-start row (a server that did not answer
    // the lookup in time is asked nothing more while the phone rings: the
    // row is kept until it can be written), whether the caller called
    // before (counted with the row written), the first-ring message.
    auto logged = std::make_shared<bool>(true);
    const bool unanswered = answer.unanswered;
    QPointer<DataModule> module(&dm);
    view.afterCallerShown([module, &state, &view, log, record = state.currentCall, start, number, logRow,
                           unanswered, logged]() mutable {
        if (!module)
            return;
        if (logRow)
            *logged = insert_call_start(log, record, view, start);
        const MessagingSettings &messaging = messaging_settings(*module);
        const QString knownText =
            unanswered ? QString() : caller_known(module->db(), number, messaging, Clock::today(), record.OID);
        state.phoneSession.caller_known_result = knownText;
        const bool ring = messaging.autosend_callring.on == 1;
        // Not known whether it called before (the count failed): no message
        // that is meant for first callers only, and the user is told.
        const bool send =
            knownText == QStringLiteral("NOTFOUND") ? ring : ring && messaging.autosend_firstcall != 1;
        if (ring && first_call_unknown(messaging, knownText))
            view.reportAutoMessageWithheld(number);
        if (send) {
            // Queued: the send runs off this thread and never holds up the call.
            send_ring_message(copy_sms_settings(messaging), number);
        }
    });
    return *logged;
}

} // namespace quorvic

/*
 * Logs outgoing calls and hands dialling to device links. start_outgoing_call and
 * log_outgoing_call both fill a CallRecord, either naming an extension or looking the number up
 * among the members, add a recent-call line, and pass the record to insert_and_show.
 * insert_and_show writes the call-log row and, only when it is written or kept, makes the record
 * state.currentCall. Dial routes and the centrex dialer factory are function-local statics that
 * device links fill through the register functions; until then run_dial_route answers false and
 * centrex_dialer answers null.
 */
#include "telephony/outgoing_call.h"

#include "base/text_functions.h"
#include "data/data_module.h"
#include "data/db_link.h"
#include "data/session_user.h"
#include "telephony/call_log.h"
#include "telephony/cti_settings.h"
#include "telephony/devices/device_frames.h"
#include "telephony/exchange_call_event.h"
#include "telephony/incoming_call.h"
#include "telephony/recent_calls.h"
#include "telephony/telephony_state.h"

#include <QHash>

namespace quorvic {

namespace {

QHash<int, DialRouteFunction> &routes()
{
    // Built on first use, so it never depends on static initialisation order. Keyed by the
    // DialRoute value cast to int.
    static QHash<int, DialRouteFunction> table;
    return table;
}

CentrexDialerFactory &centrex_factory()
{
    // Empty until register_centrex_dialer is called; centrex_dialer tests it before calling it.
    static CentrexDialerFactory factory;
    return factory;
}

// The member row's values of an outgoing call to an unknown number: the name
// "미확인" and nothing else, the staff member and team included.
MemberSummary unknown_summary()
{
    MemberSummary s;
    s.NAME = kNameUnknown;
    return s;
}

// The called party could not be looked up: the call is logged all the same,
// its row kept and given the member's key when it is written: the key of the
// member dialled (`key`) when one was, else the number's member. Why (other
// than a link that is down) is told with what became of the row
// (insert_and_show).
void not_looked_up(IncomingCallView &view, CallRecord &rec, const QString &number, const QString &why, bool linkLost,
                   const QString &key = QString())
{
    rec.TELNO = number;
    rec.NAME.clear();
    rec.ADDROID = key;
    rec.callerNotLookedUp = true;
    if (!linkLost)
        rec.notLookedUpWhy = why;
    view.addRecentCall(RecentOutgoing, format_caller_line(number, kCallerNotLookedUpName));
}

bool insert_and_show(DataModule &dm, TelephonyState &state, IncomingCallView &view, CallRecord &rec,
                     QString *error)
{
    CallLog log(dm.db(), dm.settings().user.USERID, dm.settings().user.OFFICEID);
    // Read before the write so it is the reason not_looked_up stored. A link that was down left it
    // empty, so no reason is added for that case.
    const QString notLookedUpWhy = rec.callerNotLookedUp ? rec.notLookedUpWhy : QString();
    const CallLog::Result r = log.writeCallLog(rec, CallLog::InsertCall);
    // Kept means the row was held rather than written now. It still counts as success below: the
    // record is shown and becomes the current call.
    if (r == CallLog::Result::Kept) {
        view.reportCallKept(rec.TELNO, log.lastError());
        // The promise to write the call with its member, once it is kept.
        if (!notLookedUpWhy.isEmpty())
            view.reportCallerNotLookedUp(rec.TELNO.trimmed(), notLookedUpWhy, true);
    }
    // Skipped gets a fixed not-connected text, and any other failure gets the log's own error. The
    // record is still shown on the caller panel, but currentCall keeps its old value and the
    // result is false.
    if (r != CallLog::Result::Written && r != CallLog::Result::Kept) {
        // Not kept either: the state line says why, the party not looked
        // up with it; nothing promises the call.
        if (error) {
            *error = r == CallLog::Result::Skipped ? QStringLiteral("데이터베이스에 연결되어 있지 않습니다.")
                                                    : log.lastError();
            if (!notLookedUpWhy.isEmpty())
                *error += QLatin1Char(' ') + notLookedUpWhy;
        }
        view.showCallOnMain(rec);
        return false;
    }
    view.showCallOnMain(rec);
    state.currentCall = rec;
    return true;
}

} // namespace

// Example: device_offset 11, intel_head "9", an empty tail and the number "12-34". The digits
// "1234" are fewer than 7, so dial is "&91234" and logged is "1234". A longer number that begins
// with cti_ddd loses that code, and cti_prenum is put in front of it for dialling only.
DialString build_dial_string(const QString &number, const CtiSettings &cti)
{
    DialString out;
    const QString digits = dial_digits_only(number);
    if (digits.isEmpty())
        return out;
    if (digits.size() < 7) {
        const bool usb = cti.device_offset == 11 || cti.device_offset == 12;
        out.dial = (usb && !cti.intel_head.isEmpty() ? QStringLiteral("&") : QString()) + cti.intel_head + digits
                   + cti.cti_intel_tail;
        out.logged = digits;
        return out;
    }
    QString rest = digits;
    // An empty cti_ddd leaves the number whole.
    if (!cti.cti_ddd.isEmpty() && rest.startsWith(cti.cti_ddd))
        rest = rest.mid(cti.cti_ddd.size());
    out.logged = rest.trimmed();
    out.dial = cti.cti_prenum + out.logged;
    return out;
}

// Example with prenum "9": "9021234567" becomes "021234567". With prenum "90", "9812345" matches
// only in its first character, so one character goes and "812345" remains. Testing for an empty
// prefix first keeps prenum.at(0) from being read on an empty string.
QString strip_outside_prefix(const QString &number, const QString &prenum)
{
    if (number.size() < 7 || prenum.isEmpty())
        return number;
    if (number.startsWith(prenum))
        return number.mid(prenum.size());
    if (number.at(0) == prenum.at(0))
        return number.mid(1);
    return number;
}

bool start_outgoing_call(DataModule &dm, TelephonyState &state, IncomingCallView &view, const QString &number,
                         const ExchangeCallEvent *event, QString *error)
{
    // Kind 15 takes the event's second set of numbers and ids. Kind 16 also takes both channels
    // and uses the caller number as the trunk number.
    const int kind = state.cti.device_offset;
    CallRecord rec;
    new_call_record(rec, kDirectionOutgoing, dm.settings().user);
    if (event) {
        if (kind == 15) {
            rec.CALLER = normalize_caller_number(event->callerNumber2);
            rec.CALLEE = normalize_caller_number(event->calleeNumber2);
            rec.CALLERSID = event->callerSid2;
            rec.CALLEESID = event->calleeSid2;
        } else {
            rec.CALLER = normalize_caller_number(event->callerNumber);
            rec.CALLEE = normalize_caller_number(event->calleeNumber);
            rec.CALLERSID = event->callerSid;
            rec.CALLEESID = event->calleeSid;
            if (kind == 16) {
                rec.CALLERCHANNEL = exchange_row_channel(event->callerChannel);
                rec.CALLEECHANNEL = exchange_row_channel(event->calleeChannel);
                rec.TRUNKNUM = rec.CALLER;
            }
        }
    }
    const QString dialled = dial_number_as_is(number);
    // Fewer than 7 characters counts as an extension, so no member lookup is done. CALLER is set
    // from TELNO only when no event has filled it already.
    if (dialled.size() < 7) {
        rec.TELNO = normalize_caller_number(dialled);
        if (!event)
            rec.CALLER = rec.TELNO;
        view.addRecentCall(RecentOutgoing,
                           format_caller_line(rec.TELNO, QStringLiteral("내선")));
        rec.NAME = QStringLiteral("내선");
    } else {
        // The prefix is stripped first, so both the lookup and the log see the number without the
        // outside-line prefix.
        const QString rest = strip_outside_prefix(dialled, state.cti.cti_prenum);
        rec.TELNO = normalize_caller_number(rest);
        if (!event)
            rec.CALLER = rec.TELNO;
        MemberSummary summary;
        bool failed = false;
        bool linkLost = false;
        QString lookupError;
        find_caller_rows(dm.db(), rec.TELNO.trimmed(), summary, &failed, &lookupError, &linkLost);
        // A failed lookup still logs the call. A lost link suppresses the reason text.
        if (failed) {
            not_looked_up(view, rec, rec.TELNO.trimmed(), lookupError, linkLost);
            return insert_and_show(dm, state, view, rec, error);
        }
        // An empty OID means no member matched.
        if (summary.OID.isEmpty())
            summary = unknown_summary();
        view.addRecentCall(RecentOutgoing,
                           format_caller_line(rec.TELNO, summary.NAME, summary.OFFICE));
        take_member_summary(rec, summary);
        // The log row gets the trimmed number, while the recent-call line above used the untrimmed
        // one.
        rec.TELNO = rec.TELNO.trimmed();
    }
    return insert_and_show(dm, state, view, rec, error);
}

bool log_outgoing_call(DataModule &dm, TelephonyState &state, IncomingCallView &view, const QString &number,
                       CallRecord record, QString *error)
{
    // The record arrives by value, so the caller's copy stays unchanged. The extension threshold
    // here is 5 digits, not 7.
    const QString digits = digits_only(number);
    record.TELNO = normalize_caller_number(digits);
    record.CALLER = record.TELNO;
    const QString search = record.TELNO.trimmed();
    if (digits.size() < 5) {
        view.addRecentCall(RecentOutgoing,
                           format_caller_line(search, QStringLiteral("내선")));
        record.NAME = QStringLiteral("내선");
        record.TELNO = search;
        return insert_and_show(dm, state, view, record, error);
    }
    MemberSummary summary;
    const CallRecord &target = state.dialTarget;
    const QSqlDatabase &db = dm.db();
    // When the number is the one dialled from a member's record and the key is longer than 10
    // characters, that member is taken by key. This way a number shared by several members
    // resolves to the one dialled. On failure the key still goes into the row.
    if (search == target.TELNO && target.ADDROID.size() > 10) {
        bool failed = false;
        bool linkLost = false;
        QString lookupError;
        find_member_by_key(db, target.ADDROID, summary, &failed, &lookupError, &linkLost);
        if (failed) {
            not_looked_up(view, record, search, lookupError, linkLost, target.ADDROID);
            return insert_and_show(dm, state, view, record, error);
        }
    } else {
        bool failed = false;
        bool linkLost = false;
        QString lookupError;
        find_caller_rows(db, search, summary, &failed, &lookupError, &linkLost);
        if (failed) {
            not_looked_up(view, record, search, lookupError, linkLost);
            return insert_and_show(dm, state, view, record, error);
        }
    }
    if (summary.OID.isEmpty())
        summary = unknown_summary();
    view.addRecentCall(RecentOutgoing,
                       format_caller_line(search, summary.NAME, summary.OFFICE));
    take_member_summary(record, summary);
    record.TELNO = search;
    return insert_and_show(dm, state, view, record, error);
}

QString multicid_model_name(int code)
{
    switch (code) {
    case 1: return QStringLiteral("1: SPD-01");
    case 3: return QStringLiteral("3: SPCID-M1");
    case 4: return QStringLiteral("4: SPCID-RM1");
    // Codes 19 and 54 give the same model with different code labels. Any code not listed, 0
    // included, gives an empty name.
    case 19: return QStringLiteral("13h: SPCID-M2");
    case 35: return QStringLiteral("23h: SPCID-M4");
    case 51: return QStringLiteral("33h: SPCID-DM2");
    case 67: return QStringLiteral("43h: SPCID-DM4");
    case 54: return QStringLiteral("36h: SPCID-M2");
    case 15: return QStringLiteral("F: ING");
    default: return QString();
    }
}

bool detect_multicid_model(const std::function<std::optional<int>(int port)> &dialerType, QString &modelName)
{
    modelName.clear();
    bool found = false;
    // All four ports are asked. Example: answers 0, 3, 19, 0 give "13h: SPCID-M2" and true. A
    // nullopt on any port clears a name already found and returns false.
    for (int port = 0; port < 4; ++port) {
        const std::optional<int> code = dialerType(port);
        if (!code) {
            modelName.clear();
            return false;
        }
        if (*code <= 0)
            continue;
        const QString name = multicid_model_name(*code);
        if (!name.isEmpty()) {
            modelName = name;
            found = true;
        }
    }
    return found;
}

void register_dial_route(DialRoute route, DialRouteFunction function)
{
    // A null function removes the route, so has_dial_route turns false.
    if (function)
        routes().insert(int(route), std::move(function));
    else
        routes().remove(int(route));
}

bool has_dial_route(DialRoute route)
{
    return routes().contains(int(route));
}

bool run_dial_route(DialRoute route, MainWindow &window, const QString &own, const QString &number)
{
    // value() gives an empty function for a route that was never registered, which answers false.
    const DialRouteFunction f = routes().value(int(route));
    return f ? f(window, own, number) : false;
}

void register_centrex_dialer(CentrexDialerFactory factory)
{
    centrex_factory() = std::move(factory);
}

CentrexDialer *centrex_dialer(MainWindow *window)
{
    return centrex_factory() ? centrex_factory()(window) : nullptr;
}

} // namespace quorvic

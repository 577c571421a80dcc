#pragma once

#include "data/member_summary.h"
#include "data/phone_blocks.h"
#include "shell/sound_output.h"
#include "telephony/call_record.h"

#include <QDate>
#include <QSqlError>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvic {

class DataModule;
struct CallerInfoFrame;
struct CtiSettings;
struct DeviceEventFrame;
struct ExchangeCallEvent;
struct MessagingSettings;
struct PhoneListEntry;
struct SessionUser;
class TelephonyState;

// A number shorter than 7 characters is an extension, except "114" (the
// directory service), which is looked up like an outside number.
bool is_extension_number(const QString &trimmedNumber);

// What the caller panel, the toast and the recent calls show for a caller
// who could not be looked up, and what the caller pop-up says then.
inline const QString kCallerNotLookedUpName = QStringLiteral("조회 불가");
inline const QString kCallerNotLookedUpShort = QStringLiteral("고객 정보에 연결할 수 없습니다");
// The same when the server answered but refused the read (the reason is told
// apart).
inline const QString kCallerNotReadShort = QStringLiteral("고객 정보를 읽지 못했습니다");
inline const QString kCallerNotLookedUpTitle = QStringLiteral("발신자 조회 불가");
inline const QString kCallerNotLookedUpText =
    QStringLiteral("고객 정보(데이터베이스)에 연결할 수 없어 발신자를 확인하지 못했습니다.");

// The withheld number in phone format: never looked up.
inline const QString kWithheldNumber = QStringLiteral("000)0000-0000");


// The member rows whose telephone columns contain the number (bound as
// "%number%"), the first member entered first; for a number with blocks
// only the members that have them are matched (a member must have the block
// before the last as well when the number holds two). The first row
// fills the summary; the result lists the others as
// "%-20.20s  %-26.26s  %13s" (name, office, mobile number, code-page bytes);
// nullopt when none matched or (with *failed set) on a database error
// (*linkLost: because the database could not be reached).
std::optional<QStringList> find_caller_rows(const QSqlDatabase &db, const QString &number, MemberSummary &summary,
                                            bool *failed = nullptr, QString *error = nullptr,
                                            bool *linkLost = nullptr);

// The member with this key (a member dialled from the records), as
// find_caller_rows fills and tells it.
std::optional<QStringList> find_member_by_key(const QSqlDatabase &db, const QString &key, MemberSummary &summary,
                                              bool *failed = nullptr, QString *error = nullptr,
                                              bool *linkLost = nullptr);

// The program's sentence for a caller lookup that failed, whatever the
// server or the link said (a refused read, a missing table, a lock, a
// cluster node cut off, a lost link, ...): that the caller was not looked
// up and why, the server's text as its detail. The call itself goes on:
// nothing here asks to do it again.
QString caller_lookup_error(const QSqlError &error);

// The statement find_caller_rows runs for the number, each value given as
// value(text) makes it (the driver's escaping there), narrowed by the
// number's blocks when withBlocks is set.
QString caller_lookup_statement(const QString &number, bool withBlocks,
                                const std::function<QString(const QString &)> &value);

// What lookup_caller hands back.
struct CallerLookup
{
    CallRecord record;
    MemberSummary summary;
    std::optional<QStringList> further; // nullopt: unknown caller
    int recentKind = 1;                 // the recent-call line of the call
    QString recentText;
    bool failed = false;                // the lookup hit a database error
    bool linkLost = false;              // because the database could not be reached
    QString error;
};

// Builds the call record of an outside call and finds the caller: by the
// caller information when the central server sent it, else in addr by the
// five telephone columns (no data scope: every member is a possible caller).
CallerLookup lookup_caller(const QSqlDatabase &db, const DeviceEventFrame &frame, const CallerInfoFrame *info,
                           const ExchangeCallEvent *event, const QList<PhoneListEntry> &phoneList,
                           const SessionUser &user);
// The same with the member records read by `find` (as find_caller_rows
// does; it sets failed, linkLost and error of the lookup it is given).
using CallerFinder =
    std::function<std::optional<QStringList>(const QString &number, MemberSummary &summary, CallerLookup &lookup)>;
CallerLookup lookup_caller(const CallerFinder &find, const DeviceEventFrame &frame, const CallerInfoFrame *info,
                           const ExchangeCallEvent *event, const QList<PhoneListEntry> &phoneList,
                           const SessionUser &user);

// "FOUND" or "NOTFOUND": whether the number has called before. By the member
// records (autosend_already_seek_mode 0): at least one member holds the
// number. By the call log: at least one call within
// autosend_already_seek_days days before today, the ringing call's own row
// (its OID) not counted. Empty when it could not be counted.
QString caller_known(const QSqlDatabase &db, const QString &number, const MessagingSettings &messaging,
                     const QDate &today, const QString &ringingOid = {});

// Whether the automatic messages meant for first-time callers only are held
// back because it is not known whether the caller called before (the count
// failed, or never ran): such a message goes only on a count that found no
// earlier call ("NOTFOUND"), never on a guess.
bool first_call_unknown(const MessagingSettings &messaging, const QString &callerKnown);

// Which pop-up an outside call gets.
enum class PopupChoice {
    None,
    Mini,        // the small sliding toast (the window is in the tray)
    Unknown,     // the unknown-caller pop-up
    Member,      // the known-caller pop-up
    OpenInList,  // the member list selects the member and opens the editor
};
struct PopupInputs
{
    int popupMode = 1;      // cti_popup_mode
    int maninfoMode = 0;    // maninfo_mode
    bool trayActive = false;
    bool memberListOpen = false;
    bool editorOpen = false;
    bool ctiNewOpen = false;
    bool known = false;
    // The member list's rows are being edited or added: the list is not
    // opened again under the edit, the known caller gets the pop-up.
    bool listEditing = false;
};
PopupChoice choose_popup(const PopupInputs &in);

// What the handling shows and plays; the main window's caller panel is one.
class IncomingCallView
{
public:
    virtual ~IncomingCallView() = default;
    virtual void showCallOnMain(const CallRecord &record) = 0;
    virtual void addRecentCall(int kind, const QString &text) = 0;
    virtual void playSound(const QString &path, SoundUse use) = 0;
    virtual bool trayActive() const = 0;
    virtual void showMemberPopup(const QString &number, const QString &callee, const QString &trunkTitle,
                                 const MemberSummary &summary, const QStringList &further) = 0;
    virtual void showUnknownCallerPopup(const QString &number, const QString &callee, const QString &trunkTitle,
                                        const MemberSummary &summary) = 0;
    virtual void showMiniPopup(const MemberSummary &summary, const CallRecord &record) = 0;
    // The call-start row of this number could not be written (why).
    virtual void reportCallNotLogged(const QString &number, const QString &reason) = 0;
    // The database can't be reached: the call-start row is kept and written
    // when it can (what the user is told).
    virtual void reportCallKept(const QString &number, const QString &text) { reportCallNotLogged(number, text); }
    // The caller of this number could not be looked up for a reason other
    // than a link that is down (why). `kept`: the call's row is kept, and
    // written with the member once the records can be read; false when no
    // row is written for the call (caller saving off). Each such caller is
    // told, none in place of another.
    virtual void reportCallerNotLookedUp(const QString &number, const QString &why, bool kept)
    {
        Q_UNUSED(number)
        Q_UNUSED(why)
        Q_UNUSED(kept)
    }
    // An automatic message to this number was not sent: whether it called
    // before could not be counted (first_call_unknown).
    virtual void reportAutoMessageWithheld(const QString &number) { Q_UNUSED(number) }
    // The steps of an outside call that follow its showing (the call-start
    // row, whether the caller called before, the first-ring message), in
    // that order. Made at once here; a view that showed a window for the
    // call may put them off until that window is on the screen, through
    // CallLog::deferCallStart (so that any later write of the call log, the
    // next ring and the end of telephony make them first).
    virtual void afterCallerShown(std::function<void()> steps) { steps(); }
};

// The whole handling of one incoming call after the device's gate: extension
// or outside call, lookup, current call, caller panel, call-start row, ring
// sound, pop-ups, first-ring message. The caller panel shows the number
// before the lookup (which may wait for the server). A lookup that fails,
// for whatever reason, goes on with the caller not looked up: the call is
// on the recent calls and its call-start row is kept until the member
// records can be read (reportCallKept; a reason other than the link is
// told, reportCallerNotLookedUp). The call-start row, with the
// start time the current call already carries, the count of earlier calls
// and the first-ring message follow the pop-up (afterCallerShown). A
// call-start row that can't be written is reported to the view and the
// call goes on (message): the caller is never lost with the row. Returns
// false when the row was neither written nor kept
// (known only when those steps were made at once).
bool handle_incoming_call(DataModule &dm, TelephonyState &state, IncomingCallView &view, DeviceEventFrame &frame,
                          CallerInfoFrame *info, const ExchangeCallEvent *event);

// Closes the open known-caller and unknown-caller pop-ups; they are no
// longer the data module's at once, and are freed kClosedPopupFreedAfterMs
// later (after the next pop-up's first painting).
void close_caller_popups(DataModule &dm);
inline constexpr int kClosedPopupFreedAfterMs = 500;

} // namespace quorvic

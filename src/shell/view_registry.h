#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace quorvic {

class RecordSet;

// The views that the main window hosts in its view panel, by view number
// (the tag of the toolbar button or menu item that opens them):
//   0 member list, 1 cooperatives, 2 cases, 3 courses, 5 follow-ups,
//   7 call log, 9/10/11 composer on its SMS, voice and fax pages,
//   12 member statistics, 14 call statistics, 16 visits.
// A subsystem makes its view available by registering a factory before the
// main window opens it; a view number without a factory opens nothing.
enum HostedView {
    ViewMemberList = 0,
    ViewOffices = 1,
    ViewPrecedents = 2,
    ViewEducation = 3,
    ViewTrace = 5,
    ViewCallLog = 7,
    ViewSms = 9,
    ViewVoice = 10,
    ViewFax = 11,
    ViewMemberReport = 12,
    ViewCallReport = 14,
    ViewVisit = 16,
    ViewNone = 100 // closes every hosted view and opens nothing
};

// Creates the view's window as a child of the view panel. `view` is the
// number asked for (the composer picks its page from it). The window frees
// itself when it is closed (the host sets Qt::WA_DeleteOnClose on it).
using ViewFactory = std::function<QWidget *(QWidget *viewPanel, int view)>;
// Called instead of opening a second window when the view is chosen while
// its window is already open (the member list clears its search and reloads).
using ViewRefresher = std::function<void(QWidget *openView)>;

void register_view(int view, ViewFactory create, ViewRefresher refreshWhenOpen = {});
void unregister_view(int view);
bool has_view(int view);
ViewFactory view_factory(int view);
ViewRefresher view_refresher(int view);

// The objectName of the window that view `view` opens ("frmListdata"), empty
// for numbers that open no view.
QString view_object_name(int view);

// The objectNames of the windows that a view switch closes, by list
// position; positions 4, 8, 11, 13, 14 and 15 are empty. The visits window
// is among them (position 16): since its button is shown, a view opened
// after it would otherwise stand below it in the panel.
const QStringList &hosted_view_names();

// The one-recipient composer that the main window's SendSmsTo opens (the
// messaging subsystem installs it). `number` is empty when it was too short
// to be added as a recipient.
using SmsComposerOpener = std::function<void(QWidget *owner, const QString &name, const QString &number)>;
void register_sms_composer(SmsComposerOpener open);
SmsComposerOpener sms_composer();

// The record editor (the member records install it): opens modally over
// `owner` on the current row of `members`, on its call page when `callPage`,
// and returns when it is closed.
using MemberEditorOpener = std::function<void(QWidget *owner, RecordSet *members, bool callPage)>;
void register_member_editor(MemberEditorOpener open);
MemberEditorOpener member_editor();

// The member search dialog (the member records install it): shows it
// modally over `owner`; the condition built over the member table, or
// nothing when the search was cancelled.
using MemberSearchOpener = std::function<std::optional<QString>(QWidget *owner)>;
void register_member_search(MemberSearchOpener open);
MemberSearchOpener member_search();

} // namespace quorvic

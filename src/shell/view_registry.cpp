/*
 * Keeps a process-wide table from view number to the factory and refresher that a subsystem
 * registered, plus one installed opener for each of the composer, the record editor and the member
 * search. Subsystems register before the main window asks; every lookup of something not
 * registered returns an empty function, which callers must test before calling. The name functions
 * give the objectNames by which the host finds and closes open view windows.
 */
#include "shell/view_registry.h"

#include <QHash>
#include <QWidget>

namespace quorvic {

namespace {
// Registering a number again replaces both functions together.
struct Entry
{
    ViewFactory create;
    ViewRefresher refresh;
};

QHash<int, Entry> &registry()
{
    static QHash<int, Entry> entries;
    return entries;
}

// The one opener of each kind that a subsystem installed.
template<typename Opener>
Opener &installed()
{
    // One static per Opener type, so each of the three opener kinds has its own slot; a later
    // register replaces the earlier one.
    static Opener open;
    return open;
}
} // namespace

void register_view(int view, ViewFactory create, ViewRefresher refreshWhenOpen)
{
    registry().insert(view, Entry{std::move(create), std::move(refreshWhenOpen)});
}

void unregister_view(int view)
{
    registry().remove(view);
}

bool has_view(int view)
{
    const auto it = registry().constFind(view);
    // A number registered with an empty factory counts as having no view.
    return it != registry().constEnd() && it->create;
}

ViewFactory view_factory(int view)
{
    // value() yields a default Entry for an unknown number, so the result is then an empty
    // function.
    return registry().value(view).create;
}

ViewRefresher view_refresher(int view)
{
    return registry().value(view).refresh;
}

QString view_object_name(int view)
{
    switch (view) {
    case ViewMemberList:
        return QStringLiteral("frmListdata");
    case ViewOffices:
        return QStringLiteral("frmListOffice");
    case ViewPrecedents:
        return QStringLiteral("frmPrecedent");
    case ViewEducation:
        return QStringLiteral("frmListEducation");
    case ViewTrace:
        return QStringLiteral("frmTrace");
    case ViewCallLog:
        return QStringLiteral("frmCtiLog");
    case ViewSms:
    // The three pages share the composer's one window.
    case ViewVoice:
    case ViewFax:
        return QStringLiteral("frmSmsMain");
    case ViewMemberReport:
        return QStringLiteral("frmListReport");
    case ViewCallReport:
        return QStringLiteral("frmListCtiReport");
    case ViewVisit:
        return QStringLiteral("frmVisit");
    default:
        return {};
    }
}

const QStringList &hosted_view_names()
{
    // The position is the view number: position 6 holds "frmMainBrowse", which view_object_name(6)
    // does not return because no HostedView is 6.
    static const QStringList list{
        QStringLiteral("frmListdata"),    QStringLiteral("frmListOffice"), QStringLiteral("frmPrecedent"),
        QStringLiteral("frmListEducation"), QString(),                       QStringLiteral("frmTrace"),
        QStringLiteral("frmMainBrowse"),  QStringLiteral("frmCtiLog"),     QString(),
        QStringLiteral("frmSmsMain"),     QStringLiteral("frmListReport"), QString(),
        QStringLiteral("frmListCtiReport"), QString(),                     QString(),
        QString(),                        QStringLiteral("frmVisit")};
    return list;
}

void register_sms_composer(SmsComposerOpener open)
{
    installed<SmsComposerOpener>() = std::move(open);
}

SmsComposerOpener sms_composer()
{
    // A copy; empty until something is installed.
    return installed<SmsComposerOpener>();
}

void register_member_editor(MemberEditorOpener open)
{
    installed<MemberEditorOpener>() = std::move(open);
}

MemberEditorOpener member_editor()
{
    return installed<MemberEditorOpener>();
}

void register_member_search(MemberSearchOpener open)
{
    installed<MemberSearchOpener>() = std::move(open);
}

MemberSearchOpener member_search()
{
    return installed<MemberSearchOpener>();
}

} // namespace quorvic

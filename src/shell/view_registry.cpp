#include "shell/view_registry.h"

#include <QHash>
#include <QWidget>

namespace quorvic {

namespace {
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

SmsComposerOpener &composer()
{
    static SmsComposerOpener open;
    return open;
}

MemberEditorOpener &editor()
{
    static MemberEditorOpener open;
    return open;
}

MemberSearchOpener &search()
{
    static MemberSearchOpener open;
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
    return it != registry().constEnd() && it->create;
}

ViewFactory view_factory(int view)
{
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
    static const QStringList list{
        QStringLiteral("frmListdata"),    QStringLiteral("frmListOffice"), QStringLiteral("frmPrecedent"),
        QStringLiteral("frmListEducation"), QString(),                       QStringLiteral("frmTrace"),
        QStringLiteral("frmMainBrowse"),  QStringLiteral("frmCtiLog"),     QString(),
        QStringLiteral("frmSmsMain"),     QStringLiteral("frmListReport"), QString(),
        QStringLiteral("frmListCtiReport"), QString()};
    return list;
}

void register_sms_composer(SmsComposerOpener open)
{
    composer() = std::move(open);
}

SmsComposerOpener sms_composer()
{
    return composer();
}

void register_member_editor(MemberEditorOpener open)
{
    editor() = std::move(open);
}

MemberEditorOpener member_editor()
{
    return editor();
}

void register_member_search(MemberSearchOpener open)
{
    search() = std::move(open);
}

MemberSearchOpener member_search()
{
    return search();
}

} // namespace quorvic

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

QString view_class_name(int view)
{
    switch (view) {
    case ViewMemberList:
        return QStringLiteral("TfrmListdata");
    case ViewOffices:
        return QStringLiteral("TfrmListOffice");
    case ViewPrecedents:
        return QStringLiteral("TfrmPrecedent");
    case ViewEducation:
        return QStringLiteral("TfrmListEducation");
    case ViewTrace:
        return QStringLiteral("TfrmTrace");
    case ViewCallLog:
        return QStringLiteral("TfrmCtiLog");
    case ViewSms:
    case ViewVoice:
    case ViewFax:
        return QStringLiteral("TfrmSmsMain");
    case ViewMemberReport:
        return QStringLiteral("TfrmListReport");
    case ViewCallReport:
        return QStringLiteral("TfrmListCtiReport");
    case ViewVisit:
        return QStringLiteral("TfrmVisit");
    default:
        return {};
    }
}

const QStringList &hosted_class_list()
{
    static const QStringList list{
        QStringLiteral("TfrmListdata"),    QStringLiteral("TfrmListOffice"), QStringLiteral("TfrmPrecedent"),
        QStringLiteral("TfrmListEducation"), QString(),                       QStringLiteral("TfrmTrace"),
        QStringLiteral("TfrmMainBrowse"),  QStringLiteral("TfrmCtiLog"),     QString(),
        QStringLiteral("TfrmSmsMain"),     QStringLiteral("TfrmListReport"), QString(),
        QStringLiteral("TfrmListCtiReport"), QString()};
    return list;
}

QString plain_class_name(const QWidget *widget)
{
    if (!widget)
        return {};
    const QString name = QString::fromLatin1(widget->metaObject()->className());
    const int colon = name.lastIndexOf(QLatin1String("::"));
    return colon < 0 ? name : name.mid(colon + 2);
}

void register_sms_composer(SmsComposerOpener open)
{
    composer() = std::move(open);
}

SmsComposerOpener sms_composer()
{
    return composer();
}

} // namespace quorvic

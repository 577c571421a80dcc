/*
 * Decides what the record command does, turns indicator codes into the caller panel's control
 * states, finds recording files under the configured folder and files download or merge requests
 * for the external merger. Device families plug in through two process-wide tables filled by
 * register_recording_branch and register_exchange_link_probe, and start_recording reads the branch
 * table after its own permission and licence checks. File lookups pass every candidate through
 * match_path and kept_under, so a name resolves only to an existing regular file whose real path
 * lies inside the folder. Each request is an empty marker file whose name carries the prefix, the
 * time and the recording name, and it is followed by a wake-up of the merger.
 */
#include "telephony/recording.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "data/login.h"
#include "platform/instance_channel.h"
#include "platform/process_launch.h"
#include "platform/program_folder.h"
#include "shell/main_window.h"
#include "telephony/cti_settings.h"
#include "telephony/devices/device_dispatch.h"
#include "telephony/main_recording.h"
#include "telephony/main_telephony.h"
#include "telephony/telephony_state.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace quorvic {

namespace {

// A function-local static is built on first use, so a registration made during another file's
// initialisation still finds the table ready.
QHash<int, RecordingBranch> &branches()
{
    static QHash<int, RecordingBranch> table;
    return table;
}

ExchangeLinkProbe &exchange_probe()
{
    static ExchangeLinkProbe probe;
    return probe;
}

// The colour of the "Rec Off" label in both the stopped and the finished indicator states.
const QColor kSilver(0xc0, 0xc0, 0xc0);

// The entry of dir named like name: the exact name when it exists, else the
// first entry equal to it without regard to case; empty when none.
QString match_entry(const QString &dir, const QString &name)
{
    const QString exact = dir + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // This scan is reached only when the exact name is missing; when several case variants exist,
    // the first one in the directory listing's order wins.
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir + QLatin1Char('/') + e;
    return QString();
}

// The existing path of the relative parts under root, each part matched
// without regard to case; empty when one is missing.
QString match_path(const QString &root, const QStringList &parts)
{
    QString at = root;
    for (const QString &part : parts) {
        // Empty, "." and ".." parts are refused rather than resolved, so a split such as "a//b" or
        // "../x" finds nothing and never walks out of root.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
        at = match_entry(at, part);
        if (at.isEmpty())
            return QString();
    }
    return at;
}

QString normalised_folder(const QString &folder)
{
    QString f = folder.trimmed();
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

// The regular file under root, by its canonical path; empty when it lies
// outside (a link pointing away) or is no regular file.
QString kept_under(const QString &root, const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo file(path);
    if (!file.isFile())
        return QString();
    // canonicalFilePath follows links and is empty for a path that does not exist. Appending '/'
    // to the base keeps a sibling such as "/data/records/a.wav" from passing for root "/data/rec",
    // and the root itself never matches.
    const QString base = QFileInfo(root).canonicalFilePath();
    const QString real = file.canonicalFilePath();
    if (base.isEmpty() || real.isEmpty() || !real.startsWith(base + QLatin1Char('/')))
        return QString();
    return real;
}

} // namespace

// ---------------------------------------------------------------- the record command

void register_recording_branch(int kind, RecordingBranch branch)
{
    if (branch)
        branches().insert(kind, std::move(branch));
    else
        branches().remove(kind);
}

bool has_recording_branch(int kind)
{
    return branches().contains(kind);
}

void register_exchange_link_probe(ExchangeLinkProbe probe)
{
    exchange_probe() = std::move(probe);
}

bool exchange_link_active(MainWindow &window)
{
    // An unregistered probe is an empty std::function; testing it first avoids calling it, because
    // calling an empty one would throw.
    return exchange_probe() && exchange_probe()(window);
}

void start_recording(MainWindow *window, QWidget *parent)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    const CtiSettings &cti = telephony_state(*dm).cti;
    // This return comes before the rights checks, so in this mode no message is shown at all.
    if (cti.is_autoip == 1)
        return;
    if (session_user().ISREC == QLatin1String("F")) {
        show_message(parent, kNoRecordRight, QStringLiteral("확인"));
        return;
    }
    if (cti.cti_use_record != 1) {
        show_message(parent, kRecordLicenceText, QStringLiteral("확인"));
        return;
    }
    if (!window || record_blinking(*window))
        return;
    const int kind = cti.device_offset;
    switch (kind) {
    // These two kinds never consult the branch table, even when a branch has been registered for
    // them.
    case 7:
    case 11:
        if (recording_state(*window) < 0)
            main_telephony(*window).setStateText(kNotRecordableText, Qt::white);
        return;
    case 1:
    case 2:
    case 13:
    case 16:
        // value() returns an empty function for an unregistered kind, and an empty function tests
        // false.
        if (const RecordingBranch branch = branches().value(kind))
            branch(*window);
        else
            main_telephony(*window).setStateText(kRecordingKindNotAvailable, Qt::white);
        return;
    default:
        // For any other kind without a registered branch, nothing happens and nothing is shown.
        if (const RecordingBranch branch = branches().value(kind))
            branch(*window);
        return;
    }
}

// ---------------------------------------------------------------- the indicator

RecordIndicator next_record_indicator(const RecordIndicator &before, int code, bool isAutoip,
                                      bool exchangeLinkActive)
{
    RecordIndicator r = before;
    // Applied for codes 13 and 14, and as the first step of code 21.
    auto stopped = [&] {
        r.blinking = false;
        r.labRecVisible = false;
        r.labRecText = QStringLiteral("Rec Off");
        r.labRecColour = kSilver;
        r.sbStopVisible = false;
        r.sbRecordVisible = true;
        r.state = 1;
        if (isAutoip) {
            r.labRecVisible = false;
            r.sbStopVisible = false;
            r.sbRecordVisible = false;
        }
    };
    auto finished = [&] {
        r.state = 0;
        r.blinking = false;
        r.labRecVisible = false;
        r.labRecText = QStringLiteral("Rec Off");
        r.labRecColour = kSilver;
        r.sbStopVisible = false;
        // Without an active link, sbRecordVisible keeps whatever it held before, either from the
        // earlier indicator or from stopped().
        if (exchangeLinkActive)
            r.sbRecordVisible = true;
    };
    switch (code) {
    case 12:
        r.labRecVisible = true;
        r.labRecText = QStringLiteral("Rec ON");
        r.blinking = true;
        r.sbStopVisible = true;
        r.sbRecordVisible = false;
        r.state = -1;
        break;
    case 13:
    case 14:
        stopped();
        break;
    // Example: code 21 with isAutoip true and no link ends with state 0 and all three controls
    // hidden; with the link active, sbRecord is shown again.
    case 21:
        stopped();
        finished();
        break;
    default:
        finished();
        break;
    }
    return r;
}

void show_record_state(MainWindow &window, int code)
{
    main_recording(window).showRecordState(code);
}

int recording_state(MainWindow &window)
{
    MainRecording *r = find_main_recording(window);
    // Without the panel this returns 0, which start_recording's kinds 7 and 11 treat as not
    // recording.
    return r ? r->state() : 0;
}

bool record_blinking(MainWindow &window)
{
    MainRecording *r = find_main_recording(window);
    return r && r->blinking();
}

// ---------------------------------------------------------------- recording files

bool is_safe_recording_name(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0)) && !name.contains(QStringLiteral(".."));
}

QString find_recording_file(const QString &recPath, const QString &name)
{
    const QString folder = normalised_folder(recPath);
    if (folder.isEmpty() || !is_safe_recording_name(name))
        return QString();
    // Example: "Call01" becomes "call01.wav", while "A.WAV.bak" contains ".wav" once lowered and
    // is kept as "a.wav.bak".
    QString flat = name.toLower();
    if (!flat.contains(QStringLiteral(".wav")))
        flat += QStringLiteral(".wav");
    QString found = kept_under(folder, match_path(folder, {flat}));
    if (!found.isEmpty())
        return found;
    // Reached only when the flat file is absent. The original, not lower-cased, name goes to
    // build_recording_path, and case is then matched part by part.
    const QString built = build_recording_path(folder, name);
    // normalised_folder leaves a trailing '/' only on the root "/", so in every other case one is
    // added here.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!built.startsWith(prefix))
        return QString();
    // The remainder after the prefix is split into parts; each part is matched without regard to
    // case, and the result is then checked to stay under the folder.
    return kept_under(folder, match_path(folder, built.mid(prefix.size()).split(QLatin1Char('/'))));
}

QUrl recording_http_url(const QString &base, const QString &name)
{
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return QUrl::fromEncoded(b.toUtf8() + '/' + QUrl::toPercentEncoding(name.toLower()));
}

// ---------------------------------------------------------------- requests to the merger

QString recording_request_path(const QString &prefix, const QString &name, const QDateTime &when)
{
    if (name.isEmpty())
        return QString();
    QString safe = name;
    // Example: "a/b\c.wav" becomes "a_b_c.wav"; a ".." that is left over has no separator beside
    // it and is only part of the file name.
    for (QChar &c : safe)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            c = QLatin1Char('_');
    return program_path(kRequestFolder) + QLatin1Char('/') + prefix
           + when.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral("__") + safe;
}

bool touch_request_file(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // An existing request counts as success and is left untouched, contents included.
    if (info.exists())
        return true;
    QDir().mkpath(info.absolutePath());
    QFile f(path);
    // NewOnly: a request that appeared meanwhile is left as it is.
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        f.close();
        return true;
    }
    // When NewOnly fails, another writer may have made the file in the meantime; if the file is
    // there, that counts as success.
    return QFileInfo::exists(path);
}

void wake_merge_tool(const QString &codec)
{
    // A delivered message means a merger is already running, so no second copy is launched.
    if (send_window_message(kMergeToolWindow, kMergeToolMessage))
        return;
    if (find_sibling_program(kMergeToolProgram).isEmpty())
        return;
    launch_program(kMergeToolProgram, codec.isEmpty() ? QStringList() : QStringList{codec});
}

bool request_recording(const QString &prefix, const QString &name, const CtiSettings &cti)
{
    // An empty name has nothing to request and reports success, with no file made and no wake-up
    // sent.
    if (name.isEmpty())
        return true;
    const QString path = recording_request_path(prefix, name, Clock::now().addSecs(30));
    const bool ok = touch_request_file(path);
    // The merger is woken even when the request file could not be made, so requests already queued
    // are still served.
    wake_merge_tool(cti.cti_codec);
    return ok;
}

} // namespace quorvic

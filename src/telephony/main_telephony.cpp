/*
 * Builds and runs the telephony part of the main window. It lays out the caller panel and the
 * state row, and owns the connect timers, the CTI server link, the two serial readers, the device
 * dispatcher and the share server. It routes their signals into the state line, the caller labels,
 * the recent-call combo, the pop-ups and the notices. The constructor wires everything and builds
 * the panel. startTelephony reloads the settings and arms the connect timer, whose timeout opens a
 * box device or calls a connector registered for the kind. stopTelephony closes everything and
 * saves the recent calls. Call-log writes that could not reach the database are kept and replayed;
 * each replay's result comes back through keptCallsWritten.
 */
#include "telephony/main_telephony.h"

#include "telephony/call_journal.h"

#include "telephony/outgoing_call.h"
#include "telephony/windows/dial_window.h"

#include "data/data_module.h"
#include "platform/program_folder.h"
#include "shell/main_window.h"
#include "telephony/call_log.h"
#include "telephony/cti_config.h"
#include "telephony/cti_settings.h"
#include "telephony/devices/callerid_serial.h"
#include "telephony/devices/cti_server_link.h"
#include "telephony/devices/device_dispatch.h"
#include "telephony/devices/exchange_link.h"
#include "telephony/main_recording.h"
#include "telephony/phone_list.h"
#include "telephony/recent_calls.h"
#include "telephony/ring_lookup.h"
#include "telephony/telephony_state.h"
#include "telephony/windows/caller_popups.h"
#include "widgets/dialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QApplication>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace quorvic {

namespace {

// A function-local static, so the table exists on first use whatever the order of static
// initialisation. It is keyed by device kind: register_device_link fills it and
// timeCtiConnectingTimer reads it.
QHash<int, DeviceLinkConnector> &connectors()
{
    static QHash<int, DeviceLinkConnector> table;
    return table;
}

// Built the same way: an empty std::function until register_usb_box_detector sets one, which is
// why openCtiDevice tests it before calling.
UsbBoxDetector &usb_detector()
{
    static UsbBoxDetector detect;
    return detect;
}

// kGreen is the glyph colour once kinds 7, 11 and 12 start, kSilver the idle glyph colour, and
// kLime the colour of the server-kind sub-line.
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kSilver(0xc0, 0xc0, 0xc0);
const QColor kLime(0x00, 0xff, 0x00);

// For these kinds timeCtiConnectingTimer opens the device itself through openCidDevice instead of
// looking up a registered connector. For example, kind 12 gives true and opens the device; kind 15
// gives false and goes to connectors().value(15).
bool is_box_kind(int kind)
{
    return kind == 3 || kind == 4 || kind == 7 || kind == 11 || kind == 12;
}

// The recent-call lines: light yellow, blue when selected, an icon by the
// kind word, the text after the kind word and its blank.
class RecentCallDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Gives the position of the first of the four kind words that the line begins with, or 4 when
    // none matches. 4 is the last of the five iconColours entries, so an unmatched line gets the
    // grey icon. A line that starts with the third word gives 2.
    static int iconIndex(const QString &line)
    {
        static const QStringList words{QStringLiteral("수신"), QStringLiteral("미확"), QStringLiteral("저장"),
                                       QStringLiteral("걸기")};
        for (int i = 0; i < words.size(); ++i)
            if (line.startsWith(words.at(i)))
                return i;
        return 4;
    }

    // Paints the whole row itself instead of calling the base painter, so the base's selection and
    // focus drawing do not appear. Only the background and the text colour follow the selection.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString line = index.data().toString();
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->fillRect(option.rect, selected ? QColor(Qt::blue) : QColor(0xff, 0xff, 0xca));
        static const QColor iconColours[5] = {QColor(0x00, 0x80, 0x00), QColor(0xc0, 0x00, 0x00),
                                              QColor(0x00, 0x00, 0xc0), QColor(0x80, 0x00, 0x80),
                                              QColor(0x80, 0x80, 0x80)};
        const int icon = 14;
        // qMin keeps the circle inside rows shorter than 16 pixels. A 12-pixel row, for example,
        // gets a 14 by 10 ellipse.
        const QRect iconRect(option.rect.left() + 1, option.rect.top() + 1, icon, qMin(icon, option.rect.height() - 2));
        p->setRenderHint(QPainter::Antialiasing);
        p->setBrush(iconColours[iconIndex(line)]);
        p->setPen(Qt::NoPen);
        p->drawEllipse(iconRect);
        p->setPen(selected ? Qt::white : Qt::black);
        // The kind word and its blank are drawn as the icon.
        const QString text = line.mid(3);
        // The text box starts icon + 12 pixels right of the row's left edge and is narrowed by the
        // same amount, so it never runs under the circle.
        p->drawText(QRect(option.rect.left() + icon + 12, option.rect.top() + 2, option.rect.width() - icon - 12,
                          option.rect.height() - 2),
                    Qt::AlignLeft | Qt::AlignVCenter, text);
        // Undoes the brush, pen and antialiasing hint, so the view's next painting starts from its
        // own state.
        p->restore();
    }
};

} // namespace

// Decides which caller-panel controls show from the device kind, autorun and is_autoip alone.
// callerInfo needs autorun 1, and the sockets marker needs both flags at 1. Kinds not listed fall
// to the default, which adds the server-kind line. Whatever the kind, autorun other than 1 drops
// record and download: kind 15 with autorun 0 gives subcmd true and record and download false.
// Fields not set here keep the struct's own initialisers.
CallerPanelLayout caller_panel_layout(int kind, int autorun, int isAutoip)
{
    CallerPanelLayout l;
    l.callerInfo = autorun == 1;
    l.sockets = autorun == 1 && isAutoip == 1 ? QStringLiteral("S◈C") : QString();
    switch (kind) {
    case 1: case 2: case 13:
        l.subcmd = true;
        break;
    case 3: case 4: case 12: case 14:
        l.subcmd = false;
        break;
    case 7: case 11:
        l.subcmd = false;
        l.record = true;
        l.meters = true;
        break;
    case 15: case 16:
        l.subcmd = true;
        l.record = true;
        l.download = true;
        break;
    default:
        l.subcmd = true;
        l.serverKindLine = true;
        break;
    }
    if (autorun != 1) {
        l.record = false;
        l.download = false;
    }
    return l;
}

// Takes the number that follows the phone mark and its blank, up to the full-width stop or the end
// of the line, trimmed, and returns its length. For "… ☎ 0212345678。…" it returns 10 with number
// "0212345678". A trimmed line shorter than 10 characters, or one without the mark, gives -1 and
// an empty number. A mark with nothing after it gives 0, not -1.
int recent_line_number(const QString &line, QString *number)
{
    if (number)
        number->clear();
    if (line.trimmed().size() < 10)
        return -1;
    const int at = line.indexOf(QStringLiteral("☎ "));
    if (at < 0)
        return -1;
    const int from = at + 2;
    const int end = line.indexOf(QStringLiteral("。"), from);
    const QString n = (end < 0 ? line.mid(from) : line.mid(from, end - from)).trimmed();
    if (number)
        *number = n;
    return n.size();
}

// An empty connector removes the kind from the table. A second registration for a kind replaces
// the first.
void register_device_link(int kind, DeviceLinkConnector connect)
{
    if (connect)
        connectors().insert(kind, std::move(connect));
    else
        connectors().remove(kind);
}

// Replaces any earlier detector. An empty detector leaves openCtiDevice with no detection, so the
// model stays empty and the open fails.
void register_usb_box_detector(UsbBoxDetector detect)
{
    usb_detector() = std::move(detect);
}

// ---------------------------------------------------------------- construction

MainTelephony::MainTelephony(MainWindow &window)
    : QObject(&window), m_window(window)
{
    // find_main_telephony looks this name up. Without it, main_telephony would build a second
    // instance.
    setObjectName(QStringLiteral("mainTelephony"));
    DataModule *dm = DataModule::instance();
    // With a DataModule the state is the module's, so other parts see the same settings and
    // current call. Without one, a private state parented to this is used.
    m_state = dm ? &telephony_state(*dm) : new TelephonyState(this);
    // Calls kept while the database could not be reached go into the call
    // log when it can be reached again (and at the start, from an earlier run).
    if (dm) {
        // Replays the kept calls each time the database link comes up again.
        connect(dm, &DataModule::linkStateChanged, this, [this](bool up) {
            if (up)
                writeKeptCalls();
        });
        // The replay's outcome arrives through finished and goes to keptCallsWritten.
        connect(CallJournalReplay::instance(), &CallJournalReplay::finished, this,
                &MainTelephony::keptCallsWritten);
        // A zero-delay timer, so calls kept by an earlier run are replayed after construction
        // returns, once the event loop runs.
        QTimer::singleShot(0, this, &MainTelephony::writeKeptCalls);
    }

    // Reuses a timer of that name if the window already has one as a direct child, else makes one.
    // Either way the window owns it, not this object.
    m_timeCtiConnecting =
        window.findChild<QTimer *>(QStringLiteral("timeCtiConnecting"), Qt::FindDirectChildrenOnly);
    if (!m_timeCtiConnecting) {
        m_timeCtiConnecting = new QTimer(&window);
        m_timeCtiConnecting->setObjectName(QStringLiteral("timeCtiConnecting"));
    }
    // Single-shot with 3000 ms: startTelephony starts it, and the device is opened by
    // timeCtiConnectingTimer three seconds later.
    m_timeCtiConnecting->setSingleShot(true);
    m_timeCtiConnecting->setInterval(3000);
    connect(m_timeCtiConnecting, &QTimer::timeout, this, &MainTelephony::timeCtiConnectingTimer);
    // Handed to CtiServerLink. startTelephony starts it only when is_autoip is 1.
    m_timeCtireadconnection = new QTimer(this);
    m_timeCtireadconnection->setObjectName(QStringLiteral("timeCtireadconnection"));
    m_timeCtireadconnection->setInterval(4000);
    m_ctiServer = new CtiServerLink(m_state->cti, m_state->serverDeviceKind, m_timeCtireadconnection, this);
    m_ctiServer->setObjectName(QStringLiteral("ctiServerLink"));
    // The lambda reads the setting on every call, so a change to ISLINKMERE takes effect without
    // rebuilding the link. Having no DataModule counts as allowed.
    m_ctiServer->setLinkAllowed([] {
        DataModule *d = DataModule::instance();
        return !d || d->settings().user.ISLINKMERE != QLatin1String("F");
    });
    // Calls from the server link take the same path to the dispatcher as device calls, with no
    // exchange event.
    m_ctiServer->setIncomingCallHandler(
        [this](DeviceEventFrame &frame, CallerInfoFrame *info) { handleIncoming(frame, info, nullptr); });
    connect(m_ctiServer, &CtiServerLink::stateText, this, &MainTelephony::setStateText);
    connect(m_ctiServer, &CtiServerLink::subStateText, this, &MainTelephony::setSubStateText);
    connect(m_ctiServer, &CtiServerLink::stateGlyph, this, &MainTelephony::setStateGlyph);
    connect(m_ctiServer, &CtiServerLink::socketsText, this, [this](const QString &text) {
        if (QLabel *l = label("labSockets"))
            l->setText(text);
    });
    // A change in the server's device kind lays the panel out again for it.
    connect(m_ctiServer, &CtiServerLink::serverDeviceKindChanged, this, &MainTelephony::layoutCallerPanel);
    // The blink timer that recording_blink_timer finds by name. Neither it nor timeStop_recording
    // gets a timeout connection here; layoutCallerPanel stops both.
    m_timeRec = new QTimer(this);
    m_timeRec->setObjectName(QStringLiteral("timeRec"));
    m_timeRec->setInterval(800);
    m_timeStop_recording = new QTimer(this);
    m_timeStop_recording->setObjectName(QStringLiteral("timeStop_recording"));
    m_timeStop_recording->setInterval(100);

    // It listens only after openCidDevice has opened a device with is_public 1. labSockets counts
    // its clients.
    m_ssCtiServer = new QTcpServer(this);
    m_ssCtiServer->setObjectName(QStringLiteral("ssCtiServer"));
    connect(m_ssCtiServer, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several waiting connections, so the loop drains
        // them all.
        while (QTcpSocket *s = m_ssCtiServer->nextPendingConnection()) {
            m_shareClients << s;
            // Nothing is read from the clients or sent to them; an error is
            // swallowed.
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // deleteLater, because the socket is still inside its own disconnected signal.
                m_shareClients.removeAll(s);
                s->deleteLater();
                showShareClients();
            });
            showShareClients();
        }
    });

    // Two readers over the state's comPort and comPort_out. sendBoxCommand picks m_out when asked
    // for the out box and m_in otherwise.
    m_in = new CallerIdSerialPort(m_state->comPort, this);
    m_in->setObjectName(QStringLiteral("comPortReader"));
    m_out = new CallerIdSerialPort(m_state->comPort_out, this);
    m_out->setObjectName(QStringLiteral("comPort_outReader"));
    // The dispatcher works on the state's settings, current call, dial target and line status
    // directly, not on copies.
    m_dispatch = new DeviceDispatcher(m_state->cti, m_state->currentCall, m_state->dialTarget, m_state->lineStatus,
                                      this);
    m_dispatch->setDialogParent(&window);
    m_dispatch->attachPorts(m_in, m_out);
    // Calls are dropped when no DataModule exists. Otherwise handle_incoming_call gets the state
    // and this object for its callbacks.
    m_dispatch->setIncomingCallHandler(
        [this](DeviceEventFrame &frame, CallerInfoFrame *info, const ExchangeCallEvent *event) {
            DataModule *d = DataModule::instance();
            if (d)
                handle_incoming_call(*d, *m_state, *this, frame, info, event);
        });
    // Each write opens a CallLog with the session user's ids. A kept or failed result is reported
    // through report_call_update.
    m_dispatch->setCallLogWriter([this](CallRecord &record, int mode) {
        DataModule *d = DataModule::instance();
        if (!d)
            return;
        // An end set aside with its call, or kept, is told as the call's
        // other updates are.
        CallLog log(d->db(), d->settings().user.USERID, d->settings().user.OFFICEID);
        report_call_update(&m_window, log, log.writeCallLog(record, mode));
    });
    // The status update's result is not looked at.
    m_dispatch->setStatusUpdater([](const QString &oid, const QString &cidoid, const QString &gubun) {
        if (DataModule *d = DataModule::instance())
            CallLog(d->db(), d->settings().user.USERID, d->settings().user.OFFICEID)
                .updateCallStatus(oid, cidoid, gubun);
    });
    // Both the panel texts and the device model go to the state line in white, and each replaces
    // the rest text that setStateText keeps.
    connect(m_dispatch, &DeviceDispatcher::panelStateText, this,
            [this](const QString &text) { setStateText(text, Qt::white); });
    connect(m_dispatch, &DeviceDispatcher::deviceModel, this,
            [this](const QString &model) { setStateText(model, Qt::white); });
    connect(m_dispatch, &DeviceDispatcher::callerInfoReset, this, &MainTelephony::resetCallerInfo);
    connect(m_dispatch, &DeviceDispatcher::lineIcon, this, &MainTelephony::showLineState);
    connect(m_dispatch, &DeviceDispatcher::callStatus, this, [](const QString &text) { show_call_status(text); });
    // Box frames ask for the ring window while their port is being read: it
    // opens once that read has been handled.
    connect(
        m_dispatch, &DeviceDispatcher::ringFormRequested, this, [this] { show_ring_form(m_ringNumber); },
        Qt::QueuedConnection);
    connect(m_dispatch, &DeviceDispatcher::ringFormCloseRequested, this, [] { close_ring_form(); });
    connect(m_dispatch, &DeviceDispatcher::pendingDialCleared, this, [this] { m_ringNumber.clear(); });

    // buildPanel makes the labels that clearCallerPanel then empties, so it has to come first.
    buildPanel();
    clearCallerPanel();
    // The first ring finds the caller lookup's own connection made.
    if (DataModule *d = DataModule::instance())
        prepare_ring_lookup(d->db());
    // And its pop-up made ready, once the main window is up.
    m_popups = new CallerPopupSpares(m_state->cti, &m_window);
    m_popups->prepareLater(CallerPopupSpares::kAfterStartMs);
    // An upper bound for afterCallerShown: the deferred call-start steps run after
    // kRingStepsAtLatestMs even if the pop-up never paints.
    m_ringStepsAtLatest = new QTimer(this);
    m_ringStepsAtLatest->setSingleShot(true);
    m_ringStepsAtLatest->setInterval(kRingStepsAtLatestMs);
    connect(m_ringStepsAtLatest, &QTimer::timeout, this, [] { CallLog::runDeferredCallStart(); });
    // Made last, once labRec, sbRecord and sbStop exist. The server link's record-state codes go
    // straight to its showRecordState.
    auto *recording = new MainRecording(window, *this);
    connect(m_ctiServer, &CtiServerLink::recordState, recording, &MainRecording::showRecordState);
}

MainTelephony::~MainTelephony()
{
    // A ring's row still put off is written before the window goes; the
    // window says nothing any more.
    m_goingAway = true;
    // m_goingAway is set first, so any report this write causes goes to qWarning instead of a
    // notice on a window that is closing.
    CallLog::runDeferredCallStart();
}

// Only a direct child of the window with that name counts.
MainTelephony *find_main_telephony(MainWindow &window)
{
    return window.findChild<MainTelephony *>(QStringLiteral("mainTelephony"), Qt::FindDirectChildrenOnly);
}

// Makes one on the first request. The constructor parents it to the window, so later calls find
// it.
MainTelephony &main_telephony(MainWindow &window)
{
    if (MainTelephony *t = find_main_telephony(window))
        return *t;
    return *new MainTelephony(window);
}

QLabel *MainTelephony::label(const char *name) const
{
    // The window's own label, never one of a hosted view: the composer and
    // the member list have labels of the same names.
    return qobject_cast<QLabel *>(m_window.statePanelControl(QLatin1String(name)));
}

// Replaces the caller panel's layout with a grid of labels, the recent-call combo and the go
// button, and appends the state controls to the parent's horizontal row. If there is no caller
// panel, or its parent's layout is not a QHBoxLayout, nothing is built.
void MainTelephony::buildPanel()
{
    QWidget *pnCallerinfo = m_window.callerPanel();
    QWidget *pnState = pnCallerinfo ? pnCallerinfo->parentWidget() : nullptr;
    auto *row = pnState ? qobject_cast<QHBoxLayout *>(pnState->layout()) : nullptr;
    if (!pnCallerinfo || !row)
        return;
    // A widget holds one layout at a time; the new grid could not install itself while the old one
    // stood.
    delete pnCallerinfo->layout();
    auto *grid = new QGridLayout(pnCallerinfo);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    auto make = [pnCallerinfo](const char *name, int minWidth) {
        auto *l = new QLabel(pnCallerinfo);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(minWidth);
        return l;
    };
    QLabel *labTel = make("labTel", 110);
    QFont bold = labTel->font();
    bold.setBold(true);
    labTel->setFont(bold);
    QLabel *labName = make("labName", 70);
    labName->setFont(bold);
    QLabel *labOffice = make("labOffice", 90);
    QLabel *labDamdang = make("labDamdang", 60);
    QLabel *labTrunktitle = make("labTrunktitle", 90);
    QLabel *labDoc = make("labDoc", 90);
    labDoc->setStyleSheet(QStringLiteral("color: #404040;"));

    // The delegate is parented to the combo. The right-click menu is m_pmCti, opened by
    // recentCallMenu at the click point.
    m_cbTel = new QComboBox(pnCallerinfo);
    m_cbTel->setObjectName(QStringLiteral("cbTel"));
    m_cbTel->setMinimumWidth(230);
    m_cbTel->setMaxVisibleItems(20);
    m_cbTel->setItemDelegate(new RecentCallDelegate(m_cbTel));
    m_cbTel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_cbTel, &QWidget::customContextMenuRequested, this, &MainTelephony::recentCallMenu);
    auto *sbGo = new QToolButton(pnCallerinfo);
    sbGo->setObjectName(QStringLiteral("sbGo"));
    sbGo->setText(QStringLiteral("▶"));
    sbGo->setToolTip(QStringLiteral("자료 검색"));
    connect(sbGo, &QToolButton::clicked, this, &MainTelephony::sbGoClick);

    // Row 0 holds the four caller labels. Row 1 holds the combo across two columns, the go button
    // and the trunk title. labDoc fills column 4 across both rows.
    grid->addWidget(labTel, 0, 0);
    grid->addWidget(labName, 0, 1);
    grid->addWidget(labOffice, 0, 2);
    grid->addWidget(labDamdang, 0, 3);
    grid->addWidget(m_cbTel, 1, 0, 1, 2);
    grid->addWidget(sbGo, 1, 2, Qt::AlignLeft);
    grid->addWidget(labTrunktitle, 1, 3);
    grid->addWidget(labDoc, 0, 4, 2, 1);

    m_pmCti = new QMenu(m_cbTel);
    m_pmCti->setObjectName(QStringLiteral("pmCti"));
    // Each action gets an object name and its member slot. The menu is parented to the combo,
    // which owns it.
    auto addItem = [this](const char *name, const QString &caption, void (MainTelephony::*slot)()) {
        QAction *a = m_pmCti->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    addItem("nnCti_seek", QStringLiteral("자료 검색"), &MainTelephony::sbGoClick);
    addItem("nnCti_hangup", QStringLiteral("전화 걸기"), &MainTelephony::nnCti_hangupClick);
    m_pmCti->addSeparator();
    addItem("nnCti_delete", QStringLiteral("현재 라인 지우기"), &MainTelephony::nnCti_deleteClick);
    addItem("nnCti_delete_all", QStringLiteral("기록 모두 지우기"), &MainTelephony::nnCti_delete_allClick);

    // The state shape, recording controls, link label and meters after the
    // caller panel (and the settings button, when it is there).
    m_spState = new QFrame(pnState);
    m_spState->setObjectName(QStringLiteral("spState"));
    m_spState->setFixedSize(12, 12);
    m_spState->setAutoFillBackground(true);
    auto *labRec = new QLabel(pnState);
    labRec->setObjectName(QStringLiteral("labRec"));
    show_rec_label_idle(labRec);
    auto *sbRecord = new QToolButton(pnState);
    sbRecord->setObjectName(QStringLiteral("sbRecord"));
    sbRecord->setText(QStringLiteral("●"));
    sbRecord->setToolTip(QStringLiteral("녹취"));
    sbRecord->setProperty("tag", 0);
    auto *sbStop = new QToolButton(pnState);
    sbStop->setObjectName(QStringLiteral("sbStop"));
    sbStop->setText(QStringLiteral("■"));
    sbStop->setToolTip(QStringLiteral("멈춤"));
    auto *labSockets = new QLabel(pnState);
    labSockets->setObjectName(QStringLiteral("labSockets"));
    labSockets->setMinimumWidth(60);
    auto meter = [pnState](const char *name) {
        auto *m = new QProgressBar(pnState);
        m->setObjectName(QLatin1String(name));
        m->setOrientation(Qt::Vertical);
        m->setTextVisible(false);
        m->setFixedWidth(8);
        m->setRange(0, 100);
        m->setValue(0);
        return m;
    };
    QProgressBar *mmlLeft = meter("mmlLeft");
    QProgressBar *mmlRight = meter("mmlRight");
    auto *cgDownload = new QProgressBar(pnState);
    cgDownload->setObjectName(QStringLiteral("cgDownload"));
    cgDownload->setFixedWidth(60);
    cgDownload->setRange(0, 100);
    // Every state control goes into the row hidden. Only the shape and labSockets are shown now;
    // layoutCallerPanel decides the rest.
    for (QWidget *w : {static_cast<QWidget *>(m_spState), static_cast<QWidget *>(labRec),
                       static_cast<QWidget *>(sbRecord), static_cast<QWidget *>(sbStop),
                       static_cast<QWidget *>(labSockets), static_cast<QWidget *>(mmlLeft),
                       static_cast<QWidget *>(mmlRight), static_cast<QWidget *>(cgDownload)}) {
        row->addWidget(w);
        w->hide();
    }
    m_spState->show();
    labSockets->show();
    // The panel starts with the off picture and a silver shape until startTelephony or a link
    // changes them.
    setStateGlyph(QStringLiteral("tel_off_black_28x28.bmp"), kSilver);
}

// ---------------------------------------------------------------- layout, start, stop

void MainTelephony::layoutCallerPanel()
{
    // Stops both recording timers first, so no blink goes on behind controls that may be hidden
    // next.
    const CtiSettings &cti = m_state->cti;
    m_timeStop_recording->stop();
    m_timeRec->stop();
    // For example, kind 7 with autorun 1 shows the meters, sbRecord and sbStop, and hides
    // labSubcmd.
    const CallerPanelLayout l = caller_panel_layout(cti.device_offset, cti.autorun, cti.is_autoip);
    auto show = [this](const char *name, bool on) {
        // The state panel's own control: a record editor or a view hosted in
        // the window has controls of the same names.
        if (QWidget *w = m_window.statePanelControl(QLatin1String(name)))
            w->setVisible(on);
    };
    // The state panel is forced visible at a fixed 50-pixel height whatever the layout.
    if (QWidget *pnState = m_window.statePanel()) {
        pnState->setVisible(true);
        pnState->setFixedHeight(50);
    }
    show("pnCallerinfo", l.callerInfo);
    // Overwrites any client count with the layout's marker. The next connect or disconnect writes
    // the count back.
    if (QLabel *s = label("labSockets"))
        s->setText(l.sockets);
    if (QLabel *s = label("labState"))
        s->clear();
    show("mmlLeft", l.meters);
    show("mmlRight", l.meters);
    show("labSubcmd", l.subcmd);
    show("sbCticonfig", l.cticonfig);
    show("sbRecord", l.record);
    show("sbStop", l.record);
    // The recording label shows only while a recording runs.
    show_rec_label_idle(recording_lamp(m_window));
    show("cgDownload", l.download);
    // Only default kinds get this line: the label takes the title and the state line takes the
    // kind's name.
    if (l.serverKindLine)
        setSubStateText(QStringLiteral("CTI-MODEL"), device_kind_name(m_state->serverDeviceKind), kLime);
    // An open record editor mirrors the recording controls, the lamp's text
    // and colour with them.
    if (MainRecording *recording = find_main_recording(m_window))
        recording->mirrorOnEditor();
}

// Stops first, so a restart never leaves the ports, the server or the timer of the last run open.
void MainTelephony::startTelephony()
{
    stopTelephony();
    DataModule *dm = DataModule::instance();
    if (dm) {
        // A failed load is warned about only while the database is open.
        QString error;
        if (!load_cti_settings(m_state->cti, m_state->outsideLines, dm->db(), dm->settings().user, m_window.pos(),
                               &error)
            && dm->db().isOpen())
            qWarning("telephony settings: %s", qPrintable(error));
    }
    const CtiSettings &cti = m_state->cti;
    // Nothing connects unless autorun is 1. The read-connection timer runs only with is_autoip 1
    // as well.
    if (cti.autorun == 1) {
        m_timeCtiConnecting->start();
        if (cti.is_autoip == 1)
            m_timeCtireadconnection->start();
    }
    const int kind = cti.device_offset;
    if (kind == 7 || kind == 11 || kind == 12)
        setStateGlyph(QStringLiteral("tel_on_color_28x28.bmp"), kGreen);
}

void MainTelephony::stopTelephony()
{
    // The last ring's row first: the program's close comes this way.
    CallLog::runDeferredCallStart();
    setStateText(QString(), Qt::white);
    m_timeCtiConnecting->stop();
    m_ctiServer->stop();
    if (auto *exchange = findChild<ExchangeLink *>(QString(), Qt::FindDirectChildrenOnly))
        exchange->stop();
    // Aborting a client runs its disconnect handler, which takes it out of
    // the list: the list is taken over first and walked as a copy.
    const QList<QPointer<QTcpSocket>> clients = std::exchange(m_shareClients, {});
    for (const QPointer<QTcpSocket> &s : clients)
        if (s)
            s->abort();
    m_ssCtiServer->close();
    m_in->close();
    m_out->close();
    // Saved last. saveCallHistory writes nothing before loadCallHistory has run.
    saveCallHistory();
}

// The order of checks: autorun, then the user's caller-ID right, then box kinds opened directly,
// then the connector registered for the kind. A kind with no connector does nothing.
void MainTelephony::timeCtiConnectingTimer()
{
    m_timeCtiConnecting->stop();
    const CtiSettings &cti = m_state->cti;
    if (cti.autorun != 1)
        return;
    // The caller-ID right decides whether any device is linked for this user.
    if (DataModule *dm = DataModule::instance(); dm && dm->settings().user.ISCID == QLatin1String("F")) {
        setStateText(kNoCallerIdRightText, Qt::yellow);
        return;
    }
    const int kind = cti.device_offset;
    if (is_box_kind(kind)) {
        openCidDevice();
        return;
    }
    if (const DeviceLinkConnector c = connectors().value(kind))
        c(m_window);
}

// For kinds 11 and 12 the model is cleared and the detector is expected to fill it, so success
// means a non-empty model. For example, with no detector registered it returns false. Other kinds
// reopen m_in on com_port and initialise the device.
bool MainTelephony::openCtiDevice()
{
    CtiSettings &cti = m_state->cti;
    if (cti.device_offset == 11 || cti.device_offset == 12) {
        cti.cti_device_in_model.clear();
        if (usb_detector())
            usb_detector()(m_window, *m_state);
        return !cti.cti_device_in_model.isEmpty();
    }
    m_in->close();
    m_in->setPortName(cti.com_port);
    if (!m_in->open())
        return false;
    m_dispatch->initInDevice();
    return true;
}

bool MainTelephony::openCidDevice()
{
    m_timeCtiConnecting->stop();
    const CtiSettings &cti = m_state->cti;
    // No port chosen for a serial box: the settings dialog warned when it
    // was saved so; the state line says it again, without a message box.
    const bool usb = cti.device_offset == 11 || cti.device_offset == 12;
    // Only non-11/12 kinds need a port name. A blank or whitespace-only name stops here.
    if (!usb && cti.com_port.trimmed().isEmpty()) {
        setStateText(kNoComPortText, Qt::yellow);
        return false;
    }
    if (openCtiDevice()) {
        setStateText(cti.cti_device_in_model, Qt::white);
        // Listens only after a device is open, when is_public is 1 and the server is not already
        // listening. main_port is cut to 16 bits.
        if (cti.is_public == 1 && !m_ssCtiServer->isListening())
            m_ssCtiServer->listen(QHostAddress::Any, quint16(cti.main_port));
        return true;
    }
    // Any other failed open shows the failure message box.
    show_message(&m_window, kCidDeviceFailedText, QStringLiteral("확인"));
    return false;
}

// ---------------------------------------------------------------- state line and panel

void MainTelephony::setStateText(const QString &text, const QColor &colour)
{
    // The text and colour are kept as the rest text that keptCallsWritten brings back once the
    // kept calls are written. The sub-title is cleared.
    m_restText = text;
    m_restColour = colour;
    if (QLabel *sub = label("labSubcmd"))
        sub->clear();
    m_window.setStateLine(text, colour);
}

void MainTelephony::setSubStateText(const QString &title, const QString &text, const QColor &colour)
{
    // Unlike setStateText, it leaves m_restText alone, so the rest text outlives these messages.
    if (QLabel *sub = label("labSubcmd"))
        sub->setText(title);
    m_window.setStateLine(text, colour);
}

void MainTelephony::setStateGlyph(const QString &file, const QColor &colour)
{
    // The colour also goes into the stateColour property, so it can be read back without the
    // palette.
    if (m_spState) {
        QPalette p = m_spState->palette();
        p.setColor(QPalette::Window, colour);
        m_spState->setPalette(p);
        m_spState->setProperty("stateColour", colour);
    }
    // A missing picture keeps the glyph the button has.
    const QString path = program_folder_file(QStringLiteral("System"), file);
    if (auto *b = qobject_cast<QToolButton *>(m_window.statePanelControl(QStringLiteral("sbCticonfig")));
        b && QFileInfo(path).isFile())
        b->setIcon(QIcon(path));
}

void MainTelephony::resetCallerInfo()
{
    // Leaves labTrunktitle and labState as they are, unlike clearCallerPanel.
    for (const char *name : {"labTel", "labOffice", "labName", "labDamdang", "labDoc"})
        if (QLabel *l = label(name))
            l->clear();
}

void MainTelephony::clearCallerPanel()
{
    for (const char *name : {"labTel", "labName", "labOffice", "labDoc", "labDamdang", "labTrunktitle", "labState"})
        if (QLabel *l = label(name))
            l->clear();
}

void MainTelephony::showLineState(int icon)
{
    // Only icons 1 and 3 stop the ringing sound. Other icons change nothing here.
    if (icon == 1 || icon == 3)
        m_window.stopSound();
}

QString MainTelephony::trunkTitleOf(const QString &number) const
{
    return phone_list_title(m_state->phoneList, number);
}

void MainTelephony::showShareClients()
{
    QLabel *l = label("labSockets");
    if (!l)
        return;
    // Only sockets still connected are counted. A deleted socket reads as null through QPointer.
    // Two connected clients, for example, show "S◀C [2]".
    int active = 0;
    for (const QPointer<QTcpSocket> &s : std::as_const(m_shareClients))
        if (s && s->state() == QAbstractSocket::ConnectedState)
            ++active;
    if (active == 0)
        l->clear();
    else
        l->setText(QStringLiteral("S◀C [%1]").arg(active));
}

void MainTelephony::showCallOnMain(const CallRecord &record)
{
    resetCallerInfo();
    // The trunk title is looked up once and fills both labTrunktitle and labDoc.
    const QString title = trunkTitleOf(record.TRUNKNUM);
    auto set = [this](const char *name, const QString &text) {
        if (QLabel *l = label(name))
            l->setText(text);
    };
    set("labTel", record.TELNO);
    // A caller not looked up is no stranger: the panel says why he has no
    // name.
    set("labName", record.callerNotLookedUp ? kCallerNotLookedUpName : record.NAME);
    set("labOffice", !record.callerNotLookedUp              ? record.OFFICE
                     : record.notLookedUpWhy.isEmpty() ? kCallerNotLookedUpShort
                                                       : kCallerNotReadShort);
    set("labDamdang", record.DDNAME);
    set("labTrunktitle", title);
    set("labDoc", title);
}

// ---------------------------------------------------------------- recent calls

void MainTelephony::addRecentCall(int kind, const QString &text)
{
    add_recent_call(m_cbTel, kind, text);
}

int MainTelephony::recentLineNumber(QString *number) const
{
    if (number)
        number->clear();
    // With no current line there is no number: -1 and an empty string.
    if (m_cbTel->currentIndex() < 0)
        return -1;
    return recent_line_number(m_cbTel->currentText(), number);
}

void MainTelephony::sbGoClick()
{
    DataModule *dm = DataModule::instance();
    // Works only while the member list form is open and no edit form is. The list has to implement
    // MemberListSink, or nothing happens.
    if (!dm || !dm->forms().frmListdata || dm->forms().frmEditdata) {
        show_message(&m_window, QStringLiteral("고객리스트에서 만 사용이 가능합니다"), QStringLiteral("확인"));
        return;
    }
    QString number;
    if (recentLineNumber(&number) < 0)
        return;
    if (auto *list = dynamic_cast<MemberListSink *>(dm->forms().frmListdata.data()))
        list->findByPhone(number);
}

void MainTelephony::nnCti_hangupClick()
{
    QString number;
    if (recentLineNumber(&number) < 0)
        return;
    open_dial_window_for_number(number);
}

void MainTelephony::nnCti_deleteClick()
{
    // After a removal the first line becomes current, not the neighbour of the removed one.
    const int i = m_cbTel->currentIndex();
    if (i < 0)
        return;
    m_cbTel->removeItem(i);
    if (m_cbTel->count() > 0)
        m_cbTel->setCurrentIndex(0);
}

void MainTelephony::nnCti_delete_allClick()
{
    m_cbTel->clear();
}

void MainTelephony::recentCallMenu(const QPoint &at)
{
    m_pmCti->popup(m_cbTel->mapToGlobal(at));
}

void MainTelephony::loadCallHistory()
{
    // The flag is set before the load, so any save from now on writes the combo's lines.
    m_historyLoaded = true;
    m_cbTel->clear();
    m_cbTel->addItems(load_call_history());
    if (m_cbTel->count() > 0)
        m_cbTel->setCurrentIndex(0);
}

void MainTelephony::saveCallHistory()
{
    // The telephony stops before its first start, ahead of the load: the
    // empty list must not replace the file it has not read yet.
    if (!m_historyLoaded)
        return;
    QStringList lines;
    for (int i = 0; i < m_cbTel->count(); ++i)
        lines << m_cbTel->itemText(i);
    if (!save_call_history(lines))
        qWarning("recent calls not saved: %s", qPrintable(call_history_path()));
}

// ---------------------------------------------------------------- outgoing calls

QString MainTelephony::dialNumber(const QString &number)
{
    // Clears any pending ring number and the state label, so nothing from an earlier dial is left.
    m_ringNumber.clear();
    if (QLabel *s = label("labState"))
        s->clear();
    const CtiSettings &cti = m_state->cti;
    const DialString ds = build_dial_string(number, cti);
    // An empty dial string logs nothing and returns empty.
    if (ds.dial.isEmpty())
        return QString();
    const int kind = cti.device_offset;
    const bool usb = kind == 11 || kind == 12;
    const bool dialsItself = usb && cti.cti_device_in_model.contains(QLatin1String("SPCID-M2"));
    // Kinds 3, 4 and 7 get the dial as an 'O' command on m_in. Kinds 11 and 12 whose model names
    // SPCID-M2 dial through the route. Other 11/12 devices keep the number and open the ring
    // window. Other kinds only log.
    if (kind == 3 || kind == 4 || kind == 7) {
        m_dispatch->sendDeviceCommand(m_in, kStx, ' ', ' ', kEtx, ds.dial, 'O');
    } else if (dialsItself) {
        if (!run_dial_route(DialRoute::UsbPhoneCall, m_window, QString(), ds.dial))
            setStateText(kDeviceNotAvailableText, Qt::yellow);
    } else if (usb) {
        m_ringNumber = ds.dial;
        show_ring_form(m_ringNumber);
    }
    // The logged form of the number is recorded on every route once the dial string is not empty.
    startOutgoingCall(ds.logged);
    if (dialsItself)
        show_ring_form(m_ringNumber);
    return ds.dial;
}

bool MainTelephony::startOutgoingCall(const QString &number, const ExchangeCallEvent *event)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return false;
    QString error;
    if (start_outgoing_call(*dm, *m_state, *this, number, event, &error))
        return true;
    // A failed record is shown on the sub-line in yellow with the error. The dial itself has
    // already gone.
    setSubStateText(QStringLiteral("통화 기록"), QStringLiteral("발신 통화를 기록하지 못했습니다. %1").arg(error),
                    Qt::yellow);
    return false;
}

bool MainTelephony::logOutgoingCall(const QString &number, const CallRecord &record)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return false;
    QString error;
    if (log_outgoing_call(*dm, *m_state, *this, number, record, &error))
        return true;
    setSubStateText(QStringLiteral("통화 기록"), QStringLiteral("발신 통화를 기록하지 못했습니다. %1").arg(error),
                    Qt::yellow);
    return false;
}

bool MainTelephony::sendBoxCommand(bool outBox, char line, char letter, const QString &data)
{
    // Both boxes get the same frame shape; only the port and the line letter differ.
    return m_dispatch->sendDeviceCommand(outBox ? m_out : m_in, kStx, line, ' ', kEtx, data, letter);
}

// ---------------------------------------------------------------- calls and pop-ups

void MainTelephony::handleIncoming(DeviceEventFrame &frame, CallerInfoFrame *info, const ExchangeCallEvent *event)
{
    m_dispatch->onIncomingCall(frame, info, event);
}

void MainTelephony::playSound(const QString &path, SoundUse use)
{
    QString p = path;
    // Backslashes become slashes before the window gets the path, and the same form is remembered
    // in m_lastSound.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_lastSound = p;
    m_window.playSound(p, use);
}

bool MainTelephony::trayActive() const
{
    return m_window.trayActive();
}

void MainTelephony::showMemberPopup(const QString &number, const QString &callee, const QString &trunkTitle,
                                    const MemberSummary &summary, const QStringList &further)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    // Takes a prepared pop-up from the spares and remembers it, so afterCallerShown can wait for
    // its first painting.
    CallerInfoPopup *popup = m_popups->takeMemberPopup(*dm);
    popup->fill(number, callee, trunkTitle, summary, further, m_state->currentCall);
    popup->show();
    m_ringPopup = popup;
}

void MainTelephony::showUnknownCallerPopup(const QString &number, const QString &callee, const QString &trunkTitle,
                                           const MemberSummary &summary)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    UnknownCallerPopup *popup = m_popups->takeUnknownPopup(*dm);
    popup->fill(number, callee, trunkTitle, summary, m_state->currentCall);
    popup->show();
    m_ringPopup = popup;
}

void MainTelephony::afterCallerShown(std::function<void()> steps)
{
    // Taking the pointer clears it, so each pop-up serves one ring. With no pop-up, or an unseen
    // one, the steps run at once.
    QWidget *popup = std::exchange(m_ringPopup, nullptr).data();
    if (!popup || !popup->isVisible()) {
        steps();
        return;
    }
    // Nothing of the database stands between the ring and the caller on
    // the screen: the row and the count come right after the first
    // painting, and any write of the call log before that makes them first.
    CallLog::deferCallStart(std::move(steps));
    // The filter catches the first painting, and the bound timer runs the steps if no painting
    // comes.
    popup->installEventFilter(this);
    m_ringStepsAtLatest->start();
}

bool MainTelephony::eventFilter(QObject *watched, QEvent *event)
{
    // The filter removes itself on the first paint, so it fires once per pop-up. The event still
    // goes on to be painted.
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        watched->removeEventFilter(this);
        // Runs once this painting is on the screen.
        QTimer::singleShot(0, this, [] { CallLog::runDeferredCallStart(); });
    }
    return QObject::eventFilter(watched, event);
}

void MainTelephony::addToNotice(const QString &name, const QString &head, const QString &line,
                                const QString &title)
{
    // An open, visible notice gets the line added under its text. Otherwise the head and a blank
    // line come first. Two unlogged calls in a row, for example, give the head and both lines.
    auto *open = m_window.findChild<QMessageBox *>(name, Qt::FindDirectChildrenOnly);
    const QString text = open && open->isVisible() ? open->text() + QLatin1Char('\n') + line
                                                   : head + QStringLiteral("\n\n") + line;
    m_window.showPlacedNotice(name, text, title);
}

void MainTelephony::reportCallNotLogged(const QString &number, const QString &reason)
{
    // While the window goes away, only a warning is written.
    if (m_goingAway) {
        qWarning("call %s not logged: %s", qPrintable(number), qPrintable(reason));
        return;
    }
    setSubStateText(QStringLiteral("통화 기록"), QStringLiteral("수신 통화를 기록하지 못했습니다. %1").arg(reason),
                    Qt::yellow);
    addToNotice(QStringLiteral("msgCallNotLogged"), QStringLiteral("다음 걸려 온 전화를 통화 목록에 기록하지 못했습니다."),
                QStringLiteral("%1: %2").arg(number, QString(reason).replace(QLatin1Char('\n'), QLatin1Char(' '))),
                QStringLiteral("통화 기록"));
}

void MainTelephony::reportCallerNotLookedUp(const QString &number, const QString &why, bool kept)
{
    if (m_goingAway) {
        qWarning("caller %s not looked up: %s", qPrintable(number), qPrintable(why));
        return;
    }
    // A notice the user closed is done with: a new one lists the callers
    // from now on.
    auto *open = m_window.findChild<QMessageBox *>(QStringLiteral("msgCallerNotLookedUp"), Qt::FindDirectChildrenOnly);
    // The list is started afresh when the notice is closed or hidden.
    if (!open || !open->isVisible())
        m_notLookedUp.clear();
    // Line breaks in the reason become blanks, so each caller keeps one line of the notice.
    m_notLookedUp.append({number, QString(why).replace(QLatin1Char('\n'), QLatin1Char(' ')), kept});
    m_window.showPlacedNotice(QStringLiteral("msgCallerNotLookedUp"), notLookedUpText(),
                              QStringLiteral("발신자 조회"));
}

QString MainTelephony::notLookedUpText() const
{
    // The sentence on keeping is added if any entry is kept. Entries are marked unkept only when
    // not all are kept. With one kept and one not, the sentence shows and the unkept entry is
    // marked. With none kept, every entry is marked; with all kept, none is.
    const bool anyKept = std::any_of(m_notLookedUp.cbegin(), m_notLookedUp.cend(),
                                     [](const NotLookedUp &n) { return n.kept; });
    const bool allKept = std::all_of(m_notLookedUp.cbegin(), m_notLookedUp.cend(),
                                     [](const NotLookedUp &n) { return n.kept; });
    QString text = QStringLiteral("다음 전화번호를 고객 정보에서 조회하지 못했습니다.");
    if (anyKept)
        text += QStringLiteral(" 통화는 보관해 두었다가 고객 정보를 읽을 수 있게 되면 고객을 찾아 통화 목록에 기록합니다.");
    text += QStringLiteral("\n");
    for (const NotLookedUp &n : m_notLookedUp) {
        text += QStringLiteral("\n%1: %2").arg(n.number, n.reason);
        // Caller saving is off: no row is written for such a call.
        if (!allKept && !n.kept)
            text += QStringLiteral(" (통화 목록에 기록하지 않는 통화)");
    }
    return text;
}

void MainTelephony::takeBackNotLookedUp(const QString &number)
{
    // Only a kept entry is taken back, the first whose trimmed number matches.
    const auto it = std::find_if(m_notLookedUp.begin(), m_notLookedUp.end(), [&number](const NotLookedUp &n) {
        return n.kept && n.number.trimmed() == number;
    });
    if (it == m_notLookedUp.end())
        return;
    m_notLookedUp.erase(it);
    auto *open = m_window.findChild<QMessageBox *>(QStringLiteral("msgCallerNotLookedUp"), Qt::FindDirectChildrenOnly);
    if (!open)
        return;
    // The notice closes when no entry is left; otherwise its text is written again.
    if (m_notLookedUp.isEmpty())
        open->close();
    else
        open->setText(notLookedUpText());
}

void MainTelephony::reportCallKept(const QString &number, const QString &text)
{
    Q_UNUSED(number);
    if (m_goingAway)
        return;
    m_keptText = text;
    // Every text shown is remembered, so keptCallsWritten can tell whether the state label still
    // shows one.
    m_keptShown.insert(text);
    setSubStateText(QStringLiteral("통화 기록"), text, Qt::yellow);
}

void MainTelephony::writeKeptCalls()
{
    DataModule *dm = DataModule::instance();
    // Nothing kept, no link: the first keyed write makes the table of
    // written keys where it is missing.
    if (!dm || call_journal::isEmpty())
        return;
    // The replay runs with the link's parameters. Its result comes back through finished.
    CallJournalReplay::instance()->request(link_params(dm->db()));
}

void MainTelephony::showLinkedCall(const call_journal::LinkedCall &call)
{
    const QString name = call.found ? call.summary.NAME : kNameUnknown;
    const QString office = call.found ? call.summary.OFFICE : QString();
    CallRecord &current = m_state->currentCall;
    // The current call is updated only while it still waits for its caller and its OID matches the
    // replayed call's.
    if (current.callerNotLookedUp && !call.oid.isEmpty() && current.OID == call.oid) {
        current.callerNotLookedUp = false;
        current.notLookedUpWhy.clear();
        if (call.found)
            take_member_summary(current, call.summary);
        else
            current.NAME = kNameUnknown;
        showCallOnMain(current);
    }
    // A toast of the call still open.
    const QString number = call.number.trimmed();
    takeBackNotLookedUp(number);
    // Mini toasts are found among the top-level windows by name. Only one showing this number with
    // the not-looked-up name is changed.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() != QLatin1String("frmCtiCallmini"))
            continue;
        auto *tel = w->findChild<QLabel *>(QStringLiteral("labTel"));
        auto *labName = w->findChild<QLabel *>(QStringLiteral("labName"));
        auto *labOffice = w->findChild<QLabel *>(QStringLiteral("labOffice"));
        if (!tel || !labName || tel->text().trimmed() != number || labName->text() != kCallerNotLookedUpName)
            continue;
        labName->setText(name);
        if (labOffice)
            labOffice->setText(office);
    }
    // The call's line of the recent calls, the oldest such line of the
    // number first (the calls are written in the order they came).
    const QString was = QStringLiteral("] ") + format_caller_line(number, kCallerNotLookedUpName);
    // The search runs from the last index down and stops at the first match.
    for (int i = m_cbTel->count() - 1; i >= 0; --i) {
        const QString line = m_cbTel->itemText(i);
        const qsizetype open = line.indexOf(QStringLiteral(" ["));
        if (open < 0 || !line.endsWith(was))
            continue;
        const QString word = line.left(open);
        // A word that matches no kind stays RecentOther. An unknown incoming call whose caller has
        // now been found becomes known.
        int kind = RecentOther;
        for (int k = RecentIncomingKnown; k <= RecentOther; ++k)
            if (recent_call_kind_word(k) == word)
                kind = k;
        if (kind == RecentIncomingUnknown && call.found)
            kind = RecentIncomingKnown;
        // The time lies between " [" and the suffix. For example, with the line "AB [12:30] C" and
        // the suffix "] C", open is 2 and mid(4, 5) gives "12:30".
        const QString time = line.mid(open + 2, line.size() - open - 2 - was.size());
        m_cbTel->setItemText(
            i, recent_call_line(kind, format_caller_line(number, call.found ? name : QString(), office), time));
        break;
    }
}

namespace {

// The notice on calls that wait: how many (the journal's count as the last
// replay left it) and why.
QString calls_waiting_text(const call_journal::ReplayResult &result)
{
    // There are two texts. A held key means the program waits for its own earlier write to end;
    // otherwise the database keeps refusing.
    if (!result.heldKey.isEmpty())
        return QStringLiteral("보관한 통화 %1건이 %2 에서 통화 목록에 기록되기를 기다립니다. 먼저 보낸 통화 기록이 "
                              "데이터베이스 서버에서 %3초가 지나도록 끝나지 않아, 두 번 기록되지 않게 그 기록이 "
                              "끝나기를 기다립니다. 새로 오는 통화도 그 뒤에 보관합니다.\n"
                              "이유: %4\n관리자가 서버에서 실행 중인 작업을 확인해 주세요.")
            .arg(result.remaining)
            .arg(call_journal::path())
            .arg(result.heldSeconds)
            .arg(result.error);
    return QStringLiteral("데이터베이스가 보관한 통화를 거듭 받지 않아 통화 %1건이 통화 목록에 "
                          "기록되지 못하고 %2 에서 기다립니다. 새로 오는 통화도 그 뒤에 보관합니다.\n"
                          "이유: %3\n관리자가 원인을 고치면 차례대로 기록합니다.")
        .arg(result.remaining)
        .arg(call_journal::path(), result.error);
}

} // namespace

void MainTelephony::keptCallsWritten(const call_journal::ReplayResult &result)
{
    // Linked calls are shown before anything else, so labels and toasts update even when the steps
    // below stop early.
    for (const call_journal::LinkedCall &call : result.linked)
        showLinkedCall(call);
    if (result.setAside > 0)
        reportCallSetAside(QStringLiteral("데이터베이스가 받지 않는 통화 기록 %1건을 %2 에 따로 보관했습니다.")
                               .arg(result.setAside)
                               .arg(call_journal::refusedPath()));
    // This notice is shown only when some calls may be doubled and the window is not going away.
    if (result.mayBeDoubled > 0 && !m_goingAway)
        m_window.showPlacedNotice(
            QStringLiteral("msgCallMayBeDoubled"),
            QStringLiteral("이전 버전의 프로그램이 보관한 통화 %1건을 기록했습니다. 그 버전이 먼저 보낸 기록이 "
                           "서버에 닿았는지 알 수 없어, 통화 목록에 같은 통화가 두 번 있을 수 있습니다. 통화 "
                           "목록에서 확인해 주세요.")
                .arg(result.mayBeDoubled),
            QStringLiteral("통화 기록"));
    // A failed rewrite of the journal file stops here and leaves the kept texts as they are.
    if (result.fileError) {
        setSubStateText(QStringLiteral("통화 기록"),
                        QStringLiteral("보관한 통화 기록 파일 %1 을(를) 고쳐 쓰지 못했습니다.").arg(call_journal::path()),
                        Qt::yellow);
        return;
    }
    // The notice on waiting calls, while it is open, says what the last
    // replay found, and goes when nothing waits any more.
    auto *waiting = m_window.findChild<QMessageBox *>(QStringLiteral("msgCallsWaiting"), Qt::FindDirectChildrenOnly);
    if (waiting && result.remaining > 0)
        waiting->setText(calls_waiting_text(result));
    else if (waiting && result.remaining == 0 && call_journal::isEmpty())
        waiting->close();
    if (result.remaining > 0) {
        const QString reason = QString(result.error).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // A refusal the program knows nothing of passes only when someone
        // mends its cause, and a write of its own that the server does not
        // end within the bound the program set only when that write ends:
        // said with where the calls wait, and told once it came again.
        const bool unknown = !result.linkLost && !call_journal::knownWait(result.errorCode);
        const bool heldTooLong = !result.heldKey.isEmpty() && result.heldSeconds > result.heldBoundSeconds;
        if (unknown || heldTooLong) {
            m_keptText = QStringLiteral("보관한 통화 %1건이 %2 에서 통화 목록에 기록되기를 기다립니다. %3")
                             .arg(result.remaining)
                             .arg(call_journal::path(), reason);
            // The notice is shown only when the wait is held too long or has repeated at least
            // twice, and only for a code and reason not told before. The same refusal over three
            // replays, for example, is told once.
            if ((heldTooLong || result.repeated >= 2) && m_toldWaiting != result.errorCode + reason && !m_goingAway) {
                m_toldWaiting = result.errorCode + reason;
                m_window.showPlacedNotice(QStringLiteral("msgCallsWaiting"), calls_waiting_text(result),
                                          QStringLiteral("통화 기록"));
            }
        } else {
            // Still kept: the state line says how many and why.
            m_keptText = QStringLiteral("보관한 통화 %1건을 아직 통화 목록에 기록하지 못했습니다. %2")
                             .arg(result.remaining)
                             .arg(reason);
        }
        m_keptShown.insert(m_keptText);
        setSubStateText(QStringLiteral("통화 기록"), m_keptText, Qt::yellow);
        return;
    }
    // Nothing is left to undo if no kept text was shown, or while the journal still holds entries.
    if (m_keptText.isEmpty() || !call_journal::isEmpty())
        return;
    m_toldWaiting.clear();
    // What the line said before the calls were kept (the box's model) comes
    // back in place of any word on them, also one the line took back when an
    // outage ended.
    if (QLabel *s = label("labState"); s && m_keptShown.contains(s->text())) {
        const QString rest = m_restText;
        setStateText(rest, m_restColour.isValid() ? m_restColour : QColor(Qt::white));
    }
    m_keptText.clear();
    m_keptShown.clear();
}

void MainTelephony::reportCallSetAside(const QString &text)
{
    // A set-aside call is shown twice: on the sub-line, and as a notice that stays until closed.
    setSubStateText(QStringLiteral("통화 기록"), text, Qt::yellow);
    m_window.showPlacedNotice(QStringLiteral("msgCallSetAside"), text, QStringLiteral("통화 기록"));
}

void report_call_update(MainWindow *window, const CallLog &log, CallLog::Result result)
{
    // With no window given, the main window instance is used. If there is none, a failure is only
    // warned about.
    if (!window)
        window = MainWindow::instance();
    MainTelephony *telephony = window ? find_main_telephony(*window) : nullptr;
    // Kept results go on the state line with the log's last error. Failed results are warned about
    // and reported as set aside. Other results say nothing.
    if (result == CallLog::Result::Kept && telephony)
        telephony->reportCallKept(QString(), log.lastError());
    else if (result == CallLog::Result::Failed) {
        qWarning("call log update: %s", qPrintable(log.lastError()));
        if (telephony)
            telephony->reportCallSetAside(log.lastError());
    }
}

void keep_call_update(MainWindow *window, DataModule &dm, const call_journal::Entry &entry)
{
    const SessionUser &user = dm.settings().user;
    // Writes the entry or keeps it for a later replay, and reports the outcome as any other
    // call-log write.
    CallLog log(dm.db(), user.USERID, user.OFFICEID);
    report_call_update(window, log, log.writeOrKeep(entry));
}

void MainTelephony::reportAutoMessageWithheld(const QString &number)
{
    // While the window goes away, only a warning is written.
    if (m_goingAway) {
        qWarning("automatic message to %s withheld", qPrintable(number));
        return;
    }
    m_window.showPlacedNotice(QStringLiteral("msgAutoMessageWithheld"),
                              QStringLiteral("%1 이(가) 전에 전화한 적이 있는지 확인하지 못해 자동 문자를 보내지 않았습니다.\n"
                                             "(처음 전화한 고객에게만 보내도록 설정되어 있습니다.)")
                                  .arg(number),
                              QStringLiteral("자동 문자"));
}

void MainTelephony::showMiniPopup(const MemberSummary &summary, const CallRecord &record)
{
    // Owned by the application: it outlives no one, and later calls leave it.
    auto *toast = new CallToast(m_state->cti);
    // Each call makes a new toast; none is reused.
    toast->fill(summary, record);
    toast->show();
}

} // namespace quorvic

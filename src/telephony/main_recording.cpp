/*
 * Keeps the main window's recording controls (the lamp, the record and stop buttons and the
 * download gauge) in step with the recording state and with recording playback. The MainRecording
 * object is a child of the window, found again by its object name, and it shares the blink timer
 * owned by MainTelephony. The recording state itself lives in the record button's "tag" property.
 * showRecordState reads the controls into a RecordIndicator, lets next_record_indicator pick the
 * next one, applies it and then copies the result onto the open member editor.
 */
#include "telephony/main_recording.h"

#include "data/data_module.h"
#include "shell/main_window.h"
#include "telephony/main_telephony.h"
#include "telephony/recording_playback.h"
#include "telephony/telephony_state.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <limits>

namespace quorvic {

namespace {

const char *const kObjectName = "mainRecording";

// Visibility relative to the parent counts a control as shown even while the main window itself is
// hidden or minimised.
bool shown(const QWidget *w)
{
    return w && w->isVisibleTo(w->parentWidget());
}

} // namespace

MainRecording::MainRecording(MainWindow &window, MainTelephony &telephony)
    : QObject(&window), m_window(window), m_telephony(telephony)
{
    setObjectName(QLatin1String(kObjectName));
    m_timeRec = telephony.recordBlinkTimer();
    connect(m_timeRec, &QTimer::timeout, this, &MainRecording::timeRecTimer);
    if (QToolButton *record = button("sbRecord"))
        connect(record, &QToolButton::clicked, this, [this] { startRecording(&m_window); });

    RecordingPlayback &playback = recording_playback(telephony.state());
    connect(&playback, &RecordingPlayback::stateText, &telephony, &MainTelephony::setStateText);
    connect(&playback, &RecordingPlayback::downloadBegin, this, [this](qint64 size) {
        QProgressBar *gauge = downloadGauge();
        if (!gauge)
            return;
        // The gauge takes int ranges, so a size above INT_MAX is divided by 1024 (shift 10); a 3
        // GiB file becomes a range of 3,145,728. The same shift is applied to every progress
        // value.
        m_gaugeShift = size > std::numeric_limits<int>::max() ? 10 : 0;
        gauge->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: lime; }"));
        // The floor of 1 keeps a zero-byte download from giving an empty 0..0 range, which a
        // QProgressBar shows as a busy indicator.
        gauge->setRange(0, int(qMax<qint64>(size >> m_gaugeShift, 1)));
        gauge->setValue(0);
        gauge->show();
    });
    connect(&playback, &RecordingPlayback::downloadProgress, this, [this](qint64 done) {
        if (QProgressBar *gauge = downloadGauge())
            gauge->setValue(int(qMin<qint64>(done >> m_gaugeShift, gauge->maximum())));
    });
    connect(&playback, &RecordingPlayback::downloadEnd, this, [this] {
        if (QProgressBar *gauge = downloadGauge()) {
            gauge->setValue(0);
            gauge->hide();
        }
    });
}

MainRecording::~MainRecording() = default;

MainRecording *find_main_recording(MainWindow &window)
{
    // Relies on the object name set in the constructor; only direct children of the window are
    // searched.
    return window.findChild<MainRecording *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly);
}

MainRecording &main_recording(MainWindow &window)
{
    if (MainRecording *r = find_main_recording(window))
        return *r;
    MainTelephony &telephony = main_telephony(window); // makes the recording part with the panel
    // Creating the telephony part may already have built this object, so it is searched for again;
    // otherwise the window would get two.
    if (MainRecording *r = find_main_recording(window))
        return *r;
    return *new MainRecording(window, telephony);
}

QLabel *recording_lamp(const MainWindow &window)
{
    return qobject_cast<QLabel *>(window.statePanelControl(QStringLiteral("labRec")));
}

QToolButton *recording_button(const MainWindow &window, const char *name)
{
    return qobject_cast<QToolButton *>(window.statePanelControl(QLatin1String(name)));
}

QTimer *recording_blink_timer(MainWindow &window)
{
    MainTelephony *telephony = find_main_telephony(window);
    return telephony ? telephony->recordBlinkTimer() : nullptr;
}

QProgressBar *MainRecording::downloadGauge() const
{
    return qobject_cast<QProgressBar *>(m_window.statePanelControl(QStringLiteral("cgDownload")));
}

QLabel *MainRecording::labRec() const
{
    return recording_lamp(m_window);
}

QToolButton *MainRecording::button(const char *name) const
{
    return recording_button(m_window, name);
}

void set_rec_label_colour(QLabel *label, const QColor &colour)
{
    if (!label)
        return;
    // The colour is stored as a property because it cannot be read back from the style sheet; the
    // blink timer and the editor copy read it from there.
    label->setProperty("fontColour", colour);
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour.name()));
}

void show_rec_label_idle(QLabel *label)
{
    if (!label)
        return;
    label->setText(QStringLiteral("Rec Off"));
    set_rec_label_colour(label, QColor(0xc0, 0xc0, 0xc0));
    label->hide();
}

int MainRecording::state() const
{
    QToolButton *record = button("sbRecord");
    // Without a record button the state reads as 0.
    return record ? record->property("tag").toInt() : 0;
}

bool MainRecording::blinking() const
{
    return m_timeRec->isActive();
}

void MainRecording::showRecordState(int code)
{
    QLabel *label = labRec();
    QToolButton *record = button("sbRecord");
    QToolButton *stop = button("sbStop");
    RecordIndicator before;
    before.labRecVisible = shown(label);
    before.labRecText = label ? label->text() : QString();
    before.labRecColour = label ? label->property("fontColour").value<QColor>() : QColor();
    before.blinking = blinking();
    before.sbStopVisible = shown(stop);
    before.sbRecordVisible = shown(record);
    before.state = state();
    // next_record_indicator works only from this snapshot, the automatic-IP setting and whether
    // the exchange link is up; it reads nothing else from the widgets.
    const RecordIndicator after = next_record_indicator(before, code, m_telephony.state().cti.is_autoip == 1,
                                                        exchange_link_active(m_window));
    if (after.blinking)
        m_timeRec->start();
    else
        m_timeRec->stop();
    if (label) {
        label->setText(after.labRecText);
        // An invalid colour from the indicator leaves the lamp's current colour as it is.
        if (after.labRecColour.isValid())
            set_rec_label_colour(label, after.labRecColour);
        label->setVisible(after.labRecVisible);
    }
    if (stop)
        stop->setVisible(after.sbStopVisible);
    if (record) {
        record->setVisible(after.sbRecordVisible);
        record->setProperty("tag", after.state);
    }
    mirrorOnEditor();
}

void MainRecording::timeRecTimer()
{
    QLabel *label = labRec();
    if (!label || !shown(label))
        return;
    // Flips the tag between 0 and 1; a label that has never blinked has no tag, reads 0, and so
    // turns yellow first.
    const int tag = label->property("tag").toInt() == 0 ? 1 : 0;
    label->setProperty("tag", tag);
    set_rec_label_colour(label, tag == 0 ? QColor(Qt::red) : QColor(Qt::yellow));
    DataModule *dm = DataModule::instance();
    if (QWidget *editor = dm ? dm->forms().frmEditdata.data() : nullptr)
        if (auto *theirs = editor->findChild<QLabel *>(QStringLiteral("labRec"))) {
            theirs->setProperty("tag", tag);
            // The editor's lamp takes the main lamp's new colour, so both blink in step.
            set_rec_label_colour(theirs, label->property("fontColour").value<QColor>());
        }
}

void MainRecording::mirrorOnEditor()
{
    DataModule *dm = DataModule::instance();
    QWidget *editor = dm ? dm->forms().frmEditdata.data() : nullptr;
    if (!editor)
        return;
    QLabel *mine = labRec();
    if (auto *theirs = editor->findChild<QLabel *>(QStringLiteral("labRec")); mine && theirs) {
        theirs->setText(mine->text());
        const QColor colour = mine->property("fontColour").value<QColor>();
        if (colour.isValid())
            set_rec_label_colour(theirs, colour);
        // The editor's controls are only shown or hidden to match; its buttons get no state of
        // their own.
        theirs->setVisible(shown(mine));
    }
    for (const char *name : {"sbRecord", "sbStop"}) {
        QWidget *w = button(name);
        if (QWidget *theirs = editor->findChild<QWidget *>(QLatin1String(name)); w && theirs)
            theirs->setVisible(shown(w));
    }
}

void MainRecording::startRecording(QWidget *parent)
{
    // A null parent falls back to the main window.
    start_recording(&m_window, parent ? parent : &m_window);
}

} // namespace quorvic

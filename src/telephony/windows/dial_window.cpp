/*
 * Lets the user dial a number and pick a line in a frameless dialog that is dragged by its painted
 * header. It sends the call by the route that fits the device kind in the telephony state: a
 * network-phone invite, a centrex click-to-call or outside-line remote call, an exchange
 * originate, a CTI server dial, or a serial box command. The ring window asks the user to lift the
 * handset, closes the dial window when it shows, and can play a connect sound after a delay
 * measured on the program clock. Both windows register in the data module's forms, so the free
 * functions at the end can open, close or update them; show_ring_form will not open a second ring
 * window while one is registered.
 */
#include "telephony/windows/dial_window.h"

#include "base/clock.h"
#include "base/text_functions.h"
#include "data/data_module.h"
#include "data/record_set.h"
#include "data/session_user.h"
#include "shell/main_window.h"
#include "telephony/cti_settings.h"
#include "telephony/devices/device_frames.h"
#include "telephony/main_telephony.h"
#include "telephony/netphone/network_phone.h"
#include "telephony/netphone/phone_link.h"
#include "telephony/outgoing_call.h"
#include "telephony/outside_lines.h"
#include "telephony/telephony_state.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace quorvic {

namespace {

// Caption of every message box that the dial window shows.
const QString kTitle = QStringLiteral("확인");

// The picture at the top of the dial window, by which it is dragged.
QPixmap phone_picture(int width, int height)
{
    // The gradient fill covers the whole pixmap, so the unfilled pixmap never shows through.
    QPixmap pm(width, height);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(0x2f, 0x5f, 0x9f));
    g.setColorAt(1, QColor(0x12, 0x2f, 0x5a));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(13);
    f.setBold(true);
    p.setFont(f);
    // The caption is inset 12 px from the left and centred vertically in the 40 px header.
    p.drawText(pm.rect().adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("☎  전화걸기"));
    return pm;
}

bool is_box_kind(int kind)
{
    // The device kinds that dial() sends through the main telephony's dialNumber when no CTI
    // server kind applies.
    return kind == 3 || kind == 4 || kind == 7 || kind == 11 || kind == 12;
}

} // namespace

// ---------------------------------------------------------------- dial window

DialWindow::DialWindow(DataModule &dm, TelephonyState &state, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_dm(dm), m_state(state)
{
    // The stylesheet selector below and the forms registration both match this object name;
    // renaming it loses the background and the border.
    setObjectName(QStringLiteral("frmCtiHangup"));
    setWindowTitle(QStringLiteral("전화걸기"));
    setModal(true);
    // dial() writes TELNO into this record and copies it to the telephony state's dialTarget.
    new_call_record(m_record, kDirectionOutgoing, dm.settings().user);
    setStyleSheet(QStringLiteral("QDialog#frmCtiHangup { background: #eef2f8; border: 1px solid #40608f; }"));

    m_imgPhone = new QLabel(this);
    m_imgPhone->setObjectName(QStringLiteral("imgPhone"));
    m_imgPhone->setGeometry(0, 0, 284, 40);
    m_imgPhone->setPixmap(phone_picture(284, 40));
    // The window has no frame or title bar, so this filter on the picture is the only way to move
    // it.
    m_imgPhone->installEventFilter(this);

    m_labName = new QLabel(this);
    m_labName->setObjectName(QStringLiteral("labName"));
    m_labName->setGeometry(10, 46, 124, 20);
    QFont bold = m_labName->font();
    bold.setBold(true);
    m_labName->setFont(bold);
    m_labOffice = new QLabel(this);
    m_labOffice->setObjectName(QStringLiteral("labOffice"));
    m_labOffice->setGeometry(138, 46, 136, 20);
    m_labAddroid = new QLabel(this);
    m_labAddroid->setObjectName(QStringLiteral("labAddroid"));
    // Hidden: it only carries the member OID that setMember hands in.
    m_labAddroid->hide();
    auto *stateTitle = new QLabel(QStringLiteral("상태"), this);
    stateTitle->setObjectName(QStringLiteral("Label1"));
    stateTitle->setGeometry(10, 68, 32, 18);
    m_labState = new QLabel(this);
    m_labState->setObjectName(QStringLiteral("labState"));
    m_labState->setGeometry(44, 68, 230, 18);
    m_labState->setStyleSheet(QStringLiteral("color: #204080;"));

    m_cbTel = new QComboBox(this);
    m_cbTel->setObjectName(QStringLiteral("cbTel"));
    m_cbTel->setEditable(true);
    // With NoInsert, typed numbers never become list entries, so numbers() returns only what
    // setNumbers gave.
    m_cbTel->setInsertPolicy(QComboBox::NoInsert);
    // The same limit stops the keypad in sbNumClick, so typing and keypad clicks share one cap.
    m_cbTel->lineEdit()->setMaxLength(kMaxNumberLength);
    m_cbTel->setGeometry(10, 90, 196, 28);
    QFont big = m_cbTel->font();
    big.setPointSize(12);
    big.setBold(true);
    m_cbTel->setFont(big);
    auto *sbClear = new QToolButton(this);
    sbClear->setObjectName(QStringLiteral("sbClear"));
    sbClear->setText(QStringLiteral("지우기"));
    sbClear->setToolTip(QStringLiteral("전화번호\r\n지우기\r\n(수신자정보 삭제)"));
    sbClear->setGeometry(210, 90, 64, 28);
    connect(sbClear, &QToolButton::clicked, this, &DialWindow::sbClearClick);

    // A 3×4 keypad grid with columns 62 px and rows 33 px apart. For example, index 10 ('0') is
    // column 1, row 3, so it sits at (72, 223).
    static const char *const keys[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
    for (int i = 0; i < 12; ++i) {
        const QString key = QLatin1String(keys[i]);
        auto *b = new QToolButton(this);
        const QString name = key == QLatin1String("*")   ? QStringLiteral("sbNumStar")
                             : key == QLatin1String("#") ? QStringLiteral("sbNumSharp")
                                                         : QStringLiteral("sbNum") + key;
        b->setObjectName(name);
        b->setText(key);
        b->setFont(big);
        b->setGeometry(10 + (i % 3) * 62, 124 + (i / 3) * 33, 58, 30);
        // The key is captured by value, so each button appends its own character.
        connect(b, &QToolButton::clicked, this, [this, key] { sbNumClick(key); });
    }

    auto button = [this, &bold](const char *name, const QString &caption, const QRect &r) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(r);
        b->setFont(bold);
        // No button becomes the dialog's default when it gets focus, so Enter in the number box
        // does not press dial, hang up or close.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *sbTel = button("sbTel", QStringLiteral("걸기"), QRect(200, 124, 74, 40));
    sbTel->setStyleSheet(QStringLiteral("color: #006000;"));
    QPushButton *sbCancel = button("sbCancel", QStringLiteral("끊기"), QRect(200, 168, 74, 40));
    sbCancel->setStyleSheet(QStringLiteral("color: #a00000;"));
    QPushButton *sbClose = button("sbClose", QStringLiteral("닫기"), QRect(200, 212, 74, 41));
    // sbChange sits under the same rect as sbClose and stays hidden; when shown it dials just as
    // sbTel does.
    QPushButton *sbChange = button("sbChange", QStringLiteral("전환"), QRect(200, 212, 74, 41));
    sbChange->hide();
    connect(sbTel, &QPushButton::clicked, this, &DialWindow::dial);
    connect(sbChange, &QPushButton::clicked, this, &DialWindow::dial);
    connect(sbCancel, &QPushButton::clicked, this, &DialWindow::sbCancelClick);
    connect(sbClose, &QPushButton::clicked, this, &QDialog::close);

    for (int i = 0; i < 6; ++i) {
        auto *rb = new QRadioButton(this);
        rb->setObjectName(QStringLiteral("rbTel%1").arg(i));
        rb->setProperty("tag", i);
        // Two rows of three line choices, 88 px apart. Index 0 is the user's own line, and 1–5 are
        // the outside lines.
        rb->setGeometry(10 + (i % 3) * 88, 262 + (i / 3) * 20, 86, 18);
        connect(rb, &QRadioButton::clicked, this, [this, i] { rbTelClick(i); });
        m_rbTel << rb;
    }
    m_rbTel.at(0)->setText(QStringLiteral("(본인)"));
    // Only a starting size; showEvent sets the real fixed size each time the window shows.
    resize(284, 311);

    // This registration lets show_call_status and RingWindow::showEvent reach the open dial
    // window.
    dm.forms().frmCtiHangup = this;
}

DialWindow::~DialWindow() = default;

void DialWindow::setNumbers(const QStringList &items, int current)
{
    m_cbTel->clear();
    m_cbTel->addItems(items);
    // Any index at or past the end of the list selects no entry.
    m_cbTel->setCurrentIndex(current < items.size() ? current : -1);
}

QStringList DialWindow::numbers() const
{
    QStringList out;
    for (int i = 0; i < m_cbTel->count(); ++i)
        out << m_cbTel->itemText(i);
    return out;
}

void DialWindow::setMember(const QString &addroid, const QString &name, const QString &office)
{
    m_labAddroid->setText(addroid);
    m_labName->setText(name);
    m_labOffice->setText(office);
}

void DialWindow::setStateText(const QString &text)
{
    m_labState->setText(text);
    // repaint() paints at once, so the status shows even when the caller keeps the event loop
    // busy.
    m_labState->repaint();
}

void DialWindow::showEvent(QShowEvent *event)
{
    // A drag cut short by hiding the window must not resume on the next show.
    m_dragging = false;
    const QString userId = m_dm.settings().user.USERID;
    QString error;
    // Outside lines are reloaded on every show. A failure is reported only while the database is
    // open.
    if (!load_outside_lines(m_state.outsideLines, m_dm.db(), userId, OutsideLineCategory, &error)
        && m_dm.db().isOpen())
        setStateText(QStringLiteral("외부 회선을 읽지 못했습니다."));
    m_rbTel.at(0)->setText(QStringLiteral("(본인)"));
    for (int i = 1; i <= 5; ++i)
        m_rbTel.at(i)->setText(m_state.outsideLines[std::size_t(i)].EXT1TITLE);
    // Each show starts again on the user's own line, whatever was picked last time.
    m_rbTel.at(0)->setChecked(true);
    m_lineNumber = 0;
    const int kind = m_state.cti.device_offset;
    // Line choices appear only for kinds 1 and 2, the kinds dial() routes through the centrex. The
    // window grows to 305 px to fit them and is 270 px otherwise.
    const bool lines = kind == 1 || kind == 2;
    for (QRadioButton *rb : std::as_const(m_rbTel))
        rb->setVisible(lines);
    setFixedSize(284, lines ? 305 : 270);
    // Centred on the main window (the screen when there is none).
    const QWidget *main = MainWindow::instance();
    const QRect area = main && main->isVisible() ? main->frameGeometry()
                       : screen()                ? screen()->availableGeometry()
                                                 : QRect();
    // A spontaneous show, one raised by the window system, keeps the current position. Only a show
    // from code recentres the window.
    if (area.isValid() && !event->spontaneous())
        move(area.center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

void DialWindow::sbNumClick(const QString &key)
{
    const QString text = m_cbTel->currentText();
    // Once the text reaches the maximum length, further keypad clicks are ignored.
    if (text.size() >= kMaxNumberLength)
        return;
    m_cbTel->setEditText(text + key);
}

void DialWindow::sbClearClick()
{
    m_cbTel->setEditText(QString());
}

void DialWindow::rbTelClick(int line)
{
    m_lineNumber = line;
}

MainTelephony *DialWindow::telephony() const
{
    MainWindow *w = MainWindow::instance();
    // Null when there is no main window. Callers then report nothing or take their fallback.
    return w ? find_main_telephony(*w) : nullptr;
}

void DialWindow::notAvailable()
{
    // Reports on the main telephony's status line; without one it does nothing.
    if (MainTelephony *t = telephony())
        t->setStateText(kDeviceNotAvailableText, Qt::yellow);
}

void DialWindow::dial()
{
    const QString text = m_cbTel->currentText();
    // The length is checked on the raw text, before non-digits are dropped. For example, "12 " is
    // three characters and passes, yet yields the number "12".
    if (text.size() < 3) {
        show_message(this, kDialNumberTooShort, kTitle);
        return;
    }
    // The record keeps the normalized number, but the invite, exchange and server routes below
    // build their own form of the typed text.
    const QString number = normalize_caller_number(digits_only(text.trimmed())).trimmed();
    m_record.TELNO = number;
    m_state.dialTarget = m_record;
    const CtiSettings &cti = m_state.cti;
    const int kind = cti.device_offset;
    MainWindow *main = MainWindow::instance();
    MainTelephony *tel = telephony();

    // Kind 13 sends the bare digits of the typed text, not the normalized number.
    if (kind == 13) {
        if (PhoneLink *link = main ? find_network_phone(*main) : nullptr)
            link->sendInvite(digits_only(text.trimmed()));
        else
            notAvailable();
    } else if (kind == 1 || kind == 2) {
        // While the centrex line is busy, nothing is sent, but the window still closes.
        CentrexDialer *centrex = centrex_dialer(main);
        if (!centrex) {
            notAvailable();
        } else if (!centrex->lineBusy()) {
            if (tel)
                tel->clearCallerPanel();
            // The centrex's ring event makes the record of the call.
            m_state.dialTarget.clear();
            // qBound keeps the index inside the outside-line table whatever m_lineNumber holds.
            const OutsideLine &line = m_state.outsideLines[std::size_t(qBound(0, m_lineNumber, 9))];
            if (!m_rbTel.at(0)->isChecked() && m_lineNumber > 0 && !line.EXT1TITLE.isEmpty())
                dialOutsideLine(number, m_lineNumber);
            else
                centrex->clickToCall(number);
        }
    } else if (kind == 16) {
        // The exchange originate uses the own key-phone number and the digits of the raw text.
        if (!main || !run_dial_route(DialRoute::ExchangeOriginate, *main, cti.cti_keyphoneno, digits_only(text)))
            notAvailable();
    } else if (kind == 15) {
        // The exchange dials from the telephone itself.
    } else {
        const int server = m_state.serverDeviceKind;
        // When the server device kind is 16, 15, 1 or 2, the call goes through the CTI server with
        // the text as typed. For kinds that match neither this nor the box list, nothing is sent.
        if (server == 16 || server == 15 || server == 1 || server == 2) {
            if (!main || !run_dial_route(DialRoute::CtiServerDial, *main, cti.cti_keyphoneno, text))
                notAvailable();
        } else if (is_box_kind(kind)) {
            // The serial boxes dial as the USB box does (command 'O').
            if (tel)
                tel->dialNumber(number);
            else
                notAvailable();
        }
    }
    // Every dial attempt closes the window; only a number that is too short keeps it open.
    close();
}

bool DialWindow::dialOutsideLine(const QString &number, int line)
{
    const OutsideLine &l = m_state.outsideLines[std::size_t(qBound(0, line, 9))];
    // The line needs EXT1DOC and at least one of EXT1GUBUN or DOC before a login is tried.
    if (l.EXT1DOC.isEmpty() || (l.EXT1GUBUN.isEmpty() && l.DOC.isEmpty())) {
        show_message(this, kOutsideLineNotSet, kTitle);
        return false;
    }
    CentrexDialer *centrex = centrex_dialer(MainWindow::instance());
    if (!centrex) {
        notAvailable();
        return false;
    }
    const CtiSettings &cti = m_state.cti;
    // The 070 id is used when it is longer than 7 characters, else the plain id. For example,
    // "070-1234-5678" gives "07012345678".
    const QString own = cti.cti_lg_070id.size() > 7 ? digits_only(cti.cti_lg_070id) : digits_only(cti.cti_lg_id);
    const QString target = digits_only(number);
    // The password is handed to the control only: never shown or logged.
    const std::optional<int> login = l.EXT1NUM == 1
                                         ? centrex->remoteLogin(digits_only(l.DOC), l.EXT1DOC, cti.cti_lg_ip)
                                         : centrex->remoteLogin(digits_only(l.EXT1GUBUN), l.EXT1DOC, QString());
    // A login with no value, or with value 0, counts as a failure.
    if (!login || *login == 0) {
        show_message(this, kOutsideLineFailed, kTitle);
        return false;
    }
    // With first-ring setting 0, the user's own number is rung first and the target second; any
    // other value reverses the order.
    const bool sent = cti.cti_remotecall_firstring == 0
                          ? centrex->remoteCall(own, QStringLiteral("RNUM"), QString(), target)
                          : centrex->remoteCall(target, QStringLiteral("RNUM"), QString(), own);
    if (!sent) {
        show_message(this, kOutsideLineFailed, kTitle);
        return false;
    }
    // The call is marked only after the remote call was sent.
    centrex->markRemoteCall(target);
    return true;
}

void DialWindow::sbCancelClick()
{
    const int kind = m_state.cti.device_offset;
    MainWindow *main = MainWindow::instance();
    // Hang-up is wired only for the centrex kinds and the network phone. For other kinds the
    // button does nothing, and the window stays open either way.
    if (kind == 1 || kind == 2) {
        if (CentrexDialer *centrex = centrex_dialer(main))
            centrex->hangUp();
        else
            notAvailable();
    } else if (kind == 13) {
        if (PhoneLink *link = main ? find_network_phone(*main) : nullptr)
            link->sendBye();
        else
            notAvailable();
    }
}

void DialWindow::dragWindow(const QPoint &at)
{
    // When the window has no screen, a 1024×768 area bounds the drag.
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    int left = x();
    int top = y();
    // The new position is the pointer's move since the press plus the current position. For
    // example, a press at (100,20) then a move to (130,25) takes a window at (400,300) to
    // (430,305). An axis outside its bounds keeps its old coordinate.
    const int newLeft = at.x() - m_dragFrom.x() + x();
    if (newLeft > 5 - m_imgPhone->width() && newLeft < work.width() - 5)
        left = newLeft;
    const int newTop = at.y() - m_dragFrom.y() + y();
    if (newTop > 5 && newTop < work.height() - 5)
        top = newTop;
    move(left, top);
    setCursor(Qt::SizeAllCursor);
}

bool DialWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Press, move and release on the picture are all consumed, so the label never handles them
    // itself.
    if (watched == m_imgPhone
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)) {
        auto *me = static_cast<QMouseEvent *>(event);
        switch (type) {
        case QEvent::MouseButtonPress:
            // Only the left button starts a drag, though presses of other buttons are consumed as
            // well.
            if (me->button() == Qt::LeftButton) {
                m_dragging = true;
                m_dragFrom = me->position().toPoint();
                setCursor(Qt::SizeAllCursor);
            }
            return true;
        case QEvent::MouseMove:
            if (m_dragging)
                dragWindow(me->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            if (m_dragging) {
                m_dragging = false;
                // The release applies the last pointer position before the drag ends.
                dragWindow(me->position().toPoint());
                unsetCursor();
            }
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- ring window

RingWindow::RingWindow(DataModule &dm, TelephonyState &state, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint), m_dm(dm),
      m_state(state)
{
    // The name matches the forms slot that show_ring_form and close_ring_form check.
    setObjectName(QStringLiteral("frmCtiHangup_ring"));
    setWindowTitle(QStringLiteral("확인"));
    setModal(true);
    setFixedSize(300, 150);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgRing"));
    picture->setGeometry(14, 16, 64, 64);
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xf0, 0xa0, 0x20));
        p.setPen(Qt::NoPen);
        p.drawEllipse(pm.rect().adjusted(2, 2, -2, -2));
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPointSize(26);
        p.setFont(f);
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("☎"));
    }
    picture->setPixmap(pm);

    auto *l1 = new QLabel(QStringLiteral("수화기를 들고"), this);
    l1->setObjectName(QStringLiteral("Label1"));
    l1->setGeometry(92, 18, 200, 22);
    QFont f = l1->font();
    f.setPointSize(11);
    f.setBold(true);
    l1->setFont(f);
    auto *l2 = new QLabel(QStringLiteral("통화 준비를  해 주세요 !"), this);
    l2->setObjectName(QStringLiteral("Label2"));
    l2->setGeometry(92, 42, 200, 22);
    l2->setFont(f);
    m_labTel = new QLabel(this);
    m_labTel->setObjectName(QStringLiteral("labTel"));
    m_labTel->setGeometry(92, 66, 200, 18);
    m_labTel->setStyleSheet(QStringLiteral("color: #204080;"));

    auto *ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setObjectName(QStringLiteral("bcmdOk"));
    ok->setGeometry(66, 106, 80, 30);
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("bcmdCancel"));
    cancel->setGeometry(156, 106, 80, 30);
    // Cancel is the default button, so Enter cancels, and cancelling also sends the box command in
    // bcmdCancelClick.
    cancel->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &RingWindow::bcmdOkClick);
    connect(cancel, &QPushButton::clicked, this, &RingWindow::bcmdCancelClick);

    // The sound waits on the program's clock, looked at every 50 ms, so a
    // test that moves the clock sees it at once.
    m_timSound = new QTimer(this);
    m_timSound->setObjectName(QStringLiteral("timSound"));
    m_timSound->setInterval(50);
    connect(m_timSound, &QTimer::timeout, this, &RingWindow::timSoundTimer);

    // While this slot is set, show_ring_form opens no further ring window.
    dm.forms().frmCtiHangup_ring = this;
}

RingWindow::~RingWindow() = default;

void RingWindow::setNumber(const QString &number)
{
    m_labTel->setText(number);
}

bool RingWindow::soundPending() const
{
    // True from a sound-enabled show until the sound is played.
    return m_timSound->isActive();
}

void RingWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *dial = m_dm.forms().frmCtiHangup)
        QMetaObject::invokeMethod(dial, "close", Qt::QueuedConnection);
    // The sound is scheduled only when cti_connect_sound is 1 and the show came from code.
    if (m_state.cti.cti_connect_sound == 1 && !event->spontaneous()) {
        m_soundDue = Clock::now().addMSecs(kSoundDelayMs);
        m_timSound->start();
    }
}

void RingWindow::timSoundTimer()
{
    // Each 50 ms tick compares the clock with the due time. The timer stops before playing, so the
    // sound plays once per show.
    if (Clock::now() < m_soundDue)
        return;
    m_timSound->stop();
    MainWindow *main = MainWindow::instance();
    // The sound plays through the main telephony when there is one, or else through the main
    // window. With neither, no sound plays, but the timer is already stopped.
    if (MainTelephony *t = main ? find_main_telephony(*main) : nullptr)
        t->playSound(m_state.cti.cti_connect_sound2_file, SoundUse::RingWindow);
    else if (main)
        main->playSound(m_state.cti.cti_connect_sound2_file, SoundUse::RingWindow);
}

void RingWindow::bcmdOkClick()
{
    close();
}

void RingWindow::bcmdCancelClick()
{
    const CtiSettings &cti = m_state.cti;
    MainWindow *main = MainWindow::instance();
    MainTelephony *t = main ? find_main_telephony(*main) : nullptr;
    if (t) {
        // Kinds 7 and 4 send box command 'F' without the flag. Otherwise the command is sent with
        // the flag and '1' only when device_offset_out is 1.
        if (cti.device_offset == 7 || cti.device_offset == 4)
            t->sendBoxCommand(false, ' ', 'F');
        else if (cti.device_offset_out == 1)
            t->sendBoxCommand(true, '1', 'F');
    }
    // The window closes even when no telephony exists to send the command.
    close();
}

// ---------------------------------------------------------------- openers

QStringList dial_window_items(const QString &number, const QString &hphone, const QString &tel1,
                              const QString &tel2, const QString &tel3)
{
    // The first entry is always the number passed in. Each non-empty phone field then adds an
    // entry with its prefix, and TEL2 and TEL3 share the same prefix.
    QStringList items{number};
    const std::pair<const char *, QString> numbers[4] = {
        {"휴. ", hphone.trimmed()}, {"집. ", tel1.trimmed()}, {"회. ", tel2.trimmed()}, {"회. ", tel3.trimmed()}};
    for (const auto &[prefix, value] : numbers)
        if (!value.isEmpty())
            items << QString::fromUtf8(prefix) + value;
    return items;
}

void fill_dial_target(CallRecord &target, RecordSet *data)
{
    // No-op when the data is null, closed or empty, or has no current row; the target then keeps
    // whatever fields it had.
    if (!data || !data->isOpen() || data->rowCount() == 0 || data->currentRow() < 0)
        return;
    target.NAME = data->text(QStringLiteral("NAME"));
    target.OFFICE = data->text(QStringLiteral("OFFICE"));
    target.ADDR = data->text(QStringLiteral("ADDR"));
    target.AGE = data->text(QStringLiteral("AGE"));
    target.ADDROID = data->text(QStringLiteral("OID"));
}

void open_dial_window(const QString &number, RecordSet *data)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    TelephonyState &state = telephony_state(*dm);
    // The window lives on the stack, and exec() blocks until it closes.
    DialWindow w(*dm, state, nullptr);
    // The target is reset before it is filled, so fields from an earlier call do not carry over.
    new_call_record(state.dialTarget, kDirectionOutgoing, dm->settings().user);
    fill_dial_target(state.dialTarget, data);
    const bool member = data && data->isOpen() && data->rowCount() > 0 && data->currentRow() >= 0;
    const QStringList items =
        member ? dial_window_items(number, data->text(QStringLiteral("HPHONE")), data->text(QStringLiteral("TEL1")),
                                   data->text(QStringLiteral("TEL2")), data->text(QStringLiteral("TEL3")))
               : QStringList{number};
    // With at least one phone field, the first of them (index 1) is selected; otherwise the passed
    // number is.
    w.setNumbers(items, items.size() > 1 ? 1 : 0);
    if (member)
        w.setMember(data->text(QStringLiteral("OID")), data->text(QStringLiteral("NAME")),
                    data->text(QStringLiteral("OFFICE")));
    w.setRecord(state.dialTarget);
    w.exec();
}

void open_dial_window_for_number(const QString &number, QWidget *owner)
{
    DataModule *dm = DataModule::instance();
    if (!dm)
        return;
    DialWindow w(*dm, telephony_state(*dm), owner);
    // The empty first entry sits above the given number, which is selected.
    w.setNumbers({QString(), number}, 1);
    w.setStateText(QStringLiteral(".."));
    w.setMember(QString(), QStringLiteral(".."), QStringLiteral(".."));
    w.exec();
}

void show_ring_form(const QString &number)
{
    DataModule *dm = DataModule::instance();
    // Returns without showing anything while a ring window is already registered.
    if (!dm || dm->forms().frmCtiHangup_ring)
        return;
    RingWindow w(*dm, telephony_state(*dm), nullptr);
    w.setNumber(number);
    w.exec();
}

void close_ring_form()
{
    DataModule *dm = DataModule::instance();
    if (dm && dm->forms().frmCtiHangup_ring)
        dm->forms().frmCtiHangup_ring->close();
}

void show_call_status(const QString &text)
{
    DataModule *dm = DataModule::instance();
    // The status is updated only when the registered form is a DialWindow.
    if (auto *w = dm ? qobject_cast<DialWindow *>(dm->forms().frmCtiHangup.data()) : nullptr)
        w->setStateText(text);
}

} // namespace quorvic

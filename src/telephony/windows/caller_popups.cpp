#include "telephony/windows/caller_popups.h"

#include "base/clock.h"
#include "data/data_module.h"
#include "data/db_helpers.h"
#include "telephony/cti_settings.h"
#include "telephony/incoming_call.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace quorvic {

namespace {

QLabel *make_label(QWidget *parent, const char *name, const QString &text = {})
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// A label's text colour through its palette: a style sheet would cost each
// pop-up a style of its own while the phone rings.
void set_text_colour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QPushButton *make_button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // A click works; the keyboard focus stays where the user was typing.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The pop-ups announce a call without taking the keyboard from the window
// the user types in; with top_show 1 they stay above every window.
void popup_window_flags(QWidget *w, int topShow)
{
    Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (topShow == 1)
        f |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(f);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::NonModal);
}

void centre_on_screen(QWidget *w)
{
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
    }
}

QFrame *number_panel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("pnTel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(0x00, 0xff, 0x00));
    panel->setPalette(p);
    return panel;
}

} // namespace

// ---------------------------------------------------------------- closing timer

PopupCloseTimer::PopupCloseTimer(QWidget *popup)
    : QObject(popup)
{
    setObjectName(QStringLiteral("timTime"));
    m_poll = new QTimer(this);
    m_poll->setInterval(250);
    connect(m_poll, &QTimer::timeout, this, &PopupCloseTimer::check);
}

void PopupCloseTimer::start(int seconds)
{
    m_seconds = seconds;
    if (seconds <= 0) {
        m_poll->stop();
        return;
    }
    m_due = Clock::now().addSecs(seconds);
    m_poll->start();
}

void PopupCloseTimer::stop()
{
    m_poll->stop();
}

bool PopupCloseTimer::isActive() const
{
    return m_poll->isActive();
}

void PopupCloseTimer::check()
{
    if (Clock::now() < m_due)
        return;
    // A box over the pop-up that waits for the user's answer would go with
    // it: the pop-up closes once it is answered.
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->parentWidget() == parent())
        return;
    m_poll->stop();
    emit timeout();
}

void apply_popup_font(QWidget *w, const QString &family, int size, int bold)
{
    QFont f = w->font();
    if (!family.trimmed().isEmpty())
        f.setFamilies({family.trimmed(), QApplication::font().family()});
    if (size > 0)
        f.setPointSize(size);
    f.setBold(bold == 1);
    w->setFont(f);
}

// The number in the main font, the trunk title in the sub font.
static void apply_popup_fonts(QLabel *number, QLabel *trunkTitle, const CtiSettings &settings)
{
    apply_popup_font(number, settings.view_main_fontname, settings.view_main_fontsize, settings.view_main_fontbold);
    apply_popup_font(trunkTitle, settings.view_sub_fontname, settings.view_sub_fontsize, settings.view_sub_fontbold);
}

// Both caller pop-ups at showing: the fonts as the settings are now, the
// close timer started, raised when asked.
static void prepare_popup_showing(QDialog *popup, QLabel *number, QLabel *trunkTitle, PopupCloseTimer *timer,
                                  const CtiSettings &settings)
{
    apply_popup_fonts(number, trunkTitle, settings);
    timer->start(settings.view_time);
    if (settings.top_show == 1)
        popup->raise();
}

// ---------------------------------------------------------------- known caller

CallerInfoPopup::CallerInfoPopup(DataModule &dm, const CtiSettings &settings, QWidget *owner)
    : QDialog(owner), m_dm(dm), m_settings(settings)
{
    setObjectName(QStringLiteral("frmCtiViewManinfo"));
    setWindowTitle(QStringLiteral("발신자 정보 확인"));
    popup_window_flags(this, settings.top_show);
    setFixedSize(558, 388);

    auto *column = new QVBoxLayout(this);
    QFrame *pnTel = number_panel(this);
    auto *telGrid = new QGridLayout(pnTel);
    m_labCallee = make_label(pnTel, "labCallee");
    m_labCallee->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_mmledTel = make_label(pnTel, "mmledTel");
    m_mmledTel->setAlignment(Qt::AlignCenter);
    m_labTrunknumtitle = make_label(pnTel, "labTrunknumtitle");
    m_labTrunknumtitle->setAlignment(Qt::AlignCenter);
    telGrid->addWidget(m_labCallee, 0, 0);
    telGrid->addWidget(m_mmledTel, 1, 0);
    telGrid->addWidget(m_labTrunknumtitle, 2, 0);
    column->addWidget(pnTel);

    auto *grid = new QGridLayout;
    auto addLine = [&](int row, const QString &title, QLabel *value) {
        auto *t = new QLabel(title, this);
        grid->addWidget(t, row, 0);
        grid->addWidget(value, row, 1, 1, 2);
    };
    m_labName = make_label(this, "labName");
    QFont big = m_labName->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_labName->setFont(big);
    m_labOffice = make_label(this, "labOffice");
    m_labAddr = make_label(this, "labAddr");
    m_labAddr->setWordWrap(true);
    m_labAge = make_label(this, "labAge");
    addLine(0, QStringLiteral("이    름"), m_labName);
    addLine(1, QStringLiteral("조 합 명"), m_labOffice);
    addLine(2, QStringLiteral("소 재 지"), m_labAddr);
    addLine(3, QStringLiteral("연    령"), m_labAge);
    m_labDdnametitle = make_label(this, "labDdnametitle");
    m_labDdname = make_label(this, "labDdname");
    m_labEtc_number = make_label(this, "labEtc_number", QStringLiteral("(외0명)"));
    set_text_colour(m_labEtc_number, QColor(0xc0, 0x00, 0x00));
    grid->addWidget(m_labDdnametitle, 4, 0);
    grid->addWidget(m_labDdname, 4, 1);
    grid->addWidget(m_labEtc_number, 4, 2, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    m_labOid = make_label(this, "labOid", QStringLiteral("..."));
    set_text_colour(m_labOid, Qt::gray);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_labOid, 1);
    auto *bcmdNew = make_button(this, "bcmdNew", QStringLiteral("신규등록"));
    bcmdNew->hide();
    auto *bcmdView = make_button(this, "bcmdView", QStringLiteral("상세화면"));
    auto *bcmdCancel = make_button(this, "bcmdCancel", QStringLiteral("닫기"));
    buttons->addWidget(bcmdNew);
    buttons->addWidget(bcmdView);
    buttons->addWidget(bcmdCancel);
    column->addLayout(buttons);

    m_timTime = new PopupCloseTimer(this);
    connect(m_timTime, &PopupCloseTimer::timeout, this, &QWidget::close);
    connect(bcmdView, &QPushButton::clicked, this, &CallerInfoPopup::bcmdViewClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(bcmdNew, &QPushButton::clicked, this, &QWidget::close);
    centre_on_screen(this);
}

CallerInfoPopup::~CallerInfoPopup()
{
    // One never shown was never the data module's (which may be gone).
    if (m_shown && m_dm.forms().frmCtiViewManinfo == this)
        m_dm.forms().frmCtiViewManinfo = nullptr;
}

void CallerInfoPopup::fill(const QString &number, const QString &callee, const QString &trunkTitle,
                           const MemberSummary &summary, const QStringList &further, const CallRecord &call)
{
    if (further.isEmpty()) {
        m_labEtc_number->hide();
    } else {
        m_labEtc_number->setText(QStringLiteral("(외 %1명)").arg(further.size()));
        m_labEtc_number->show();
    }
    m_mmledTel->setText(number);
    m_labCallee->setText(callee);
    m_labDdnametitle->setText(field_caption(m_dm.settings().fieldCaptions, QStringLiteral("DDNAME"), nullptr, QString(),
                                            QStringLiteral("담당자")));
    m_labName->setText(summary.NAME);
    m_labOffice->setText(summary.OFFICE);
    m_labDdname->setText(summary.DDNAME);
    m_labAddr->setText(summary.ADDR);
    m_labAge->setText(summary.AGE);
    m_labOid->setText(summary.OID);
    m_labTrunknumtitle->setText(trunkTitle);
    m_summary = summary;
    m_call = call;
}

void CallerInfoPopup::prepareFonts()
{
    apply_popup_fonts(m_mmledTel, m_labTrunknumtitle, m_settings);
}

void CallerInfoPopup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_shown = true;
    m_dm.forms().frmCtiViewManinfo = this;
    prepare_popup_showing(this, m_mmledTel, m_labTrunknumtitle, m_timTime, m_settings);
}

void CallerInfoPopup::bcmdViewClick()
{
    // The member opens in the member list's editor. Where it does not (no
    // list open, the member gone, a read that failed) the pop-up stays with
    // the caller's information, and the user is told why, over the pop-up.
    if (!m_dm.memberList()) {
        show_notice(this, QStringLiteral("msgNoMemberList"), kNoMemberListForDetails, QStringLiteral("상세화면"));
        return;
    }
    // The list may ask the user first (an edit of its own to settle) or say
    // why it can't, over this pop-up, which stands above the list's window.
    // The pop-up may be closed meanwhile (the next ring).
    const QPointer<CallerInfoPopup> self(this);
    const MemberSummary summary = m_summary;
    DataModule &dm = m_dm;
    bool opened = false;
    {
        const MessageOwner over(this);
        opened = dm.openMemberInList(summary);
    }
    if (opened && self)
        close();
}

// ---------------------------------------------------------------- unknown caller

UnknownCallerPopup::UnknownCallerPopup(DataModule &dm, const CtiSettings &settings, QWidget *owner)
    : QDialog(owner), m_dm(dm), m_settings(settings)
{
    setObjectName(QStringLiteral("frmCtiViewNoManinfo"));
    setWindowTitle(QStringLiteral("발신자 정보 확인"));
    popup_window_flags(this, settings.top_show);
    setFixedSize(430, 260);

    auto *column = new QVBoxLayout(this);
    auto *labName = make_label(this, "labName", QStringLiteral("미등록 전화번호"));
    m_labName = labName;
    QFont big = labName->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    labName->setFont(big);
    column->addWidget(labName);

    QFrame *pnTel = number_panel(this);
    auto *telGrid = new QGridLayout(pnTel);
    m_labCallee = make_label(pnTel, "labCallee");
    m_labCallee->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_mmledTel = make_label(pnTel, "mmledTel");
    m_mmledTel->setAlignment(Qt::AlignCenter);
    m_labTrunknumtitle = make_label(pnTel, "labTrunknumtitle");
    m_labTrunknumtitle->setAlignment(Qt::AlignCenter);
    telGrid->addWidget(m_labCallee, 0, 0);
    telGrid->addWidget(m_mmledTel, 1, 0);
    telGrid->addWidget(m_labTrunknumtitle, 2, 0);
    column->addWidget(pnTel, 1);

    m_labMsg = make_label(this, "labMsg", QStringLiteral("등록되어 있지 않는 전화 번호 입니다."));
    m_labMsg->setWordWrap(true);
    column->addWidget(m_labMsg);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *bcmdNew = make_button(this, "bcmdNew", QStringLiteral("신규등록"));
    m_bcmdNew = bcmdNew;
    auto *bcmdCancel = make_button(this, "bcmdCancel", QStringLiteral("닫기"));
    buttons->addWidget(bcmdNew);
    buttons->addWidget(bcmdCancel);
    column->addLayout(buttons);

    m_timTime = new PopupCloseTimer(this);
    connect(m_timTime, &PopupCloseTimer::timeout, this, [this] {
        m_result = -1;
        close();
    });
    connect(bcmdNew, &QPushButton::clicked, this, &UnknownCallerPopup::bcmdNewClick);
    connect(bcmdCancel, &QPushButton::clicked, this, [this] {
        m_result = -1;
        close();
    });
    centre_on_screen(this);
}

UnknownCallerPopup::~UnknownCallerPopup()
{
    if (m_shown && m_dm.forms().frmCtiViewNoManinfo == this)
        m_dm.forms().frmCtiViewNoManinfo = nullptr;
}

void UnknownCallerPopup::fill(const QString &number, const QString &callee, const QString &trunkTitle,
                              const MemberSummary &summary, const CallRecord &call)
{
    m_mmledTel->setText(number);
    m_labTrunknumtitle->setText(trunkTitle);
    m_labCallee->setText(callee);
    // A caller who could not be looked up may well be a member: the pop-up
    // says the records can't be reached and offers no new member, which
    // would register him twice.
    m_labName->setText(call.callerNotLookedUp ? kCallerNotLookedUpTitle : QStringLiteral("미등록 전화번호"));
    // Why, in the program's words, when the link was not the reason.
    m_labMsg->setText(!call.callerNotLookedUp        ? QStringLiteral("등록되어 있지 않는 전화 번호 입니다.")
                      : call.notLookedUpWhy.isEmpty() ? kCallerNotLookedUpText
                                                      : call.notLookedUpWhy.section(QLatin1Char('\n'), 0, 0));
    m_bcmdNew->setVisible(!call.callerNotLookedUp);
    m_summary = summary;
    m_call = call;
}

void UnknownCallerPopup::prepareFonts()
{
    apply_popup_fonts(m_mmledTel, m_labTrunknumtitle, m_settings);
}

void UnknownCallerPopup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_shown = true;
    m_dm.forms().frmCtiViewNoManinfo = this;
    prepare_popup_showing(this, m_mmledTel, m_labTrunknumtitle, m_timTime, m_settings);
}

void UnknownCallerPopup::bcmdNewClick()
{
    if (m_call.callerNotLookedUp)
        return;
    // The new member is added in the member list: without one the pop-up
    // stays with the number, and says why.
    if (!m_dm.memberList()) {
        show_notice(this, QStringLiteral("msgNoMemberList"), kNoMemberListForNew, QStringLiteral("신규등록"));
        return;
    }
    // What the list asks or says on the way shows over this pop-up.
    const QPointer<UnknownCallerPopup> self(this);
    const CallRecord call = m_call;
    const MemberSummary summary = m_summary;
    DataModule &dm = m_dm;
    {
        const MessageOwner over(this);
        dm.appendCallerToList(call, summary);
    }
    if (self)
        close();
}

// ---------------------------------------------------------------- prepared pop-ups

CallerPopupSpares::CallerPopupSpares(const CtiSettings &settings, QWidget *owner)
    : QObject(owner), m_settings(settings), m_owner(owner)
{
    setObjectName(QStringLiteral("callerPopupSpares"));
    m_prepare = new QTimer(this);
    m_prepare->setSingleShot(true);
    connect(m_prepare, &QTimer::timeout, this, &CallerPopupSpares::prepareNow);
}

CallerPopupSpares::~CallerPopupSpares()
{
    delete m_member.data();
    delete m_unknown.data();
}

namespace {

// Whether a pop-up made earlier serves a ring now: made for this data
// module, with the window flags the settings ask for now.
bool still_fits(const QWidget *popup, const DataModule *madeFor, const DataModule &dm, const CtiSettings &settings)
{
    return madeFor == &dm
           && popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == (settings.top_show == 1);
}

} // namespace

template <class Popup>
Popup *CallerPopupSpares::take(QPointer<Popup> &prepared, DataModule &dm)
{
    Popup *popup = std::exchange(prepared, nullptr).data();
    if (popup && !still_fits(popup, m_madeFor, dm, m_settings)) {
        delete popup;
        popup = nullptr;
    }
    if (popup) {
        popup->setAttribute(Qt::WA_DeleteOnClose);
        // The screen may have changed since it was made.
        centre_on_screen(popup);
    } else {
        popup = new Popup(dm, m_settings, m_owner);
    }
    // The next one is made once this one has painted (or a while after
    // the ring, should it never paint).
    popup->installEventFilter(this);
    prepareLater();
    return popup;
}

bool CallerPopupSpares::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // Runs after this painting is on the screen.
        prepareLater(0);
    }
    return false;
}

CallerInfoPopup *CallerPopupSpares::takeMemberPopup(DataModule &dm)
{
    return take(m_member, dm);
}

UnknownCallerPopup *CallerPopupSpares::takeUnknownPopup(DataModule &dm)
{
    return take(m_unknown, dm);
}

void CallerPopupSpares::prepareLater(int ms)
{
    m_prepare->start(ms);
}

template <class Popup>
void CallerPopupSpares::ready(QPointer<Popup> &prepared, DataModule &dm)
{
    if (prepared && still_fits(prepared, m_madeFor, dm, m_settings))
        return;
    delete prepared.data();
    auto *popup = new Popup(dm, m_settings, m_owner);
    // A close while it waits (nobody sees it) leaves it ready.
    popup->setAttribute(Qt::WA_DeleteOnClose, false);
    popup->prepareFonts();
    popup->ensurePolished();
    if (popup->layout())
        popup->layout()->activate();
    // The native window and its backing store, made now rather than at the
    // showing; the store's memory is written once now too: the first
    // writing of new memory costs a first painting more than the painting.
    // Asking for a window's id also turns its owner's other children (the
    // main window's panels) into windows of their own, which then take the
    // pointer's moves from the main window and are painted apart: not for
    // this window.
    const bool siblings = QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    popup->winId();
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, siblings);
    if (QBackingStore *store = popup->backingStore()) {
        const QRect all(QPoint(), popup->size());
        store->resize(all.size());
        store->beginPaint(all);
        if (QPaintDevice *device = store->paintDevice()) {
            QPainter painter(device);
            painter.fillRect(all, popup->palette().window());
        }
        store->endPaint();
    }
    prepared = popup;
}

void CallerPopupSpares::prepareNow()
{
    DataModule *dm = DataModule::instance();
    if (!dm || !m_owner || m_settings.cti_popup_mode <= 0)
        return;
    ready(m_member, *dm);
    ready(m_unknown, *dm);
    m_madeFor = dm;
}

// ---------------------------------------------------------------- toast

CallToast::CallToast(const CtiSettings &settings, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCtiCallmini"));
    setWindowTitle(QStringLiteral("frmCtiCallmini"));
    Qt::WindowFlags f = Qt::Tool | Qt::FramelessWindowHint;
    if (settings.top_show == 1)
        f |= Qt::WindowStaysOnTopHint;
    setWindowFlags(f);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(PanelWidth, PanelHeight);

    auto *pnBatang = new QFrame(this);
    pnBatang->setObjectName(QStringLiteral("pnBatang"));
    pnBatang->setFrameShape(QFrame::Box);
    pnBatang->setAutoFillBackground(true);
    QPalette p = pnBatang->palette();
    p.setColor(QPalette::Window, QColor(0xff, 0xff, 0xe8));
    pnBatang->setPalette(p);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pnBatang);

    auto *column = new QVBoxLayout(pnBatang);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(1);
    auto *title = new QWidget(pnBatang);
    title->setAutoFillBackground(true);
    QPalette tp = title->palette();
    tp.setColor(QPalette::Window, QColor(0x1f, 0x3f, 0x8f));
    tp.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(tp);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(4, 1, 1, 1);
    auto *icon = new QLabel(QStringLiteral("☎"), title);
    auto *labTel = make_label(title, "labTel");
    QFont bold = labTel->font();
    bold.setBold(true);
    labTel->setFont(bold);
    auto *sbClose = new QToolButton(title);
    sbClose->setObjectName(QStringLiteral("sbClose"));
    sbClose->setText(QStringLiteral("×"));
    sbClose->setAutoRaise(true);
    sbClose->setFocusPolicy(Qt::NoFocus);
    titleRow->addWidget(icon);
    titleRow->addWidget(labTel, 1);
    titleRow->addWidget(sbClose);
    column->addWidget(title);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    int row = 0;
    for (auto [caption, name] : {std::pair{"발신자", "labName"}, std::pair{"회  사", "labOffice"},
                                  std::pair{"소재지", "labAddr"}, std::pair{"연  령", "labAge"}}) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), pnBatang), row, 0);
        grid->addWidget(make_label(pnBatang, name), row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("전화가 왔습니다"), pnBatang), 1);
    auto *labChannel = make_label(pnBatang, "labChannel");
    labChannel->setFrameShape(QFrame::Box);
    bottom->addWidget(labChannel);
    column->addLayout(bottom);

    m_timTime = new QTimer(this);
    m_timTime->setObjectName(QStringLiteral("timTime"));
    m_timTime->setInterval(100);
    connect(m_timTime, &QTimer::timeout, this, &CallToast::timTimeTimer);
    connect(sbClose, &QToolButton::clicked, this, &QWidget::close);

    // FormCreate: stacked over the toasts that are open now.
    int open = 1;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && qobject_cast<CallToast *>(w))
            ++open;
    QScreen *screen = QGuiApplication::primaryScreen();
    m_workArea = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QPoint at = placement(m_workArea, open);
    move(at);
    m_slide = at.y() - PanelHeight;
}

QPoint CallToast::placement(const QRect &workArea, int openToasts)
{
    return QPoint(workArea.x() + workArea.width() - PanelWidth,
                  workArea.y() + workArea.height() - PanelHeight * openToasts);
}

void CallToast::fill(const MemberSummary &, const CallRecord &record)
{
    findChild<QLabel *>(QStringLiteral("labChannel"))->setText(QStringLiteral("1"));
    findChild<QLabel *>(QStringLiteral("labTel"))->setText(record.TELNO);
    findChild<QLabel *>(QStringLiteral("labName"))
        ->setText(record.callerNotLookedUp ? kCallerNotLookedUpName : record.NAME);
    findChild<QLabel *>(QStringLiteral("labOffice"))
        ->setText(!record.callerNotLookedUp              ? record.OFFICE
                  : record.notLookedUpWhy.isEmpty() ? kCallerNotLookedUpShort
                                                    : kCallerNotReadShort);
    findChild<QLabel *>(QStringLiteral("labAddr"))->setText(record.ADDR);
    findChild<QLabel *>(QStringLiteral("labAge"))->setText(record.AGE);
}

void CallToast::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timTime->start();
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        raise();
}

void CallToast::timTimeTimer()
{
    if (m_workArea.y() + m_workArea.height() < y()) {
        m_timTime->stop();
        close();
        return;
    }
    m_slide += 2;
    if (m_slide > y())
        move(x(), m_slide);
}

} // namespace quorvic

/*
 * Lists the network telephones that answer a search and hands one chosen address and number back
 * to the caller. FoundPhoneModel reads the found-telephone table mtUTP straight from the shared
 * TelephonyState, so the grid only needs a model reset to show new rows. The window resets it when
 * shown, after each search and on each phoneFound signal from the link. A search writes the
 * discovery flag and the typed address into the shared state, reopens the link's server and client
 * on the window's port, and sends the query. The window marks discoveryWindowOpen while it is
 * shown, and the registered search function runs it modally and reads the result afterwards.
 */
#include "telephony/windows/phone_list_window.h"

#include "data/data_module.h"
#include "platform/host_info.h"
#include "shell/main_window.h"
#include "telephony/netphone/network_phone.h"
#include "telephony/netphone/phone_link.h"
#include "telephony/netphone/phone_session.h"
#include "telephony/telephony_hooks.h"
#include "telephony/telephony_state.h"
#include "widgets/dialogs.h"
#include "widgets/grid_helpers.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

// The found-telephone table (mtUTP) as the grid shows it.
class FoundPhoneModel : public QAbstractTableModel
{
public:
    // The column order is shared by the grid, the header titles and the width list in the
    // constructor; ColumnCount ends it and sizes the title array.
    enum Column { NO, IP, PORT, COMMAND, SUBCOMMAND, CALLID, REPLY, DIAL, DISPLAY, ERROR, SMSSENDNUM, ColumnCount };

    // Holds only a reference to the state and copies no rows, so the state must outlive the model.
    explicit FoundPhoneModel(const TelephonyState &state, QObject *parent)
        : QAbstractTableModel(parent), m_state(state)
    {
    }

    // An empty reset is enough: row count and cell data are read from mtUTP on every call, so the
    // reset only makes the view ask again after the table changed.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: a valid parent index has no child rows.
        return parent.isValid() ? 0 : int(m_state.mtUTP.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Checking against the live table covers a row that left mtUTP before the view asked for
        // it.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        // NO through DIAL, the first eight columns, are centred; DISPLAY, ERROR and SMSSENDNUM are
        // left-aligned.
        if (role == Qt::TextAlignmentRole)
            return index.column() <= DIAL ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        const UtpMessageRow &r = m_state.mtUTP.at(size_t(index.row()));
        switch (index.column()) {
        case NO: return r.mfNO;
        case IP: return r.mfIP;
        case PORT: return r.mfPORT;
        case COMMAND: return r.mfCOMMAND;
        case SUBCOMMAND: return r.mfSUBCOMMAND;
        case CALLID: return r.mfCALLID;
        case REPLY: return r.mfREPLY;
        case DIAL: return r.mfDIAL;
        case DISPLAY: return r.mfDISPLAY;
        case ERROR: return r.mfERROR;
        case SMSSENDNUM: return r.mfSMSSENDNUM;
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        // Eleven titles, one per column in Column order.
        static const char *const titles[ColumnCount] = {"No",    "IP",    "PORT",    "COMMAND", "SUB-COMMAND", "CALLID",
                                                        "REPLY", "DIAL",  "DISPLAY", "ERROR",   "확장"};
        return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QString();
    }

private:
    const TelephonyState &m_state;
};

namespace {

QToolButton *tool_button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(72);
    return b;
}

} // namespace

PhoneListWindow::PhoneListWindow(TelephonyState &state, PhoneLink &link, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_link(link)
{
    setObjectName(QStringLiteral("frmGetMoimstone_list"));
    setWindowTitle(QStringLiteral("Moimstone Phone list"));
    resize(788, 421);

    auto *top = new QHBoxLayout;
    m_sbSeektels = tool_button(this, "sbSeektels", QStringLiteral("전화리스트"));
    m_labMsg = new QLabel(QStringLiteral("<< 선택 가능한 폰 찾기"), this);
    m_labMsg->setObjectName(QStringLiteral("labMsg"));
    m_labMsg->setCursor(Qt::PointingHandCursor);
    m_labMsg->installEventFilter(this);
    m_sbRegist = tool_button(this, "sbRegist", QStringLiteral("적용"));
    m_sbRegist->setToolTip(QStringLiteral("전화연결"));
    m_sbSelect = tool_button(this, "sbSelect", QStringLiteral("닫기"));
    top->addWidget(m_sbSeektels);
    top->addWidget(m_labMsg, 1);
    top->addWidget(m_sbRegist);
    top->addWidget(m_sbSelect);

    m_model = new FoundPhoneModel(state, this);
    m_rdgMoimston = new QTableView(this);
    m_rdgMoimston->setObjectName(QStringLiteral("rdgMoimston"));
    m_rdgMoimston->setModel(m_model);
    m_rdgMoimston->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rdgMoimston->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rdgMoimston->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rdgMoimston->verticalHeader()->hide();
    m_rdgMoimston->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_rdgMoimston->horizontalHeader()->setStretchLastSection(true);
    // Ten widths for eleven columns: the last column, SMSSENDNUM, is not set here and takes the
    // remaining width by stretching.
    const int widths[] = {31, 103, 35, 104, 100, 96, 48, 114, 125, 100};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_rdgMoimston->setColumnWidth(c, widths[c]);

    auto *bottom = new QHBoxLayout;
    m_edIpwith = new QLineEdit(this);
    m_edIpwith->setObjectName(QStringLiteral("edIpwith"));
    m_edIpwith->setMaxLength(20);
    m_edIpwith->setFixedWidth(160);
    m_labIp = new QLabel(this);
    m_labIp->setObjectName(QStringLiteral("labIp"));
    bottom->addWidget(m_edIpwith);
    bottom->addWidget(m_labIp, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(m_rdgMoimston, 1);
    layout->addLayout(bottom);

    connect(m_sbSeektels, &QToolButton::clicked, this, &PhoneListWindow::sbSeektelsClick);
    connect(m_sbRegist, &QToolButton::clicked, this, &PhoneListWindow::sbRegistClick);
    connect(m_sbSelect, &QToolButton::clicked, this, &PhoneListWindow::sbSelectClick);
    // A double-click applies the clicked row, which has become the current index by then.
    connect(m_rdgMoimston, &QTableView::doubleClicked, this, &PhoneListWindow::sbRegistClick);
    // Rows arrive as the telephones answer (the table is filled first).
    connect(&m_link, &PhoneLink::phoneFound, this, &PhoneListWindow::refresh);

    // The result and the shared discovery state start empty, so a window closed without applying
    // reports okFlag 0, and an earlier search's flag or address does not carry over.
    m_ok = 0;
    m_state.discoveryFlag = 0;
    m_state.discoveryAddress.clear();
    m_address.clear();
    m_number.clear();
    m_spare.clear();
    // The computer's own address is shown here, and search() reads it back from this label as the
    // address for the link's client.
    m_labIp->setText(local_ip_address());
    m_edIpwith->clear();
}

PhoneListWindow::~PhoneListWindow()
{
    // Cleared on destruction as well as on hide, so the flag is false once the window is gone,
    // whichever way it ended.
    m_state.discoveryWindowOpen = false;
}

void PhoneListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_state.discoveryWindowOpen = true;
    // Centred over the main window only when there is one and it is visible; otherwise the default
    // placement stays.
    if (MainWindow *main = MainWindow::instance(); main && main->isVisible())
        move(main->frameGeometry().center() - rect().center());
    formShow();
}

void PhoneListWindow::hideEvent(QHideEvent *event)
{
    m_state.discoveryWindowOpen = false;
    QDialog::hideEvent(event);
}

bool PhoneListWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the message label counts, and it is consumed there.
    if (watched == m_labMsg && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        labMsgClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PhoneListWindow::formShow()
{
    // The grid setup and a refresh run on every show.
    setup_grid(m_rdgMoimston);
    refresh();
}

void PhoneListWindow::refresh()
{
    m_model->reload();
}

void PhoneListWindow::search(quint8 discoveryFlag)
{
    m_state.discoveryFlag = discoveryFlag;
    // The typed address is trimmed and converted by phone_session_text before it goes into the
    // shared state.
    m_state.discoveryAddress = phone_session_text(m_edIpwith->text().trimmed(), 41);
    const QString ownAddress = m_labIp->text();
    // From here on the label shows the address and port of the running search instead of the
    // prompt.
    m_labMsg->setText(QStringLiteral("IP : %1     PORT : %2").arg(ownAddress, m_port));
    // The client is reopened only when the server opened on the port; either way the grid is
    // refreshed and the query sent.
    m_link.resetPhoneSession(1);
    if (m_link.openPhoneServer(m_port, false))
        m_link.reopenPhoneClient(ownAddress, m_port, true);
    refresh();
    // The query goes out last, after the link is set up; rows from its answers come in through
    // phoneFound.
    m_link.sendQueryAlive();
}

void PhoneListWindow::sbSeektelsClick()
{
    search(1);
}

void PhoneListWindow::labMsgClick()
{
    search(0);
}

void PhoneListWindow::sbRegistClick()
{
    // Nothing happens on an empty table, and without a current row, row 0 is applied.
    if (m_state.mtUTP.empty())
        return;
    const QModelIndex current = m_rdgMoimston->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    if (row < 0 || size_t(row) >= m_state.mtUTP.size())
        return;
    const UtpMessageRow &r = m_state.mtUTP.at(size_t(row));
    // A row with an empty IP is refused with a message and the window stays open.
    if (r.mfIP.isEmpty()) {
        show_message(this, QStringLiteral("전화번호 검색이 되지 않았거나 준비되지 않았습니다 "));
        return;
    }
    m_address = r.mfIP;
    m_number = r.mfDIAL;
    // okFlag 1 together with accept() is what the registered search reads as a choice.
    m_ok = 1;
    accept();
}

void PhoneListWindow::sbSelectClick()
{
    // Closing leaves okFlag at 0, so the search gives no result.
    reject();
}

void register_phone_list_window()
{
    register_phone_discovery([](QWidget *owner, const QString &port) -> std::optional<FoundPhone> {
        DataModule *dm = DataModule::instance();
        // The link comes from the main window when there is one, else from the owner widget;
        // without either, or without a data module, the search gives no result.
        QWidget *home = MainWindow::instance();
        if (!home)
            home = owner;
        if (!dm || !home)
            return std::nullopt;
        TelephonyState &state = telephony_state(*dm);
        // The window lives on the stack for one modal run, so its destructor clears
        // discoveryWindowOpen as soon as exec returns.
        PhoneListWindow window(state, network_phone(*home, state), owner);
        window.setPort(port);
        window.exec();
        // Any end other than an applied row gives std::nullopt.
        if (window.okFlag() != 1)
            return std::nullopt;
        return FoundPhone{window.chosenAddress(), window.chosenNumber()};
    });
}

} // namespace quorvic

/*
 * Adapts the shared statistics view to the member table and adds the district-range panel used by
 * item 0, which counts a substring of the address. Each formShow fills the two editable lists from
 * the stored settings, but their change handlers are connected only once. seek_gugan clamps both
 * texts, writes them back to the lists and the settings, saves them and refreshes the chart. A
 * "seen" property on each list holds the last applied text, so an unchanged pick or edit does
 * nothing.
 */
#include "printing/statistics/member_statistics.h"

#include "data/data_module.h"
#include "members/windows/member_search_dialog.h"
#include "printing/statistics/call_statistics.h"
#include "settings/program_settings.h"
#include "shell/view_registry.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quorvic {

namespace {

// Builds an editable list that does not add typed text as an item and takes at most two
// characters, which covers the 1 to 20 range that clamp_district_range accepts.
QComboBox *range_list(const char *name, const QStringList &entries, QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(entries);
    list->lineEdit()->setMaxLength(2);
    list->setFixedWidth(60);
    return list;
}

} // namespace

MemberStatistics::MemberStatistics(QWidget *parent)
    : StatisticsView(StatTable::Members, parent)
{
    setObjectName(QStringLiteral("frmListReport"));
    setWindowTitle(QStringLiteral("통계"));

    m_gbAddr = new QGroupBox(QStringLiteral("주소 검색 구간"), this);
    m_gbAddr->setObjectName(QStringLiteral("gbAddr"));
    QStringList starts;
    for (int i = 1; i <= 16; ++i)
        starts << QString::number(i);
    starts << QStringLiteral("20");
    m_cbAddrstart = range_list("cbAddrstart", starts, m_gbAddr);
    m_cbAddrend = range_list("cbAddrend", {"2", "4", "6", "8", "10", "12", "16", "20"}, m_gbAddr);
    auto *grid = new QGridLayout(m_gbAddr);
    grid->addWidget(m_cbAddrstart, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("부터"), m_gbAddr), 0, 1);
    grid->addWidget(m_cbAddrend, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("자리"), m_gbAddr), 1, 1);
    grid->setColumnStretch(2, 1);
    // Stays hidden until itemChanged reports item 0, the only item that uses the range.
    m_gbAddr->hide();
    sidePanel()->addSpacing(8);
    sidePanel()->addWidget(m_gbAddr);
}

void MemberStatistics::formShow()
{
    // The stored range fills the lists before their change handlers listen.
    ProgramSettings fallback;
    // With no data module, a local fallback object takes the loaded values for this call only.
    ProgramSettings &settings = DataModule::instance() ? DataModule::instance()->settings() : fallback;
    load_graph_range(settings);
    m_cbAddrstart->setEditText(settings.graph_addr_start);
    m_cbAddrend->setEditText(settings.graph_addr_gugan);
    // formShow can run at every showing; the flag stops the handlers being connected twice, which
    // would make each change call seek_gugan twice.
    if (m_rangeAttached)
        return;
    m_rangeAttached = true;
    for (QComboBox *list : {m_cbAddrstart, m_cbAddrend}) {
        // A pick, Enter or leaving the list counts only when its text changed.
        const auto changed = [this, list] {
            if (list->property("seen").toString() != list->currentText())
                seek_gugan();
        };
        connect(list, &QComboBox::activated, this, changed);
        connect(list->lineEdit(), &QLineEdit::editingFinished, this, changed);
    }
    // Marks the loaded texts as already applied, so a first pick without a change neither
    // refreshes nor saves.
    m_cbAddrstart->setProperty("seen", m_cbAddrstart->currentText());
    m_cbAddrend->setProperty("seen", m_cbAddrend->currentText());
}

QString MemberStatistics::startCondition() const
{
    return member_start_condition(DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase());
}

DistrictRange MemberStatistics::districtRange() const
{
    return clamp_district_range(m_cbAddrstart->currentText(), m_cbAddrend->currentText());
}

void MemberStatistics::itemChanged(int index)
{
    m_gbAddr->setVisible(index == 0);
}

void MemberStatistics::seek_gugan()
{
    QString start, length;
    // Invalid texts are replaced: start "25" and length "abc" become "1" and "4". Valid texts are
    // kept as typed, including surrounding spaces.
    clamp_district_range(m_cbAddrstart->currentText(), m_cbAddrend->currentText(), &start, &length);
    m_cbAddrstart->setEditText(start);
    m_cbAddrend->setEditText(length);
    m_cbAddrstart->setProperty("seen", start);
    m_cbAddrend->setProperty("seen", length);
    if (DataModule *dm = DataModule::instance()) {
        dm->settings().graph_addr_start = start;
        dm->settings().graph_addr_gugan = length;
        // A failed save only warns; the in-memory settings and the chart still use the new range.
        if (!save_graph_range(dm->settings()))
            show_message(this, QStringLiteral("주소 검색 구간을 저장하지 못했습니다."), QString(), QMessageBox::Ok,
                         QMessageBox::Warning);
    }
    RefreshChart();
}

std::optional<QString> MemberStatistics::runSearch()
{
    MemberSearchDialog dialog(this);
    dialog.exec();
    if (!dialog.condition().ok)
        return std::nullopt;
    return dialog.condition().text;
}

void register_statistics_views()
{
    register_view(ViewMemberReport, [](QWidget *panel, int) -> QWidget * { return new MemberStatistics(panel); });
    register_view(ViewCallReport, [](QWidget *panel, int) -> QWidget * { return new CallStatistics(panel); });
}

} // namespace quorvic

#pragma once

#include "printing/statistics/statistics_view.h"

class QComboBox;
class QGroupBox;

namespace quorvic {

// "통계": counts the members by district, sex, age, three consultation codes
// or the registration or change date by month or day; hosted as view 12.
// Starts with the members registered today; the member search dialog
// narrows it. Item 0 counts a part of the address, set in "주소 검색 구간"
// and kept in address.ini.
class MemberStatistics : public StatisticsView
{
    Q_OBJECT
public:
    explicit MemberStatistics(QWidget *parent = nullptr);

    // A change of either district list (a pick, or Enter / leaving the
    // typed text): out-of-range values become "1" and "4", both are stored
    // and the chart is refreshed.
    void seek_gugan();

protected:
    void formShow() override;
    QString startCondition() const override;
    std::optional<QString> runSearch() override;
    DistrictRange districtRange() const override;
    QString printName() const override { return QStringLiteral("frmPrnGraph"); }
    void itemChanged(int index) override;

private:
    QGroupBox *m_gbAddr;
    QComboBox *m_cbAddrstart;
    QComboBox *m_cbAddrend;
    bool m_rangeAttached = false;
};

void register_statistics_views();

} // namespace quorvic

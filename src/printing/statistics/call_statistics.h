#pragma once

#include "printing/statistics/statistics_view.h"

namespace quorvic {

// "통화 상담관리 통계분석": counts the calls of the call log by method,
// consultation codes, staff, line, extension, direction, kind, hour or date;
// hosted as view 14. Starts with the calls of today; its own search dialog
// narrows it.
class CallStatistics : public StatisticsView
{
    Q_OBJECT
public:
    explicit CallStatistics(QWidget *parent = nullptr);

protected:
    QString startCondition() const override;
    std::optional<QString> runSearch() override;
    QString printName() const override { return QStringLiteral("frmPrnCtilogGraph"); }
    bool printItemLeftAligned() const override { return true; }
};

} // namespace quorvic

/*
 * Adapts the shared statistics view to the call log. The starting condition selects today's calls,
 * and a search replaces it with the dialog's condition text only when the dialog reports success.
 */
#include "printing/statistics/call_statistics.h"

#include "data/data_module.h"
#include "printing/statistics/call_search_dialog.h"

namespace quorvic {

CallStatistics::CallStatistics(QWidget *parent)
    : StatisticsView(StatTable::Calls, parent)
{
    setObjectName(QStringLiteral("frmListCtiReport"));
    setWindowTitle(QStringLiteral("통화 상담관리 통계분석"));
}

QString CallStatistics::startCondition() const
{
    return call_start_condition(DataModule::instance() ? DataModule::instance()->db() : QSqlDatabase());
}

std::optional<QString> CallStatistics::runSearch()
{
    CallSearchDialog dialog(this);
    dialog.exec();
    if (!dialog.isOk())
        return std::nullopt;
    return dialog.conditionText();
}

} // namespace quorvic

// The client-facing monthly recovery report: the reconciled remittances' summary,
// the payer breakdown, the costliest non-contractual adjustment codes and the top
// recovery opportunities, with what the reviewers have confirmed, appealed and
// collected.
#pragma once

#include <string>
#include <string_view>

#include "../analysis/analysis_records.h"
#include "../analysis/phi_redactor.h"
#include "../analysis/work_items.h"

namespace qv {

struct MonthlyReportInput {
  std::string_view workspaceName;
  std::string_view tin;            // the workspace's tax ID; empty when it has none
  std::size_t remitFileCount = 0;  // the analysed remittance files
  const Analysis& analysis;
  const WorkItemMap& workItems;    // the workspace's work items by workItemKey
  PhiRedactor& red;
  std::string_view today;          // YYYY-MM-DD, the date the report is made
};

// The report as PDF bytes.
std::string exportMonthlyReportPdf(const MonthlyReportInput& input);

}  // namespace qv

// The trends view's live months: the loaded remittances and the recovery items
// of their analysis summed by payment month (the month the payer paid), with
// the reviewers' confirmed and recovered amounts from the work items.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../analysis/analysis_records.h"
#include "../analysis/work_items.h"

namespace qv {

struct TrendMonth {
  std::string month;  // YYYY-MM
  Cents deposits = 0;  // net payments (BPR02, negated for a debit)
  Cents plb = 0;       // the payments' PLB totals
  std::int64_t claims = 0;
  double denialRate = 0;  // denied lines per 100 analysed lines of the month's claims
  std::optional<std::int64_t> avgDaysToPay;  // none when no claim gave a day count
  Cents recoverable = 0;
  Cents confirmed = 0;
  Cents recovered = 0;
};

// The work item of the analysis's item at a position, or null.
using WorkItemOf = std::function<const WorkItem*(std::size_t item)>;

// Every month into which a payment of `files` (the files `analysis` was made
// from) or an item of `analysis` falls, oldest first. A payment without a payment or production date, and an item
// without a payment or service date, falls into the month of `today`.
std::vector<TrendMonth> liveTrendMonths(const std::vector<const RemitFile*>& files, const Analysis& analysis,
                                        const WorkItemOf& workOf, std::string_view today);

}  // namespace qv

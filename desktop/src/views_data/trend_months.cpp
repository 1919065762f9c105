/*
 * Builds the trends view's month rows in three passes over shared maps. First it counts each
 * remittance claim's analysed and denied lines. Then it sums every payment of the files into its
 * month and records that month under the payment's id. Last it places each recovery item in its
 * payment's month, or else its service month or today's month, and adds its work-item amounts.
 * Rates and averages are worked out from the sums only when the rows are built, in the order that
 * MonthOrder gives the map.
 */
#include "trend_months.h"

#include <map>
#include <unordered_map>

#include "../analysis/helpers.h"
#include "../ingest/js_compat.h"
#include "payment_cards.h"

namespace qv {

namespace {

// Running sums for one month; days and dayCounts hold the summed days-to-pay and the number of
// claims that gave one, so the average is days / dayCounts.
struct MonthSums {
  Cents deposits = 0;
  Cents plb = 0;
  std::int64_t claims = 0;
  std::int64_t lines = 0;
  std::int64_t denied = 0;
  std::int64_t days = 0;
  std::int64_t dayCounts = 0;
  RecoveryTotals totals;
};

// Orders the month keys with jsLessUtf16 instead of std::string's own comparison, and the output
// rows follow this order.
struct MonthOrder {
  bool operator()(const std::string& a, const std::string& b) const noexcept { return jsLessUtf16(a, b); }
};

// The first seven characters: YYYY-MM of an ISO date.
std::string monthOf(std::string_view date) { return std::string(date.substr(0, 7)); }

// Analysed lines of one remittance claim, and how many of them are Denial or PartialDenial.
struct LineCounts {
  std::int64_t lines = 0;
  std::int64_t denied = 0;
};

}  // namespace

std::vector<TrendMonth> liveTrendMonths(const std::vector<const RemitFile*>& files, const Analysis& analysis,
                                        const WorkItemOf& workOf, std::string_view today) {
  const std::string todayMonth = monthOf(today);
  // The analysis's lines point at the remittance claims they were made from;
  // the files are the analysis's own, so a claim's lines are found by the claim.
  std::unordered_map<const RemitClaim*, LineCounts> byClaim;
  byClaim.reserve(analysis.claims.size());
  for (const AnalysisLine& line : analysis.lines) {
    // operator[] starts a zero count on a claim's first line, and lines that share a remittance
    // claim add into one entry.
    LineCounts& counts = byClaim[line.claim->remit];
    ++counts.lines;
    if (line.cls == LineClass::Denial || line.cls == LineClass::PartialDenial) ++counts.denied;
  }

  std::map<std::string, MonthSums, MonthOrder> months;
  std::unordered_map<std::string_view, std::string, TextHash, std::equal_to<>> paymentMonth;
  for (const RemitFile* file : files)
    for (const Payment& payment : file->payments) {
      // Falls back from the payment date to the production date, then to today's month.
      const std::string month = !payment.paymentDate.empty()      ? monthOf(payment.paymentDate.text())
                                : !payment.productionDate.empty() ? monthOf(payment.productionDate.text())
                                                                  : todayMonth;
      // emplace keeps the first month when two payments share an id; the key views payment.id, so
      // the files must outlive this map.
      paymentMonth.emplace(payment.id, month);
      MonthSums& sums = months[month];
      sums.deposits += netPayment(payment);
      sums.plb += payment.totals.sumPlb;
      sums.claims += static_cast<std::int64_t>(payment.claims.size());
      for (const RemitClaim& claim : payment.claims) {
        // A claim with no analysed lines still counts in claims but adds nothing to lines or
        // denied.
        if (const auto it = byClaim.find(&claim); it != byClaim.end()) {
          sums.lines += it->second.lines;
          sums.denied += it->second.denied;
        }
        // The claim's start is its statement-from date, else its first service line's date, else
        // empty.
        const IsoDate start = !claim.statementFrom.empty() ? claim.statementFrom
                              : claim.serviceLines.empty() ? IsoDate()
                                                           : claim.serviceLines.front().serviceDate;
        if (start.empty() || payment.paymentDate.empty()) continue;
        const std::int64_t days = daysBetween(start.text(), payment.paymentDate.text());
        // Drops counts outside 0 to 365; a start of 2024-01-10 paid on 2024-01-05 gives -5 and is
        // skipped.
        if (days < 0 || days > 365) continue;
        sums.days += days;
        ++sums.dayCounts;
      }
    }

  for (std::size_t i = 0; i < analysis.items.size(); ++i) {
    const RecoveryItem& item = analysis.items[i];
    std::string month = todayMonth;
    // An item without a paymentId, or whose id matches no payment, goes to its service month, else
    // to today's month.
    const auto paid = item.paymentId ? paymentMonth.find(*item.paymentId) : paymentMonth.end();
    if (paid != paymentMonth.end()) month = paid->second;
    else if (!item.serviceDate.empty()) month = monthOf(item.serviceDate);
    // The work item is looked up by the item's position in analysis.items.
    addToTotals(months[month].totals, item, workOf(i));
  }

  std::vector<TrendMonth> out;
  out.reserve(months.size());
  for (const auto& [month, sums] : months) {
    TrendMonth row;
    row.month = month;
    row.deposits = sums.deposits;
    row.plb = sums.plb;
    row.claims = sums.claims;
    // Denied lines per 100 analysed lines: 3 denied of 40 gives 7.5, and a month with no lines
    // gives 0.
    row.denialRate = sums.lines ? static_cast<double>(sums.denied) / static_cast<double>(sums.lines) * 100 : 0;
    // avgDaysToPay stays empty when no claim gave a count; 31 days over 3 claims is about 10.33,
    // which rounds to 10.
    if (sums.dayCounts)
      row.avgDaysToPay = static_cast<std::int64_t>(
          jsRound(static_cast<double>(sums.days) / static_cast<double>(sums.dayCounts)));
    row.recoverable = sums.totals.suspectedCents;
    row.confirmed = sums.totals.confirmedCents;
    row.recovered = sums.totals.recoveredCents;
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace qv

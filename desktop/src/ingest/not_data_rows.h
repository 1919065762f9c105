// Rows of a delimited file that are no data: a report's totals and footers,
// its page and print lines, and a ledger's payments and adjustments beside its
// charges. One set of rules for every reader (practice exports, fee schedules,
// bank statements), each naming such a row instead of reading it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code_cells.h"

namespace qv {

// What a code cell is: a code (one that holds a digit, as readCodeCell reads
// it), a total ("Claim Total", "Sub-Total", "TOTAL"), or a line of the report
// that is no code ("Page 1 of 1", "Report generated on 03/01/2026", "END OF
// REPORT"): a cell whose code holds no digit. A blank cell is a code (an
// empty one).
enum class CodeCellKind { Code, Total, NotACode };
CodeCellKind codeCellKind(std::string_view cell);
// The same of a cell already read by readCodeCell (`read`).
CodeCellKind codeCellKind(std::string_view cell, const CodeCell& read);

// A row of one text alone, that is no date and no amount ("Report generated
// 11/30/2026 08:15 AM", "Continued on next page"): a report's line, no data.
// The text, or empty for any other row.
std::string loneText(const std::vector<std::string>& row);

// A cell that labels a totals or balance line of a statement: it begins with
// total, totals, subtotal, grand total, or names an opening, closing,
// beginning, ending or available balance ("Total", "Ending balance as of ...").
bool labelsTotals(std::string_view cell);

// What a ledger's row-type cell says the row is. A blank cell, and one that
// says charge, chg, service or procedure, is a charge; payment, adjustment,
// credit, refund and write-off words (with their usual abbreviations: pmt,
// paid, copay, adj, contractual, W/O ...) name those rows; any other type is
// none of them.
enum class RowType { Charge, Payment, Adjustment, Credit, Refund, WriteOff, Other };
RowType rowTypeOf(std::string_view cell);

// Whether a row-type cell says what a ledger's rows say: a charge (in so many
// words: charge, chg) or a payment, adjustment, credit, refund or write-off.
bool namesLedgerEntry(std::string_view cell);

// How a skipped row names its type: "a payment", "an adjustment" ...; empty
// for a charge and for another type (which is named by its own word).
std::string_view rowTypeText(RowType type) noexcept;

}  // namespace qv

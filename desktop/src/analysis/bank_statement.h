// Bank statements (BAI2 cash-management files and bank CSV exports) read into
// the credits that may carry 835 payments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "../ingest/money.h"
#include "../ingest/row_skips.h"

namespace qv {

// One credit of a bank statement.
struct BankDeposit {
  std::string id;      // "bai2:<n>" or "bcsv:<n>", counted within one file from 0
  std::string source;  // "BAI2" or "CSV"
  std::string fileName;
  std::string date;         // ISO date or empty
  Cents amount = 0;         // above 0
  std::string trace;        // reference that identifies the payment, may be empty
  std::string description;  // the statement's text for the credit
};

using BankDepositList = std::vector<BankDeposit>;

// Why a statement was not read at all, beyond holding no credit.
enum class BankReadProblem {
  none,
  noHeaderRow,     // a bank CSV none of whose opening lines names a date and an amount column (and holds no data)
  noAmountColumn,  // a bank CSV whose first line names columns, but no amount column
};

// How many opening lines of a bank CSV are searched for its header: exports
// put a title or a summary block (balances, totals) above it.
inline constexpr std::size_t kBankHeaderLines = 20;

// The header cells a bank CSV's columns were read from, as written; empty for
// a column the file does not have (and for BAI2 files, which have no header).
struct BankColumns {
  std::string date;
  std::string amount;
  std::string description;
  std::string trace;
  std::string direction;  // says whether a row is a credit or a debit
};

// The name of a problem as the page reads it; empty for none.
std::string_view bankReadProblemName(BankReadProblem problem) noexcept;

// One statement read: its credits and what it left out, so that the import can
// say so. A row is named by the line of the file it starts on.
struct BankStatementRead {
  BankDepositList deposits;
  RowSkips skipped;            // rows (BAI2: 16 records of a credit) whose amount cannot be read
  std::size_t notCredits = 0;  // debit and zero rows (BAI2: debit type codes, zero amounts): no deposits
  RowSkips undated;            // deposits taken without a date: the date cannot be read, or there is none
  BankReadProblem problem = BankReadProblem::none;
  BankColumns columns;         // a CSV's header cells read
  std::size_t headerLine = 0;  // a CSV's header line (from 1; lines above it are no rows); 0 without one
};

// Year-month-day, month/day/year, YYYYMMDD or YYMMDD to YYYY-MM-DD; empty for
// anything else, an impossible calendar day included.
std::string normalizeBankDate(std::string_view text);

// Letters and digits only, upper case.
std::string normalizeRef(std::string_view text);

// The payment trace a free text names (after TRN*1*, TRACE, EFT or REF, or a
// standalone EFT word or long number); empty when none.
std::string extractTrace(std::string_view text);

BankStatementRead readBai2(std::string_view text, std::string_view fileName);
// A bank CSV: the header is the first of the opening kBankHeaderLines lines that
// names a date and an amount column (else a first line naming an amount
// column); each column from the header cell that names it (pickColumn). A row
// whose amount is not above 0, or whose direction cell says debit, is no
// deposit. The trace is the trace cell, else one named in the description,
// else a TRN segment in another text cell of the row (whose text then joins the
// description).
BankStatementRead readBankCsv(std::string_view text, std::string_view fileName);
// BAI2 when the text starts with "01," or the name ends in .bai/.bai2; else CSV.
BankStatementRead readBankFile(std::string_view text, std::string_view fileName);

// The credits alone.
BankDepositList parseBai2(std::string_view text, std::string_view fileName);
BankDepositList parseBankCsv(std::string_view text, std::string_view fileName);
BankDepositList parseBankFile(std::string_view text, std::string_view fileName);

}  // namespace qv

// Bank statements (BAI2 cash-management files and bank CSV exports) read into
// the credits that may carry 835 payments.
#pragma once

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
  noHeaderRow,     // a bank CSV whose first line names no column (or holds a date or an amount)
  noAmountColumn,  // a bank CSV whose header names no amount column
};

// The name of a problem as the page reads it; empty for none.
std::string_view bankReadProblemName(BankReadProblem problem) noexcept;

// One statement read: its credits and what it left out, so that the import can
// say so. Rows are the file's rows (a CSV's header is row 1; a BAI2 record's
// row is its line).
struct BankStatementRead {
  BankDepositList deposits;
  RowSkips skipped;            // rows (BAI2: 16 records of a credit) whose amount cannot be read
  std::size_t notCredits = 0;  // debit and zero rows (BAI2: debit type codes, zero amounts): no deposits
  RowSkips undated;            // deposits taken without a date: the date cannot be read, or there is none
  BankReadProblem problem = BankReadProblem::none;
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
BankStatementRead readBankCsv(std::string_view text, std::string_view fileName);
// BAI2 when the text starts with "01," or the name ends in .bai/.bai2; else CSV.
BankStatementRead readBankFile(std::string_view text, std::string_view fileName);

// The credits alone.
BankDepositList parseBai2(std::string_view text, std::string_view fileName);
BankDepositList parseBankCsv(std::string_view text, std::string_view fileName);
BankDepositList parseBankFile(std::string_view text, std::string_view fileName);

}  // namespace qv

// Bank statements (BAI2 cash-management files and bank CSV exports) read into
// the credits that may carry 835 payments.
#pragma once

#include <cstddef>
#include <span>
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
  RowSkips skipped;            // rows whose amount cannot be read (BAI2: 16 records of a credit)
  LeftOutRows leftOut;         // rows that are no transactions by design: totals and balance lines
  std::size_t notCredits = 0;  // debit and zero rows (BAI2: debit type codes, zero amounts): no deposits
  RowSkips undated;            // deposits taken without a date: the date cannot be read, or there is none
  RowSkips notText;            // rows holding bytes that are not UTF-8 text (read as U+FFFD)
  RowSkips unclearType;        // deposits whose type says neither money in nor money out (amounts without
                               // signs), each with its type: ("XFER")
  BankReadProblem problem = BankReadProblem::none;
  BankColumns columns;         // a CSV's header cells read
  std::size_t headerLine = 0;  // a CSV's header line (from 1; lines above it are no rows); 0 without one
};

// Year-month-day, month/day/year, YYYYMMDD or YYMMDD to YYYY-MM-DD; empty for
// anything else, an impossible calendar day included.
std::string normalizeBankDate(std::string_view text);

// Letters and digits only, upper case.
std::string normalizeRef(std::string_view text);

// How a payment's trace is found in a statement. A trace is the same payment's
// as another when the two are equal once leading zeros are dropped (the
// bank's 0000078901 is the 835's 78901), when one stands in the other as whole
// pieces, or when the longer holds the shorter and the shorter has at least 6
// letters and digits. In a description a trace is found only as whole pieces,
// never inside a date or a longer number.
struct TraceText {
  std::string key;                  // normalizeRef, leading zeros dropped
  std::vector<std::string> pieces;  // runs of letters (upper case) and runs of digits (leading zeros dropped)
};
TraceText traceText(std::string_view text);
bool sameTrace(const TraceText& a, const TraceText& b);
// Whether the trace's pieces stand in the text's pieces, one after another.
bool namesTrace(const TraceText& text, const TraceText& trace);

// The payment trace a free text names (after TRN*1*, TRACE, EFT or REF, or a
// standalone EFT word or long number); empty when none.
std::string extractTrace(std::string_view text);

// `strayLines`: the lines of the file that held bytes that are not UTF-8
// (DecodedText), named as the rows that hold them.
BankStatementRead readBai2(std::string_view text, std::string_view fileName,
                           std::span<const std::size_t> strayLines = {});
// A bank CSV: the header is the first of the opening lines that names a date
// and an amount column (readTableFromHeader; else a first line naming an
// amount column); each column from the header cell that names it (pickColumn).
// A row whose amount is not above 0 is no deposit; in a file whose amounts all
// carry no sign, neither is a row whose type says money out (a type column
// is read only then, and only beside an amount column that holds more than
// credits). A totals or balance line is left out. The trace is the trace cell,
// else one named in the description, else a TRN segment in another text cell
// of the row (whose text then joins the description).
BankStatementRead readBankCsv(std::string_view text, std::string_view fileName,
                              std::span<const std::size_t> strayLines = {});
// BAI2 when the text starts with "01," or the name ends in .bai/.bai2; else CSV.
BankStatementRead readBankFile(std::string_view text, std::string_view fileName,
                               std::span<const std::size_t> strayLines = {});

// The credits alone.
BankDepositList parseBai2(std::string_view text, std::string_view fileName);
BankDepositList parseBankCsv(std::string_view text, std::string_view fileName);
BankDepositList parseBankFile(std::string_view text, std::string_view fileName);

}  // namespace qv

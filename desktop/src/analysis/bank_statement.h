// Bank statements (BAI2 cash-management files and bank CSV exports) read into
// the credits that may carry 835 payments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../ingest/money.h"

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

// Year-month-day, month/day/year, YYYYMMDD or YYMMDD to YYYY-MM-DD; empty for
// anything else, an impossible calendar day included.
std::string normalizeBankDate(std::string_view text);

// Letters and digits only, upper case.
std::string normalizeRef(std::string_view text);

// The payment trace a free text names (after TRN*1*, TRACE, EFT or REF, or a
// standalone EFT word or long number); empty when none.
std::string extractTrace(std::string_view text);

BankDepositList parseBai2(std::string_view text, std::string_view fileName);
BankDepositList parseBankCsv(std::string_view text, std::string_view fileName);

// BAI2 when the text starts with "01," or the name ends in .bai/.bai2; else CSV.
BankDepositList parseBankFile(std::string_view text, std::string_view fileName);

}  // namespace qv

// The hand-off to the practice's books: each remittance payment as one bank
// deposit split into its claim payments and its provider-level adjustments, as
// a deposits CSV (QuickBooks Online) and as IIF DEPOSIT transactions
// (QuickBooks Desktop). Not masked: bank reconciliation needs the real traces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../ingest/remit_records.h"

namespace qv {

struct IifAccounts {
  std::string bank = "Operating Bank";
  std::string income = "Insurance Payments";
  std::string plb = "Provider Adjustments (PLB)";
};

// The text in double quotes, every double quote doubled.
std::string quoteCsv(std::string_view text);

// MM/DD/YYYY from the characters of a YYYY-MM-DD text; empty when the text is
// shorter than 10 characters.
std::string usDate(std::string_view iso);

// Every run of TAB, CR and LF as one blank, then trimmed.
std::string iifText(std::string_view text);

// BPR02, negated for a debit ("D").
Cents netDeposit(const Payment& payment) noexcept;

std::string exportQboDepositsCsv(const std::vector<const RemitFile*>& remitFiles);
std::string exportQuickbooksIif(const std::vector<const RemitFile*>& remitFiles, const IifAccounts& accounts = {});

}  // namespace qv

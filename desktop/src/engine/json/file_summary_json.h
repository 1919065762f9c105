// What the page holds of a parsed file that the engine keeps: its handle and a
// few counts and totals, never its records (those are read by handle).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../../ingest/ack_records.h"
#include "../../ingest/records.h"
#include "../../ingest/remit_records.h"
#include "../../ingest/submission_records.h"
#include "json_writer.h"
#include "../abi/store.h"

namespace qv {

// One payee of a remittance file: its key (the payee's tax ID, else its NPI,
// trimmed) and the payee name of the first payment that shows the key.
struct PayeeKey {
  std::string key;
  std::string name;
};

// The most issues a summary lists; `issueCount` counts them all.
inline constexpr std::size_t kSummaryIssues = 20;

struct FileSummary {
  EngineHandle handle = 0;
  std::string id;    // the file id (r1, s2, a3, csv4)
  std::string name;
  std::string kind;  // 835, 837P, 837I, 837D, CSV, 277CA or 999
  std::int64_t size = 0;     // bytes read
  std::int64_t payments = 0;  // 835: transactions
  std::int64_t claims = 0;    // 835 claims, submitted claims, 277CA claim statuses
  std::int64_t lines = 0;     // service lines (835 and submitted)
  Cents amount = 0;           // 835: the payments' BPR02; submissions: the claims' charges
  std::int64_t issueCount = 0;  // file and payment issues together
  IssueList issues{};           // the first kSummaryIssues of them
  std::vector<PayeeKey> payees{};  // 835 only, in the order first seen
};

FileSummary summarize(const RemitFile& file, EngineHandle handle);
FileSummary summarize(const SubmissionFile& file, EngineHandle handle, std::int64_t size);
FileSummary summarize(const AckFile& file, EngineHandle handle, std::int64_t size);

void writeJson(JsonWriter& w, const FileSummary& summary);

}  // namespace qv

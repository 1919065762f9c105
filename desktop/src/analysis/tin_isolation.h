// Workspace isolation by tax ID: a client workspace sees, analyses and exports
// only the payments and submitted claims of its own practice.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../ingest/remit_records.h"
#include "../ingest/submission_records.h"

namespace qv {

// Letters and digits only, upper case.
std::string normalizeTin(std::string_view text);
// The normalised tax ID, else the normalised NPI.
std::string tinKey(std::string_view tin, std::string_view npi);
// The payee's tax ID, else its NPI, normalised.
std::string paymentTinKey(const Payment& payment);
// The billing tax ID, else the billing NPI, normalised.
std::string claimTinKey(const SubmittedClaim& claim);

struct TinFilterOptions {
  bool includeUnknownTin = false;  // keep records whose key is empty
};

struct TinFilterResult {
  // Files that keep something, in input order. A file that keeps everything is
  // the input file itself; one that keeps part is a copy (owned below) holding
  // only what it keeps; a remittance copy also shows only its envelope and the
  // segments of its kept payments.
  std::vector<const RemitFile*> remits;
  std::vector<const SubmissionFile*> subs;
  std::vector<std::size_t> remitSources;  // input position of each kept remittance file
  std::vector<std::size_t> subSources;    // input position of each kept submission file
  std::vector<std::shared_ptr<const RemitFile>> remitCopies;
  std::vector<std::shared_ptr<const SubmissionFile>> subCopies;
  std::size_t excludedRemitPayments = 0;
  std::size_t excludedSubmissions = 0;
  std::size_t unknownTinPayments = 0;     // over all input files
  std::size_t unknownTinSubmissions = 0;  // over all input files
};

// Keeps the payments and claims whose key is the workspace's tax ID (and those
// without a key when includeUnknownTin is on). A workspace without a tax ID sees
// everything. The inputs are not changed.
TinFilterResult filterByTin(const std::vector<const RemitFile*>& remits, const std::vector<const SubmissionFile*>& subs,
                            std::string_view workspaceTin, const TinFilterOptions& options = {});

// The segment ranges an isolated copy may show: every segment outside the
// file's transaction sets, and the segments of the kept payments.
std::vector<std::pair<std::uint32_t, std::uint32_t>> isolatedSegmentRanges(
    const RemitFile& file, const std::vector<const Payment*>& keptPayments);

}  // namespace qv

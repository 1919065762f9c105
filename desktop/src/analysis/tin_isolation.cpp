/*
 * Narrows remittance and submission files to one practice, keyed by the payee's or billing tax ID
 * with the NPI as fallback. filterByTin tests each payment and claim against the normalised
 * workspace tax ID. Wholly kept files pass on as they are, files that keep nothing are skipped,
 * and partly kept ones are swapped for copies the result owns through shared pointers. A partial
 * remittance is parsed anew by keepPayments, keeps its payments by position and takes its shown
 * segments from isolatedSegmentRanges.
 */
#include "tin_isolation.h"

#include <algorithm>

#include "../ingest/remit_parser.h"
#include "bank_statement.h"

namespace qv {

std::string normalizeTin(std::string_view text) { return normalizeRef(text); }

std::string tinKey(std::string_view tin, std::string_view npi) {
  std::string key = normalizeTin(tin);
  // Without a TIN the NPI becomes the key, and it must then equal the workspace tax ID for the
  // record to be kept.
  return key.empty() ? normalizeTin(npi) : key;
}

std::string paymentTinKey(const Payment& payment) { return tinKey(payment.payee.tin, payment.payee.npi); }

std::string claimTinKey(const SubmittedClaim& claim) { return tinKey(claim.billingTin, claim.billingNpi); }

std::vector<std::pair<std::uint32_t, std::uint32_t>> isolatedSegmentRanges(
    const RemitFile& file, const std::vector<const Payment*>& keptPayments) {
  using Range = std::pair<std::uint32_t, std::uint32_t>;
  const TokenizedX12& doc = file.segments();
  const auto count = static_cast<std::uint32_t>(doc.size());
  std::vector<Range> shown;
  // Segments outside every ST..SE (or ST up to the next ST) are the envelope.
  std::uint32_t envelopeStart = 0;
  bool inTransaction = false;
  // Ranges are inclusive. For ISA GS ST x SE GE IEA at positions 0 to 6, the ST gives (0,1) and
  // the SE starts the trailing (5,6). An ST inside an open transaction opens no range, and an SE
  // outside one is ignored.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view id = doc.at(i).id();
    if (id == "ST") {
      if (!inTransaction && i > envelopeStart) shown.emplace_back(envelopeStart, i - 1);
      inTransaction = true;
    } else if (id == "SE" && inTransaction) {
      inTransaction = false;
      envelopeStart = i + 1;
    }
  }
  // A file that ends inside a transaction adds no trailing range.
  if (!inTransaction && count > envelopeStart) shown.emplace_back(envelopeStart, count - 1);
  for (const Payment* payment : keptPayments) shown.emplace_back(payment->segmentStart, payment->segmentEnd);
  // Ranges are sorted by start; overlapping or adjacent ranges are not merged.
  std::sort(shown.begin(), shown.end());
  return shown;
}

namespace {

std::shared_ptr<const RemitFile> keepPayments(const RemitFile* source, const std::vector<bool>& keep) {
  // The records of a RemitFile are views into tables it owns, so a narrowed copy
  // is parsed again from the same text (parsing is deterministic: the same ids
  // and segment positions) and then loses the dropped payments.
  Parse835Options options;
  options.fileId = source->id;
  options.size = source->size;
  RemitFile copy = parse835(source->segments().sharedText(), source->name, options);
  std::vector<Payment> kept;
  // Payments past the end of keep are dropped.
  for (std::size_t i = 0; i < copy.payments.size() && i < keep.size(); ++i)
    if (keep[i]) kept.push_back(std::move(copy.payments[i]));
  copy.payments = std::move(kept);
  std::vector<const Payment*> keptPointers;
  for (const Payment& p : copy.payments) keptPointers.push_back(&p);
  copy.shownSegments = isolatedSegmentRanges(copy, keptPointers);
  return std::make_shared<const RemitFile>(std::move(copy));
}

}  // namespace

TinFilterResult filterByTin(const std::vector<const RemitFile*>& remits, const std::vector<const SubmissionFile*>& subs,
                            std::string_view workspaceTin, const TinFilterOptions& options) {
  TinFilterResult result;
  const std::string tin = normalizeTin(workspaceTin);
  // A record with an empty key is kept only with includeUnknownTin. The tin.empty() test at each
  // call keeps everything for a workspace without a tax ID.
  const auto kept = [&](const std::string& key) { return key == tin || (key.empty() && options.includeUnknownTin); };

  for (std::size_t source = 0; source < remits.size(); ++source) {
    const RemitFile* file = remits[source];
    std::vector<bool> keep;
    keep.reserve(file->payments.size());
    std::size_t keptCount = 0;
    for (const Payment& payment : file->payments) {
      const std::string key = paymentTinKey(payment);
      // Counted for every payment, whether kept or not, including those in files that end up
      // dropped.
      if (key.empty()) ++result.unknownTinPayments;
      keep.push_back(tin.empty() || kept(key));
      keptCount += keep.back() ? 1 : 0;
    }
    result.excludedRemitPayments += file->payments.size() - keptCount;
    if (keptCount == 0) continue;
    // Example: 3 payments with 2 kept adds 1 to excludedRemitPayments and makes a reparsed copy; 3
    // of 3 passes the input pointer on.
    if (keptCount == file->payments.size()) {
      result.remits.push_back(file);
    } else {
      result.remitCopies.push_back(keepPayments(file, keep));
      result.remits.push_back(result.remitCopies.back().get());
    }
    result.remitSources.push_back(source);
  }

  for (std::size_t source = 0; source < subs.size(); ++source) {
    const SubmissionFile* file = subs[source];
    std::vector<const SubmittedClaim*> keptClaims;
    for (const SubmittedClaim& claim : file->claims) {
      const std::string key = claimTinKey(claim);
      if (key.empty()) ++result.unknownTinSubmissions;
      if (tin.empty() || kept(key)) keptClaims.push_back(&claim);
    }
    result.excludedSubmissions += file->claims.size() - keptClaims.size();
    if (keptClaims.size() == file->claims.size()) {
      // A file with no claims at all is kept only by a workspace that sees everything.
      if (file->claims.empty() && !tin.empty()) continue;
      result.subs.push_back(file);
      result.subSources.push_back(source);
    } else if (!keptClaims.empty()) {
      auto copy = std::make_shared<SubmissionFile>();
      copy->id = file->id;
      copy->name = file->name;
      copy->kind = file->kind;
      copy->issues = file->issues;
      for (const SubmittedClaim* claim : keptClaims) copy->claims.push_back(*claim);
      // The raw pointer is taken before the shared pointer moves into subCopies; moving it leaves
      // the object in place.
      result.subs.push_back(copy.get());
      result.subSources.push_back(source);
      result.subCopies.push_back(std::move(copy));
    }
  }
  return result;
}

}  // namespace qv

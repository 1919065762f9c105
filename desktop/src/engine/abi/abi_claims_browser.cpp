// Exports of the claims browser's queries over the kept analysis.
#include "abi.h"
#include "page_redactor.h"
#include "page_views.h"
#include "store.h"
#include "view_args.h"
#include "../json/views_json.h"

using qv::JsonWriter;

namespace qv {

ClaimIndex& pageClaimIndex() {
  static ClaimIndex index;
  return index;
}

}  // namespace qv

namespace {

qv::ClaimIndex& syncedIndex(const qv::abi::HeldAnalysis& held) {
  qv::ClaimIndex& index = qv::pageClaimIndex();
  index.sync(held.handle, *held.analysis);
  return index;
}

}  // namespace

// args: {analysis, outcome?: "all" | line class, search?, offset?, count?}: the
// claims of the kept analysis's files that pass the filters, in file, payment
// and claim order: their count and `count` rows (200 unless given) from `offset`.
QV_ENTRY(qv_claims_page) {
  const auto held = qv::abi::heldAnalysis(args);
  qv::ClaimFilter filter;
  if (const std::string outcome = args.string("outcome", "all"); outcome != "all") {
    for (std::size_t c = 0; c < qv::kLineClassCount; ++c)
      if (qv::lineClassLabels[c].value == outcome) filter.outcome = static_cast<qv::LineClass>(c);
    if (!filter.outcome) throw qv::abi::ArgumentError("unknown outcome " + outcome);
  }
  filter.search = args.string("search");
  const qv::ClaimsPage page = syncedIndex(held).page(filter, qv::abi::count(args, "offset", 0),
                                                     qv::abi::count(args, "count", 200), qv::pageRedactor(),
                                                     qv::pageRedactorGeneration());
  JsonWriter w;
  qv::writeJson(w, page);
  return w.take();
}

// args: {analysis, claimId}: the first claim with the id among the kept
// analysis's files, in full, with its raw segments through the page redactor;
// null when no analysed claim has it.
QV_ENTRY(qv_claim_detail) {
  const auto held = qv::abi::heldAnalysis(args);
  const std::string id = args.requiredString("claimId");
  qv::PhiRedactor& redactor = qv::pageRedactor();
  const auto detail =
      qv::claimDetail(syncedIndex(held), *held.analysis, qv::engineStore().analysedRemits(held.handle), id, redactor);
  if (!detail) return "null";
  JsonWriter w;
  qv::writeJson(w, *detail, redactor.enabled());
  return w.take();
}

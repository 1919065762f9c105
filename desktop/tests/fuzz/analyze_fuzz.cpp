// libFuzzer target: the analysis over fuzzed parsed files and fuzzed options.
// The input is files separated by byte 0x01, then a NUL byte and the options
// as JSON (absent: the defaults). Every file goes through the parse batch; the
// analysis runs on what it reads (on a fixed date), and its JSON is written;
// then the files are isolated by tax ID, masked by a seeded redactor and their
// acknowledgements linked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "analysis/ack_link.h"
#include "analysis/analyze.h"
#include "analysis/phi_redactor.h"
#include "analysis/tin_isolation.h"
#include "engine/abi/abi.h"
#include "engine/json/analysis_json.h"
#include "fuzz_input.h"
#include "ingest/parse_batch.h"
#include "ingest/remit_records.h"

namespace {

qv::AnalysisOptions optionsOf(std::string_view text) {
  qv::AnalysisOptions options;
  if (!text.empty()) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_discarded()) {
      try {
        options = qv::readAnalysisOptions(json);
      } catch (const qv::abi::ArgumentError&) {
      }
    }
  }
  if (!options.today) options.today = "2026-03-01";
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [filesText, optionsText] = qv::fuzz::splitAtNul(qv::fuzz::textOf(data, size));
  const auto pieces = qv::fuzz::splitAll(filesText, "\x01");
  std::vector<qv::ParseInputFile> inputs;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    inputs.push_back({"f" + std::to_string(i) + ".edi", qv::bytesOf(pieces[i])});
  qv::ParseBatch batch(qv::ZipLimits{1 << 20, 4 << 20});
  const auto entries = batch.parseFiles(inputs);

  std::vector<const qv::RemitFile*> remits;
  std::vector<const qv::SubmissionFile*> subs;
  std::vector<const qv::AckFile*> acks;
  for (const auto& e : entries) {
    if (e.remit) remits.push_back(e.remit.get());
    if (e.submission) subs.push_back(e.submission.get());
    if (e.ack) acks.push_back(e.ack.get());
  }
  qv::AnalysisOptions options = optionsOf(optionsText);
  options.acks = acks;
  const qv::Analysis analysis = qv::analyze(remits, subs, options);
  qv::JsonWriter w;
  qv::writeJson(w, analysis);
  qv::writeOverview(w, analysis, 1, remits);

  // The workspace without a tax ID, one that matches nothing, and the first few
  // payees' own (each isolation reads every file once more).
  std::vector<std::string> tins = {"", "UNKNOWN"};
  for (const auto* r : remits)
    for (const auto& p : r->payments)
      if (tins.size() < 5 && std::find(tins.begin(), tins.end(), p.payee.tin) == tins.end()) tins.push_back(p.payee.tin);
  for (const auto& tin : tins) {
    for (const bool unknown : {false, true}) {
      const qv::TinFilterResult kept = qv::filterByTin(remits, subs, tin, {unknown});
      if (kept.remits.size() > remits.size() || kept.subs.size() > subs.size()) std::abort();
      qv::PhiRedactor redactor(true);
      redactor.seed(kept.remits, kept.subs);
      for (const auto* r : kept.remits) {
        (void)qv::segmentViews(*r, redactor);
        (void)qv::rawSegmentText(*r, redactor);
      }
    }
  }
  std::vector<const qv::SubmittedClaim*> claims;
  for (const auto* s : subs)
    for (const auto& c : s->claims) claims.push_back(&c);
  (void)qv::linkAcks(claims, acks);
  return 0;
}

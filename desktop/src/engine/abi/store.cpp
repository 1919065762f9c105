/*
 * Keeps each adopted file and each analysis in one ordered map, under handles taken from a counter
 * that starts at 1 and only grows. Each stored item carries its kind and fills only the pointer of
 * that kind, so a getter asked about a handle of another kind finds a null field and answers
 * nullptr. keepAnalysis also records, in a second map keyed by the analysis's handle, shared
 * ownership of its source files, so its records outlive the release of those files' own handles.
 * release and clear drop entries from both maps together, and engineStore gives the one instance.
 */
#include "store.h"

#include <stdexcept>
#include <string>

#include "../../analysis/analysis_records.h"
#include "../../ingest/ack_parser.h"
#include "../../ingest/remit_parser.h"
#include "../../ingest/submission_parser.h"

namespace qv {

EngineHandle EngineStore::add(Item item) {
  // Post-increment makes 1 the first handle, so 0 is never handed out. A released handle is never
  // given again, because the counter never goes back.
  const EngineHandle handle = next_++;
  items_.emplace(handle, std::move(item));
  return handle;
}

EngineHandle EngineStore::adoptRemit(std::string text, std::string_view name, std::string_view fileId,
                                     std::uint64_t size) {
  // If the parser throws, nothing is added and no handle is used up.
  auto file = std::make_shared<const RemitFile>(
      parse835(std::move(text), name, {.fileId = std::string(fileId), .size = static_cast<std::int64_t>(size)}));
  return add({StoredKind::Remit, std::move(file), nullptr, nullptr, nullptr});
}

EngineHandle EngineStore::adopt837(std::string text, std::string_view name, std::string_view fileId) {
  auto file = std::make_shared<const SubmissionFile>(parse837(std::move(text), name, {.fileId = std::string(fileId)}));
  return add({StoredKind::Submission, nullptr, std::move(file), nullptr, nullptr});
}

EngineHandle EngineStore::adoptAck(std::string text, std::string_view name, std::string_view fileId) {
  auto file = std::make_shared<const AckFile>(parseAck(std::move(text), name, {.fileId = std::string(fileId)}));
  return add({StoredKind::Ack, nullptr, nullptr, std::move(file), nullptr});
}

EngineHandle EngineStore::adoptSubmission(SubmissionFile file) {
  return add({StoredKind::Submission, nullptr, std::make_shared<const SubmissionFile>(std::move(file)), nullptr, nullptr});
}

// The keep calls share ownership with the caller, so one file object can sit under several
// handles.
EngineHandle EngineStore::keepRemit(std::shared_ptr<const RemitFile> file) {
  return add({StoredKind::Remit, std::move(file), nullptr, nullptr, nullptr});
}

EngineHandle EngineStore::keepSubmission(std::shared_ptr<const SubmissionFile> file) {
  return add({StoredKind::Submission, nullptr, std::move(file), nullptr, nullptr});
}

EngineHandle EngineStore::keepAck(std::shared_ptr<const AckFile> file) {
  return add({StoredKind::Ack, nullptr, nullptr, std::move(file), nullptr});
}

EngineHandle EngineStore::keepAnalysis(std::shared_ptr<const Analysis> analysis, const AnalysisSources& sources) {
  AnalysisInputs inputs;
  // The kind check keeps a handle of the wrong kind from putting a null pointer into the held
  // inputs.
  const auto held = [&](EngineHandle handle, StoredKind kind) -> const Item& {
    const auto it = items_.find(handle);
    if (it == items_.end() || it->second.kind != kind)
      throw std::invalid_argument("no file of the analysis is held under handle " + std::to_string(handle));
    return it->second;
  };
  // All sources are checked before add, so a bad handle throws with nothing stored and the counter
  // unchanged. For example, remits {3} where 3 holds a submission raises std::invalid_argument.
  for (const EngineHandle h : sources.remits) {
    const Item& file = held(h, StoredKind::Remit);
    inputs.files.push_back(file.remit);
    // The raw pointers stay valid because `files` holds the same files; they keep the order of
    // sources.remits.
    inputs.remits.push_back(file.remit.get());
  }
  for (const EngineHandle h : sources.submissions) inputs.files.push_back(held(h, StoredKind::Submission).submission);
  for (const EngineHandle h : sources.acks) inputs.files.push_back(held(h, StoredKind::Ack).ack);
  const EngineHandle handle = add({StoredKind::Analysis, nullptr, nullptr, nullptr, std::move(analysis)});
  // Keyed by the analysis's own handle, so that release of that handle drops the inputs too.
  analysisInputs_.emplace(handle, std::move(inputs));
  return handle;
}

std::vector<const RemitFile*> EngineStore::analysedRemits(EngineHandle handle) const {
  const auto it = analysisInputs_.find(handle);
  return it == analysisInputs_.end() ? std::vector<const RemitFile*>{} : it->second.remits;
}

const Analysis* EngineStore::analysis(EngineHandle handle) const {
  const auto it = items_.find(handle);
  return it == items_.end() ? nullptr : it->second.analysis.get();
}

const RemitFile* EngineStore::remit(EngineHandle handle) const {
  const auto it = items_.find(handle);
  return it == items_.end() ? nullptr : it->second.remit.get();
}

const SubmissionFile* EngineStore::submission(EngineHandle handle) const {
  const auto it = items_.find(handle);
  return it == items_.end() ? nullptr : it->second.submission.get();
}

const AckFile* EngineStore::ack(EngineHandle handle) const {
  const auto it = items_.find(handle);
  return it == items_.end() ? nullptr : it->second.ack.get();
}

// The item and any analysis inputs are copied into one heap object, which raises the shared
// counts. Until the returned pointer is dropped, release or clear of the handle frees none of it.
std::shared_ptr<const void> EngineStore::keepAlive(EngineHandle handle) const {
  const auto it = items_.find(handle);
  if (it == items_.end()) return nullptr;
  struct Held {
    Item item;
    AnalysisInputs inputs;
  };
  auto held = std::make_shared<Held>();
  held->item = it->second;
  if (const auto inputs = analysisInputs_.find(handle); inputs != analysisInputs_.end()) held->inputs = inputs->second;
  return held;
}

// The map is ordered by handle and handles only grow, so ascending order is adoption order.
std::vector<EngineHandle> EngineStore::handles(StoredKind kind) const {
  std::vector<EngineHandle> out;
  for (const auto& [handle, item] : items_)
    if (item.kind == kind) out.push_back(handle);
  return out;
}

bool EngineStore::release(EngineHandle handle) {
  // For a handle that holds no analysis this erase does nothing; the result reports only items_.
  analysisInputs_.erase(handle);
  return items_.erase(handle) > 0;
}

// next_ is left as it is, so handles after a clear do not repeat earlier ones.
void EngineStore::clear() {
  analysisInputs_.clear();
  items_.clear();
}

EngineStore& engineStore() {
  static EngineStore store;
  return store;
}

}  // namespace qv

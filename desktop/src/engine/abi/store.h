// The engine's store of parsed files: the page engine keeps every file it
// adopted under an engine handle, so that later work (the analysis, the
// segment views, the export writers) reads the records by handle and records
// never travel back into the engine as JSON.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../ingest/ack_records.h"
#include "../../ingest/submission_records.h"

namespace qv {

class RemitFile;
struct Analysis;

using EngineHandle = std::uint32_t;

// The handles of the files an analysis was made from.
struct AnalysisSources {
  std::vector<EngineHandle> remits;
  std::vector<EngineHandle> submissions;
  std::vector<EngineHandle> acks;
};

enum class StoredKind { Remit, Submission, Ack, Analysis };

class EngineStore {
 public:
  // Each adopt parses the decoded text again under the file id that the parse
  // batch gave it (parsing is deterministic) and returns the new handle. The
  // parsers' X12FatalError passes through.
  EngineHandle adoptRemit(std::string text, std::string_view name, std::string_view fileId, std::uint64_t size);
  EngineHandle adopt837(std::string text, std::string_view name, std::string_view fileId);
  EngineHandle adoptAck(std::string text, std::string_view name, std::string_view fileId);
  // A mapped practice-management CSV file.
  EngineHandle adoptSubmission(SubmissionFile file);
  // Files parsed elsewhere (the intake batch) or made from stored ones
  // (workspace isolation keeps its narrowed copies here).
  EngineHandle keepRemit(std::shared_ptr<const RemitFile> file);
  EngineHandle keepSubmission(std::shared_ptr<const SubmissionFile> file);
  EngineHandle keepAck(std::shared_ptr<const AckFile> file);
  // An analysis of stored files, so that the views' queries and the export
  // writers read it by handle instead of receiving it back as JSON. The files of
  // `sources` stay held with it (its records point into them), also after their
  // own handles are released. Raises std::invalid_argument for a handle that
  // holds no file of the kind.
  EngineHandle keepAnalysis(std::shared_ptr<const Analysis> analysis, const AnalysisSources& sources = {});

  // The record of a handle, or nullptr when the handle is unknown or of another kind.
  const RemitFile* remit(EngineHandle handle) const;
  const SubmissionFile* submission(EngineHandle handle) const;
  const AckFile* ack(EngineHandle handle) const;
  const Analysis* analysis(EngineHandle handle) const;
  // The remittance files a kept analysis was made from, in the order given;
  // empty for a handle that holds no analysis.
  std::vector<const RemitFile*> analysedRemits(EngineHandle handle) const;

  // Shared ownership of what a handle holds, with the files an analysis was
  // made from: for work that spans several calls, so that a release meanwhile
  // frees nothing it reads. Null for an unknown handle.
  std::shared_ptr<const void> keepAlive(EngineHandle handle) const;

  // The handles of one kind, in adoption order.
  std::vector<EngineHandle> handles(StoredKind kind) const;

  bool release(EngineHandle handle);  // false for an unknown handle
  void clear();
  std::size_t size() const noexcept { return items_.size(); }

 private:
  struct Item {
    StoredKind kind;
    std::shared_ptr<const RemitFile> remit;
    std::shared_ptr<const SubmissionFile> submission;
    std::shared_ptr<const AckFile> ack;
    std::shared_ptr<const Analysis> analysis;
  };
  // The files a kept analysis was made from, held while it is.
  struct AnalysisInputs {
    std::vector<std::shared_ptr<const void>> files;
    std::vector<const RemitFile*> remits;
  };
  EngineHandle add(Item item);

  std::map<EngineHandle, Item> items_;
  std::map<EngineHandle, AnalysisInputs> analysisInputs_;
  EngineHandle next_ = 1;
};

// The one store of this engine instance.
EngineStore& engineStore();

}  // namespace qv

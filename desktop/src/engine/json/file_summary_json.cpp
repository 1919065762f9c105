#include "file_summary_json.h"

#include <algorithm>
#include <unordered_set>

#include "../../ingest/js_compat.h"
#include "ingest_json.h"

namespace qv {

namespace {

void addIssues(FileSummary& summary, const IssueList& issues) {
  summary.issueCount += static_cast<std::int64_t>(issues.size());
  for (const auto& issue : issues) {
    if (summary.issues.size() >= kSummaryIssues) break;
    summary.issues.push_back(issue);
  }
}

}  // namespace

FileSummary summarize(const RemitFile& file, EngineHandle handle) {
  FileSummary s{.handle = handle, .id = file.id, .name = file.name, .kind = std::string(RemitFile::kind), .size = file.size};
  addIssues(s, file.issues);
  std::unordered_set<std::string> seen;
  for (const auto& payment : file.payments) {
    ++s.payments;
    s.amount += payment.amount;
    s.claims += static_cast<std::int64_t>(payment.claims.size());
    for (const auto& claim : payment.claims) s.lines += static_cast<std::int64_t>(claim.serviceLines.size());
    addIssues(s, payment.issues);
    const std::string& raw = payment.payee.tin.empty() ? payment.payee.npi : payment.payee.tin;
    std::string key(jsTrim(raw));
    if (!key.empty() && seen.insert(key).second) s.payees.push_back({std::move(key), payment.payee.name});
  }
  return s;
}

FileSummary summarize(const SubmissionFile& file, EngineHandle handle, std::int64_t size) {
  FileSummary s{.handle = handle, .id = file.id, .name = file.name, .kind = file.kind, .size = size};
  addIssues(s, file.issues);
  s.claims = static_cast<std::int64_t>(file.claims.size());
  for (const auto& claim : file.claims) {
    s.lines += static_cast<std::int64_t>(claim.lines.size());
    s.amount += claim.charge;
  }
  return s;
}

FileSummary summarize(const AckFile& file, EngineHandle handle, std::int64_t size) {
  FileSummary s{.handle = handle, .id = file.id, .name = file.name, .kind = file.kind, .size = size};
  addIssues(s, file.issues);
  s.claims = static_cast<std::int64_t>(file.claims.size());
  return s;
}

void writeJson(JsonWriter& w, const FileSummary& s) {
  w.beginObject()
      .field("handle", s.handle)
      .field("id", s.id)
      .field("name", s.name)
      .field("kind", s.kind)
      .field("size", s.size)
      .field("payments", s.payments)
      .field("claims", s.claims)
      .field("lines", s.lines)
      .field("amount", s.amount)
      .field("issueCount", s.issueCount)
      .key("issues");
  writeJson(w, s.issues);
  w.key("payees").beginArray();
  for (const auto& payee : s.payees) w.beginObject().field("key", payee.key).field("name", payee.name).endObject();
  w.endArray().endObject();
}

}  // namespace qv

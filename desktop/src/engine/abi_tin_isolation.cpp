// Exports of workspace isolation by tax ID. The page engine keeps the narrowed
// copies of the latest isolation in its store, under handles of their own, so
// the analysis, the redactor, the segment views and the writers read them like
// any stored file.
#include <algorithm>

#include "../analysis/tin_isolation.h"
#include "../ingest/remit_records.h"
#include "abi.h"
#include "handle_args.h"
#include "json_writer.h"

namespace {

// The copies the previous isolation added to the store; replaced by the next one.
std::vector<qv::EngineHandle>& isolationCopies() {
  static std::vector<qv::EngineHandle> handles;
  return handles;
}

}  // namespace

// payload: the text.
QV_ENTRY(qv_normalize_tin) { return qv::jsonString(qv::normalizeTin(args.payloadText())); }

// args: {tin, npi}: the normalised tax ID, else the normalised NPI.
QV_ENTRY(qv_tin_key) { return qv::jsonString(qv::tinKey(args.string("tin"), args.string("npi"))); }

// args: {remits: handles, subs: handles, tin, includeUnknownTin}. Answers, per
// kept file in input order, its handle (the input's own when it keeps
// everything, else a new one holding the narrowed copy), the handle it came
// from, its file id and the ids of the payments or claims it keeps; and the counts.
QV_ENTRY(qv_filter_by_tin) {
  const auto remitHandles = qv::abi::handleList(args, "remits");
  const auto subHandles = qv::abi::handleList(args, "subs");
  const auto remits = qv::abi::remitFiles(args, "remits");
  const auto subs = qv::abi::submissionFiles(args, "subs");
  const qv::TinFilterResult result =
      qv::filterByTin(remits, subs, args.string("tin"), {.includeUnknownTin = args.boolean("includeUnknownTin")});

  // The previous isolation's copies go, except any that this call was given.
  qv::EngineStore& store = qv::engineStore();
  std::vector<qv::EngineHandle> previous;
  previous.swap(isolationCopies());
  for (qv::EngineHandle old : previous) {
    const bool given = std::find(remitHandles.begin(), remitHandles.end(), old) != remitHandles.end() ||
                       std::find(subHandles.begin(), subHandles.end(), old) != subHandles.end();
    if (given)
      isolationCopies().push_back(old);
    else
      store.release(old);
  }

  // A kept file is read under its input's handle, or under a new one for a copy.
  const auto keptHandle = [&](const auto* kept, const auto& copies, qv::EngineHandle source, auto keep) {
    for (const auto& copy : copies)
      if (copy.get() == kept) {
        const qv::EngineHandle handle = (store.*keep)(copy);
        isolationCopies().push_back(handle);
        return handle;
      }
    return source;
  };

  qv::JsonWriter w;
  w.beginObject().key("remits").beginArray();
  for (std::size_t i = 0; i < result.remits.size(); ++i) {
    const qv::RemitFile* file = result.remits[i];
    const qv::EngineHandle source = remitHandles[result.remitSources[i]];
    w.beginObject()
        .field("handle", keptHandle(file, result.remitCopies, source, &qv::EngineStore::keepRemit))
        .field("sourceHandle", source)
        .field("fileId", file->id)
        .key("paymentIds")
        .beginArray();
    for (const auto& payment : file->payments) w.value(payment.id);
    w.endArray().endObject();
  }
  w.endArray().key("subs").beginArray();
  for (std::size_t i = 0; i < result.subs.size(); ++i) {
    const qv::SubmissionFile* file = result.subs[i];
    const qv::EngineHandle source = subHandles[result.subSources[i]];
    w.beginObject()
        .field("handle", keptHandle(file, result.subCopies, source, &qv::EngineStore::keepSubmission))
        .field("sourceHandle", source)
        .field("fileId", file->id)
        .key("claimIds")
        .beginArray();
    for (const auto& claim : file->claims) w.value(claim.id);
    w.endArray().endObject();
  }
  w.endArray()
      .field("excludedRemitPayments", result.excludedRemitPayments)
      .field("excludedSubmissions", result.excludedSubmissions)
      .field("unknownTinPayments", result.unknownTinPayments)
      .field("unknownTinSubmissions", result.unknownTinSubmissions)
      .endObject();
  return w.take();
}

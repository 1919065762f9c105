// Exports of workspace isolation by tax ID. The page engine keeps the narrowed
// copies of the latest isolation in its store, under handles of their own, so
// the analysis, the redactor, the segment views and the writers read them like
// any stored file.
#include <algorithm>

#include "../../analysis/tin_isolation.h"
#include "../../ingest/remit_records.h"
#include "abi.h"
#include "handle_args.h"
#include "../json/json_writer.h"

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

  // Each kept file with the handle to read it by: its input's, or a new one for a copy.
  qv::JsonWriter w;
  const auto writeKept = [&](const auto& kept, const auto& sources, const auto& inputHandles, const auto& copies,
                             auto keep, const char* idsKey, const auto& records) {
    w.beginArray();
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const qv::EngineHandle source = inputHandles[sources[i]];
      qv::EngineHandle handle = source;
      for (const auto& copy : copies)
        if (copy.get() == kept[i]) {
          handle = (store.*keep)(copy);
          isolationCopies().push_back(handle);
        }
      w.beginObject().field("handle", handle).field("sourceHandle", source).field("fileId", kept[i]->id);
      w.key(idsKey).beginArray();
      for (const auto& record : (*kept[i]).*records) w.value(record.id);
      w.endArray().endObject();
    }
    w.endArray();
  };
  w.beginObject().key("remits");
  writeKept(result.remits, result.remitSources, remitHandles, result.remitCopies, &qv::EngineStore::keepRemit,
            "paymentIds", &qv::RemitFile::payments);
  w.key("subs");
  writeKept(result.subs, result.subSources, subHandles, result.subCopies, &qv::EngineStore::keepSubmission, "claimIds",
            &qv::SubmissionFile::claims);
  w.field("excludedRemitPayments", result.excludedRemitPayments)
      .field("excludedSubmissions", result.excludedSubmissions)
      .field("unknownTinPayments", result.unknownTinPayments)
      .field("unknownTinSubmissions", result.unknownTinSubmissions)
      .endObject();
  return w.take();
}

// Exports of the recovery queue's queries over the kept analysis.
#include "abi.h"
#include "page_redactor.h"
#include "page_views.h"
#include "view_args.h"
#include "../json/views_json.h"

using qv::JsonWriter;

namespace qv {

QueueIndex& pageQueueIndex() {
  static QueueIndex index;
  return index;
}

}  // namespace qv

namespace {

// type: "all" or an item type (absent: all); payer: a payer text, or absent or
// null for all; status: "open", "all" or a work status (absent: open); search.
qv::QueueFilter queueFilter(const qv::abi::Args& args) {
  qv::QueueFilter f;
  if (const std::string type = args.string("type", "all"); type != "all") {
    for (std::size_t t = 0; t < qv::kItemTypeCount; ++t)
      if (qv::itemTypeLabels[t].value == type) f.type = static_cast<qv::RecoveryItemType>(t);
    if (!f.type) throw qv::abi::ArgumentError("unknown item type " + type);
  }
  if (args.has("payer")) f.payer = args.string("payer");
  const std::string status = args.string("status", "open");
  if (status == "all") {
    f.status.kind = qv::StatusFilter::Kind::All;
  } else if (status != "open") {
    const auto s = qv::workStatusFromName(status);
    if (!s) throw qv::abi::ArgumentError("unknown work status " + status);
    f.status = {qv::StatusFilter::Kind::Is, *s};
  }
  f.search = args.string("search");
  return f;
}

qv::QueueIndex& syncedIndex(const qv::abi::Args& args) {
  const auto held = qv::abi::heldAnalysis(args);
  qv::QueueIndex& index = qv::pageQueueIndex();
  index.sync(held.handle, *held.analysis, qv::pageWorkItems());
  return index;
}

}  // namespace

// args: {analysis, type?, payer?, status?, search?, offset?, count?}: the items
// of the kept analysis that pass the filters (see queueFilter), in the
// analysis's order: their count and recoverable sum, and `count` rows (100
// unless given) from `offset`, each with what its expansion shows.
QV_ENTRY(qv_queue_window) {
  qv::QueueIndex& index = syncedIndex(args);
  const qv::QueueFilter filter = queueFilter(args);
  const qv::QueueWindow window = index.window(filter, qv::abi::count(args, "offset", 0), qv::abi::count(args, "count", 100),
                                              qv::pageRedactor(), qv::pageRedactorGeneration());
  JsonWriter w;
  qv::writeJson(w, window);
  return w.take();
}

// args: {analysis}: makes the queue's search texts (through the page redactor)
// ahead of the first search; the page asks once an analysis or a redactor is new.
QV_ENTRY(qv_queue_prepare_search) {
  syncedIndex(args).prepareSearch(qv::pageRedactor(), qv::pageRedactorGeneration());
  return "null";
}

// args: {analysis}: the distinct payers of all items, sorted by character code.
QV_ENTRY(qv_queue_payers) {
  const qv::QueueIndex& index = syncedIndex(args);
  JsonWriter w;
  w.beginArray();
  for (const std::string_view payer : index.payers()) w.value(payer);
  w.endArray();
  return w.take();
}

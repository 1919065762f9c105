// Exports of the work items: the page hands the engine the active workspace's
// work items (a whole map, or one entry when one changes), and reads what
// depends on them over every item of the kept analysis.
#include "abi.h"
#include "page_views.h"
#include "view_args.h"
#include "../json/work_items_json.h"

using qv::JsonWriter;

namespace qv {

HeldWorkItems& pageWorkItems() {
  static HeldWorkItems items;
  return items;
}

}  // namespace qv

// args: {items: {<workItemKey>: WorkItem}}: replaces the engine's work items.
QV_ENTRY(qv_set_work_items) {
  if (!args.has("items")) throw qv::abi::ArgumentError("missing argument items");
  qv::pageWorkItems().replace(qv::readWorkItems(args.json()["items"], "items"));
  return "null";
}

// args: {key, item: WorkItem | null}: sets one entry, or removes it when item is null.
QV_ENTRY(qv_set_work_item) {
  std::string key = args.requiredString("key");
  std::optional<qv::WorkItem> item;
  if (args.has("item")) item = qv::readWorkItem(args.json()["item"], "item");
  qv::pageWorkItems().set(std::move(key), std::move(item));
  return "null";
}

// args: {analysis}: the open-item count, the reviewer totals and the items due
// soon over every item of the kept analysis, with the engine's work items.
QV_ENTRY(qv_work_summary) {
  const auto held = qv::abi::heldAnalysis(args);
  qv::QueueIndex& index = qv::pageQueueIndex();
  index.sync(held.handle, *held.analysis, qv::pageWorkItems());
  JsonWriter w;
  qv::writeJson(w, index.summary());
  return w.take();
}

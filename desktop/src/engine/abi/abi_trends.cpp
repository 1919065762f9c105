// Export of the trends view's live months over the kept analysis.
#include "../../analysis/helpers.h"
#include "../../ingest/dates.h"
#include "abi.h"
#include "page_views.h"
#include "../json/payments_json.h"
#include "store.h"
#include "view_args.h"

// args: {analysis, today?}: the payment months of the kept analysis's files and
// items, oldest first, with the work items' confirmed and recovered amounts.
// `today` (YYYY-MM-DD, the current UTC date unless given) places what has no date.
QV_ENTRY(qv_trend_months) {
  const auto held = qv::abi::heldAnalysis(args);
  qv::QueueIndex& index = qv::pageQueueIndex();
  index.sync(held.handle, *held.analysis, qv::pageWorkItems());
  const std::string today = args.has("today") ? args.string("today") : qv::todayIso();
  if (qv::CivilDate date; !qv::parseIsoDate(today, date))
    throw qv::abi::ArgumentError("argument today must be a date YYYY-MM-DD");
  const auto months = qv::liveTrendMonths(qv::engineStore().analysedRemits(held.handle), *held.analysis,
                                          [&](std::size_t item) { return index.work(item); }, today);
  qv::JsonWriter w;
  qv::writeJson(w, months);
  return w.take();
}

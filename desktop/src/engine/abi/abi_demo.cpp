// Export of the sample data generator.
#include "../../ingest/dates.h"
#include "../../ingest/demo_data.h"
#include "abi.h"
#include "../json/json_writer.h"

// args: {today}: an ISO date.
QV_ENTRY(qv_build_demo_files) {
  const std::string today = args.requiredString("today");
  qv::CivilDate date;
  if (!qv::parseIsoDate(today, date)) throw qv::abi::ArgumentError("today must be a YYYY-MM-DD date");
  const auto set = qv::buildDemoFiles(today);
  qv::JsonWriter w;
  w.beginObject().key("files").beginArray();
  for (const auto& f : set.files) w.beginObject().field("name", f.name).field("text", f.text).endObject();
  w.endArray().endObject();
  return w.take();
}

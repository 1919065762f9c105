// Exports of the code reference.
#include "abi.h"
#include "../json/codes_json.h"

using qv::JsonWriter;

// args: {code}. The CARC's entry, or null when the table lacks the code.
QV_ENTRY(qv_lookup_carc) {
  const auto* entry = qv::lookupCarc(args.requiredString("code"));
  JsonWriter w;
  if (entry) qv::writeJson(w, *entry);
  else w.null();
  return w.take();
}

// args: {code}. The RARC's entry, or null when the list lacks the code.
QV_ENTRY(qv_lookup_rarc) {
  const auto* entry = qv::lookupRarc(args.requiredString("code"));
  JsonWriter w;
  if (entry) qv::writeJson(w, *entry);
  else w.null();
  return w.take();
}

// The static tables and labels the views render from.
QV_ENTRY(qv_code_tables) {
  (void)args;
  JsonWriter w;
  w.reserve(256 * 1024);
  qv::writeCodeTables(w);
  return w.take();
}

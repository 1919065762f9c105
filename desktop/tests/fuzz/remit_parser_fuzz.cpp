// libFuzzer target: parse835 on any bytes, then every record read through its
// accessors and written as JSON, as the engine boundary does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/json/remit_json.h"
#include "ingest/remit_parser.h"

namespace {

void readAll(const qv::RemitFile& file) {
  const std::size_t segments = file.segments().size();
  for (const qv::Payment& p : file.payments) {
    if (p.segmentStart > p.segmentEnd || p.segmentEnd >= segments) std::abort();
    for (const qv::RemitClaim& c : p.claims) {
      if (c.segmentStart > c.segmentEnd || c.segmentEnd > p.segmentEnd) std::abort();
      (void)c.patient();
      (void)c.insured();
      (void)c.crossoverPayer();
      for (const qv::CasAdjustment& a : c.adjustments) (void)a.quantity();
      for (const qv::ServiceLine& l : c.serviceLines) {
        if (l.segmentStart < c.segmentStart || l.segmentEnd > c.segmentEnd) std::abort();
        (void)l.code();
        (void)l.originalCode();
        (void)l.controlNumber();
        for (const qv::CasAdjustment& a : l.adjustments)
          if (a.segmentIndex() < l.segmentStart || a.segmentIndex() > l.segmentEnd) std::abort();
      }
    }
  }
  qv::JsonWriter w;
  qv::writeJson(w, file, qv::RemitJsonForm::Whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    readAll(qv::parse835(std::move(text), "fuzz.835", {"r1", std::nullopt}));
  } catch (const qv::X12FatalError&) {
  }
  return 0;
}

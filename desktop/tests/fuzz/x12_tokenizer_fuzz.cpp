// libFuzzer target: tokenizeX12 on any bytes. Every kept segment must read back
// consistently whichever way its elements are reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ingest/x12_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const qv::TokenizedX12 t = qv::tokenizeX12(std::move(text));
    for (std::size_t i = 0; i < t.size(); ++i) {
      const qv::SegmentRef s = t.at(i);
      const std::size_t n = s.size();
      if (n == 0 || s.id().size() < 2 || s.id().size() > 3) std::abort();
      std::size_t seen = 0;
      s.forEachElement([&](std::size_t k, std::string_view e) {
        if (k != seen++ || e != s.element(k)) std::abort();
        (void)qv::elementAt(s, k);
      });
      if (seen != n || !s.element(n).empty()) std::abort();
      const std::string_view raw = s.raw();
      // The last element ends where the segment text ends (element 0 is the
      // upper-cased identifier, held apart from the text).
      const std::string_view last = s.element(n - 1);
      if (raw.empty() || (n > 1 && last.data() + last.size() != raw.data() + raw.size())) std::abort();
      (void)qv::splitCompositeTolerant(qv::elementAt(s, 1), t.delimiters);
    }
  } catch (const qv::X12FatalError&) {
  }
  return 0;
}

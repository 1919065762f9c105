// libFuzzer target: a fee-schedule CSV, every row it yields priced for a line
// of a Medicare and a commercial payer, and the Medicare price of its codes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analysis/pricing.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qv::FeeSchedule rows = qv::parseFeeScheduleCsv(qv::fuzz::textOf(data, size));
  qv::MpfsSettings mpfs = qv::defaultMpfsSettings;
  mpfs.enabled = true;
  for (const auto& row : rows) {
    if (row.allowedCents <= 0 || row.payerPattern.empty() || row.procedure.empty()) std::abort();
    const std::string_view modifiers[] = {row.modifier ? std::string_view(*row.modifier) : std::string_view("25")};
    for (const char* payer : {"MEDICARE PART B", "ACME HEALTH PLAN"})
      (void)qv::expectedAllowed(payer, "MB", row.procedure, modifiers, rows, mpfs, "2026-02-01");
    (void)qv::mpfsPrice(row.procedure, mpfs);
  }
  return 0;
}

// libFuzzer target: a bank statement (BAI2 or CSV, and either reader forced),
// its deposits matched to the payments of a small remittance, and the helpers
// that read dates, references and traces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "analysis/bank_matching.h"
#include "analysis/bank_statement.h"
#include "fuzz_input.h"
#include "ingest/remit_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const qv::RemitFile remit = qv::parse835(qv::fuzz::sampleRemit(), "sample.835", {"r1", std::nullopt});
  const std::string_view text = qv::fuzz::textOf(data, size);
  for (const auto& deposits : {qv::parseBankFile(text, "statement.csv"), qv::parseBai2(text, "statement.bai2"),
                               qv::parseBankCsv(text, "statement.csv")}) {
    for (const auto& d : deposits)
      if (d.amount <= 0) std::abort();  // only credits are deposits
    const auto result = qv::matchDeposits({&remit}, deposits);
    for (const auto& m : result.matches) {
      if (m.deposit && *m.deposit >= deposits.size()) std::abort();
      for (const std::size_t c : m.candidates)
        if (c >= deposits.size()) std::abort();
    }
  }
  const std::string_view line = text.substr(0, text.find('\n'));
  (void)qv::normalizeBankDate(line);
  (void)qv::normalizeRef(line);
  (void)qv::extractTrace(line);
  return 0;
}

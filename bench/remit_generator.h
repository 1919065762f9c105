// Generates a large, valid 835 remittance file for the benchmarks: several
// transactions of realistic claim loops (claim and line CAS, MIA/MOA, LQ, AMT,
// reversals, denials, PLB), every payment, claim and line balanced to the cent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::bench {

struct RemitGeneratorOptions {
  std::size_t claims = 40000;
  std::size_t transactions = 8;
  std::uint64_t rngSeed = 835;
};

std::string generateRemit(const RemitGeneratorOptions& options);

}  // namespace qv::bench

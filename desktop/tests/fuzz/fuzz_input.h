// What the fuzz targets share: splitting one input into the parts a target
// reads (a file and its options, several calls), and a small remittance that
// the targets which need parsed payments match against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::fuzz {

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The text before the first NUL byte and the text after it (empty without one).
inline std::pair<std::string_view, std::string_view> splitAtNul(std::string_view text) {
  const std::size_t at = text.find('\0');
  if (at == std::string_view::npos) return {text, {}};
  return {text.substr(0, at), text.substr(at + 1)};
}

// Pieces separated by `separator`.
inline std::vector<std::string_view> splitAll(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(separator, at);
    out.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return out;
    at = next + separator.size();
  }
}

// Two payments of two payees, with traces and dates a bank file can match.
inline const std::string& sampleRemit() {
  static const std::string text =
      "ISA*00*          *00*          *ZZ*PAYER*ZZ*PROVIDER*260101*1200*^*00501*000000001*0*P*:~"
      "GS*HP*PAYER*PROVIDER*20260101*1200*1*X*005010X221A1~"
      "ST*835*0001~BPR*I*150*C*ACH*CCP*01*999*DA*1*1234567890**01*999*DA*2*20260105~TRN*1*EFT123*1234567890~"
      "N1*PR*ACME HEALTH~N1*PE*CLINIC*XX*1234567893~REF*TJ*111222333~"
      "CLP*P1*1*200*150*10*12*ICN1~NM1*QC*1*DOE*JANE****MI*M1~DTM*232*20251201~"
      "SVC*HC:99213*200*150**1~DTM*472*20251201~CAS*CO*45*40~CAS*PR*1*10~AMT*B6*160~SE*15*0001~"
      "ST*835*0002~BPR*I*80*C*CHK************20260110~TRN*1*CHK555*1234567890~"
      "N1*PR*MEDICARE~N1*PE*OTHER*XX*1999999992~REF*TJ*444555666~"
      "CLP*P2*1*100*80**MB*ICN2~NM1*QC*1*ROE*RAY****MI*M2~SVC*HC:99214*100*80**1~DTM*472*20251202~"
      "CAS*CO*45*20~SE*11*0002~GE*2*1~IEA*1*000000001~";
  return text;
}

}  // namespace qv::fuzz

// Small 835 texts for the remittance tests.
#pragma once

#include <string>
#include <vector>

#include "ingest/records.h"
#include "ingest/remit_parser.h"

namespace qv::fixtures {

inline const std::string kIsa =
    "ISA*00*          *00*          *ZZ*PAYER          *ZZ*PAYEE          *240115*1200*^*00501*000000001*0*P*:~\n";

// One 835 transaction: ST, the given BPR, a payer and a payee, the body, and an
// SE that counts the segments right.
inline std::string tx(const std::vector<std::string>& body, const std::string& bpr = "BPR*I*0*C*NON************20240115",
                      const std::string& control = "0001", const std::string& payee = "N1*PE*CLINIC*XX*1234567893") {
  std::vector<std::string> segments{"ST*835*" + control + "*005010X221A1", bpr, "N1*PR*PAYER"};
  if (!payee.empty()) segments.push_back(payee);
  segments.insert(segments.end(), body.begin(), body.end());
  std::string out;
  for (const auto& s : segments) out += s + "~\n";
  out += "SE*" + std::to_string(segments.size() + 1) + "*" + control + "~\n";
  return out;
}

// An interchange around the given transactions.
inline std::string interchange(const std::string& transactions, const std::string& gs08 = "005010X221A1") {
  return kIsa + "GS*HP*PAYER*PAYEE*20240115*1200*1*X*" + gs08 + "~\n" + transactions + "GE*1*1~\nIEA*1*000000001~\n";
}

inline RemitFile parse(const std::string& text) { return parse835(text, "era.835", {"r1", std::nullopt}); }

inline std::vector<std::string> codes(const IssueList& issues) {
  std::vector<std::string> out;
  for (const auto& i : issues) out.push_back(i.code);
  return out;
}

}  // namespace qv::fixtures

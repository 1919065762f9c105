#include "analysis_inputs.h"

#include "remit_generator.h"

namespace qv::bench {

std::string generatedRemitText(std::size_t number, std::size_t claims) {
  // The generator numbers claims from 1 in every file; a practice's patient
  // control numbers are unique, so each file gets its own prefix.
  std::string text = generateRemit({claims, 1, 1000 + number});
  const std::string prefix = "CLP*F" + std::to_string(number) + "-";
  for (std::size_t at = text.find("CLP*"); at != std::string::npos; at = text.find("CLP*", at + prefix.size()))
    text.replace(at, 4, prefix);
  return text;
}

SubmissionFile submissionsFor(const RemitFile& remit, std::size_t fileNumber) {
  SubmissionFile file;
  file.id = "s" + std::to_string(fileNumber);
  file.name = file.id + ".837";
  file.kind = "837P";
  std::size_t n = 0;
  for (const Payment& payment : remit.payments)
    for (const RemitClaim& claim : payment.claims) {
      if (++n % 20 == 0 || claim.status() == "22") continue;
      SubmittedClaim s;
      s.id = file.id + ":c" + std::to_string(file.claims.size());
      s.source = "837P";
      s.pcn = n % 10 == 0 ? "X" + std::string(claim.pcn()) : std::string(claim.pcn());
      s.charge = claim.charge;
      const PersonName patient = claim.patient();
      s.patient.last = patient.last;
      s.patient.first = patient.first;
      s.payerName = payment.payer.name;
      s.submittedDate = "2024-01-02";
      for (const ServiceLine& line : claim.serviceLines) {
        const ProcedureCode code = line.code();
        SubmittedLine l;
        l.procedure = code.procedure;
        l.modifiers.assign(code.modifiers.begin(), code.modifiers.end());
        l.charge = line.charge;
        l.serviceDate = line.serviceDate.text();
        l.controlNumber = line.controlNumber();
        if (s.serviceDate.empty()) s.serviceDate = l.serviceDate;
        s.lines.push_back(std::move(l));
      }
      file.claims.push_back(std::move(s));
    }
  for (int extra = 0; extra < 5; ++extra) {
    SubmittedClaim s;
    s.id = file.id + ":c" + std::to_string(file.claims.size());
    s.pcn = "GHOST" + std::to_string(fileNumber) + "-" + std::to_string(extra);
    s.charge = 15000;
    s.serviceDate = "2024-06-01";
    file.claims.push_back(std::move(s));
  }
  return file;
}

AnalysisOptions benchOptions() {
  AnalysisOptions options;
  options.today = "2024-12-31";
  options.rules = effectiveDeadlineRules({{"blue", 90, 180}, {"health", 120, 365}});
  const char* codes[] = {"99213", "99214", "99203", "85025", "80053", "36415", "93000", "71046", "97110"};
  int id = 0;
  for (const char* code : codes) {
    options.feeSchedule.push_back({"fs-" + std::to_string(++id), "*", code, std::nullopt, 9000, std::nullopt});
    options.feeSchedule.push_back({"fs-" + std::to_string(++id), "AETNA", code, "25", 11000, std::nullopt});
  }
  options.mpfs = MpfsSettings{};
  options.mpfs->enabled = true;
  return options;
}

}  // namespace qv::bench

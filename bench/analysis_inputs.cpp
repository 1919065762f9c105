/*
 * Builds the benchmark inputs: each generated 835 text gets its own claim PCN prefix and is
 * parsed, then a submission file is built from the parsed claims. The options are fixed: date,
 * deadline rules, an 18-row fee schedule and Medicare pricing. Pointer lists are filled only after
 * both vectors are complete, so they stay valid while the vectors are not grown.
 */
#include "analysis_inputs.h"

#include <malloc.h>

#include <cstdlib>

#include "ingest/remit_parser.h"
#include "remit_generator.h"

namespace qv::bench {

namespace {

// Submitted claims mirroring the remittance claims: nine of ten are paired by
// their PCN, every twentieth remittance claim has none, and each file adds a few
// claims that no remittance answers.
SubmissionFile submissionsFor(const RemitFile& remit, std::size_t fileNumber) {
  SubmissionFile file;
  file.id = "s" + std::to_string(fileNumber);
  file.name = file.id + ".837";
  file.kind = "837P";
  std::size_t n = 0;
  for (const Payment& payment : remit.payments)
    for (const RemitClaim& claim : payment.claims) {
      // n counts claims from 1 across all payments; multiples of 20 and claims with status 22 get
      // no submitted claim.
      if (++n % 20 == 0 || claim.status() == "22") continue;
      SubmittedClaim s;
      s.id = file.id + ":c" + std::to_string(file.claims.size());
      s.source = "837P";
      // Only n = 10, 30, 50 and so on reach here with n % 10 == 0, so those get an X-prefixed PCN
      // that pairs with nothing.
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
        // The claim's service date is that of its first line.
        if (s.serviceDate.empty()) s.serviceDate = l.serviceDate;
        s.lines.push_back(std::move(l));
      }
      file.claims.push_back(std::move(s));
    }
  // Five claims with no lines per file, with PCNs such as GHOST3-0 for file 3, so they are unique
  // across files.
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
  // A fixed today keeps deadline results independent of the day the benchmark runs.
  options.today = "2024-12-31";
  options.rules = effectiveDeadlineRules({{"blue", 90, 180}, {"health", 120, 365}});
  const char* codes[] = {"99213", "99214", "99203", "85025", "80053", "36415", "93000", "71046", "97110"};
  int id = 0;
  for (const char* code : codes) {
    // Two rows per code, 18 in all: odd ids for any payer, even ids for AETNA with modifier 25.
    options.feeSchedule.push_back({"fs-" + std::to_string(++id), "*", code, std::nullopt, 9000, std::nullopt});
    options.feeSchedule.push_back({"fs-" + std::to_string(++id), "AETNA", code, "25", 11000, std::nullopt});
  }
  options.mpfs = MpfsSettings{};
  options.mpfs->enabled = true;
  return options;
}

}  // namespace

InputSize inputSizeFromArgs(int argc, char** argv) {
  InputSize size;
  if (argc > 1) size.files = std::strtoul(argv[1], nullptr, 10);
  if (argc > 2) size.claimsPerFile = std::strtoul(argv[2], nullptr, 10);
  return size;
}

void keepFreedMemory() {
  // No blocks are served by mmap and the heap is never trimmed, so freed memory is reused rather
  // than returned to the kernel.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
}

std::string analysisRemitText(std::size_t index, std::size_t claimsPerFile) {
  std::string text = generateRemit({claimsPerFile, 1, 1000 + index});
  const std::string prefix = "CLP*F" + std::to_string(index) + "-";
  // The search resumes past the inserted prefix, so it never matches the CLP* it just wrote; for
  // index 3, each CLP* becomes CLP*F3-.
  for (std::size_t at = text.find("CLP*"); at != std::string::npos; at = text.find("CLP*", at + prefix.size()))
    text.replace(at, 4, prefix);
  return text;
}

AnalysisInputs::AnalysisInputs(std::size_t files, std::size_t claimsPerFile) : options(benchOptions()) {
  remits.reserve(files);
  submissions.reserve(files);
  for (std::size_t i = 0; i < files; ++i) {
    remits.push_back(parse835(analysisRemitText(i, claimsPerFile), "era" + std::to_string(i) + ".835",
                              {"r" + std::to_string(i + 1), std::nullopt}));
    submissions.push_back(submissionsFor(remits.back(), i + 1));
  }
  for (const auto& f : remits) remitPointers.push_back(&f);
  for (const auto& f : submissions) submissionPointers.push_back(&f);
}

}  // namespace qv::bench

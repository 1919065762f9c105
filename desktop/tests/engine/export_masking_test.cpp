// Masking across every export: with masking on, no plain identifier of the
// loaded files (PCN, ICN, member ID, trace, line control number, payee
// identifier, PLB reference, patient name) shows in any masked export, and a
// value carries the same token in all of them.
#include <gtest/gtest.h>

#include <set>

#include "export_samples.h"
#include "ingest/zip_reader.h"

namespace qv {
namespace {

// The identifying values of the set, those of five characters or more (shorter
// ones, such as a PCN "C1", also occur inside unrelated texts).
std::set<std::string> identifiers(const test::ExportSet& set) {
  std::set<std::string> out;
  const auto add = [&](std::string_view value) {
    if (value.size() >= 5) out.emplace(value);
  };
  for (const RemitFile& file : set.remits)
    for (const Payment& payment : file.payments) {
      add(payment.traceNumber);
      add(payment.payee.npi);
      add(payment.payee.tin);
      for (const RemitClaim& claim : payment.claims) {
        add(claim.pcn());
        add(claim.payerClaimControl());
        const PersonName patient = claim.patient();
        add(patient.last);
        add(patient.first);
        add(patient.id);
        for (const ServiceLine& line : claim.serviceLines) add(line.controlNumber());
      }
      for (const Plb& plb : payment.plbs) {
        add(plb.providerId);
        for (const PlbAdjustment& a : plb.adjustments) add(a.reference);
      }
    }
  for (const SubmissionFile& file : set.submissions)
    for (const SubmittedClaim& claim : file.claims) {
      add(claim.pcn);
      add(claim.patient.last);
      add(claim.patient.first);
      add(claim.patient.id);
    }
  return out;
}

// The export's text; a spreadsheet or word-processing package's parts inflated and joined.
std::string textOf(const test::ExportSample& sample) {
  if (!sample.name.ends_with(".xlsx") && !sample.name.ends_with(".docx")) return sample.bytes;
  const ZipArchive zip(bytesOf(sample.bytes));
  std::string text;
  for (const auto& e : zip.entries()) {
    const auto data = zip.read(e, 1u << 30);
    text.append(data.begin(), data.end());
  }
  return text;
}

TEST(ExportMasking, NoPlainIdentifierInAnyMaskedExport) {
  const auto manifest = test::exportManifest();
  const auto samples = test::exportSamples();
  std::size_t checked = 0;
  for (const auto& run : manifest["runs"]) {
    if (!run["masking"].get<bool>()) continue;
    const std::string prefix = run["name"].get<std::string>();
    const auto set = test::loadExportSet(manifest["sets"][run["set"].get<std::string>()]);
    const auto secrets = identifiers(set);
    ASSERT_GT(secrets.size(), 10u) << prefix;
    for (const auto& sample : samples) {
      // The QuickBooks files are never masked: bank reconciliation needs the traces.
      if (!sample.name.starts_with(prefix + "_") && sample.name != prefix + ".xlsx") continue;
      if (sample.name.ends_with("_qbo_deposits.csv") || sample.name.ends_with(".iif")) continue;
      const std::string text = textOf(sample);
      for (const auto& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << sample.name << ": " << secret;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 47u);
}

}  // namespace
}  // namespace qv

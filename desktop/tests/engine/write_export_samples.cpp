// Writes every export of the sample data and of the export fixtures into the
// folder named on the command line, for the checks with the programs that open
// them (tests/exports/check_exports.py). With a second argument, also writes
// there, per set, the identifying values of its loaded files (JSON), which the
// masked documents must not show.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "export_samples.h"

namespace {

// PCNs, payer claim numbers, member IDs, traces, patient names, tax IDs and
// takeback references of the set's files, and the workspace's tax ID.
nlohmann::json identifiers(const qv::test::ExportSet& set, const std::string& workspaceTin) {
  std::set<std::string> values{workspaceTin};
  const auto add = [&](std::string_view value) {
    if (!value.empty()) values.emplace(value);
  };
  for (const auto& file : set.remits) {
    for (const auto& payment : file.payments) {
      add(payment.traceNumber);
      add(payment.payee.tin);
      for (const auto& plb : payment.plbs)
        for (const auto& adjustment : plb.adjustments) add(adjustment.reference);
      for (const auto& claim : payment.claims) {
        add(claim.pcn());
        add(claim.payerClaimControl());
        const qv::PersonName patient = claim.patient();
        add(patient.last);
        add(patient.first);
        add(patient.id);
      }
    }
  }
  for (const auto& file : set.submissions) {
    for (const auto& claim : file.claims) {
      add(claim.pcn);
      add(claim.patient.last);
      add(claim.patient.first);
      add(claim.patient.id);
      add(claim.billingTin);
    }
  }
  return nlohmann::json(std::vector<std::string>(values.begin(), values.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: write_export_samples <folder> [identifiers.json]\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  for (const auto& sample : qv::test::exportSamples()) {
    std::ofstream out(dir / sample.name, std::ios::binary);
    out << sample.bytes;
    if (!out) {
      std::cerr << "cannot write " << (dir / sample.name) << "\n";
      return 1;
    }
  }
  if (argc == 3) {
    const nlohmann::json manifest = qv::test::exportManifest();
    nlohmann::json bySet = nlohmann::json::object();
    for (const auto& [name, set] : manifest["sets"].items())
      bySet[name] = identifiers(qv::test::loadExportSet(set), manifest["workspace"]["tin"].get<std::string>());
    std::ofstream(argv[2], std::ios::binary) << bySet.dump(1) << "\n";
  }
  return 0;
}

// Writes every export of the sample data and of the export fixtures into the
// folder named on the command line, for the checks with the programs that open
// them (tests/exports/check_exports.py). With a second argument, also writes
// there, per set, the identifying values of its loaded files (JSON), which the
// masked documents must not show. With a third, the folder of the real-world
// sample corpus: its files are read as the page reads a batch, analysed
// together, and every export is written masked under the name corpus_masked.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "export_samples.h"
#include "ingest/parse_batch.h"

namespace {

// PCNs, payer claim numbers, member IDs, traces, patient names, tax IDs and
// takeback references of the set's files, and the workspace's tax ID.
// With `corpus`, short values and those of one character repeated are left out:
// the real-world files hold identifiers such as PR or XXXXX (de-identified),
// which also stand there as codes, names and quantities.
nlohmann::json identifiers(const std::vector<const qv::RemitFile*>& remits,
                           const std::vector<const qv::SubmissionFile*>& submissions, const std::string& workspaceTin,
                           bool corpus = false) {
  std::set<std::string> values{workspaceTin};
  const auto add = [&](std::string_view value) {
    if (value.empty()) return;
    if (corpus && (value.size() < 5 || value.find_first_not_of(value.front()) == std::string_view::npos)) return;
    values.emplace(value);
  };
  for (const qv::RemitFile* file : remits) {
    for (const auto& payment : file->payments) {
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
  for (const qv::SubmissionFile* file : submissions) {
    for (const auto& claim : file->claims) {
      add(claim.pcn);
      add(claim.patient.last);
      add(claim.patient.first);
      add(claim.patient.id);
      add(claim.billingTin);
    }
  }
  return nlohmann::json(std::vector<std::string>(values.begin(), values.end()));
}

// The corpus read as the page reads one batch of dropped files (decoded and
// sniffed), its files taken in name order.
struct Corpus {
  std::vector<qv::ParseEntry> entries;
  std::vector<const qv::RemitFile*> remits;
  std::vector<const qv::SubmissionFile*> submissions;
  std::vector<const qv::AckFile*> acks;
};

Corpus readCorpus(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() != ".md" && e.path().extension() != ".tsv") paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> bytes;
  for (const auto& path : paths) bytes.push_back(qv::test::readFileBytes(path));
  std::vector<qv::ParseInputFile> files;
  for (std::size_t i = 0; i < paths.size(); ++i)
    files.push_back({std::filesystem::relative(paths[i], folder).generic_string(), qv::bytesOf(bytes[i])});
  Corpus corpus;
  corpus.entries = qv::ParseBatch().parseFiles(files);
  for (const auto& e : corpus.entries) {
    if (e.remit) corpus.remits.push_back(e.remit.get());
    if (e.submission) corpus.submissions.push_back(e.submission.get());
    if (e.ack) corpus.acks.push_back(e.ack.get());
  }
  return corpus;
}

// Every export of the corpus, masked: analysed on a day on which some of its
// deadlines are still open, a letter for the first item of each type and the
// extract of each remittance file's first claim.
std::vector<qv::test::ExportSample> corpusSamples(const Corpus& corpus, const nlohmann::json& manifest) {
  qv::PhiRedactor redactor(true);
  redactor.seed(corpus.remits, corpus.submissions);
  qv::AnalysisOptions options;
  options.today = "2011-06-01";
  options.acks = corpus.acks;
  const qv::Analysis analysis = qv::analyze(corpus.remits, corpus.submissions, options);
  nlohmann::json set = {{"letterItems", nlohmann::json::array()}, {"eobClaims", nlohmann::json::array()}};
  std::set<qv::RecoveryItemType> types;
  for (const auto& item : analysis.items)
    if (types.insert(item.type).second) set["letterItems"].push_back(std::string(item.id));
  for (const qv::RemitFile* file : corpus.remits)
    if (!file->payments.empty() && !file->payments[0].claims.empty())
      set["eobClaims"].push_back(file->payments[0].id + ":c0");
  std::vector<qv::test::ExportSample> out;
  const nlohmann::json kinds = {"workbook", "lines", "layouts", "deadlines", "quickbooks", "report", "letters", "eobs"};
  qv::test::addExports(out, "corpus_masked", kinds, manifest, set, corpus.remits, analysis, redactor);
  return out;
}

bool write(const std::filesystem::path& dir, const std::vector<qv::test::ExportSample>& samples) {
  for (const auto& sample : samples) {
    std::ofstream out(dir / sample.name, std::ios::binary);
    out << sample.bytes;
    if (!out) {
      std::cerr << "cannot write " << (dir / sample.name) << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::cerr << "usage: write_export_samples <folder> [identifiers.json [corpus folder]]\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  if (!write(dir, qv::test::exportSamples())) return 1;
  if (argc == 2) return 0;
  const nlohmann::json manifest = qv::test::exportManifest();
  const std::string workspaceTin = manifest["workspace"]["tin"].get<std::string>();
  nlohmann::json bySet = nlohmann::json::object();
  for (const auto& [name, set] : manifest["sets"].items()) {
    const qv::test::ExportSet loaded = qv::test::loadExportSet(set);
    bySet[name] = identifiers(loaded.remitPointers(), loaded.submissionPointers(), workspaceTin);
  }
  if (argc == 4) {
    const Corpus corpus = readCorpus(argv[3]);
    if (!write(dir, corpusSamples(corpus, manifest))) return 1;
    bySet["corpus"] = identifiers(corpus.remits, corpus.submissions, workspaceTin, true);
  }
  std::ofstream(argv[2], std::ios::binary) << bySet.dump(1) << "\n";
  return 0;
}

// The native writer of the service-line CSV over the files the page benchmarks
// load (a folder of 835 files, analysed with the default options as a new
// workspace has them, no submitted claims): the reference for the page's
// "CSV", which should save it within twice this time.
//
//   csv_bench <folder of .835 files> [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "analysis/phi_redactor.h"
#include "exports/service_lines_csv.h"
#include "ingest/remit_parser.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: csv_bench <folder of .835 files> [rounds]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.path().extension() == ".835") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<qv::RemitFile> files;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::ifstream in(paths[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    files.push_back(qv::parse835(text.str(), paths[i].filename().string(), {.fileId = "r" + std::to_string(i + 1), .size = std::nullopt}));
  }
  std::vector<const qv::RemitFile*> remits;
  for (const auto& file : files) remits.push_back(&file);
  const qv::Analysis analysis = qv::analyze(remits, {}, qv::AnalysisOptions{});
  qv::PhiRedactor redactor(false);
  std::vector<double> ms;
  std::size_t bytes = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    bytes = qv::exportServiceLinesCsv(remits, analysis, redactor).size();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  double load = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  std::printf("native service-line CSV: %.0f ms best, %.0f ms median (%d rounds, load %.1f), %.1f MB, %zu files\n",
              ms.front(), ms[ms.size() / 2], rounds, load, static_cast<double>(bytes) / 1e6, files.size());
  return 0;
}

// Writes every export of the sample data and of the export fixtures into the
// folder named on the command line, for the checks with the programs that open
// them (tests/exports/check_exports.py).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "export_samples.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_export_samples <folder>\n";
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
  return 0;
}

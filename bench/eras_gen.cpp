// Writes a month of a large practice's remittances into a folder: eras_gen
// <folder> [files] [claims per file]: the analysis benchmarks' generated 835
// files, whose patient control numbers never repeat across files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis_inputs.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: eras_gen <folder> [files] [claims per file]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::size_t files = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 500;
  const std::size_t claims = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 200;
  std::filesystem::create_directories(folder);
  for (std::size_t i = 0; i < files; ++i) {
    const std::string text = qv::bench::analysisRemitText(i, claims);
    char name[32];
    std::snprintf(name, sizeof name, "era%03zu.835", i);
    std::ofstream out(folder / name, std::ios::binary);
    out << text;
    if (!out) return 1;
  }
  return 0;
}

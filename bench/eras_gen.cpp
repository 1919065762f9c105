// Writes a month of a large practice's remittances into a folder: eras_gen
// <folder> [files] [claims per file]. Each file is a generated 835 whose
// patient control numbers carry the file's own prefix, so no claim repeats.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "remit_generator.h"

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
    std::string text = qv::bench::generateRemit({claims, 1, 1000 + i});
    const std::string prefix = "CLP*F" + std::to_string(i) + "-";
    for (std::size_t at = text.find("CLP*"); at != std::string::npos; at = text.find("CLP*", at + prefix.size()))
      text.replace(at, 4, prefix);
    char name[32];
    std::snprintf(name, sizeof name, "era%03zu.835", i);
    std::ofstream out(folder / name, std::ios::binary);
    out << text;
    if (!out) return 1;
  }
  return 0;
}

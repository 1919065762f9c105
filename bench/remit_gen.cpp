// Writes a generated 835 to a file: remit_gen <path> [claims].
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "remit_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: remit_gen <path> [claims]\n");
    return 2;
  }
  qv::bench::RemitGeneratorOptions options;
  // Without a claim count, the generator's default is used.
  if (argc > 2) options.claims = std::strtoul(argv[2], nullptr, 10);
  const std::string text = qv::bench::generateRemit(options);
  std::ofstream out(argv[1], std::ios::binary);
  out << text;
  // Returns 1 when the file could not be opened or written.
  return out ? 0 : 1;
}

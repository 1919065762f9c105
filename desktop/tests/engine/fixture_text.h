// Small helpers for the engine tests: X12 text from segment lists, files on disk.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace qv::test {

// Segments joined with "~" and a line feed.
inline std::string x12(std::initializer_list<std::string> segments) {
  std::string out;
  for (const auto& s : segments) out += s + "~\n";
  return out;
}

inline std::string readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The shared sample corpus (QV_CORPUS_DIR in the environment, else the
// build's), or an empty path when this checkout has none.
inline std::filesystem::path corpusDir() {
  std::filesystem::path dir;
  if (const char* env = std::getenv("QV_CORPUS_DIR"); env && *env) dir = env;
#ifdef QV_CORPUS_DIR
  else dir = QV_CORPUS_DIR;
#endif
  return std::filesystem::is_directory(dir) ? dir : std::filesystem::path();
}

}  // namespace qv::test

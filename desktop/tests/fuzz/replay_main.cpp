// Runs a fuzz target's function over saved inputs (files, and folders read
// recursively, in name order) without libFuzzer: the regression pass of the
// tests. A crash or a sanitizer report fails the run.
//   replay <file or folder>...
//   replay --corpus <folder>   the real-world sample corpus: QV_CORPUS_DIR when
//                              set, else the folder given; exits 77 (skipped)
//                              when it is not there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 2 && arguments[0] == "--corpus") {
    if (const char* env = std::getenv("QV_CORPUS_DIR"); env && *env) arguments[1] = env;
    if (!std::filesystem::is_directory(arguments[1])) {
      std::printf("skipped: sample corpus not found at %s (set QV_CORPUS_DIR)\n", arguments[1].c_str());
      return 77;
    }
    arguments.erase(arguments.begin());
  }
  std::vector<std::filesystem::path> inputs;
  for (const std::string& argument : arguments) {
    const std::filesystem::path path(argument);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else if (std::filesystem::is_regular_file(path)) {
      inputs.push_back(path);
    } else {
      std::fprintf(stderr, "no such input: %s\n", argument.c_str());
      return 2;
    }
  }
  std::sort(inputs.begin(), inputs.end());
  for (const auto& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("replayed %zu inputs\n", inputs.size());
  return inputs.empty() ? 1 : 0;
}

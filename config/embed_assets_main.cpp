// Build tool: qv_embed_assets <front-end build folder> <policy JSON> <output folder>
// Writes embedded_assets.bin (the compressed files) and embedded_assets.cpp
// (the table, the script hashes and the policy) into the output folder.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "asset_embedding.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: qv_embed_assets <front-end build folder> <policy JSON> <output folder>\n";
    return 2;
  }
  try {
    namespace fs = std::filesystem;
    const fs::path output = argv[3];
    fs::create_directories(output);
    std::ifstream policyFile(argv[2], std::ios::binary);
    if (!policyFile) throw std::runtime_error(std::string("cannot read ") + argv[2]);
    std::ostringstream policyText;
    policyText << policyFile.rdbuf();
    const qv::config::PolicyDirectives policy = qv::config::parsePolicyDirectives(policyText.str());

    const qv::config::EmbeddedBundle bundle = qv::config::embedDirectory(argv[1]);
    const fs::path blob = fs::absolute(output / "embedded_assets.bin");
    writeFile(blob, bundle.blob);
    writeFile(output / "embedded_assets.cpp", qv::config::generatedSource(bundle, policy, blob));
  } catch (const std::exception& error) {
    std::cerr << "qv_embed_assets: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

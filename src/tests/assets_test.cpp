/*
 * Tests the asset-embedding code: CSP hash sources, extraction of inline script bodies, a folder's
 * round trip through embedDirectory into an AssetTable, the rejection of a damaged blob, and a
 * Content-Security-Policy header built from JSON directives. The last test compares the table
 * compiled into the executable with the front-end build folder byte for byte. It also checks that
 * its page's script-src lists the hashes of exactly the scripts served.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "asset_embedding.h"
#include "embedded.h"
#include "script_hash.h"
#include "temp_dir.h"

namespace qv::config {
namespace {

using qv::shell::testing::TempDir;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The script-src directive of a policy header.
std::string scriptSrc(const std::string& header) {
  const std::size_t start = header.find("script-src ");
  // The directive runs to the next semicolon, or to the end of the header; for "a; script-src x y;
  // b" it returns "script-src x y".
  const std::size_t end = header.find(';', start);
  return header.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(CspHashSource, IsTheBase64OfTheSha256Digest) {
  EXPECT_EQ(cspHashSource(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(cspHashSource("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // 53 is the 44 base64 characters of a 32-byte digest, plus the 8 of "'sha256-" and the closing
  // quote.
  EXPECT_EQ(cspHashSource("x").size(), 53u);
}

TEST(InlineScripts, TakesBodiesOfScriptsWithoutSrc) {
  // The cases cover several rules. Tag names match in any case, a src attribute excludes a script
  // but data-src does not, empty bodies are dropped, commented-out scripts and other tag names are
  // skipped, and a '>' inside a quoted attribute value does not end the tag.
  const struct {
    const char* html;
    std::vector<std::string> scripts;
  } cases[] = {
      {"<script>\n  a();\n</script>", {"\n  a();\n"}},
      {"<SCRIPT type=\"module\">b()</SCRIPT >", {"b()"}},
      {"<script type=\"module\" crossorigin src=\"./x.js\"></script>", {}},
      {"<script data-src=\"x\">c()</script>", {"c()"}},
      {"<script src='x.js'>ignored</script><script>d()</script>", {"d()"}},
      {"<script></script>", {}},
      {"<!-- <script>e()</script> --><scripts>f</scripts>", {}},
      {"<script title=\"a>b\">g()</script>", {"g()"}},
  };
  for (const auto& c : cases) EXPECT_EQ(inlineScripts(c.html), c.scripts) << c.html;
}

TEST(AssetTable, RoundTripsEveryFileOfAFolder) {
  TempDir dist;
  const std::string page = "<!doctype html><script>\n  boot();\n</script><script src=\"./assets/app.js\"></script>";
  const std::string script = "console.log('app');\n";
  const std::string worker = "self.onmessage = () => {};";
  std::string image(3000, '\0');
  // Deterministic binary bytes, zeros included, so the round trip is tested on more than text.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7919 % 251);
  dist.write("index.html", page);
  dist.write("assets/app.js", script);
  dist.write("assets/worker.js", worker);
  dist.write("assets/style.css", "body{}");
  dist.write("picture.png", image);
  dist.write("empty.txt", "");

  const EmbeddedBundle bundle = embedDirectory(dist.path());
  const AssetTable table = bundle.table();
  EXPECT_EQ(table.entries().size(), 6u);
  EXPECT_EQ(table.get("/index.html"), page);
  EXPECT_EQ(table.get("/assets/app.js"), script);
  EXPECT_EQ(table.get("/picture.png"), image);
  EXPECT_EQ(table.get("/empty.txt"), "");
  EXPECT_EQ(table.get("/missing.js"), std::nullopt);
  EXPECT_EQ(table.get("index.html"), std::nullopt);
  // Every entry's stored form differs from its content, even the empty file's.
  for (const AssetEntry& entry : table.entries()) EXPECT_NE(table.stored(entry), *table.get(entry.path));

  // For the page, the hashes of the .js files come first in path order (app.js before worker.js),
  // then the page's own inline script. Any other path gets only the .js hashes, and the stylesheet
  // never counts.
  EXPECT_EQ(table.scriptHashes("/index.html"),
            (std::vector<std::string>{cspHashSource(script), cspHashSource(worker), cspHashSource("\n  boot();\n")}));
  EXPECT_EQ(table.scriptHashes("/other.html"), (std::vector<std::string>{cspHashSource(script), cspHashSource(worker)}));
}

TEST(AssetTable, ADamagedStreamIsAnErrorNotWrongBytes) {
  TempDir dist;
  dist.write("index.html", std::string(500, 'a'));
  EmbeddedBundle bundle = embedDirectory(dist.path());
  // Flipping one byte in the middle of the blob must make get throw instead of returning other
  // bytes.
  bundle.blob[bundle.blob.size() / 2] ^= 0x55;
  EXPECT_THROW(bundle.table().get("/index.html"), std::runtime_error);
}

TEST(ContentSecurityPolicy, AppendsThePageHashesToScriptSrc) {
  const PolicyDirectives directives =
      parsePolicyDirectives(R"({"default-src":"'self'","script-src":"'self' 'wasm-unsafe-eval'","frame-src":"'none'"})");
  EXPECT_EQ(contentSecurityPolicy(directives, {"'sha256-a'", "'sha256-b'"}),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-a' 'sha256-b'; frame-src 'none'");
  // A directive value that is not a string, or JSON that is not an object, is rejected.
  EXPECT_THROW(parsePolicyDirectives(R"({"default-src":1})"), std::runtime_error);
  EXPECT_THROW(parsePolicyDirectives("[]"), std::runtime_error);
}

// The table compiled into the executable holds desktop/dist as built, and the
// policy of its page lists the hashes of exactly the scripts it serves.
TEST(EmbeddedAssets, ServeTheFrontEndBuildWithMatchingHashes) {
  const std::filesystem::path dist = QV_DIST_DIR;
  const AssetTable& table = embeddedAssets();
  std::size_t files = 0;
  // The scripts' hashes by path: the policy lists them in path order.
  std::map<std::string, std::string> servedScriptHashes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string key = "/" + std::filesystem::relative(entry.path(), dist).generic_string();
    const std::optional<std::string> served = table.get(key);
    ASSERT_TRUE(served) << key;
    EXPECT_EQ(*served, readFile(entry.path())) << key;
    // The map keeps the scripts sorted by path, the order in which scriptHashes lists them.
    if (key.ends_with(".js")) servedScriptHashes.emplace(key, cspHashSource(*served));
  }
  // Equal counts mean the table serves nothing beyond the files of the folder.
  EXPECT_EQ(table.entries().size(), files);

  const std::string page = *table.get("/index.html");
  const std::string header = contentSecurityPolicy(embeddedPolicy(), table.scriptHashes("/index.html"));
  const std::string sources = scriptSrc(header);
  // rfind with position 0 only matches at the start, so this is a prefix test.
  EXPECT_EQ(sources.rfind("script-src 'self' 'wasm-unsafe-eval' 'sha256-", 0), 0u) << sources;
  std::vector<std::string> expected;
  for (const auto& [key, hash] : servedScriptHashes) expected.push_back(hash);
  for (const std::string& script : inlineScripts(page)) expected.push_back(cspHashSource(script));
  std::string expectedSources = "script-src 'self' 'wasm-unsafe-eval'";
  for (const std::string& hash : expected) expectedSources += " " + hash;
  EXPECT_EQ(sources, expectedSources);
  EXPECT_EQ(header.find("connect-src ipc: ipc://localhost"), header.find("connect-src"));
  // The first "unsafe-eval'" must be the tail of "wasm-unsafe-eval'", 5 bytes in (the length of
  // "wasm-"), so no bare one comes before it.
  EXPECT_EQ(header.find("unsafe-eval'"), header.find("wasm-unsafe-eval'") + 5);
}

}  // namespace
}  // namespace qv::config

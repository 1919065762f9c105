#include "asset_embedding.h"

#include <brotli/encode.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "script_hash.h"

namespace qv::config {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - std::min(at, text.size()) < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (startsWithNoCase(text, i, needle)) return i;
  }
  return std::string_view::npos;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Reads the attributes of a start tag from just after its name to its ">".
// Returns the position after ">" and whether a src attribute is present.
std::pair<std::size_t, bool> readStartTag(std::string_view html, std::size_t pos) {
  bool hasSrc = false;
  while (pos < html.size()) {
    while (pos < html.size() && (isSpace(html[pos]) || html[pos] == '/')) ++pos;
    if (pos >= html.size()) break;
    if (html[pos] == '>') return {pos + 1, hasSrc};
    std::string name;
    while (pos < html.size() && !isSpace(html[pos]) && html[pos] != '=' && html[pos] != '>' && html[pos] != '/') {
      name.push_back(lower(html[pos++]));
    }
    while (pos < html.size() && isSpace(html[pos])) ++pos;
    if (pos < html.size() && html[pos] == '=') {
      ++pos;
      while (pos < html.size() && isSpace(html[pos])) ++pos;
      if (pos < html.size() && (html[pos] == '"' || html[pos] == '\'')) {
        const char quote = html[pos++];
        const std::size_t end = html.find(quote, pos);
        pos = end == std::string_view::npos ? html.size() : end + 1;
      } else {
        while (pos < html.size() && !isSpace(html[pos]) && html[pos] != '>') ++pos;
      }
    }
    if (name == "src") hasSrc = true;
  }
  return {html.size(), hasSrc};
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string brotliCompress(std::string_view bytes, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  if (out.empty() || !BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                            reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                                            reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string cppLiteral(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The blob's path inside the assembler string of the generated source.
std::string assemblerString(std::string_view path) {
  for (const char c : path) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
      throw std::runtime_error("the build folder's path holds a character the assembler cannot take");
    }
  }
  return "\\\"" + std::string(path) + "\\\"";
}

}  // namespace

std::vector<std::string> inlineScripts(std::string_view html) {
  std::vector<std::string> scripts;
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    if (html.compare(pos, 4, "<!--") == 0) {
      const std::size_t end = html.find("-->", pos + 4);
      if (end == std::string_view::npos) break;
      pos = end + 3;
      continue;
    }
    const bool scriptTag = startsWithNoCase(html, pos, "<script") &&
                           (pos + 7 >= html.size() || isSpace(html[pos + 7]) || html[pos + 7] == '>' ||
                            html[pos + 7] == '/');
    if (!scriptTag) {
      ++pos;
      continue;
    }
    const auto [bodyStart, hasSrc] = readStartTag(html, pos + 7);
    const std::size_t close = findNoCase(html, "</script", bodyStart);
    const std::size_t bodyEnd = close == std::string_view::npos ? html.size() : close;
    if (!hasSrc && bodyEnd > bodyStart) scripts.emplace_back(html.substr(bodyStart, bodyEnd - bodyStart));
    pos = bodyEnd;
  }
  return scripts;
}

EmbeddedBundle embedDirectory(const std::filesystem::path& root, int quality) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, fs::path>> files;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink)) {
    if (!entry.is_regular_file()) continue;
    files.emplace_back("/" + fs::relative(entry.path(), root).generic_string(), entry.path());
  }
  if (files.empty()) throw std::runtime_error("no files to embed in " + root.string());
  std::sort(files.begin(), files.end());

  EmbeddedBundle bundle;
  for (const auto& [key, path] : files) {
    const std::string bytes = readFile(path);
    const std::string stored = brotliCompress(bytes, quality);
    bundle.entries.push_back(AssetEntry{key, bundle.blob.size(), stored.size(), bytes.size()});
    bundle.blob += stored;
    if (endsWith(key, ".js")) bundle.fileScriptHashes.push_back(cspHashSource(bytes));
    if (isHtmlPage(key)) {
      std::vector<std::string> hashes;
      for (const std::string& script : inlineScripts(bytes)) hashes.push_back(cspHashSource(script));
      bundle.inlineScriptHashes.emplace_back(key, std::move(hashes));
    }
  }
  return bundle;
}

std::string generatedSource(const EmbeddedBundle& bundle, const PolicyDirectives& policy,
                            const std::filesystem::path& blobPath) {
  std::ostringstream out;
  out << "// Generated by qv_embed_assets at build time; do not edit.\n"
      << "#include \"embedded.h\"\n\n"
      << "__asm__(\".section .rodata\\n\"\n"
      << "        \".balign 16\\n\"\n"
      << "        \".globl qv_embedded_assets_blob\\n\"\n"
      << "        \".hidden qv_embedded_assets_blob\\n\"\n"
      << "        \"qv_embedded_assets_blob:\\n\"\n"
      << "        \".incbin " << assemblerString(blobPath.string()) << "\\n\"\n"
      << "        \".byte 0\\n\"\n"
      << "        \".previous\\n\");\n\n"
      << "extern \"C\" const char qv_embedded_assets_blob[];\n\n"
      << "namespace qv::config {\n\n"
      << "const AssetTable& embeddedAssets() {\n"
      << "  static const AssetTable table(\n"
      << "      std::string_view(qv_embedded_assets_blob, " << bundle.blob.size() << "),\n"
      << "      {\n";
  for (const AssetEntry& entry : bundle.entries) {
    out << "          {" << cppLiteral(entry.path) << ", " << entry.offset << ", " << entry.storedSize << ", "
        << entry.size << "},\n";
  }
  out << "      },\n      {\n";
  for (const std::string& hash : bundle.fileScriptHashes) out << "          " << cppLiteral(hash) << ",\n";
  out << "      },\n      {\n";
  for (const auto& [page, hashes] : bundle.inlineScriptHashes) {
    out << "          {" << cppLiteral(page) << ", {";
    for (std::size_t i = 0; i < hashes.size(); ++i) out << (i ? ", " : "") << cppLiteral(hashes[i]);
    out << "}},\n";
  }
  out << "      });\n  return table;\n}\n\n"
      << "const PolicyDirectives& embeddedPolicy() {\n"
      << "  static const PolicyDirectives directives{\n";
  for (const auto& [directive, sources] : policy) {
    out << "      {" << cppLiteral(directive) << ", " << cppLiteral(sources) << "},\n";
  }
  out << "  };\n  return directives;\n}\n\n}  // namespace qv::config\n";
  return out.str();
}

}  // namespace qv::config

#include "parse_batch.h"

#include <new>
#include <unordered_map>

#include "ack_parser.h"
#include "csv_import.h"
#include "js_compat.h"
#include "remit_parser.h"
#include "submission_parser.h"
#include "x12_tokenizer.h"
#include "zip_reader.h"

namespace qv {

namespace {

// One file after zip expansion: its display name and bytes (owned when
// inflated), or why an archive's entry could not be read (it then becomes that
// entry's error entry, in its place).
struct ExpandedFile {
  std::string name;
  std::vector<std::uint8_t> owned;
  ByteView bytes;
  std::string damage;
};

bool isZip(std::string_view name, ByteView bytes) {
  const std::string lower = jsToLower(name);
  const bool zipName = lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".zip") == 0;
  return zipName || (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K');
}

std::string megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// How many opening lines of a text without a delimiter on its first line are
// read to look for a header below its title: the rows searched, with room for
// blank lines and line breaks inside quoted fields.
constexpr std::size_t kTitledCsvLines = 3 * kHeaderSearchLines;

// The text up to the end of its first `count` lines.
std::string_view openingLines(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
    const std::size_t lf = text.find('\n', pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return text.substr(0, pos);
}

// The most bytes one byte of a deflate stream can expand to (a 258-byte match
// in two bits).
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Expands the batch: zip archives become their entries (folders, resource forks
// and empty entries left out), other files pass unchanged. Only the first
// kMaxParseFiles are kept; the rest are only counted, from the archives'
// directories, never inflated.
class Expansion {
 public:
  explicit Expansion(ZipLimits limits) : limits_(limits) {}

  std::vector<ExpandedFile> files;
  std::vector<ParseEntry> errors;
  std::size_t overflow = 0;

  void add(const ParseInputFile& input) {
    if (!isZip(input.name, input.bytes)) {
      if (files.size() < kMaxParseFiles) files.push_back({input.name, {}, input.bytes, {}});
      else ++overflow;
      return;
    }
    const std::size_t filesBefore = files.size(), overflowBefore = overflow, inflatedBefore = inflated_;
    try {
      expandZip(input);
    } catch (const ZipError& e) {
      refuse(input.name, e.what(), filesBefore, overflowBefore, inflatedBefore);
    } catch (const std::bad_alloc&) {
      refuse(input.name, "not enough memory to expand it", filesBefore, overflowBefore, inflatedBefore);
    }
  }

 private:
  // Nothing of a refused archive is parsed: its files are taken back out.
  void refuse(const std::string& name, std::string_view reason, std::size_t filesBefore, std::size_t overflowBefore,
              std::size_t inflatedBefore) {
    files.resize(filesBefore);
    overflow = overflowBefore;
    inflated_ = inflatedBefore;
    errors.push_back(errorParseEntry(name, "Could not open zip: " + std::string(reason)));
  }

  void expandZip(const ParseInputFile& input) {
    const ZipArchive zip(input.bytes);
    // An entry name that occurs twice keeps its first place and its later content.
    std::vector<const ZipEntryInfo*> slots;
    std::unordered_map<std::string_view, std::size_t> slotOf;
    for (const auto& entry : zip.entries()) {
      const auto [it, added] = slotOf.try_emplace(entry.name, slots.size());
      if (added) slots.push_back(&entry);
      else slots[it->second] = &entry;
    }
    checkDeclaredSizes(slots);
    for (const ZipEntryInfo* entry : slots) {
      if (!isFileEntry(*entry)) continue;
      if (files.size() >= kMaxParseFiles) {
        ++overflow;
        continue;
      }
      const std::string baseName = baseNameOf(*entry);
      if (entry->uncompressedSize > limits_.entryBytes) throw tooLarge(baseName);
      const std::size_t budget = limits_.batchBytes - inflated_;
      std::vector<std::uint8_t> data;
      try {
        data = zip.read(*entry, std::min(limits_.entryBytes, budget));
      } catch (const ZipEntrySizeError& e) {
        // Only this entry is damaged: the archive's other entries are read.
        files.push_back({input.name + "/" + baseName, {}, {}, e.what()});
        continue;
      } catch (const InflateLimitError&) {
        if (budget < limits_.entryBytes) throw overBudget();
        throw tooLarge(baseName);
      }
      if (data.empty()) continue;
      inflated_ += data.capacity();  // what the entry holds in memory, not only its bytes
      ExpandedFile file{input.name + "/" + baseName, std::move(data), {}, {}};
      file.bytes = ByteView(file.owned);
      files.push_back(std::move(file));
    }
  }

  // Refuses an archive before any of it is inflated when the sizes its entries
  // declare pass a limit. A declared size counts only where the entry's
  // compressed bytes could expand that far (deflate turns one byte into at most
  // 1032): an archive may claim far more than it holds, and such an entry is
  // read as what it really holds, under the limits, when its turn comes.
  void checkDeclaredSizes(const std::vector<const ZipEntryInfo*>& entries) const {
    std::uint64_t declared = 0;
    std::size_t room = kMaxParseFiles - std::min(files.size(), kMaxParseFiles);
    for (const ZipEntryInfo* entry : entries) {
      if (room == 0) break;
      if (!isFileEntry(*entry)) continue;
      --room;
      const bool credible = entry->method == 0   ? entry->uncompressedSize == entry->compressedSize
                            : entry->method == 8 ? entry->uncompressedSize / kMaxDeflateRatio <= entry->compressedSize
                                                 : false;
      if (!credible) continue;
      if (entry->uncompressedSize > limits_.entryBytes) throw tooLarge(baseNameOf(*entry));
      declared += entry->uncompressedSize;
      if (declared > limits_.batchBytes - inflated_) throw overBudget();
    }
  }

  // Folders, a Mac's resource forks and empty entries are left out.
  static bool isFileEntry(const ZipEntryInfo& entry) {
    const std::string& name = entry.name;
    return !name.empty() && name.back() != '/' && name.rfind("__MACOSX", 0) != 0 && entry.uncompressedSize != 0;
  }

  static std::string baseNameOf(const ZipEntryInfo& entry) {
    const std::size_t slash = entry.name.rfind('/');
    return entry.name.substr(slash == std::string::npos ? 0 : slash + 1);
  }

  ZipError overBudget() const {
    return ZipError("the archives of this batch are larger than " + megabytes(limits_.batchBytes) + " uncompressed");
  }

  ZipError tooLarge(const std::string& baseName) const {
    return ZipError("entry " + baseName + " is larger than " + megabytes(limits_.entryBytes) + " uncompressed");
  }

  ZipLimits limits_;
  std::size_t inflated_ = 0;
};

}  // namespace

ParseEntry errorParseEntry(std::string name, std::string message) {
  ParseEntry e;
  e.type = ParseEntryType::Error;
  e.name = std::move(name);
  e.message = std::move(message);
  return e;
}

std::string_view parseEntryTypeName(ParseEntryType type) noexcept {
  switch (type) {
    case ParseEntryType::Remit: return "835";
    case ParseEntryType::Submission: return "837";
    case ParseEntryType::Ack: return "ack";
    case ParseEntryType::Csv: return "csv";
    case ParseEntryType::Error: break;
  }
  return "error";
}

std::vector<ParseEntry> ParseBatch::parseFiles(const std::vector<ParseInputFile>& inputs, const ParseProgress& progress) {
  Expansion expansion(limits_);
  for (const auto& input : inputs) expansion.add(input);

  std::vector<ParseEntry> entries = std::move(expansion.errors);
  entries.reserve(entries.size() + expansion.files.size() + 1);
  const std::size_t firstParsed = entries.size();
  for (auto& file : expansion.files) {
    ParseEntry entry;
    entry.name = file.name;
    entry.size = file.bytes.size();
    if (!file.damage.empty()) entry = errorParseEntry(file.name, std::move(file.damage));
    else try {
      DecodedText decoded = decodeText(file.bytes);
      auto text = std::make_shared<std::string>(std::move(decoded.text));
      file.owned = {};
      file.bytes = {};
      FileType type = sniffFileType(*text);
      // A report with title lines above its header is a CSV when a header is
      // found below them (looked for in its opening lines first).
      if (type == FileType::Unknown && mayBeTitledCsv(*text) &&
          readPracticeCsv(openingLines(*text, kTitledCsvLines)).headerFound)
        type = FileType::Csv;
      if (type == FileType::Csv) {
        // The rows are read from the text as the file was decoded (UTF-16,
        // UTF-8 or windows-1252).
        PracticeCsv csv = readPracticeCsv(*text);
        text.reset();
        entry.type = ParseEntryType::Csv;
        entry.rows = std::move(csv.table.rows);
        entry.lines = std::move(csv.table.lines);
        entry.headerFound = csv.headerFound;
        entry.notText = rowsHoldingLines(entry.lines, decoded.strayLines, kNotTextReason);
      } else if (type == FileType::Unknown) {
        entry = errorParseEntry(file.name, kNotRecognizedMessage);
      } else {
        const char letter = type == FileType::X835 ? 'r' : type == FileType::X837 ? 's' : 'a';
        const std::string fileId = letter + std::to_string(++counter_);
        std::shared_ptr<const std::string> shared = std::move(text);
        if (type == FileType::X835) {
          entry.remit = std::make_shared<const RemitFile>(
              parse835(shared, file.name, {.fileId = fileId, .size = static_cast<std::int64_t>(entry.size)}));
          entry.type = ParseEntryType::Remit;
        } else {
          const TokenizedX12 doc = tokenizeX12(shared);
          if (type == FileType::X837) {
            entry.submission = std::make_shared<const SubmissionFile>(parse837(doc, file.name, {.fileId = fileId}));
            entry.type = ParseEntryType::Submission;
          } else {
            entry.ack = std::make_shared<const AckFile>(parseAck(doc, file.name, {.fileId = fileId}));
            entry.type = ParseEntryType::Ack;
          }
        }
        entry.text = std::move(shared);
      }
    } catch (const X12FatalError& e) {
      entry = errorParseEntry(file.name, e.what());
    } catch (const std::bad_alloc&) {
      entry = errorParseEntry(file.name, "Parse failed: out of memory");
    } catch (const std::exception& e) {
      entry = errorParseEntry(file.name, std::string("Parse failed: ") + e.what());
    }
    // The inflated bytes are no longer needed once the file is parsed.
    file.owned = {};
    file.bytes = {};
    entries.push_back(std::move(entry));
    if (progress) progress(entries.size() - firstParsed, expansion.files.size());
  }
  if (expansion.overflow > 0)
    entries.push_back(errorParseEntry(std::to_string(expansion.overflow) + " more files",
                                 "Only the first " + std::to_string(kMaxParseFiles) + " files were read."));
  return entries;
}

}  // namespace qv

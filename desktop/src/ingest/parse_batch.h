// The parse batch: named byte buffers in, one ParseEntry per file out. Zip
// archives are expanded, every file is decoded, sniffed and parsed by the
// matching parser, and every failure becomes an error entry of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ack_records.h"
#include "csv_text.h"
#include "decode_bytes.h"
#include "file_type.h"
#include "row_skips.h"
#include "submission_records.h"

namespace qv {

class RemitFile;

// The most files that one batch parses, counted after zip expansion.
inline constexpr std::size_t kMaxParseFiles = 200;
// Bounds on zip expansion: one entry, and all entries of a batch together.
inline constexpr std::size_t kMaxZipEntryBytes = std::size_t{512} << 20;
inline constexpr std::size_t kMaxZipBatchBytes = std::size_t{1} << 30;


struct ParseInputFile {
  std::string name;
  ByteView bytes;  // must outlive the call
};

enum class ParseEntryType { Remit, Submission, Ack, Csv, Error };

std::string_view parseEntryTypeName(ParseEntryType type) noexcept;  // "835", "837", "ack", "csv", "error"

struct ParseEntry {
  ParseEntryType type = ParseEntryType::Error;
  std::string name;     // the file's display name
  std::string message;  // error entries: a text for the user
  std::shared_ptr<const RemitFile> remit;
  std::shared_ptr<const SubmissionFile> submission;
  std::shared_ptr<const AckFile> ack;
  // csv entries: the header row first, then the data rows, each with the line
  // of the file it starts on; whether the header was found (else the first
  // row stands as the header).
  CsvRows rows;
  std::vector<std::size_t> lines;
  bool headerFound = false;
  // The rows that held bytes that are not UTF-8 text, in a file read as UTF-8 all the same.
  RowSkips notText;
  // X12 entries: the decoded text, from which the page engine parses the file
  // again under the same file id, and the file's size in bytes.
  std::shared_ptr<const std::string> text;
  std::uint64_t size = 0;
};

// An error entry: the file's name and a text for the user.
ParseEntry errorParseEntry(std::string name, std::string message);

// How much zip expansion may produce: per entry and for a whole batch.
struct ZipLimits {
  std::size_t entryBytes = kMaxZipEntryBytes;
  std::size_t batchBytes = kMaxZipBatchBytes;
};

// Told after each file of a batch is parsed: files done, files to parse (after
// zip expansion and the cap).
using ParseProgress = std::function<void(std::size_t done, std::size_t total)>;

// One batch parser with its file-id counter (r1, s2, a3 ...), which lives as
// long as this object and is shared by all kinds.
class ParseBatch {
 public:
  explicit ParseBatch(ZipLimits limits = {}) : limits_(limits) {}

  // Never raises for a defect of a file; every such file becomes an error entry.
  std::vector<ParseEntry> parseFiles(const std::vector<ParseInputFile>& files, const ParseProgress& progress = {});

 private:
  ZipLimits limits_;
  int counter_ = 0;
};

}  // namespace qv

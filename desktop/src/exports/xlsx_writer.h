// A small writer of spreadsheet packages (.xlsx, Office Open XML transitional):
// sheets of a bold, shaded, frozen header row and typed cells, an auto filter
// over the data, money in a two-decimal number format and text kept as text.
// No formulas, no shared-string table, no document properties.
//
// Rows are written as they are made and compressed as they go (XlsxWriter), so
// a workbook of millions of cells never holds its XML whole; buildXlsx takes
// whole sheets for callers that have them.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../ingest/money.h"
#include "zip_writer.h"

namespace qv {

// The kind of a cell, by its tag: "s" text, "m" money (cents), "n" number.
enum class XlsxCellKind { Text, Money, Number };

struct XlsxCell {
  XlsxCellKind t = XlsxCellKind::Text;
  std::string text;  // Text
  Cents cents = 0;   // Money
  double number = 0; // Number
};

using XlsxRow = std::vector<std::optional<XlsxCell>>;  // a null writes nothing at its position

struct XlsxSheet {
  std::string name;                 // only its first 31 characters name the sheet
  std::vector<std::string> header;  // row 1; fixes the columns and the filter
  std::vector<double> widths;       // by column; a missing entry takes the width rule
  std::vector<XlsxRow> rows;        // row 2 onward
};

// Always a cell; an absent value is the empty text.
XlsxCell textCell(std::optional<std::string_view> value);
// Null when the value is absent.
std::optional<XlsxCell> moneyCell(std::optional<Cents> cents);
std::optional<XlsxCell> numberCell(std::optional<double> value);

// The letters of a zero-based column index: 0 A, 25 Z, 26 AA, 701 ZZ, 702 AAA.
std::string columnLetters(std::size_t index);

// The width of a column without a given one: the header's length + 2, kept
// between 10 and 40.
double ruleWidth(std::string_view header);

// Where the rows of one sheet go, cell by cell. Cells are placed from column A;
// `skip` leaves a position empty so the next cell keeps its column letter.
class XlsxRowSink {
 public:
  virtual ~XlsxRowSink() = default;
  virtual void text(std::string_view value) = 0;
  virtual void money(Cents cents) = 0;
  virtual void number(double value) = 0;
  virtual void skip() = 0;
  virtual void endRow() = 0;

  void money(std::optional<Cents> cents) {
    if (cents) money(*cents);
    else skip();
  }
  void number(std::optional<double> value) {
    if (value) number(*value);
    else skip();
  }
  void cell(const std::optional<XlsxCell>& cell);
};

// Collects the rows into a sheet's `rows`.
class XlsxRowCollector final : public XlsxRowSink {
 public:
  explicit XlsxRowCollector(XlsxSheet& sheet) : sheet_(sheet) {}
  void text(std::string_view value) override { row_.push_back(textCell(value)); }
  void money(Cents cents) override { row_.push_back(moneyCell(cents)); }
  void number(double value) override { row_.push_back(numberCell(value)); }
  void skip() override { row_.emplace_back(); }
  void endRow() override;

 private:
  XlsxSheet& sheet_;
  XlsxRow row_;
};

// One worksheet part being written, row by row, as XML that goes to `output`
// in pieces as it is written.
class XlsxSheetWriter final : public XlsxRowSink {
 public:
  using Output = std::function<void(std::string_view)>;

  // Writes the part's start and the header row.
  XlsxSheetWriter(const XlsxSheet& sheet, Output output);

  using XlsxRowSink::money;
  using XlsxRowSink::number;
  void text(std::string_view value) override;
  void money(Cents cents) override;
  void number(double value) override;
  void skip() override;
  void endRow() override;
  // Writes the part's end and hands over what is left.
  void finish();

  std::uint64_t cellsWritten() const noexcept { return cells_; }

 private:
  void startRow();
  void reference();
  void textCell(std::string_view value, std::string_view style);
  void flushIfFull();
  void grow(std::size_t more);
  void put(std::string_view text) {
    if (text.empty()) return;  // an empty view may have no data pointer for memcpy
    if (size_ + text.size() > buffer_.size()) grow(text.size());
    std::memcpy(buffer_.data() + size_, text.data(), text.size());
    size_ += text.size();
  }
  void putEscaped(std::string_view text);

  Output output_;
  std::string buffer_;  // written up to size_
  std::size_t size_ = 0;
  std::vector<std::string> letters_;  // column letters made so far
  std::string rowNumber_;              // the current row's number as text
  std::size_t headerColumns_ = 0;
  std::uint64_t rows_ = 0;             // rows written, the header included
  std::uint64_t cells_ = 0;
  std::size_t column_ = 0;
  bool rowOpen_ = false;
};

// The package's parts in order: the five fixed parts ([Content_Types].xml,
// _rels/.rels, xl/workbook.xml, xl/_rels/workbook.xml.rels, xl/styles.xml),
// then one worksheet part per sheet.
std::vector<std::string> xlsxPartNames(std::size_t sheets);
inline constexpr std::size_t kXlsxFixedParts = 5;
// The XML of the five fixed parts, in that order.
std::vector<std::string> xlsxFixedPartsXml(const std::vector<XlsxSheet>& sheets);

// A package being written: every part is opened at once, the sheets' rows are
// written through sheet(i) (in any order between sheets), and finish() gives the
// bytes. The rows of the given sheets are ignored: they are written through the
// sheet writers.
class XlsxWriter {
 public:
  explicit XlsxWriter(const std::vector<XlsxSheet>& sheets);
  ~XlsxWriter();
  XlsxSheetWriter& sheet(std::size_t index) { return *sheets_.at(index); }
  std::string finish();

 private:
  ZipBuilder zip_;
  std::vector<ZipBuilder::Entry> sheetEntries_;
  std::vector<std::unique_ptr<XlsxSheetWriter>> sheets_;
};

// The text of one worksheet part.
std::string worksheetXml(const XlsxSheet& sheet);

// The bytes of the .xlsx package of the sheets. Never fails for any content.
std::string buildXlsx(const std::vector<XlsxSheet>& sheets);

}  // namespace qv

/*
 * Turns sheets into the XML parts of an .xlsx package and feeds them to a zip builder.
 * XlsxSheetWriter streams one worksheet: its constructor writes the part's start, frozen pane,
 * column widths and header row, each cell is appended to a growing byte buffer, and once a row
 * ends with at least kFlushSize bytes waiting the buffer goes to the output. finish closes the
 * sheet data with an auto filter and hands over the rest. XlsxWriter writes the five fixed parts
 * whole, keeps one zip entry open per sheet and routes each sheet writer's output into it;
 * worksheetXml and buildXlsx drive the same writer from rows held in memory.
 */
#include "xlsx_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "../ingest/js_compat.h"
#include "xml_text.h"

namespace qv {

namespace {

// The first line of every part written here.
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kOfficeRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";

// Style indexes of the style sheet's cell formats.
constexpr std::string_view kHeaderStyle = "1";
// Index 2 uses number format 49 (text), so digit-only values stay text. Money cells write style 3
// (format 164) directly, and number cells write no style, taking index 0.
constexpr std::string_view kTextStyle = "2";

// A sheet's XML is handed on in pieces of about this size.
constexpr std::size_t kFlushSize = 128 * 1024;

// 24 characters hold any int64, which needs at most 20 with its sign.
void appendInteger(std::string& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Cents as a decimal number with exactly two decimals (-1234 is -12.34),
// written at `out` (room for 32 characters); answers the length.
std::size_t centsDigits(char* out, Cents cents) {
  // Negates in unsigned arithmetic, so the most negative value still gets its magnitude where
  // signed negation would overflow.
  const std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  char* at = out;
  if (cents < 0) *at++ = '-';
  // The whole part may end no later than out + 28, which leaves room for the point and two digits.
  // For example, 5 writes "0" then ".05".
  at = std::to_chars(at, out + 28, magnitude / 100).ptr;
  const auto fraction = static_cast<unsigned>(magnitude % 100);
  *at++ = '.';
  *at++ = static_cast<char>('0' + fraction / 10);
  *at++ = static_cast<char>('0' + fraction % 10);
  return static_cast<std::size_t>(at - out);
}

// The shortest decimal form, as JavaScript writes a number.
void appendNumber(std::string& out, double value) {
  // Integers below 2^53 are exact in a double and take the integer path: 12.0 writes "12". Every
  // other value, including non-finite ones, goes to jsNumberToString.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
    appendInteger(out, static_cast<std::int64_t>(value));
  } else {
    out += jsNumberToString(value);
  }
}

// Returns ` name="value"` with a leading space and the value escaped, ready to follow an element
// name.
std::string attribute(std::string_view name, std::string_view value) {
  std::string out;
  out.append(" ").append(name).append("=\"");
  appendXmlEscaped(out, value);
  out.push_back('"');
  return out;
}

std::string contentTypesXml(std::size_t sheets) {
  std::string x(kDeclaration);
  x += R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
       R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
       R"(<Default Extension="xml" ContentType="application/xml"/>)"
       R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
       R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)";
  // Sheet n's override, counting from 1, names the same part as xlsxPartNames and the target in
  // workbookRelsXml.
  for (std::size_t n = 1; n <= sheets; ++n)
    x += R"(<Override PartName="/xl/worksheets/sheet)" + std::to_string(n) +
         R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
  return x + "</Types>";
}

std::string packageRelsXml() {
  std::string x(kDeclaration);
  x.append("<Relationships xmlns=\"").append(kPackageRelationships).append("\">");
  x.append(R"(<Relationship Id="rId1" Type=")")
      .append(kOfficeRelationships)
      .append(R"(/officeDocument" Target="xl/workbook.xml"/>)");
  return x + "</Relationships>";
}

std::string workbookXml(const std::vector<XlsxSheet>& sheets) {
  std::string x(kDeclaration);
  x.append("<workbook xmlns=\"").append(kMain).append("\" xmlns:r=\"").append(kOfficeRelationships).append("\">");
  x += "<sheets>";
  for (std::size_t n = 1; n <= sheets.size(); ++n) {
    const std::string& name = sheets[n - 1].name;
    // The name is cut to 31 UTF-16 units, Excel's limit on sheet names. sheetId n and r:id rIdn
    // point to the relationship with the same Id in workbookRelsXml.
    x += "<sheet" + attribute("name", std::string_view(name).substr(0, utf16Advance(name, 31))) +
         attribute("sheetId", std::to_string(n)) + attribute("r:id", "rId" + std::to_string(n)) + "/>";
  }
  return x + "</sheets></workbook>";
}

std::string workbookRelsXml(std::size_t sheets) {
  std::string x(kDeclaration);
  x.append("<Relationships xmlns=\"").append(kPackageRelationships).append("\">");
  for (std::size_t n = 1; n <= sheets; ++n)
    x.append(R"(<Relationship Id="rId)")
        .append(std::to_string(n))
        .append(R"(" Type=")")
        .append(kOfficeRelationships)
        .append(R"(/worksheet" Target="worksheets/sheet)")
        .append(std::to_string(n))
        .append(R"(.xml"/>)");
  // The styles relationship takes the first Id after the sheets: with six sheets it is rId7.
  x.append(R"(<Relationship Id="rId)")
      .append(std::to_string(sheets + 1))
      .append(R"(" Type=")")
      .append(kOfficeRelationships)
      .append(R"(/styles" Target="styles.xml"/>)");
  return x + "</Relationships>";
}

std::string stylesXml() {
  std::string x(kDeclaration);
  x.append("<styleSheet xmlns=\"").append(kMain).append("\">");
  // The first two fills are the reserved none and gray125 entries, which makes the shaded header
  // fill index 2. cellXfs: 0 is the default, 1 the header (bold font 1, fill 2, text), 2 text, 3
  // money (#,##0.00).
  x += R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00"/></numFmts>)"
       R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>)"
       R"(<font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
       R"(<fills count="3"><fill><patternFill patternType="none"/></fill>)"
       R"(<fill><patternFill patternType="gray125"/></fill>)"
       R"(<fill><patternFill patternType="solid"><fgColor rgb="FFE8EEF7"/><bgColor indexed="64"/></patternFill></fill></fills>)"
       R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
       R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
       R"(<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
       R"(<xf numFmtId="49" fontId="1" fillId="2" borderId="0" xfId="0" applyFont="1" applyFill="1" applyNumberFormat="1"/>)"
       R"(<xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
       R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>)"
       R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)";
  return x + "</styleSheet>";
}

}  // namespace

// An absent value gives an empty text cell, never a null.
XlsxCell textCell(std::optional<std::string_view> value) {
  XlsxCell cell;
  cell.t = XlsxCellKind::Text;
  if (value) cell.text = *value;
  return cell;
}

std::optional<XlsxCell> moneyCell(std::optional<Cents> cents) {
  if (!cents) return std::nullopt;
  XlsxCell cell;
  cell.t = XlsxCellKind::Money;
  cell.cents = *cents;
  return cell;
}

std::optional<XlsxCell> numberCell(std::optional<double> value) {
  if (!value) return std::nullopt;
  XlsxCell cell;
  cell.t = XlsxCellKind::Number;
  cell.number = *value;
  return cell;
}

std::string columnLetters(std::size_t index) {
  std::string letters;
  // Bijective base 26, built from the last letter back. Index 27 gives n = 28, so the last letter
  // is 'B'; then n = 1 gives 'A', making "AB".
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

double ruleWidth(std::string_view header) {
  // "Claim" (5 + 2) is raised to 10, and a 50-unit header is capped at 40.
  return static_cast<double>(std::min<std::size_t>(40, std::max<std::size_t>(10, utf16Length(header) + 2)));
}

void XlsxRowCollector::endRow() {
  // Clearing after the move leaves row_ empty for the next row.
  sheet_.rows.push_back(std::move(row_));
  row_.clear();
}

// ---- one worksheet ----------------------------------------------------------

XlsxSheetWriter::XlsxSheetWriter(const XlsxSheet& sheet, Output output)
    : output_(std::move(output)), headerColumns_(sheet.header.size()) {
  // The slack past kFlushSize lets the buffer cross the flush threshold by a row without
  // regrowing.
  buffer_.resize(kFlushSize + 4096);
  std::string head(kDeclaration);
  head.append("\n<worksheet xmlns=\"").append(kMain);
  head.append("\" xmlns:r=\"").append(kOfficeRelationships).append("\">");
  // The pane freezes row 1, so the header stays in view while scrolling.
  head += R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)";
  head += "<cols>";
  for (std::size_t i = 0; i < sheet.header.size(); ++i) {
    // Columns past the end of widths take the width rule; extra widths are ignored.
    const double width = i < sheet.widths.size() ? sheet.widths[i] : ruleWidth(sheet.header[i]);
    head += "<col min=\"";
    appendInteger(head, static_cast<std::int64_t>(i + 1));
    head += "\" max=\"";
    appendInteger(head, static_cast<std::int64_t>(i + 1));
    head += "\" width=\"";
    appendNumber(head, width);
    head += "\" customWidth=\"1\"/>";
  }
  head += "</cols><sheetData>";
  put(head);
  // The header: text cells in the header style.
  startRow();
  // The header counts in rows_ and cells_, so data rows start at row 2.
  for (const std::string& title : sheet.header) textCell(title, kHeaderStyle);
  endRow();
}

void XlsxSheetWriter::grow(std::size_t more) {
  // Doubling keeps appends amortised; size_ + more covers a single piece larger than the doubled
  // buffer.
  buffer_.resize(std::max(2 * buffer_.size(), size_ + more));
}

// The text escaped for XML: as it is when nothing in it needs a look (the
// common case, copied at once), else through appendXmlEscaped.
void XlsxSheetWriter::putEscaped(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // The same byte test as appendXmlEscaped uses. Only text containing such a byte pays for an
    // escaped copy.
    if (c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"') {
      std::string escaped;
      appendXmlEscaped(escaped, text);
      put(escaped);
      return;
    }
  }
  put(text);
}

void XlsxSheetWriter::startRow() {
  rowOpen_ = true;
  column_ = 0;
  ++rows_;
  rowNumber_.clear();
  // The row number is kept as text so that every cell reference in the row can reuse it.
  appendInteger(rowNumber_, static_cast<std::int64_t>(rows_));
  put(std::string_view("<row r=\""));
  put(rowNumber_);
  put(std::string_view("\">"));
}

// Opens a cell: `<c r="B7`, the attributes after the reference follow.
void XlsxSheetWriter::reference() {
  while (letters_.size() <= column_) letters_.push_back(columnLetters(letters_.size()));
  // Each column's letters are computed once and cached in letters_, growing as far as the widest
  // column reached.
  put(std::string_view("<c r=\""));
  put(letters_[column_]);
  put(rowNumber_);
}

void XlsxSheetWriter::textCell(std::string_view value, std::string_view style) {
  reference();
  // Inline strings avoid a shared-string table; xml:space="preserve" keeps leading and trailing
  // spaces.
  put(std::string_view("\" t=\"inlineStr\" s=\""));
  put(style);
  put(std::string_view("\"><is><t xml:space=\"preserve\">"));
  putEscaped(value);
  put(std::string_view("</t></is></c>"));
  ++column_;
  ++cells_;
}

void XlsxSheetWriter::text(std::string_view value) {
  if (!rowOpen_) startRow();
  textCell(value, kTextStyle);
}

void XlsxSheetWriter::money(Cents cents) {
  if (!rowOpen_) startRow();
  reference();
  // Style 3 applies the two-decimal money format; the value is written as e.g. -12.34.
  put(std::string_view("\" s=\"3\"><v>"));
  char digits[32];
  put(std::string_view(digits, centsDigits(digits, cents)));
  put(std::string_view("</v></c>"));
  ++column_;
  ++cells_;
}

void XlsxSheetWriter::number(double value) {
  if (!rowOpen_) startRow();
  reference();
  // With no s attribute, the cell takes style 0, the General format.
  put(std::string_view("\"><v>"));
  std::string digits;
  appendNumber(digits, value);
  put(digits);
  put(std::string_view("</v></c>"));
  ++column_;
  ++cells_;
}

void XlsxRowSink::cell(const std::optional<XlsxCell>& cell) {
  // A null cell only advances the column.
  if (!cell) return skip();
  switch (cell->t) {
    case XlsxCellKind::Text: return text(cell->text);
    case XlsxCellKind::Money: return money(cell->cents);
    case XlsxCellKind::Number: return number(cell->number);
  }
}

void XlsxSheetWriter::skip() {
  if (!rowOpen_) startRow();
  // Writes nothing. The next cell's reference carries the later column, so text, skip, text lands
  // in A and C.
  ++column_;
}

void XlsxSheetWriter::endRow() {
  // With no row open, one is opened first, so an empty row still takes its row number.
  if (!rowOpen_) startRow();  // a row of nulls only is still a row
  put(std::string_view("</row>"));
  rowOpen_ = false;
  // The buffer is handed on only at row ends, so every piece except the last is at least
  // kFlushSize bytes.
  flushIfFull();
}

void XlsxSheetWriter::flushIfFull() {
  if (size_ < kFlushSize) return;
  output_(std::string_view(buffer_.data(), size_));
  size_ = 0;
}

void XlsxSheetWriter::finish() {
  if (rowOpen_) endRow();
  std::string end = "</sheetData><autoFilter ref=\"A1:";
  // The filter spans A1 to the last header column and the last row: 3 headers and 10 data rows
  // give A1:C11. With no header columns it falls back to A.
  end += headerColumns_ == 0 ? std::string("A") : columnLetters(headerColumns_ - 1);
  appendInteger(end, static_cast<std::int64_t>(std::max<std::uint64_t>(rows_, 1)));
  end += "\"/></worksheet>";
  put(end);
  output_(std::string_view(buffer_.data(), size_));
  size_ = 0;
  // Swapping with an empty string releases the buffer's memory once the sheet is done.
  std::string().swap(buffer_);
}

// ---- the package ------------------------------------------------------------

std::vector<std::string> xlsxPartNames(std::size_t sheets) {
  // This order matches xlsxFixedPartsXml and kXlsxFixedParts; the worksheet parts follow at index
  // 5 onward.
  std::vector<std::string> names = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                    "xl/_rels/workbook.xml.rels", "xl/styles.xml"};
  for (std::size_t n = 1; n <= sheets; ++n) names.push_back("xl/worksheets/sheet" + std::to_string(n) + ".xml");
  return names;
}

std::vector<std::string> xlsxFixedPartsXml(const std::vector<XlsxSheet>& sheets) {
  return {contentTypesXml(sheets.size()), packageRelsXml(), workbookXml(sheets), workbookRelsXml(sheets.size()),
          stylesXml()};
}

XlsxWriter::XlsxWriter(const std::vector<XlsxSheet>& sheets) {
  const std::vector<std::string> names = xlsxPartNames(sheets.size());
  const std::vector<std::string> fixed = xlsxFixedPartsXml(sheets);
  // Each fixed part is written and closed at once, so only the sheet entries stay open.
  for (std::size_t i = 0; i < fixed.size(); ++i) {
    const auto entry = zip_.open(names[i]);
    zip_.write(entry, fixed[i]);
    zip_.close(entry);
  }
  for (std::size_t n = 0; n < sheets.size(); ++n) {
    const auto entry = zip_.open(names[kXlsxFixedParts + n]);
    sheetEntries_.push_back(entry);
    sheets_.push_back(std::make_unique<XlsxSheetWriter>(
        sheets[n], [this, entry](std::string_view xml) { zip_.write(entry, xml); }));
  }
}

XlsxWriter::~XlsxWriter() = default;

std::string XlsxWriter::finish() {
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    sheets_[i]->finish();
    // A sheet is finished before its entry is closed, so its last piece reaches the entry first.
    zip_.close(sheetEntries_[i]);
  }
  sheets_.clear();
  // Every sheet writer is finished and dropped before the zip is closed.
  return zip_.finish();
}

std::string worksheetXml(const XlsxSheet& sheet) {
  std::string xml;
  // Joins the pieces, so the whole part ends up in one string.
  XlsxSheetWriter writer(sheet, [&xml](std::string_view piece) { xml += piece; });
  for (const XlsxRow& row : sheet.rows) {
    for (const auto& cell : row) writer.cell(cell);
    // endRow is called for every row, empty ones included, so each XlsxRow becomes one sheet row.
    writer.endRow();
  }
  writer.finish();
  return xml;
}

std::string buildXlsx(const std::vector<XlsxSheet>& sheets) {
  XlsxWriter writer(sheets);
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // Writes each sheet's rows in full, one sheet after another.
    XlsxSheetWriter& sheet = writer.sheet(i);
    for (const XlsxRow& row : sheets[i].rows) {
      for (const auto& cell : row) sheet.cell(cell);
      sheet.endRow();
    }
  }
  return writer.finish();
}

}  // namespace qv

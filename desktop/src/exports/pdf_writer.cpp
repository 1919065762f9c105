/*
 * Lays out a simple multi-page PDF. PdfDocument keeps a list of content-stream operators for each
 * page and a vertical cursor y_ that every writer lowers after drawing. Each writer calls
 * ensureSpace first, so a block that would cross the bottom margin starts on a new page at the top
 * baseline. Text is escaped through pdfStringEscape, and table cells are folded and then cut or
 * shrunk to fit their column. toBytes writes the catalog, the page tree, three font objects and a
 * page plus content object for each page, followed by a cross-reference table of byte offsets.
 */
#include "pdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../ingest/js_compat.h"
#include "pdf_text.h"

namespace qv {

namespace {

constexpr std::string_view kHeadingColour = "0.06 0.09 0.16";
constexpr std::string_view kSubheadingColour = "0.04 0.36 0.68";
constexpr std::string_view kBodyColour = "0.10 0.12 0.18";
constexpr std::string_view kMutedColour = "0.35 0.40 0.48";
constexpr std::string_view kFooterColour = "0.45 0.50 0.56";
// The font size of every table cell, also used when measuring whether a cell fits.
constexpr double kTableSize = 8.5;

// A coordinate with one decimal, as toFixed(1) writes it.
std::string coord(double value) { return jsToFixed(value, 1); }

// "BT {font} {size} Tf {r} {g} {b} rg {x} {y} Td ({text}) Tj ET"
std::string textOp(std::string_view font, double size, std::string_view colour, std::string_view x, double y,
                   std::string_view text) {
  std::string op = "BT ";
  op.append(font).append(" ").append(jsNumberToString(size)).append(" Tf ");
  op.append(colour).append(" rg ").append(x).append(" ").append(coord(y)).append(" Td (");
  op.append(pdfStringEscape(text)).append(") Tj ET");
  return op;
}

std::string ruleOp(std::string_view style, double y) {
  std::string op(style);
  // Rules span x 48 to 564, the same 516-point band the table header fill covers.
  op.append(" 48 ").append(coord(y)).append(" m 564.0 ").append(coord(y)).append(" l S");
  return op;
}

std::string padded(std::size_t value) {
  char buf[16];
  // Offsets are zero-padded to ten digits, the fixed width of a PDF cross-reference entry.
  std::snprintf(buf, sizeof buf, "%010zu", value);
  return buf;
}

}  // namespace

std::size_t pdfCellBudget(double width) noexcept {
  // Assumes about 5 points per character after 8 points of padding, with a floor of 4. Width 66
  // gives floor(58/5) = 11, and width 20 gives floor(12/5) = 2, which is raised to 4.
  const double chars = std::floor((width - 8) / 5);
  return chars > 4 ? static_cast<std::size_t>(chars) : 4;
}

std::string_view pdfCellText(std::string_view foldedText, double width) noexcept {
  std::string_view text = foldedText.substr(0, std::min(foldedText.size(), pdfCellBudget(width)));
  // The text is first cut to the character budget. It is then trimmed one character at a time
  // until its Helvetica width at 8.5 points, in thousandths of a point, fits in width minus 8.
  const double room = (width - 8) * 1000;
  while (!text.empty() && static_cast<double>(helveticaWidth(text)) * kTableSize > room) text.remove_suffix(1);
  return text;
}

double pdfWholeCellSize(std::string_view foldedText, double width) noexcept {
  const std::int64_t units = helveticaWidth(foldedText);
  const double room = width - 8;
  // Text that fits at the table size, or that measures zero, keeps the table size.
  if (units == 0 || static_cast<double>(units) * kTableSize <= room * 1000) return kTableSize;
  // Hundredths of a point, rounded down so the text stays inside its column.
  const double hundredths = std::floor(room * 100000 / static_cast<double>(units));
  // Otherwise the size is the largest that fits, but not below 1 point. For 10000 units in a
  // 58-point room, floor(58*100000/10000) = 580 hundredths, so the size is 5.8.
  return std::max(hundredths, 100.0) / 100;
}

// Starts with one empty page so writing can begin before any page break.
PdfDocument::PdfDocument() { pages_.emplace_back(); }

void PdfDocument::ensureSpace(double h) {
  // A new page is started only when the block would take the cursor below the margin. The cursor
  // then resets to the top baseline.
  if (y_ - h < kPdfMargin) {
    pages_.emplace_back();
    y_ = kPdfTopBaseline;
  }
}

void PdfDocument::heading(std::string_view text, double size) {
  ensureSpace(size + 14);
  page().push_back(textOp("/F2", size, kHeadingColour, "48", y_, text));
  y_ -= size + 8;
}

void PdfDocument::subheading(std::string_view text, double size) {
  ensureSpace(size + 12);
  // The extra 4-point drop before drawing separates the subheading from the content above it.
  y_ -= 4;
  page().push_back(textOp("/F2", size, kSubheadingColour, "48", y_, text));
  y_ -= size + 6;
}

void PdfDocument::paragraph(std::string_view text, const PdfParagraphOptions& options) {
  const double size = options.size;
  // Without an explicit maxChars, the line length assumes characters average 0.52 of the font size
  // across the text width.
  const std::size_t maxChars =
      options.maxChars ? *options.maxChars : static_cast<std::size_t>(std::floor(kPdfTextWidth / (size * 0.52)));
  const double leading = size + 4;
  for (const std::string& line : wrapText(text, maxChars)) {
    ensureSpace(leading);
    // Empty wrapped lines emit no operator but still use a line's height, so a blank text still
    // moves the cursor down.
    if (!line.empty())
      page().push_back(textOp(options.mono ? "/F3" : "/F1", size, options.muted ? kMutedColour : kBodyColour, "48",
                              y_, line));
    y_ -= leading;
  }
  y_ -= 4;
}

void PdfDocument::hr() {
  ensureSpace(12);
  // The rule sits 2 points above the cursor, and the cursor then drops 10.
  page().push_back(ruleOp("0.85 0.88 0.92 RG 0.7 w", y_ + 2));
  y_ -= 10;
}

void PdfDocument::table(const std::vector<std::string>& header, const std::vector<PdfRow>& rows,
                        const std::vector<double>& widths) {
  // Without widths, each column gets an equal share of the text width. Given widths are used as
  // they are, with no check against the header count.
  const double evenWidth = header.empty() ? 80 : kPdfTextWidth / static_cast<double>(header.size());
  const std::vector<double> columns = widths.empty() ? std::vector<double>(header.size(), evenWidth) : widths;
  tableRow(std::vector<PdfCell>(header.begin(), header.end()), true, columns);
  for (const PdfRow& row : rows) tableRow(row, false, columns);
  y_ -= 8;
}

void PdfDocument::tableRow(const std::vector<PdfCell>& cells, bool header, const std::vector<double>& widths) {
  ensureSpace(20);
  // The header band is 16 points tall and starts 4 points below the baseline, matching the
  // 16-point step each row takes.
  if (header) page().push_back("0.94 0.96 0.98 rg 48 " + coord(y_ - 4) + " 516 16 re f");
  double x = 52;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Cells beyond the given widths fall back to 80 points.
    const double w = i < widths.size() ? widths[i] : 80;
    std::string text = pdfAsciiFold(cells[i].text);
    double size = kTableSize;
    // Non-header cells marked whole keep all their text and shrink the font instead. Header cells
    // are cut only by the character budget. Other cells are cut by the budget and then by measured
    // width.
    if (cells[i].whole && !header) size = pdfWholeCellSize(text, w);
    else if (header) text.resize(std::min(text.size(), pdfCellBudget(w)));
    else text = std::string(pdfCellText(text, w));
    page().push_back(textOp(header ? "/F2" : "/F1", size, kBodyColour, coord(x), y_, text));
    x += w;
  }
  page().push_back(ruleOp("0.88 0.90 0.93 RG 0.4 w", y_ - 4));
  y_ -= 16;
}

std::string PdfDocument::toBytes() const {
  const std::size_t pageCount = pages_.size();
  // Objects 1 to 5 are the catalog, page tree and fonts. Page k uses 6+2k for its page and 7+2k
  // for its content, so two pages take objects 6 to 9 and count is 9.
  const std::size_t count = 5 + 2 * pageCount;
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  offsets.reserve(count);
  // Objects are written in number order, so offsets[i] is the offset of object i+1, as the
  // cross-reference table lists them.
  const auto object = [&](std::size_t number, std::string_view body) {
    offsets.push_back(out.size());
    out.append(std::to_string(number)).append(" 0 obj\n").append(body).append("\nendobj\n");
  };

  std::string kids;
  for (std::size_t k = 0; k < pageCount; ++k) {
    if (k) kids.push_back(' ');
    kids.append(std::to_string(6 + 2 * k)).append(" 0 R");
  }
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
  object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
  object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  for (std::size_t k = 0; k < pageCount; ++k) {
    std::string content;
    for (const std::string& line : pages_[k]) content.append(line).push_back('\n');
    // Each page's content ends with a footer at 48,26 carrying its page number and the page total.
    content += "BT /F1 8 Tf ";
    content.append(kFooterColour).append(" rg 48 26 Td (Generated locally by Quorvane - 0 bytes uploaded | Page ");
    content.append(std::to_string(k + 1)).append(" of ").append(std::to_string(pageCount)).append(") Tj ET");
    object(6 + 2 * k, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /F2 4 "
                      "0 R /F3 5 0 R >> >> /Contents " +
                          std::to_string(7 + 2 * k) + " 0 R >>");
    // The Length is the content's byte size; the newline added before endstream is not counted.
    object(7 + 2 * k,
           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }

  const std::size_t xref = out.size();
  // The entry count includes the reserved free object 0, hence count + 1.
  out.append("xref\n0 ").append(std::to_string(count + 1)).append("\n0000000000 65535 f \n");
  for (std::size_t offset : offsets) out.append(padded(offset)).append(" 00000 n \n");
  out.append("trailer\n<< /Size ").append(std::to_string(count + 1)).append(" /Root 1 0 R >>\nstartxref\n");
  out.append(std::to_string(xref)).append("\n%%EOF\n");
  return out;
}

}  // namespace qv

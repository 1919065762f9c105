// A minimal writer of PDF 1.4 text documents: headings, subheadings, wrapped
// paragraphs, rules and fixed-width tables flowing down US Letter pages, with a
// footer on every page. Only the standard fonts Helvetica, Helvetica-Bold and
// Courier are used (nothing is embedded), so every text is folded to printable
// ASCII first. The monthly report, the appeal letter and the single-claim extract
// are written with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr double kPdfPageWidth = 612;
inline constexpr double kPdfPageHeight = 792;
inline constexpr double kPdfMargin = 48;
inline constexpr double kPdfTextWidth = 516;
inline constexpr double kPdfTopBaseline = 744;

struct PdfParagraphOptions {
  double size = 10;
  bool mono = false;   // Courier instead of Helvetica
  bool muted = false;  // the muted colour instead of the body colour
  // Wrap width in characters; absent: the nearest whole number at or below
  // 516 / (size x 0.52).
  std::optional<std::size_t> maxChars;
};

// Options of a paragraph at a size, in the body or the muted colour.
inline PdfParagraphOptions paragraphAt(double size, bool muted = false) {
  PdfParagraphOptions options;
  options.size = size;
  options.muted = muted;
  return options;
}

// One table cell. A cell's text is cut to the column's character budget, and further
// until its width in Helvetica fits the column (pdfCellText), except a whole cell (an amount, or a text that shows amounts): it is never cut, and is set
// smaller than the table's size when it does not fit its column at that size.
struct PdfCell {
  std::string text;
  bool whole = false;

  PdfCell() = default;
  PdfCell(std::string t) : text(std::move(t)) {}          // NOLINT: plain texts are cells
  PdfCell(std::string_view t) : text(t) {}                // NOLINT
  PdfCell(const char* t) : text(t) {}                     // NOLINT
  static PdfCell amount(std::string t) { return {std::move(t), true}; }

 private:
  PdfCell(std::string t, bool w) : text(std::move(t)), whole(w) {}
};

using PdfRow = std::vector<PdfCell>;

class PdfDocument {
 public:
  PdfDocument();

  // The current (last) page: its content-stream operator lines.
  std::vector<std::string>& page() { return pages_.back(); }
  const std::vector<std::vector<std::string>>& pages() const noexcept { return pages_; }
  // The current baseline in points from the bottom of the page.
  double y() const noexcept { return y_; }
  void setY(double y) noexcept { y_ = y; }

  // Starts a new page when a block of height h would reach below the bottom margin.
  void ensureSpace(double h);
  void heading(std::string_view text, double size = 16);
  void subheading(std::string_view text, double size = 11);
  void paragraph(std::string_view text, const PdfParagraphOptions& options = {});
  void hr();
  // Widths in points per column; a column without an entry is 80 points wide
  // (without widths at all, every column is 516 / columns wide).
  void table(const std::vector<std::string>& header, const std::vector<PdfRow>& rows,
             const std::vector<double>& widths = {});

  // The bytes of the PDF file, a footer on every page; the document is not changed.
  std::string toBytes() const;

 private:
  void tableRow(const std::vector<PdfCell>& cells, bool header, const std::vector<double>& widths);

  std::vector<std::vector<std::string>> pages_;
  double y_ = kPdfTopBaseline;
};

// A table column's character budget: max(4, floor((width - 8) / 5)).
std::size_t pdfCellBudget(double width) noexcept;

// The beginning of a folded cell text that a column of the given width shows at the
// table's size: at most the column's character budget, and no wider in Helvetica
// than the column less 8 points of room (capitals are wider than the budget's 5
// points a character).
std::string_view pdfCellText(std::string_view foldedText, double width) noexcept;

// The font size (8.5 at most) at which a whole cell's folded text fits a column of
// the given width, keeping the same 8 points of room a budget keeps.
double pdfWholeCellSize(std::string_view foldedText, double width) noexcept;

}  // namespace qv

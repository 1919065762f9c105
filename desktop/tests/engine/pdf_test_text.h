// Reading back what the PDF writer wrote: the documents are uncompressed, so
// their text operators can be read straight from the bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

// One text operator "BT {font} {size} Tf ... {x} {y} Td ({text}) Tj ET".
struct PdfTextOp {
  std::string font;
  std::string size;
  std::string x;
  std::string y;
  std::string text;  // unescaped
};

inline std::vector<PdfTextOp> pdfTextOps(std::string_view pdf) {
  std::vector<PdfTextOp> ops;
  for (std::size_t at = pdf.find("BT /"); at != std::string_view::npos; at = pdf.find("BT /", at + 1)) {
    PdfTextOp op;
    std::size_t p = at + 3;
    const auto word = [&]() {
      const std::size_t end = pdf.find(' ', p);
      std::string w(pdf.substr(p, end - p));
      p = end + 1;
      return w;
    };
    op.font = word();
    op.size = word();
    word();  // Tf
    for (int i = 0; i < 4; ++i) word();  // r g b rg
    op.x = word();
    op.y = word();
    word();  // Td
    ++p;     // (
    for (; p < pdf.size() && pdf[p] != ')'; ++p) {
      if (pdf[p] == '\\') ++p;
      op.text.push_back(pdf[p]);
    }
    ops.push_back(std::move(op));
  }
  return ops;
}

// The texts of the text operators, in order.
inline std::vector<std::string> pdfTexts(std::string_view pdf) {
  std::vector<std::string> texts;
  for (auto& op : pdfTextOps(pdf)) texts.push_back(std::move(op.text));
  return texts;
}

}  // namespace qv::test

// A minimal WordprocessingML (DOCX) package: plain paragraphs of one run each on
// a US Letter page with one-inch margins, with no styles or settings parts, so
// the word processor's default font applies.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct DocxParagraph {
  std::string text;
  bool bold = false;
};

// The package's three parts ([Content_Types].xml, _rels/.rels, word/document.xml),
// each one line of XML, zipped in that order.
std::string docxDocument(const std::vector<DocxParagraph>& paragraphs);

}  // namespace qv

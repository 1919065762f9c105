/*
 * Builds a DOCX as a zip of three XML parts. The content types part maps the .rels and .xml
 * extensions and overrides the type of the main document. The package relationships part points
 * the officeDocument relationship at word/document.xml. The document part holds the body. Each
 * paragraph becomes one w:p with a single run, bolded when flagged, and its text is XML-escaped.
 */
#include "docx_writer.h"

#include "xml_text.h"
#include "zip_writer.h"

namespace qv {

namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

std::string contentTypes() {
  std::string xml(kDeclaration);
  xml += R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/word/document.xml" )"
         R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
         R"(</Types>)";
  return xml;
}

std::string packageRelationships() {
  std::string xml(kDeclaration);
  xml += R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" )"
         R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
         R"(Target="word/document.xml"/>)"
         R"(</Relationships>)";
  return xml;
}

std::string documentPart(const std::vector<DocxParagraph>& paragraphs) {
  std::string xml(kDeclaration);
  xml += R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
  for (const DocxParagraph& p : paragraphs) {
    xml += "<w:p><w:r>";
    if (p.bold) xml += "<w:rPr><w:b/></w:rPr>";
    // xml:space="preserve" keeps leading, trailing and repeated spaces in the text.
    xml += R"(<w:t xml:space="preserve">)";
    appendXmlEscaped(xml, p.text);
    xml += "</w:t></w:r></w:p>";
  }
  // US Letter in twentieths of a point, one-inch margins.
  xml += R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/>)"
         R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr>)"
         R"(</w:body></w:document>)";
  return xml;
}

}  // namespace

// The three parts are stored in this order under their fixed package paths.
std::string docxDocument(const std::vector<DocxParagraph>& paragraphs) {
  return writeZip({
      {"[Content_Types].xml", contentTypes()},
      {"_rels/.rels", packageRelationships()},
      {"word/document.xml", documentPart(paragraphs)},
  });
}

}  // namespace qv

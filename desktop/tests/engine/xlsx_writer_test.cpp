// The spreadsheet writer: escaping, column letters, the worksheet part's
// structure and the package's parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports/xlsx_writer.h"
#include "exports/xml_text.h"
#include "ingest/zip_reader.h"

namespace qv {
namespace {

TEST(XmlText, EscapesMarkupAndDropsWhatXmlForbids) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a & b < c > d \"e\" 'f'", "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'"},
      {"&lt;", "&amp;lt;"},
      {std::string("bell\x07|nul\0|esc\x1B", 14), "bell|nul|esc"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"\x0B\x0C\x1F", ""},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
      // U+FFFE and U+FFFF are not XML characters; U+FFFD and U+FFFC are.
      {"a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c\xEF\xBF\xBD\xEF\xBF\xBC", "abc\xEF\xBF\xBD\xEF\xBF\xBC"},
      // An encoded surrogate is dropped whole; a stray byte is read as U+FFFD.
      {"x\xED\xA0\x80y", "xy"},
      {"x\xFFy\xC3", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(xmlEscape(c.in), c.out) << c.in;
}

TEST(XlsxWriter, ColumnLetters) {
  const std::pair<std::size_t, const char*> cases[] = {{0, "A"},    {25, "Z"},   {26, "AA"},   {51, "AZ"},
                                                       {52, "BA"},  {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const auto& [index, letters] : cases) EXPECT_EQ(columnLetters(index), letters) << index;
}

TEST(XlsxWriter, CellsAndRows) {
  XlsxSheet sheet;
  sheet.name = "S";
  sheet.header = {"Name", "A header of 23 letters!", std::string(45, 'h')};
  sheet.widths = {36};
  sheet.rows = {
      {textCell("a<b"), std::nullopt, moneyCell(-1234), numberCell(0.85)},
      {std::nullopt, std::nullopt},
      {std::nullopt, textCell("b")},
      {moneyCell(5), moneyCell(std::nullopt), numberCell(12), textCell(std::nullopt)},
  };
  const std::string xml = worksheetXml(sheet);
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
      "state=\"frozen\"/></sheetView></sheetViews>"
      "<cols><col min=\"1\" max=\"1\" width=\"36\" customWidth=\"1\"/><col min=\"2\" max=\"2\" width=\"25\" "
      "customWidth=\"1\"/><col min=\"3\" max=\"3\" width=\"40\" customWidth=\"1\"/></cols>"
      "<sheetData><row r=\"1\">"
      "<c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">Name</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">A header of 23 letters!</t></is></c>"
      "<c r=\"C1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">" + std::string(45, 'h') + "</t></is></c>"
      "</row><row r=\"2\">"
      "<c r=\"A2\" t=\"inlineStr\" s=\"2\"><is><t xml:space=\"preserve\">a&lt;b</t></is></c>"
      "<c r=\"C2\" s=\"3\"><v>-12.34</v></c><c r=\"D2\"><v>0.85</v></c>"
      "</row><row r=\"3\"></row><row r=\"4\">"
      "<c r=\"B4\" t=\"inlineStr\" s=\"2\"><is><t xml:space=\"preserve\">b</t></is></c>"
      "</row><row r=\"5\">"
      "<c r=\"A5\" s=\"3\"><v>0.05</v></c><c r=\"C5\"><v>12</v></c>"
      "<c r=\"D5\" t=\"inlineStr\" s=\"2\"><is><t xml:space=\"preserve\"></t></is></c>"
      "</row></sheetData><autoFilter ref=\"A1:C5\"/></worksheet>";
  EXPECT_EQ(xml, expected);
}

TEST(XlsxWriter, FilterAndColumnsAtTheEdges) {
  XlsxSheet empty;
  EXPECT_NE(worksheetXml(empty).find("<cols></cols><sheetData><row r=\"1\"></row></sheetData><autoFilter ref=\"A1:A1\"/>"),
            std::string::npos);
  XlsxSheet wide;
  for (int i = 0; i < 27; ++i) wide.header.push_back("Col " + std::to_string(i));
  const std::string xml = worksheetXml(wide);
  EXPECT_NE(xml.find("<c r=\"AA1\""), std::string::npos);
  EXPECT_NE(xml.find("<autoFilter ref=\"A1:AA1\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<col min=\"27\" max=\"27\" width=\"10\" customWidth=\"1\"/></cols>"), std::string::npos);
  // A text keeps its line feed inside the preserved string.
  XlsxSheet lf{"S", {"H"}, {}, {{textCell("one\ntwo")}}};
  EXPECT_NE(worksheetXml(lf).find("<t xml:space=\"preserve\">one\ntwo</t>"), std::string::npos);
}

TEST(XlsxWriter, PackagePartsInOrder) {
  std::vector<XlsxSheet> sheets(2);
  sheets[0].name = std::string(40, 'N');
  sheets[0].header = {"H"};
  sheets[0].rows = {{textCell("x")}};
  sheets[1].name = "A&B";
  const std::string bytes = buildXlsx(sheets);
  const ZipArchive zip(bytesOf(bytes));
  std::vector<std::string> names;
  for (const auto& e : zip.entries()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                             "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                             "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));
  const auto text = [&](std::size_t i) {
    const auto data = zip.read(zip.entries()[i], 1 << 20);
    return std::string(data.begin(), data.end());
  };
  EXPECT_NE(text(2).find("<sheet name=\"" + std::string(31, 'N') + "\" sheetId=\"1\" r:id=\"rId1\"/>"),
            std::string::npos);
  EXPECT_NE(text(2).find("<sheet name=\"A&amp;B\" sheetId=\"2\" r:id=\"rId2\"/>"), std::string::npos);
  EXPECT_NE(text(3).find("Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                         "styles\" Target=\"styles.xml\""),
            std::string::npos);
  EXPECT_EQ(text(5), worksheetXml(sheets[0]));
  // Only the worksheets have a line feed after the declaration.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(text(i).find('\n'), std::string::npos) << i;
}

}  // namespace
}  // namespace qv

// The PDF writer: folding and escaping, wrapping, cell budgets, page flow and
// the exact file structure.
#include <gtest/gtest.h>

#include "exports/pdf_text.h"
#include "exports/pdf_writer.h"
#include "pdf_test_text.h"

namespace qv {
namespace {

using test::pdfTextOps;
using test::pdfTexts;

TEST(PdfText, FoldsToPrintableAscii) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain ASCII ~!", "plain ASCII ~!"},
      {"\u2018it\u2019s\u2019 \u201Cquoted\u201D", "'it's' \"quoted\""},
      {"a\u2013b\u2014c", "a-b-c"},
      {"A \u2192 B", "A -> B"},
      {"\u2264 \u2265", "<= >="},
      {"3 \u00D7 4", "3 x 4"},
      {"\u2713 \u2022", "OK *"},
      {"\u03A3 billed", "Sum  billed"},
      {"caf\u00E9", "caf "},
      {"one\ntwo\tthree\r", "one two three "},
      {"a \u00B7 b", "a   b"},
      {"\U0001F600!", "  !"},      // one character outside the BMP: two UTF-16 units
      {"bad\xFF" "byte", "bad byte"},  // an invalid byte is one blank
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(pdfAsciiFold(in), out) << in;
}

TEST(PdfText, EscapesAfterFolding) {
  EXPECT_EQ(pdfStringEscape("a(b)c\\d"), "a\\(b\\)c\\\\d");
  EXPECT_EQ(pdfStringEscape("\u201C(x)\u201D"), "\"\\(x\\)\"");
  EXPECT_EQ(pdfStringEscape("no specials"), "no specials");
}

TEST(PdfText, WrapsGreedilyByCharacters) {
  using Lines = std::vector<std::string>;
  const std::vector<std::tuple<std::string, std::size_t, Lines>> cases = {
      {"", 10, {""}},
      {"   ", 10, {""}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 8, {"one two", "three"}},
      {"one two three", 13, {"one two three"}},
      {"  lead  and   trail  ", 20, {"lead and trail"}},
      {"a verylongwordindeed b", 5, {"a", "verylongwordindeed", "b"}},
      {"line\nbreak", 40, {"line break"}},
  };
  for (const auto& [text, width, lines] : cases) EXPECT_EQ(wrapText(text, width), lines) << text;
}

TEST(PdfText, CellBudgets) {
  const std::vector<std::pair<double, std::size_t>> cases = {
      {24, 4}, {52, 8}, {58, 10}, {66, 11}, {80, 14}, {100, 18}, {104, 19}, {130, 24},
      {148, 28}, {185, 35}, {201, 38}, {330, 64}, {406, 79}, {0, 4}, {516.0 / 7, 13},
  };
  for (const auto& [width, budget] : cases) EXPECT_EQ(pdfCellBudget(width), budget) << width;
}

TEST(PdfWriter, EmptyDocumentBytes) {
  const std::string footer =
      "BT /F1 8 Tf 0.45 0.50 0.56 rg 48 26 Td (Generated locally by Quorvane - 0 bytes uploaded | Page 1 of 1) Tj ET";
  const std::string expected =
      "%PDF-1.4\n"
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [6 0 R] /Count 1 >>\nendobj\n"
      "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
      "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>\nendobj\n"
      "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>\nendobj\n"
      "6 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /F2 4 0 R "
      "/F3 5 0 R >> >> /Contents 7 0 R >>\nendobj\n"
      "7 0 obj\n<< /Length 109 >>\nstream\n" + footer + "\nendstream\nendobj\n"
      "xref\n0 8\n"
      "0000000000 65535 f \n"
      "0000000009 00000 n \n"
      "0000000058 00000 n \n"
      "0000000115 00000 n \n"
      "0000000185 00000 n \n"
      "0000000260 00000 n \n"
      "0000000328 00000 n \n"
      "0000000474 00000 n \n"
      "trailer\n<< /Size 8 /Root 1 0 R >>\nstartxref\n634\n%%EOF\n";
  EXPECT_EQ(PdfDocument().toBytes(), expected);
}

TEST(PdfWriter, WritesBlocksWithTheirOperators) {
  PdfDocument doc;
  doc.heading("Title \u2014 one");
  doc.subheading("Sub", 10.5);
  doc.paragraph("Body (text)", paragraphAt(9, true));
  doc.paragraph("mono", [] {
    PdfParagraphOptions o;
    o.mono = true;
    return o;
  }());
  doc.hr();
  const std::vector<std::string> expected = {
      "BT /F2 16 Tf 0.06 0.09 0.16 rg 48 744.0 Td (Title - one) Tj ET",
      "BT /F2 10.5 Tf 0.04 0.36 0.68 rg 48 716.0 Td (Sub) Tj ET",
      "BT /F1 9 Tf 0.35 0.40 0.48 rg 48 699.5 Td (Body \\(text\\)) Tj ET",
      "BT /F3 10 Tf 0.10 0.12 0.18 rg 48 682.5 Td (mono) Tj ET",
      "0.85 0.88 0.92 RG 0.7 w 48 666.5 m 564.0 666.5 l S",
  };
  EXPECT_EQ(doc.page(), expected);
  EXPECT_EQ(doc.y(), 654.5);
}

TEST(PdfWriter, BreaksPagesBeforeBlocksThatDoNotFit) {
  PdfDocument doc;
  doc.setY(70);
  doc.heading("Late heading");  // 70 - 30 < 48
  ASSERT_EQ(doc.pages().size(), 2u);
  EXPECT_TRUE(doc.pages()[0].empty());
  EXPECT_EQ(pdfTextOps(doc.toBytes())[1].y, "744.0");  // after the first page's footer

  PdfDocument flow;
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line" + std::to_string(i) + std::string(90, 'x') + " ";
  flow.paragraph(text);  // 60 lines of 14 points: 49 fit on the first page
  ASSERT_EQ(flow.pages().size(), 2u);
  EXPECT_EQ(flow.pages()[0].size(), 49u);
  EXPECT_EQ(flow.pages()[1].size(), 11u);
  const auto ops = pdfTextOps(flow.toBytes());
  EXPECT_EQ(ops[48].y, "72.0");
  EXPECT_EQ(ops[49].text.substr(0, 12), "Generated lo");
  EXPECT_EQ(ops[50].y, "744.0");
  EXPECT_EQ(ops[50].text.substr(0, 6), "line49");
}

TEST(PdfWriter, TableCellsKeepTheirBudgetsButAmountsStayWhole) {
  PdfDocument doc;
  doc.table({"Header that is long", "B"},
            {{"ABCDEFGHIJKL", PdfCell::amount("$12,345.67")},
             {"(a)\\b(c)d", PdfCell::amount("$-90,071,992,547,409.91")},
             {"one", "two", "three", "four"}},
            {52, 52});
  const auto ops = pdfTextOps(doc.toBytes());
  ASSERT_EQ(ops.size(), 11u);  // 2 header cells, 2 + 2 + 4 row cells, the footer
  EXPECT_EQ(ops[0].font, "/F2");
  EXPECT_EQ(ops[0].text, "Header t");
  EXPECT_EQ(ops[0].x, "52.0");
  EXPECT_EQ(ops[1].x, "104.0");
  EXPECT_EQ(ops[2].text, "ABCDEFG");  // the budget's eight capitals are wider than 44 points
  EXPECT_EQ(ops[3].text, "$12,345.67");  // fits a 52-point column at 8.5 points
  EXPECT_EQ(ops[3].size, "8.5");
  EXPECT_EQ(ops[4].text, "(a)\\b(c)");  // escapes do not count against the budget
  EXPECT_EQ(ops[5].text, "$-90,071,992,547,409.91");
  EXPECT_EQ(ops[5].size, "3.93");  // set smaller to fit: 44 points of room
  EXPECT_EQ((std::vector<std::string>{ops[8].x, ops[9].x}), (std::vector<std::string>{"156.0", "236.0"}));
  EXPECT_EQ(ops[1].y, "744.0");
  EXPECT_EQ(ops[2].y, "728.0");
  const std::string& first = doc.pages()[0][0];
  EXPECT_EQ(first, "0.94 0.96 0.98 rg 48 740.0 516 16 re f");
  EXPECT_EQ(doc.pages()[0][3], "0.88 0.90 0.93 RG 0.4 w 48 740.0 m 564.0 740.0 l S");
  EXPECT_EQ(doc.y(), 744 - 4 * 16 - 8);
}

TEST(PdfWriter, CellTextsAreCutToTheirBudgetAndToTheWidthOfTheirColumn) {
  const std::vector<std::tuple<std::string, double, std::string>> cases = {
      {"abcdefghijkl", 52, "abcdefgh"},      // the budget of 8 characters, 37 points wide
      {"ABCDEFGHIJKL", 52, "ABCDEFG"},       // capitals: 41 points; an eighth would make 47
      {"WWWWWW", 52, "WWWWW"},               // 40 points
      {"iiiiiiiiiiiiiiiiii", 52, "iiiiiiii"},
      {"HEALTH INSURANCE COMPANY TWO", 152, "HEALTH INSURANCE COMPANY T"},
      {"short", 152, "short"},
      {"", 52, ""},
  };
  for (const auto& [text, width, shown] : cases) {
    EXPECT_EQ(pdfCellText(text, width), shown) << text;
    EXPECT_LE(static_cast<double>(helveticaWidth(pdfCellText(text, width))) * 8.5, (width - 8) * 1000) << text;
  }
}

TEST(PdfWriter, WholeCellSizeFitsItsColumn) {
  EXPECT_EQ(pdfWholeCellSize("$1,234.56", 52), 8.5);
  EXPECT_EQ(pdfWholeCellSize("", 24), 8.5);
  // 13 characters of 556 and 278 units: wider than 44 points at 8.5.
  const double size = pdfWholeCellSize("$1,234,567.89", 52);
  EXPECT_LT(size, 8.5);
  EXPECT_LE(static_cast<double>(helveticaWidth("$1,234,567.89")) * size, 44000);
}

TEST(PdfWriter, EvenColumnsWithoutWidthsAndNoHeaderRepeatAcrossPages) {
  PdfDocument doc;
  std::vector<PdfRow> rows;
  for (int i = 0; i < 60; ++i) rows.push_back({"r" + std::to_string(i), "x", "y"});
  doc.table({"A", "B", "C"}, rows);
  ASSERT_EQ(doc.pages().size(), 2u);
  const auto ops = pdfTextOps(doc.toBytes());
  EXPECT_EQ(ops[1].x, "224.0");
  EXPECT_EQ(ops[2].x, "396.0");
  const auto& second = doc.pages()[1];
  EXPECT_EQ(second.front().find("re f"), std::string::npos);  // no header band
  std::size_t bands = 0;
  for (const auto& page : doc.pages())
    for (const auto& line : page) bands += line.ends_with("re f");
  EXPECT_EQ(bands, 1u);
}

TEST(PdfWriter, FootersCountEveryPageAndOffsetsPointAtObjects) {
  PdfDocument doc;
  doc.heading("first");
  doc.ensureSpace(800);
  doc.paragraph("second");
  doc.ensureSpace(800);
  const std::string pdf = doc.toBytes();
  const auto texts = pdfTexts(pdf);
  EXPECT_EQ(texts.back(), "Generated locally by Quorvane - 0 bytes uploaded | Page 3 of 3");
  EXPECT_NE(pdf.find("Page 1 of 3"), std::string::npos);
  EXPECT_NE(pdf.find("/Kids [6 0 R 8 0 R 10 0 R] /Count 3"), std::string::npos);

  const std::size_t xref = std::stoul(pdf.substr(pdf.rfind("startxref\n") + 10));
  ASSERT_EQ(pdf.substr(xref, 5), "xref\n");
  EXPECT_EQ(pdf.substr(xref + 5, 5), "0 12\n");
  for (int n = 1; n <= 11; ++n) {
    const std::size_t entry = xref + 10 + 20 * static_cast<std::size_t>(n);
    const std::size_t offset = std::stoul(pdf.substr(entry, 10));
    EXPECT_EQ(pdf.substr(offset, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj") << n;
  }
  for (char c : pdf) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E));
}

}  // namespace
}  // namespace qv

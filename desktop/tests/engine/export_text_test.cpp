// The formatters and guards the exports share: CSV fields and amounts, the
// calendar's dates and texts, the QuickBooks dates and IIF texts.
#include <gtest/gtest.h>

#include <string>

#include "exports/csv_text.h"
#include "exports/deadline_calendar.h"
#include "exports/quickbooks.h"

namespace qv {
namespace {

struct Case {
  std::string in, out;
};

TEST(ExportText, CsvCell) {
  const Case cases[] = {
      {"", ""},
      {"42", "42"},
      {"plain text", "plain text"},
      {"-12.34", "\"'-12.34\""},
      {"=SUM(A1)", "\"'=SUM(A1)\""},
      {"+1", "\"'+1\""},
      {"@Payer", "\"'@Payer\""},
      // A leading TAB or CR also starts a formula in spreadsheet programs.
      {"\t=1+2", "\"'\t=1+2\""},
      {"\r=1+2", "\"'\r=1+2\""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"one\ntwo", "\"one\ntwo\""},
      {"one\rtwo", "\"one\rtwo\""},
      {"a-b=c", "a-b=c"},
      {"'quoted", "'quoted"},
      {"=\"x\",y", "\"'=\"\"x\"\",y\""},
  };
  for (const auto& c : cases) EXPECT_EQ(csvCell(c.in), c.out) << c.in;
  EXPECT_EQ(csvCell(std::int64_t{-3}), "\"'-3\"");
  EXPECT_EQ(csvCell(std::int64_t{7}), "7");
}

TEST(ExportText, CentsText) {
  const std::pair<std::optional<Cents>, std::string> cases[] = {
      {std::nullopt, ""}, {0, "0.00"}, {5, "0.05"}, {-5, "-0.05"}, {123456, "1234.56"}, {-2500, "-25.00"},
      {100, "1.00"}};
  for (const auto& [cents, text] : cases) EXPECT_EQ(centsText(cents), text);
}

TEST(ExportText, CalendarDatesAndTexts) {
  const Case nextDays[] = {
      {"2025-03-31", "20250401"}, {"2024-02-28", "20240229"}, {"2023-02-28", "20230301"},
      {"2025-12-31", "20260101"}, {"2024-02-29", "20240301"}, {"soon", "soon"},
      {"2025-3-31", "2025331"},   {"", ""},
  };
  for (const auto& c : nextDays) EXPECT_EQ(icsNextDay(c.in), c.out) << c.in;
  const Case texts[] = {
      {"a,b;c\\d", "a\\,b\\;c\\\\d"},
      {"line\nnext", "line\\nnext"},
      // A CR or another control character would break the line structure.
      {"cr\r\nlf", "cr\\nlf"},
      {"bell\x07|esc\x1B|del\x7F", "bell|esc|del"},
      {"tab\tstays", "tab\tstays"},
      {"Rule: Payer, appeal 180 days", "Rule: Payer\\, appeal 180 days"},
  };
  for (const auto& c : texts) EXPECT_EQ(icsText(c.in), c.out) << c.in;
  EXPECT_EQ(icsStamp("2026-03-01T14:05:09.123Z"), "20260301T140509Z");
}

TEST(ExportText, QuickBooksTexts) {
  const Case dates[] = {{"2025-03-07", "03/07/2025"}, {"", ""}, {"2025-03", ""}, {"2025-03-07T10", "03/07/2025"}};
  for (const auto& c : dates) EXPECT_EQ(usDate(c.in), c.out) << c.in;
  const Case iif[] = {
      {"ACME\tHEALTH", "ACME HEALTH"},
      {"  A\r\n\t B  ", "A  B"},  // the run becomes one blank; the blank after it stays
      {"one\n\ntwo", "one two"},
      {"\t\n", ""},
      {"plain", "plain"},
  };
  for (const auto& c : iif) EXPECT_EQ(iifText(c.in), c.out) << c.in;
  EXPECT_EQ(quoteCsv("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(quoteCsv("=x"), "\"=x\"");
}

}  // namespace
}  // namespace qv

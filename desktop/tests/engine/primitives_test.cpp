// Money, dates, delimited text and the JavaScript-semantics helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "ingest/csv_text.h"
#include "ingest/dates.h"
#include "ingest/header_columns.h"
#include "ingest/js_compat.h"
#include "ingest/money.h"

namespace qv {
namespace {

TEST(ParseMoney, ReadsAmounts) {
  const struct { const char* text; Cents cents; } cases[] = {
      {"$1,234.56", 123456}, {"  42  ", 4200}, {"", 0}, {"   ", 0}, {"-0", 0}, {"-0.00", 0},
      {"1.005", 101}, {"1.0049", 100}, {"-2.675", -268}, {"-1.005", -101}, {"2.999", 300},
      {"7.", 700}, {".5", 50}, {"+3", 300}, {"\xC2\xA0" "5\xC2\xA0", 500}, {"90071992547409.91", 9007199254740991},
  };
  for (const auto& c : cases) EXPECT_EQ(parseMoney(c.text), c.cents) << c.text;
  EXPECT_FALSE(std::signbit(static_cast<double>(parseMoney("-0.001"))));
}

// Both kinds are refused alike; the fault tells a text that is no amount from
// an amount beyond what the system holds, however many digits it has.
TEST(ParseMoney, RefusesWhatIsNotAnAmount) {
  using enum MoneyFault;
  const struct { const char* text; MoneyFault fault; } cases[] = {
      {"12.3.4", NotAnAmount}, {"1e5", NotAnAmount}, {"12 00", NotAnAmount}, {"abc", NotAnAmount},
      {"-", NotAnAmount}, {".", NotAnAmount}, {"-.", NotAnAmount}, {"$ 5", NotAnAmount},
      {"99999999999999999999x", NotAnAmount}, {"99999999999999.99.1", NotAnAmount},
      {"90071992547409.92", OutOfRange}, {"99999999999999.99", OutOfRange}, {"-99999999999999.99", OutOfRange},
      {"$99,999,999,999,999.99", OutOfRange}, {"99999999999999999999999", OutOfRange},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(parseMoney(c.text), MoneyError) << c.text;
    EXPECT_EQ(parseMoneyOrNull(c.text), std::nullopt) << c.text;
    EXPECT_EQ(moneyFault(c.text), c.fault) << c.text;
  }
  EXPECT_EQ(moneyFault("-90071992547409.91"), None);
  EXPECT_EQ(amountRangeText(), "\u00B190071992547409.91");
  try {
    parseMoney(" abc ");
    FAIL();
  } catch (const MoneyError& e) {
    EXPECT_STREQ(e.what(), "Invalid monetary amount: \" abc \"");
  }
}

TEST(ParseMoney, ReadsNumbersThroughTheirText) {
  EXPECT_EQ(parseMoney(12.5), 1250);
  EXPECT_EQ(parseMoney(-0.0), 0);
  EXPECT_THROW(parseMoney(1e21), MoneyError);  // "1e+21"
}

TEST(FormatCents, ShowsEnUsAmounts) {
  EXPECT_EQ(formatCents(123456), "$1,234.56");
  EXPECT_EQ(formatCents(-5), "-$0.05");
  EXPECT_EQ(formatCents(0, {.symbol = true, .sign = true}), "$0.00");
  EXPECT_EQ(formatCents(100, {.symbol = true, .sign = true}), "+$1.00");
  EXPECT_EQ(formatCents(100000000), "$1,000,000.00");
  EXPECT_EQ(formatCents(-1999, {.symbol = false}), "-19.99");
  EXPECT_EQ(centsToDecimal(1250), "12.50");
  EXPECT_EQ(centsToDecimal(-10000), "-100.00");
  EXPECT_EQ(centsToDecimal(0), "0.00");
}

TEST(Dates, CalendarAndX12Forms) {
  EXPECT_TRUE(isCalendarDate(2024, 2, 29));
  EXPECT_FALSE(isCalendarDate(2023, 2, 29));
  EXPECT_FALSE(isCalendarDate(2024, 4, 31));
  EXPECT_FALSE(isCalendarDate(2024, 13, 1));
  EXPECT_TRUE(isCalendarDate(2000, 2, 29));
  EXPECT_FALSE(isCalendarDate(1900, 2, 29));
  const struct { const char* in; const char* out; } cases[] = {
      {"20240229", "2024-02-29"}, {"20230229", ""}, {"240115", "2024-01-15"}, {"991231", "1999-12-31"},
      {"700101", "2070-01-01"}, {"710101", "1971-01-01"}, {"050607", "2005-06-07"},
      {"20240101-20240131", "2024-01-01"}, {"2024-01-01", ""}, {"", ""}, {" 20240301 ", "2024-03-01"},
      {"2024013", ""}, {"2024O101", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeX12Date(c.in), c.out) << c.in;
}

TEST(Dates, CivilDayArithmetic) {
  EXPECT_EQ(daysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(daysFromCivil(2024, 3, 1) - daysFromCivil(2024, 2, 28), 2);
  const CivilDate d = civilFromDays(daysFromCivil(2000, 2, 29));
  EXPECT_EQ(formatIsoDate(d), "2000-02-29");
  EXPECT_EQ(formatIsoDate(civilFromDays(-1)), "1969-12-31");
  CivilDate parsed;
  EXPECT_TRUE(parseIsoDate("2024-02-29", parsed));
  EXPECT_FALSE(parseIsoDate("2023-02-29", parsed));
  EXPECT_FALSE(parseIsoDate("20240229", parsed));
}

TEST(Csv, SniffsTheDelimiter) {
  EXPECT_EQ(sniffCsvDelimiter("a\tb\tc,d\n1"), '\t');
  EXPECT_EQ(sniffCsvDelimiter("a,b;c\n"), ',');
  EXPECT_EQ(sniffCsvDelimiter("abc\nx,y,z"), ',');
  EXPECT_EQ(sniffCsvDelimiter("a|b|c"), '|');
  EXPECT_EQ(sniffCsvDelimiter("a;b;c\r\n"), ';');
}

TEST(Csv, ParsesQuotesLineBreaksAndBlankRows) {
  const CsvRows rows = parseCsvText(
      "\xEF\xBB\xBF" "name,note\r\n\"Smith, J\",\"said \"\"hi\"\"\"\r\n,\n  ,  \n\"two\nlines\",x\rlast, row ");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (CsvRow{"name", "note"}));
  EXPECT_EQ(rows[1], (CsvRow{"Smith, J", "said \"hi\""}));
  EXPECT_EQ(rows[2], (CsvRow{"two\nlines", "x"}));
  EXPECT_EQ(rows[3], (CsvRow{"last", " row "}));
  EXPECT_TRUE(parseCsvText("").empty());
  EXPECT_TRUE(parseCsvText(" \n\t\n").empty());
  EXPECT_EQ(parseCsvText("a,\"open"), (CsvRows{{"a", "open"}}));
  EXPECT_EQ(parseCsvText("ab\"c\"d,e"), (CsvRows{{"abcd", "e"}}));
}

// Rows carry the line of the file they start on: blank lines and line breaks
// inside quoted fields are counted, so a message names the line a person sees.
TEST(Csv, NumbersRowsByTheLineTheyStartOn) {
  const CsvTable table = readCsvTable("Payer,CPT,Allowed\r\n,,\n\n,,\nAETNA,99213,x\n\"two\r\nlines\",1\rlast,2");
  ASSERT_EQ(table.rows.size(), 4u);
  EXPECT_EQ(table.lines, (std::vector<std::size_t>{1, 5, 6, 8}));
  EXPECT_EQ(table.rows[2], (CsvRow{"two\r\nlines", "1"}));
}

// Spreadsheet exports write ="text" so that leading zeros survive: the text
// inside is the value, written bare or inside a quoted field. Anything else
// around it keeps the "=" as written.
TEST(Csv, ReadsSpreadsheetTextCells) {
  const CsvRows rows = parseCsvText(
      "claim,code,note\n=\"DMO24054\",\"=\"\"00590\"\"\",=\"\"\n=\"a\"b,=x,\"=\"\"a\"\" \"\n=\"open");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], (CsvRow{"DMO24054", "00590", ""}));
  EXPECT_EQ(rows[2], (CsvRow{"=ab", "=x", "=\"a\" "}));
  EXPECT_EQ(rows[3], (CsvRow{"=open"}));
}

// Amounts in CSV files: a comma separates thousands or the amount is unread,
// since dropping a decimal comma would make it 100 times too large.
TEST(ParseMoney, CsvAmountsRefuseCommasThatDoNotGroupThousands) {
  const struct { const char* text; std::optional<Cents> cents; MoneyFault fault; } cases[] = {
      {"1,234.56", 123456, MoneyFault::None},       {"1,234", 123400, MoneyFault::None},
      {"$12,345,678.90", 1234567890, MoneyFault::None}, {"-1,000", -100000, MoneyFault::None},
      {"92.50", 9250, MoneyFault::None},            {"12,50", std::nullopt, MoneyFault::DecimalComma},
      {"92,5", std::nullopt, MoneyFault::DecimalComma}, {"1234,567", std::nullopt, MoneyFault::DecimalComma},
      {"1,2345", std::nullopt, MoneyFault::DecimalComma}, {"1.234,56", std::nullopt, MoneyFault::DecimalComma},
      {",500", std::nullopt, MoneyFault::DecimalComma}, {"abc", std::nullopt, MoneyFault::NotAnAmount},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseCsvMoneyOrNull(c.text), c.cents) << c.text;
    EXPECT_EQ(csvMoneyFault(c.text), c.fault) << c.text;
  }
}

// Header cells are compared by whole words: lower case, punctuation, blanks
// and signs separate, "#" is a word of its own, and words written together are
// split at a change of case and between letters and digits.
TEST(Csv, SplitsHeaderCellsIntoWords) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(headerWords(" Check or Slip # "), (Words{"check", "or", "slip", "#"}));
  EXPECT_EQ(headerWords("Credit/Debit"), (Words{"credit", "debit"}));
  EXPECT_EQ(headerWords("Summary Amt."), (Words{"summary", "amt"}));
  EXPECT_EQ(headerWords("ACH_DEBIT"), (Words{"ach", "debit"}));
  EXPECT_EQ(headerWords("TRN02"), (Words{"trn", "02"}));
  const struct { const char* text; Words words; } glued[] = {
      {"TransactionAmount", {"transaction", "amount"}}, {"TraceNumber", {"trace", "number"}},
      {"PayerName", {"payer", "name"}},                 {"ContractRate", {"contract", "rate"}},
      {"CPT\xC2\xAE", {"cpt"}},                          {"CPT\xE2\x84\xA2 Code", {"cpt", "code"}},
      {"CPT4", {"cpt", "4"}},                           {"Mod1", {"mod", "1"}},
      {"CPTCode", {"cpt", "code"}},                     {"PayerID", {"payer", "id"}},
      {"CPTs", {"cpts"}},                               {"DateOfService", {"date", "of", "service"}},
  };
  for (const auto& g : glued) EXPECT_EQ(headerWords(g.text), g.words) << g.text;
  EXPECT_EQ(spacedWords("PayerName\xC2\xAE"), "Payer Name");
  EXPECT_EQ(spacedWords("Mod1 / CPT4"), "Mod 1 / CPT 4");
  EXPECT_EQ(headerWords("Pr\xC3\xA9\xC2\xA0" "Code"), (Words{"pr\xC3\xA9", "code"}));  // NBSP separates
  EXPECT_EQ(headerWords(" -- "), Words{});
}

// The one rule that picks a column's header cell: whole words (a plural "s"
// allowed), a cell that also names something else steps aside while another
// candidate is left, then the strongest word, an exact cell breaking a tie
// between cells of that word, then the leftmost cell.
TEST(Csv, PicksTheHeaderCellOfAColumn) {
  const auto pick = [](std::vector<std::string> row, const ColumnWords& column, std::vector<int> taken = {}) {
    return pickColumn(readHeaderCells(row), column, taken);
  };
  const ColumnWords amount{{"allowed", "amount"}, {"billed"}};
  const ColumnWords procedure{{"cpt", "procedure", "code"}};
  const ColumnWords modifier{{"modifier", "mod"}};
  const ColumnWords date{{"date", "posted", "value date"}, {}, {HeaderKind::Date}};
  const ColumnWords payer{{"payer"}, {}, {HeaderKind::Name}};
  const ColumnWords deposit{{"amount", "deposit"}, {"withdrawal", "paid out"}};
  const struct {
    const char* name;
    std::vector<std::string> row;
    const ColumnWords& column;
    int picked;
  } cases[] = {
      {"whole words only", {"Last Modified", "Model"}, modifier, -1},
      {"no date in updated", {"Last Updated", "Posted"}, date, 1},
      {"a phrase as consecutive words", {"Date of Value", "Bank Value Date"}, ColumnWords{{"value date"}}, 1},
      {"a plural", {"Withdrawals", "Deposits"}, deposit, 1},
      {"the strongest word", {"CPT", "Billed Amount", "Allowed Amount"}, amount, 2},
      {"the strongest word before an exact cell", {"Procedure Code", "Code"}, procedure, 0},
      {"an exact cell breaks a tie", {"Fee Schedule", "Fee"}, ColumnWords{{"rate", "fee"}}, 1},
      {"words written together", {"Description", "TransactionAmount"}, deposit, 1},
      {"exact, punctuation aside", {"Mod", "Modifier Description"}, modifier, 0},
      {"exact, the strongest word first", {"Mod", "Modifier"}, modifier, 1},
      {"a kind the column is not steps aside", {"Payer ID", "Payer Name"}, payer, 1},
      {"a type steps aside", {"Code Type", "Procedure Code"}, procedure, 1},
      {"a description steps aside", {"Procedure Description", "CPT Code"}, procedure, 1},
      {"an own word steps aside", {"Billed Amount", "Paid Amount", "Net Amount"}, amount, 1},
      {"a phrase steps aside", {"Paid Out Amount", "Paid In Amount"}, deposit, 1},
      {"the only candidate stays", {"Procedure Description", "Allowed"}, procedure, 0},
      {"all step aside: the strongest", {"Billed Amount", "Charge"}, amount, 0},
      {"none", {"Payer", "Date"}, ColumnWords{{"amount"}}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(pick(c.row, c.column), c.picked) << c.name;
  EXPECT_EQ(pick({"Amount", "Deposit Amount"}, deposit, {0}), 1);  // another column's cell is never taken
  EXPECT_EQ(pick({"CPT Fee Schedule"}, ColumnWords{{"fee"}}, {0}), -1);
  EXPECT_EQ(headerText(readHeaderCells({" Posted "}), 0), "Posted");
  EXPECT_EQ(headerText(readHeaderCells({"Posted"}), -1), "");
}

TEST(JsCompat, TrimUpperRoundAndNumbers) {
  EXPECT_EQ(jsTrim("\xEF\xBB\xBF\xC2\xA0 x y \t\r\n\xE2\x80\x80"), "x y");
  EXPECT_EQ(jsTrim("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(jsToUpper("clp\xC3\xA9\xC3\x9F"), "CLP\xC3\x89SS");
  EXPECT_EQ(jsRound(2.5), 3);
  EXPECT_EQ(jsRound(-2.5), -2);
  EXPECT_EQ(jsRound(0.49999999999999994), 0);
  EXPECT_FALSE(std::signbit(jsRound(-0.4)));
  const struct { double v; const char* s; } numbers[] = {
      {0, "0"}, {-0.0, "0"}, {1, "1"}, {0.1, "0.1"}, {12.5, "12.5"}, {1e21, "1e+21"}, {1e20, "100000000000000000000"},
      {1.5e-7, "1.5e-7"}, {0.000001, "0.000001"}, {-123.456, "-123.456"}, {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& n : numbers) EXPECT_EQ(jsNumberToString(n.v), n.s);
  EXPECT_EQ(utf16Length("a\xC3\xA9\xF0\x9F\x98\x80"), 4u);
  const struct { const char* text; double value; } toNumber[] = {
      {"", 0}, {" 25 ", 25}, {"+25", 25}, {"-2.5e1", -25}, {".5", 0.5}, {"5.", 5}, {"0x19", 25}, {"0b11", 3},
      {"0o17", 15}, {"Infinity", INFINITY}, {"-Infinity", -INFINITY},
  };
  for (const auto& n : toNumber) EXPECT_EQ(jsToNumber(n.text), n.value) << n.text;
  for (const char* text : {"2x", "1e", ".", "-0x1", "0x", "1_000", "infinity", "1 2"})
    EXPECT_TRUE(std::isnan(jsToNumber(text))) << text;
  EXPECT_EQ(utf16Advance("a\xC3\xA9z", 2), 3u);
}

TEST(JsCompat, ComparesTextsByUtf16CodeUnits) {
  const struct { const char* a; const char* b; bool less; } cases[] = {
      {"ACME", "Acme", true},  {"Zeta", "aetna", true},  {"aetna", "\xC3\x84rzte", true},
      {"AB", "ABC", true},     {"ABC", "AB", false},      {"AB", "AB", false},
      {"", "A", true},         {"A", "", false},
      // U+1F600 is a surrogate pair (D83D DE00): before U+FF21, though its code point is higher.
      {"\xF0\x9F\x98\x80", "\xEF\xBC\xA1", true}, {"\xEF\xBC\xA1", "\xF0\x9F\x98\x80", false},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", true},
  };
  for (const auto& c : cases) EXPECT_EQ(jsLessUtf16(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(JsCompat, ToFixedRoundsTheExactValue) {
  const struct { double v; int digits; const char* s; } cases[] = {
      {0, 1, "0.0"}, {10.909090909090908, 1, "10.9"}, {12.25, 1, "12.3"},  // an exact tie goes up
      {1.005, 2, "1.00"},                                                    // 1.005 is stored below the tie
      {0.05, 1, "0.1"}, {99.95, 1, "100.0"}, {9.96, 1, "10.0"}, {2.5, 0, "3"}, {-2.5, 0, "-3"},
      {-0.01, 1, "-0.0"}, {-0.0, 1, "0.0"}, {100, 1, "100.0"}, {1e21, 2, "1e+21"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsToFixed(c.v, c.digits), c.s) << c.v;
}

// JSON.stringify writes a lone surrogate as an escape a strict reader refuses;
// it becomes the replacement character, and nothing else changes.
TEST(JsCompat, WellFormedJsonEscapes) {
  const struct { std::string json; std::optional<std::string> fixed; } cases[] = {
      {R"({"tin":"12\ud800"})", R"({"tin":"12\ufffd"})"},
      {R"(["\udc00x","\uD83D"])", R"(["\ufffdx","\ufffd"])"},
      {R"(["\ud800\ud800\udc00"])", R"(["\ufffd\ud800\udc00"])"},  // the second high one has its pair
      {R"(["\ud83d\ude00","\u00e9\n"])", std::nullopt},             // a pair, other escapes
      {R"(["\\ud800"])", std::nullopt},                             // an escaped backslash, then text
      {R"(["\\\ud800"])", R"(["\\\ufffd"])"},
      {R"(["\ud80"])", std::nullopt},                               // not an escape: the reader refuses it
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonWithWellFormedEscapes(c.json), c.fixed) << c.json;
}

}  // namespace
}  // namespace qv

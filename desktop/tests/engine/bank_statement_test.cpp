// Bank statements: BAI2 and CSV credits, their dates and trace numbers.
#include <gtest/gtest.h>

#include "analysis/bank_statement.h"

namespace qv {
namespace {

TEST(NormalizeBankDate, ReadsTheStatementForms) {
  const struct { const char* text; const char* iso; } cases[] = {
      {"2026-1-5", "2026-01-05"},     {" 2026-01-05T10:00 ", "2026-01-05"}, {"1/5/26", "2026-01-05"},
      {"01/05/2026 09:30", "2026-01-05"}, {"20260105", "2026-01-05"},        {"260105", "2026-01-05"},
      {"2026-02-30", ""},             {"13/01/26", ""},                      {"2026010", ""},
      {"Jan 5 2026", ""},             {"", ""},                              {"1/5/6", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeBankDate(c.text), c.iso) << c.text;
}

TEST(NormalizeRef, KeepsLettersAndDigitsInUpperCase) {
  EXPECT_EQ(normalizeRef(" eft-12 34/ab "), "EFT1234AB");
  EXPECT_EQ(normalizeRef("--"), "");
}

TEST(ExtractTrace, FindsMarkedAndStandaloneNumbers) {
  const struct { std::string text; std::string trace; } table[] = {
      {"TRN*1*1234567890*1512345678", "1234567890"},
      {"ach eft: # 998877-ab more", "998877-ab"},
      {"EFT TRACE 123456789012", "123456789012"},
      {"REF12345", ""},
      {"REF123456", "123456"},
      {"PREFERRED PROVIDER", ""},
      {"trace " + std::string(35, '7'), std::string(30, '7')},
      {"DEPOSIT ACHEFT1234567X", "1234567X"},  // the EFT marker inside a word still counts
      {"PAYMENT 1234567890 RECEIVED", "1234567890"},
      {"PAYMENT 123456789 RECEIVED", ""},
      {"ID X1234567890", ""},
      {"NUM 123456789012345678901", ""},
  };
  for (const auto& c : table) EXPECT_EQ(extractTrace(c.text), c.trace) << c.text;
}

TEST(ParseBai2, ReadsCreditsWithGroupDatesAndReferences) {
  const char* text =
      "01,BANK,CUST,260106,0800,1,,,2/\r\n"
      "02,CUST,BANK,1,260105,,USD,2/\r\n"
      "03,12345,USD,010,500000,,/\r\n"
      "16,165,150000,Z,BR1,CR9,ACH CREDIT/\r\n"
      "16,475,2500,Z,,,CHECK PAID/\r\n"
      "88,TRN*1*5555555555*1512345678/\r\n"
      "16,169,1500.00,Z,,,/\r\n"
      "88,TRN*1*1234567890*1512345678/\r\n"
      "16,142,99,Z,BANKONLY,/\r\n"
      "49,151500,4/\r\n"
      "02,CUST,BANK,1,,,USD,2/\r\n"
      "16,,700,Z,,,/\r\n"
      "98,1,1/\r\n"
      "99,1,1/\r\n";
  const auto deposits = parseBai2(text, "stmt.bai2");
  ASSERT_EQ(deposits.size(), 4u);

  EXPECT_EQ(deposits[0].id, "bai2:0");
  EXPECT_EQ(deposits[0].source, "BAI2");
  EXPECT_EQ(deposits[0].fileName, "stmt.bai2");
  EXPECT_EQ(deposits[0].date, "2026-01-05");
  EXPECT_EQ(deposits[0].amount, 150000);
  EXPECT_EQ(deposits[0].trace, "CR9");
  EXPECT_EQ(deposits[0].description, "ACH CREDIT");

  // The debit 475 is skipped and the 88 after it ignored; "1500.00" is money.
  EXPECT_EQ(deposits[1].id, "bai2:1");
  EXPECT_EQ(deposits[1].amount, 150000);
  EXPECT_EQ(deposits[1].trace, "1234567890");
  EXPECT_EQ(deposits[1].description, "BAI2 169 TRN*1*1234567890*1512345678");

  // Bank reference only (customer reference absent): it is the trace.
  EXPECT_EQ(deposits[2].amount, 99);
  EXPECT_EQ(deposits[2].trace, "BANKONLY");
  EXPECT_EQ(deposits[2].description, "BAI2 142 BANKONLY");

  // An empty as-of date keeps the previous group's date; an empty type code is a credit.
  EXPECT_EQ(deposits[3].date, "2026-01-05");
  EXPECT_EQ(deposits[3].amount, 700);
  EXPECT_EQ(deposits[3].description, "BAI2");
}

TEST(ParseBankCsv, MapsColumnsAndSkipsDebits) {
  const char* text =
      "Date,Description,Amount\n"
      "01/05/26,EFT TRACE 123456789012,\"$1,234.56\"\n"
      "01/06/26,FEE,-50.00\n"
      "01/07/26,ZERO,0\n"
      "bad,Second deposit,12.5\n";
  const auto deposits = parseBankCsv(text, "bank.csv");
  ASSERT_EQ(deposits.size(), 2u);
  EXPECT_EQ(deposits[0].id, "bcsv:0");
  EXPECT_EQ(deposits[0].source, "CSV");
  EXPECT_EQ(deposits[0].date, "2026-01-05");
  EXPECT_EQ(deposits[0].amount, 123456);
  EXPECT_EQ(deposits[0].trace, "123456789012");
  EXPECT_EQ(deposits[0].description, "EFT TRACE 123456789012");
  EXPECT_EQ(deposits[1].id, "bcsv:3");  // rows keep their number when earlier rows are skipped
  EXPECT_EQ(deposits[1].date, "");
  EXPECT_EQ(deposits[1].amount, 1250);
  EXPECT_EQ(deposits[1].trace, "");
}

TEST(ParseBankCsv, PrefersTheTraceColumnAndNeedsAnAmountColumn) {
  const auto deposits = parseBankCsv(
      "Posted Date;Memo;Credit;Reference\n2026-03-01; ACH PAYER ; 75.00 ; TRC-1 \n", "b.csv");
  ASSERT_EQ(deposits.size(), 1u);
  EXPECT_EQ(deposits[0].date, "2026-03-01");
  EXPECT_EQ(deposits[0].amount, 7500);
  EXPECT_EQ(deposits[0].description, "ACH PAYER");
  EXPECT_EQ(deposits[0].trace, "TRC-1");

  EXPECT_TRUE(parseBankCsv("Date,Memo\n2026-03-01,x\n", "b.csv").empty());
  EXPECT_TRUE(parseBankCsv("Date,Amount\n", "b.csv").empty());
}

TEST(ParseBankFile, ChoosesTheFormat) {
  const char* bai2 = "02,A,B,1,260105/\n16,165,100,Z,,T123456/\n";
  EXPECT_EQ(parseBankFile(bai2, "STATEMENT.BAI2").size(), 1u);
  EXPECT_EQ(parseBankFile(bai2, "statement.bai").size(), 1u);
  EXPECT_EQ(parseBankFile(std::string("\xEF\xBB\xBF  01,x/\n") + bai2, "s.txt").at(0).source, "BAI2");
  EXPECT_EQ(parseBankFile("Date,Amount\n2026-01-05,1.00\n", "s.txt").at(0).source, "CSV");
  EXPECT_TRUE(parseBankFile(bai2, "s.csv").empty());  // read as CSV: no amount column
}

}  // namespace
}  // namespace qv

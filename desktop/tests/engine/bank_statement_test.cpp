// Bank statements: BAI2 and CSV credits, their dates and trace numbers.
#include <gtest/gtest.h>

#include "analysis/bank_statement.h"

namespace qv {
namespace {

// Readable forms are year-month-day with dashes and one- or two-digit parts, month/day/year with a
// two- or four-digit year (26 read as 2026), eight-digit YYYYMMDD and six-digit YYMMDD;
// surrounding spaces and a trailing time after T or a space are dropped. Impossible dates such as
// 30 February, a month of 13, seven digits, month names, a one-digit year and empty text all give
// "".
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
  // Text with no letters or digits reduces to an empty reference.
  EXPECT_EQ(normalizeRef("--"), "");
}

TEST(ExtractTrace, FindsMarkedAndStandaloneNumbers) {
  // A TRN segment gives its second element; text after an EFT or trace marker is kept as written,
  // hyphen and lower case included; after REF five digits give nothing and six give "123456"; a
  // marked run is cut to 30 characters. A standalone 10-digit number counts, while 9 digits, 21
  // digits or digits joined to a letter give nothing.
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
  // The date comes from the 02 group header's 260105, not the 01 file header's 260106.
  EXPECT_EQ(deposits[0].date, "2026-01-05");
  // The amount 150000 has no decimal point and is read as cents, 1500.00.
  EXPECT_EQ(deposits[0].amount, 150000);
  // Both references are present, and the customer reference CR9 is taken over the bank reference
  // BR1.
  EXPECT_EQ(deposits[0].trace, "CR9");
  EXPECT_EQ(deposits[0].description, "ACH CREDIT");

  // The debit 475 is skipped and the 88 after it ignored; "1500.00" is money.
  EXPECT_EQ(deposits[1].id, "bai2:1");
  EXPECT_EQ(deposits[1].amount, 150000);
  EXPECT_EQ(deposits[1].trace, "1234567890");
  // The 88 continuation is added to the description after the type code, and its TRN gives the
  // trace.
  EXPECT_EQ(deposits[1].description, "BAI2 169 TRN*1*1234567890*1512345678");

  // Bank reference only (customer reference absent): it is the trace.
  EXPECT_EQ(deposits[2].amount, 99);
  EXPECT_EQ(deposits[2].trace, "BANKONLY");
  EXPECT_EQ(deposits[2].description, "BAI2 142 BANKONLY");

  // An empty as-of date keeps the previous group's date; an empty type code is a credit.
  EXPECT_EQ(deposits[3].date, "2026-01-05");
  EXPECT_EQ(deposits[3].amount, 700);
  // With no type code and no text the description is the bare "BAI2".
  EXPECT_EQ(deposits[3].description, "BAI2");
}

TEST(ParseBankCsv, MapsColumnsAndSkipsDebits) {
  const char* text =
      "Date,Description,Amount\n"
      "01/05/26,EFT TRACE 123456789012,\"$1,234.56\"\n"
      "01/06/26,FEE,-50.00\n"
      "01/07/26,ZERO,0\n"
      "bad,Second deposit,12.5\n";
  // The quoted "$1,234.56" loses its dollar sign and comma to become 123456 cents; the negative
  // FEE and the zero row are not deposits, and "12.5" is 1250 cents.
  const auto deposits = parseBankCsv(text, "bank.csv");
  ASSERT_EQ(deposits.size(), 2u);
  EXPECT_EQ(deposits[0].id, "bcsv:0");
  EXPECT_EQ(deposits[0].source, "CSV");
  EXPECT_EQ(deposits[0].date, "2026-01-05");
  EXPECT_EQ(deposits[0].amount, 123456);
  EXPECT_EQ(deposits[0].trace, "123456789012");
  EXPECT_EQ(deposits[0].description, "EFT TRACE 123456789012");
  // Ids count data rows from 0 after the header: the rows are 01/05 (0), FEE (1), ZERO (2) and the
  // bad date (3).
  EXPECT_EQ(deposits[1].id, "bcsv:3");  // rows keep their number when earlier rows are skipped
  // An unreadable date leaves the date empty but keeps the deposit.
  EXPECT_EQ(deposits[1].date, "");
  EXPECT_EQ(deposits[1].amount, 1250);
  EXPECT_EQ(deposits[1].trace, "");
}

TEST(ParseBankCsv, PrefersTheTraceColumnAndNeedsAnAmountColumn) {
  // Semicolons separate the cells, "Credit" is the amount column and "Reference" the trace column.
  const auto deposits = parseBankCsv(
      "Posted Date;Memo;Credit;Reference\n2026-03-01; ACH PAYER ; 75.00 ; TRC-1 \n", "b.csv");
  ASSERT_EQ(deposits.size(), 1u);
  EXPECT_EQ(deposits[0].date, "2026-03-01");
  EXPECT_EQ(deposits[0].amount, 7500);
  // Cells are trimmed of spaces, and the Reference cell is the trace as written, hyphen and all.
  EXPECT_EQ(deposits[0].description, "ACH PAYER");
  EXPECT_EQ(deposits[0].trace, "TRC-1");

  // Without an amount column no rows are read, and a header alone gives no deposits.
  EXPECT_TRUE(parseBankCsv("Date,Memo\n2026-03-01,x\n", "b.csv").empty());
  EXPECT_TRUE(parseBankCsv("Date,Amount\n", "b.csv").empty());
}

TEST(ParseBankFile, ChoosesTheFormat) {
  const char* bai2 = "02,A,B,1,260105/\n16,165,100,Z,,T123456/\n";
  // The .BAI2 and .bai extensions select BAI2.
  EXPECT_EQ(parseBankFile(bai2, "STATEMENT.BAI2").size(), 1u);
  EXPECT_EQ(parseBankFile(bai2, "statement.bai").size(), 1u);
  // With .txt the content decides: after a UTF-8 byte-order mark and spaces the text starts with a
  // 01 record, so it is read as BAI2, while a first line of column names is read as CSV.
  EXPECT_EQ(parseBankFile(std::string("\xEF\xBB\xBF  01,x/\n") + bai2, "s.txt").at(0).source, "BAI2");
  EXPECT_EQ(parseBankFile("Date,Amount\n2026-01-05,1.00\n", "s.txt").at(0).source, "CSV");
  // A .csv name forces CSV even for BAI2 text, whose first line is no header row, as readBankFile
  // reports.
  EXPECT_TRUE(parseBankFile(bai2, "s.csv").empty());  // read as CSV: no header row
  EXPECT_EQ(readBankFile(bai2, "s.csv").problem, BankReadProblem::noHeaderRow);
}

TEST(ReadBankCsv, TakesEachColumnFromTheCellItsStrongestWordNames) {
  const struct {
    const char* name;
    std::string text;
    const char* date;
    Cents amount;
    const char* description;
    const char* trace;
  } cases[] = {
      // Details holds CREDIT/DEBIT, Description the ACH text; the check column is empty for credits.
      {"details before description",
       "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
       "CREDIT,11/28/2026,\"HCCLAIMPMT BLUE PLAN TRN*1*883001234*1512345678\",1552.32,ACH_CREDIT,9104.10,\n",
       "2026-11-28", 155232, "HCCLAIMPMT BLUE PLAN TRN*1*883001234*1512345678", "883001234"},
      {"account name before description",
       "Account Name,Date,Description,Amount\nOperating,2026-11-28,ACH TRN*1*883001234*1512345678,1552.32\n",
       "2026-11-28", 155232, "ACH TRN*1*883001234*1512345678", "883001234"},
      // Withdrawals and credits in columns of their own: the debit column is not the deposits' amount.
      {"debit and credit amount columns",
       "Transaction Date,Transaction Type,Sort Code,Account Number,Transaction Description,Debit Amount,Credit Amount,"
       "Balance\n2026-11-28,BGC,11-22-33,12345678,BLUE PLAN EFT 883001234,,1552.32,9104.10\n",
       "2026-11-28", 155232, "BLUE PLAN EFT 883001234", "883001234"},
      // One candidate per column reads as the first cell from the left would.
      {"one candidate each", "Posted Date;Memo;Credit;Reference\n2026-03-01; ACH PAYER ; 75.00 ; TRC-1 \n",
       "2026-03-01", 7500, "ACH PAYER", "TRC-1"},
      {"the statement's plain layout", "Date,Description,Amount\n01/05/26,EFT TRACE 123456789012,\"$1,234.56\"\n",
       "2026-01-05", 123456, "EFT TRACE 123456789012", "123456789012"},
  };
  // The header decides the columns: Description wins over Details and Account Name, the Posting or
  // Transaction Date is the date, and Credit Amount wins over Debit Amount even though the debit
  // cell is empty.
  for (const auto& c : cases) {
    const BankStatementRead read = readBankCsv(c.text, "bank.csv");
    ASSERT_EQ(read.deposits.size(), 1u) << c.name;
    const BankDeposit& d = read.deposits[0];
    EXPECT_EQ(d.date, c.date) << c.name;
    EXPECT_EQ(d.amount, c.amount) << c.name;
    EXPECT_EQ(d.description, c.description) << c.name;
    EXPECT_EQ(d.trace, c.trace) << c.name;
    EXPECT_EQ(read.problem, BankReadProblem::none) << c.name;
  }
}

std::vector<std::pair<std::size_t, std::string>> named(const RowSkips& skips) {
  std::vector<std::pair<std::size_t, std::string>> out;
  for (const auto& s : skips.named()) out.emplace_back(s.row, s.reason);
  return out;
}

TEST(ReadBankCsv, NamesRowsSkippedAndDepositsWithoutADate) {
  const char* text =
      "Date,Description,Amount\n"
      "11/28/2026,ACH ONE,100.00\n"       // line 2
      "11/28/2026,ACH BAD,\"1,552.32 CR\"\n"  // line 3: skipped
      "29.11.2026,ACH TWO,20.00\n"        // line 4: no date that can be read
      "11/30/2026,FEE,-5.00\n"            // line 5: a debit
      "\n"                                // line 6: blank lines are no rows, but count as lines
      "Nov 26 2026,ACH THREE,30.00\n"     // line 7
      ",ACH FOUR,40.00\n"                 // line 8: no date at all
      "2026/12/01,ACH FIVE,50.00\n"       // line 9
      "11/30/2026,ZERO,0\n"               // line 10: zero
      "11/30/2026,ACH SIX,abc\n";         // line 11: skipped
  const BankStatementRead read = readBankCsv(text, "bank.csv");
  EXPECT_EQ(read.deposits.size(), 5u);
  // Only the two rows whose amount cannot be read are skipped, and each reason quotes the raw
  // cell.
  EXPECT_EQ(read.skipped.count(), 2u);
  EXPECT_EQ(named(read.skipped), (std::vector<std::pair<std::size_t, std::string>>{
                                     {3, "has an amount that cannot be read (\"1,552.32 CR\")"},
                                     {11, "has an amount that cannot be read (\"abc\")"}}));
  // The debit and the zero amount are both counted as not credits rather than as skips.
  EXPECT_EQ(read.notCredits, 2u);
  EXPECT_EQ(read.undated.count(), 4u);
  EXPECT_EQ(named(read.undated), (std::vector<std::pair<std::size_t, std::string>>{
                                     {4, "has a date that cannot be read (\"29.11.2026\")"},
                                     {7, "has a date that cannot be read (\"Nov 26 2026\")"},
                                     {8, "has no date"}}));
  EXPECT_EQ(read.problem, BankReadProblem::none);
}

TEST(ReadBankCsv, SaysWhenTheFileHasNoHeaderRowOrAmountColumn) {
  // Each case reads to no deposits and no skips; only a header row lacking an amount column gives
  // noAmountColumn, and a header alone or an empty file gives no problem at all.
  const struct { const char* name; const char* text; BankReadProblem problem; } cases[] = {
      // A headerless export whose text holds a column's word ("credit") still has no header.
      {"data on the first line", "11/28/2026,1552.32,*,,ACH CREDIT TRN*1*883001234*1\n11/29/2026,20.00,*,,ACH CREDIT\n",
       BankReadProblem::noHeaderRow},
      {"one line of data", "11/28/2026,ACH,5.00\n", BankReadProblem::noHeaderRow},
      {"no column's word", "foo,bar\nx,5.00\n", BankReadProblem::noHeaderRow},
      {"no amount column", "Date,Memo\n2026-03-01,x\n", BankReadProblem::noAmountColumn},
      {"a header alone", "Date,Amount\n", BankReadProblem::none},
      {"an empty file", "", BankReadProblem::none},
  };
  for (const auto& c : cases) {
    const BankStatementRead read = readBankCsv(c.text, "bank.csv");
    EXPECT_EQ(read.problem, c.problem) << c.name;
    EXPECT_TRUE(read.deposits.empty()) << c.name;
    EXPECT_EQ(read.skipped.count(), 0u) << c.name;
  }
}

TEST(ReadBai2, CountsUnreadableAmountsDebitsAndDatesLikeTheCsv) {
  const char* text =
      "01,BANK,CUST,260106,0800,1/\n"
      "02,CUST,BANK,1,261399,,USD,2/\n"  // a month 13: no date
      "16,165,1552.32CR,Z,,,ACH CREDIT/\n"  // line 3: skipped
      "16,475,2500,Z,,,CHECK PAID/\n"       // a debit
      "16,169,0,Z,,,/\n"                    // zero
      "16,169,700,Z,,TR1,/\n"               // line 6: a deposit without a date
      "99,1,1/\n";
  // BAI2 keeps the CSV's accounting: file line numbers from 1, the unreadable "1552.32CR" skipped,
  // the debit and the zero both counted as not credits, and the month-13 group date named as
  // unreadable for the one deposit left.
  const BankStatementRead read = readBai2(text, "stmt.bai2");
  ASSERT_EQ(read.deposits.size(), 1u);
  EXPECT_EQ(read.deposits[0].amount, 700);
  EXPECT_EQ(named(read.skipped),
            (std::vector<std::pair<std::size_t, std::string>>{{3, "has an amount that cannot be read (\"1552.32CR\")"}}));
  EXPECT_EQ(read.notCredits, 2u);
  EXPECT_EQ(named(read.undated),
            (std::vector<std::pair<std::size_t, std::string>>{{6, "has a date that cannot be read (\"261399\")"}}));
  // A detail record with no group header before it has no date at all.
  EXPECT_EQ(readBai2("16,169,700,Z,,TR1,/\n", "s.bai").undated.named().at(0).reason, "has no date");
}

}  // namespace
}  // namespace qv

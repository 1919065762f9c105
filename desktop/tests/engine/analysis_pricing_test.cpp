// Contract rates, Medicare prices and the fee-schedule CSV import.
#include <gtest/gtest.h>

#include "analysis/pricing.h"

namespace qv {
namespace {

// Turns on only enabled. A default-constructed MpfsSettings gets no Medicare price, as the
// Medicare test shows.
MpfsSettings mpfsOn() {
  MpfsSettings s;
  s.enabled = true;
  return s;
}

// Copies the label and the three GPCIs from the table row with that label. An unknown label leaves
// mpfsOn's values. The loop does not stop at a match, so a later row with the same label would
// win.
MpfsSettings locality(std::string_view label) {
  MpfsSettings s = mpfsOn();
  for (const auto& l : mpfsLocalities)
    if (l.label == label) {
      s.localityLabel = std::string(l.label);
      s.workGpci = l.workGpci;
      s.peGpci = l.peGpci;
      s.mpGpci = l.mpGpci;
    }
  return s;
}

TEST(MpfsPrice, ComputesFromRvusGpcisAndFactor) {
  MpfsSettings facility = mpfsOn();
  facility.nonFacility = false;
  MpfsSettings qpp = mpfsOn();
  qpp.qpp = true;
  // Spaces around the code are ignored, the facility and QPP settings each give a price other than
  // the non-facility default, and codes absent from the RVU table give nullopt.
  const struct { const char* code; MpfsSettings settings; std::optional<Cents> cents; } cases[] = {
      {"99213", mpfsOn(), 9118},
      {" 99213 ", mpfsOn(), 9118},
      {"99213", facility, 6680},
      {"99213", qpp, 9164},
      {"97110", mpfsOn(), 3006},
      {"99213", locality("Manhattan, NY"), 10432},
      {"99999", mpfsOn(), std::nullopt},
      {"G0439", mpfsOn(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(mpfsPrice(c.code, c.settings), c.cents) << c.code;
  // Pins the table sizes, so adding RVU or locality rows means updating these counts.
  EXPECT_EQ(mpfsRvus.size(), 29u);
  EXPECT_EQ(mpfsLocalities.size(), 21u);
  // The first locality row is the default one; the Medicare label below shows it as the national
  // average.
  EXPECT_EQ(mpfsLocalities.front().label, defaultMpfsSettings.localityLabel);
}

TEST(MpfsEligibility, OnlyThePricingYearOrNoReadableYear) {
  // Dates in 2026 are eligible, and so are dates with no readable year, such as "20" or
  // "abcd-01-01".
  for (const char* date : {"2026-01-01", "2026-12-31", "", "20", "abcd-01-01"}) EXPECT_TRUE(mpfsEligibility(date)) << date;
  for (const char* date : {"2025-12-31", "2027-01-01"}) EXPECT_FALSE(mpfsEligibility(date)) << date;
}

TEST(ExpectedAllowed, MostSpecificContractRowWins) {
  // Rows hold id, payer pattern, procedure, optional modifier, allowed cents and optional note.
  // Patterns match case-blind inside the payer name and "*" matches any payer. A row naming payer
  // and modifier beats one naming only the payer, which beats "*".
  FeeSchedule rows(3);
  rows[0] = {"a", "*", "99213", std::nullopt, 8000, std::nullopt};
  rows[1] = {"b", "ACME", "99213", std::nullopt, 8500, std::nullopt};
  rows[2] = {"c", "ACME", "99213", "25", 9000, std::nullopt};
  const auto price = [&](const char* payer, std::vector<std::string_view> mods) {
    return expectedAllowed(payer, "", "99213", mods, rows, std::nullopt, "2026-03-01");
  };
  // ACME with modifier 25 meets all three rows and takes row c's 9000; the label names the pattern
  // and the modifier.
  auto p = price("ACME HEALTH PLAN", {"25"});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->allowedCents, 9000);
  EXPECT_EQ(p->source, PriceSource::Contract);
  EXPECT_EQ(p->label, "Contract fee schedule (ACME \u00B7 mod 25)");
  // Without modifier 25 row c drops out, and row b's 8500 applies.
  EXPECT_EQ(price("acme health plan", {})->allowedCents, 8500);
  EXPECT_EQ(price("acme health plan", {})->label, "Contract fee schedule (ACME)");
  // Rows b and c need ACME, so OTHER gets the wildcard's 8000 even with modifier 25.
  EXPECT_EQ(price("OTHER", {"25"})->allowedCents, 8000);
  EXPECT_EQ(price("OTHER", {"25"})->label, "Contract fee schedule (*)");
  // There is no row for 99214 and no Medicare setting, so there is no price.
  EXPECT_FALSE(expectedAllowed("ACME", "", "99214", {}, rows, std::nullopt, ""));

  // Equal specificity: the first row of the schedule.
  FeeSchedule twins(2);
  twins[0] = {"x", "blue", "99214", std::nullopt, 100, std::nullopt};
  twins[1] = {"y", "BLUE", "99214", std::nullopt, 200, std::nullopt};
  // Both rows match "Blue Cross" without regard to case, and the first wins. " 99214" is trimmed
  // before the lookup.
  EXPECT_EQ(expectedAllowed("Blue Cross", "", " 99214", {}, twins, std::nullopt, "")->allowedCents, 100);

  // A blank pattern counts as "*": less specific than a payer's own row.
  FeeSchedule blank(2);
  blank[0] = {"x", " ", "99214", std::nullopt, 100, std::nullopt};
  blank[1] = {"y", "BLUE", "99214", std::nullopt, 200, std::nullopt};
  // A whitespace pattern matches like "*": BLUE CROSS takes its own row's 200 while ACME falls
  // back to 100.
  EXPECT_EQ(expectedAllowed("BLUE CROSS", "", "99214", {}, blank, std::nullopt, "")->allowedCents, 200);
  EXPECT_EQ(expectedAllowed("ACME", "", "99214", {}, blank, std::nullopt, "")->allowedCents, 100);
}

TEST(ExpectedAllowed, MedicarePricingForMedicarePayersInTheYear) {
  const FeeSchedule none;
  const auto on = std::optional<MpfsSettings>(mpfsOn());
  // A Medicare payer on a 2026 date with pricing enabled gets the MPFS price. The label names the
  // year, its range, the setting and the locality's three GPCIs.
  auto p = expectedAllowed("NOVITAS SOLUTIONS", "", "99213", {}, none, on, "2026-05-01");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->allowedCents, 9118);
  EXPECT_EQ(p->source, PriceSource::Mpfs);
  EXPECT_EQ(p->label,
            "Medicare MPFS CY 2026 (2026-01-01\u20132026-12-31 \u00B7 Non-facility \u00B7 National average (1.000 / "
            "1.000 / 1.000))");
  // Filing indicator alone makes a Medicare payer; NGS inside another word counts for pricing.
  EXPECT_TRUE(expectedAllowed("ACME", "MB", "99213", {}, none, on, ""));
  EXPECT_TRUE(expectedAllowed("SAVINGS PLAN", "", "99213", {}, none, on, ""));
  // Filing indicator CI with the payer name ACME does not make a Medicare payer.
  EXPECT_FALSE(expectedAllowed("ACME", "CI", "99213", {}, none, on, ""));
  // A date outside 2026, absent settings or default (not enabled) settings each leave a Medicare
  // payer without a price.
  EXPECT_FALSE(expectedAllowed("MEDICARE", "", "99213", {}, none, on, "2025-12-31"));
  EXPECT_FALSE(expectedAllowed("MEDICARE", "", "99213", {}, none, std::nullopt, ""));
  EXPECT_FALSE(expectedAllowed("MEDICARE", "", "99213", {}, none, MpfsSettings{}, ""));

  // A contract row wins over the Medicare price, even outside the pricing year.
  FeeSchedule rows{{"a", "*", "99213", std::nullopt, 7000, std::nullopt}};
  // Pattern "*" covers MEDICARE, and the 2025 date excludes only the MPFS price, not the contract
  // row.
  EXPECT_EQ(expectedAllowed("MEDICARE", "MB", "99213", {}, rows, on, "2025-01-01")->allowedCents, 7000);
}

TEST(FeeScheduleCsv, MapsColumnsByHeaderWords) {
  // Header words pick the columns. Of seven data rows only three survive: the blank-CPT, zero,
  // negative and "n/a" rows are dropped.
  const auto rows = parseFeeScheduleCsv(
      "Payer,CPT,Mod,Allowed,Notes\n"
      "Blue,99214,,$120.50,2026 contract\n"
      ",99213,25,\"1,000\",\n"
      "Blue,,,50,\n"
      "Blue,97110,,0,\n"
      "Blue,97112,,-5,\n"
      "Blue,97140,,n/a,\n"
      " aetna ,g0439 , gt ,12.345,\n");
  ASSERT_EQ(rows.size(), 3u);
  // Ids join the zero-based data row index and the upper-cased procedure, so the seventh data row
  // yields "fs-6-G0439".
  EXPECT_EQ(rows[0].id, "fs-0-99214");
  EXPECT_EQ(rows[0].payerPattern, "Blue");
  EXPECT_EQ(rows[0].procedure, "99214");
  EXPECT_FALSE(rows[0].modifier);
  // "$120.50" reads as 12050 cents. The quoted "1,000" keeps its comma inside one cell and reads
  // as 100000.
  EXPECT_EQ(rows[0].allowedCents, 12050);
  EXPECT_EQ(rows[0].note, "2026 contract");
  EXPECT_EQ(rows[1].id, "fs-1-99213");
  // A blank payer cell becomes "*", and an empty notes cell gives no note.
  EXPECT_EQ(rows[1].payerPattern, "*");
  EXPECT_EQ(rows[1].modifier, "25");
  EXPECT_EQ(rows[1].allowedCents, 100000);
  EXPECT_FALSE(rows[1].note);
  EXPECT_EQ(rows[2].id, "fs-6-G0439");
  // Cells are trimmed and modifier and procedure are upper-cased, while the payer keeps its case.
  // 12.345 dollars rounds to 1235 cents.
  EXPECT_EQ(rows[2].payerPattern, "aetna");
  EXPECT_EQ(rows[2].modifier, "GT");
  EXPECT_EQ(rows[2].allowedCents, 1235);
}

TEST(FeeScheduleCsv, EmptyWithoutUsableColumnsOrRows) {
  EXPECT_TRUE(parseFeeScheduleCsv("").empty());
  // A header alone gives no rows. So does a file lacking a procedure column or an amount column;
  // "Units" is not read as an amount.
  EXPECT_TRUE(parseFeeScheduleCsv("CPT,Allowed\n").empty());
  EXPECT_TRUE(parseFeeScheduleCsv("Payer,Allowed\nBlue,10\n").empty());
  EXPECT_TRUE(parseFeeScheduleCsv("CPT,Units\n99213,1\n").empty());
  // Other delimiters are sniffed; no payer column means every payer.
  const auto rows = parseFeeScheduleCsv("HCPCS Code;Contract Rate\n99213;80\n");
  // "HCPCS Code" names the procedure and "Contract Rate" the amount.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].payerPattern, "*");
  EXPECT_EQ(rows[0].allowedCents, 8000);
}

// Where several header cells could be a column, the strongest word names it and
// a cell that plainly holds something else steps aside; one candidate reads as
// the leftmost match always did.
TEST(FeeScheduleCsv, ChoosesTheColumnNamedByTheStrongestWord) {
  struct Case {
    const char* text;
    const char* procedure;
    Cents allowed;
    const char* payer;
    std::optional<std::string> note;
  };
  // "Allowed Amount" beats "Billed Amount", bare "Amount" beats "Charge Amount" and "Rate" beats
  // "Amount". "Procedure Description" yields to CPT for the procedure and becomes the note.
  // "Notes" beats "Description" for the note.
  const Case cases[] = {
      {"CPT,Description,Billed Amount,Allowed Amount\n90834,PSYCHOTHERAPY 45 MIN,$250.00,$110.00\n", "90834", 11000, "*",
       "PSYCHOTHERAPY 45 MIN"},
      {"Procedure Description,CPT,Allowed\nPSYCHOTHERAPY 45 MIN,90834,110\n", "90834", 11000, "*", "PSYCHOTHERAPY 45 MIN"},
      {"Code,Charge Amount,Amount\n99213,150,95\n", "99213", 9500, "*", std::nullopt},
      {"Payer,CPT,Amount,Rate\nBlue,99213,150,95\n", "99213", 9500, "Blue", std::nullopt},
      {"CPT,Description,Notes,Allowed\n99213,Office visit,2026 contract,95\n", "99213", 9500, "*", "2026 contract"},
      {"Payer,CPT,Mod,Allowed,Notes\nBlue,99214,,$120.50,n\n", "99214", 12050, "Blue", "n"},
      {"HCPCS Code;Contract Rate\n99213;80\n", "99213", 8000, "*", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Besides the rows, readFeeScheduleCsv reports whether the columns were found and which rows
    // were skipped.
    const auto read = readFeeScheduleCsv(c.text);
    EXPECT_TRUE(read.columnsFound);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].procedure, c.procedure);
    EXPECT_EQ(read.rows[0].allowedCents, c.allowed);
    EXPECT_EQ(read.rows[0].payerPattern, c.payer);
    EXPECT_EQ(read.rows[0].note, c.note);
  }
}

TEST(FeeScheduleCsv, NamesEverySkippedRowAndWhy) {
  const auto read = readFeeScheduleCsv(
      "CPT,Allowed\n"
      "90834,-110\n"
      "99214,abc\n"
      "99213,95.00\n"
      "90791,(50.00)\n"
      ",20\n"
      "97110,\n"
      "97112,0\n");
  EXPECT_TRUE(read.columnsFound);
  ASSERT_EQ(read.rows.size(), 1u);
  // The one kept row is data index 2, hence "fs-2-99213".
  EXPECT_EQ(read.rows[0].id, "fs-2-99213");
  // All six bad rows are counted, but only the first three are named. Named rows are numbered with
  // the header as row 1, so "-110" on the first data row is row 2.
  EXPECT_EQ(read.skipped.count(), 6u);
  ASSERT_EQ(read.skipped.named().size(), 3u);
  EXPECT_EQ(read.skipped.named()[0].row, 2u);
  EXPECT_EQ(read.skipped.named()[0].reason, "has an amount not above 0 (\"-110\")");
  EXPECT_EQ(read.skipped.named()[1].row, 3u);
  EXPECT_EQ(read.skipped.named()[1].reason, "has an amount that cannot be read (\"abc\")");
  EXPECT_EQ(read.skipped.named()[2].row, 5u);
  // A parenthesised amount is unreadable, not negative.
  EXPECT_EQ(read.skipped.named()[2].reason, "has an amount that cannot be read (\"(50.00)\")");

  const auto rest = readFeeScheduleCsv("CPT,Allowed\n,20\n97110,\n97112, 0 \n");
  EXPECT_TRUE(rest.rows.empty());
  // With three skipped rows each is named: no CPT, no amount, and " 0 ", which is trimmed before
  // it is quoted.
  ASSERT_EQ(rest.skipped.named().size(), 3u);
  EXPECT_EQ(rest.skipped.named()[0].reason, "has no CPT");
  EXPECT_EQ(rest.skipped.named()[1].reason, "has no amount");
  EXPECT_EQ(rest.skipped.named()[2].reason, "has an amount not above 0 (\"0\")");

  // Without the columns nothing is read, so nothing counts as skipped.
  const auto none = readFeeScheduleCsv("Name,Notes\nA,B\n");
  EXPECT_FALSE(none.columnsFound);
  EXPECT_EQ(none.skipped.count(), 0u);
  EXPECT_FALSE(readFeeScheduleCsv("").columnsFound);
  // A header with both columns counts as found even with no data rows.
  EXPECT_TRUE(readFeeScheduleCsv("CPT,Allowed\n").columnsFound);
}

}  // namespace
}  // namespace qv

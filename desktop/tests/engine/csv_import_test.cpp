// Practice-management CSV import: automatic mapping, templates and conversion.
#include <gtest/gtest.h>

#include "ingest/csv_import.h"

namespace qv {

// Shows a mapping as key=column pairs in failure messages.
void PrintTo(const CsvColumnMapping& m, std::ostream* os) {
  for (std::size_t i = 0; i < kCsvFieldCount; ++i)
    if (m.columns[i]) *os << csvFields[i].key << "=" << *m.columns[i] << " ";
}

namespace {

CsvColumnMapping mappingOf(std::initializer_list<std::pair<const char*, std::size_t>> pairs) {
  CsvColumnMapping m;
  for (const auto& [key, col] : pairs) m.set(key, col);
  return m;
}

TEST(CsvImport, NormalizesHeaders) {
  EXPECT_EQ(normalizeHeader("  Date_of-Service  "), "date of service");
  EXPECT_EQ(normalizeHeader("Claim__--#"), "claim #");
  EXPECT_EQ(normalizeHeader("CPT\t \xC2\xA0" "Code"), "cpt code");
  EXPECT_EQ(normalizeHeader("Claim_"), "claim ");  // no second trim after the replacements
  // Words written together are words; signs are no part of them.
  EXPECT_EQ(normalizeHeader("DateOfService"), "date of service");
  EXPECT_EQ(normalizeHeader("ClaimID"), "claim id");
  EXPECT_EQ(normalizeHeader("CPT\xC2\xAE"), "cpt");
  EXPECT_EQ(normalizeHeader("Mod1"), "mod 1");
  EXPECT_EQ(normalizeHeader("CLM01"), "clm 01");
}

TEST(CsvImport, AutoMapsColumns) {
  const struct {
    CsvRow header;
    const char* system;
    CsvColumnMapping expected;
  } cases[] = {
      {{"Claim ID", "Client", "DOS", "CPT Code", "Billed Amount"}, "Auto-detect",
       mappingOf({{"pcn", 0}, {"patientName", 1}, {"dos", 2}, {"cpt", 3}, {"charge", 4}})},
      // Found only in the contains stage.
      {{"Date of Service (MM/DD)", "CPT", "Charge"}, "Auto-detect", mappingOf({{"dos", 0}, {"cpt", 1}, {"charge", 2}})},
      // Claim Date is exact for `submitted`; Claim Status then falls to `pcn` through "claim".
      {{"Claim Status", "Claim Date", "DOS", "CPT", "Charge"}, "Auto-detect",
       mappingOf({{"pcn", 0}, {"dos", 2}, {"cpt", 3}, {"charge", 4}, {"submitted", 1}})},
      // The preset's synonyms run before the generic ones: Billing Code wins over CPT.
      {{"CPT", "Billing Code", "Appointment Date", "Fee"}, "SimplePractice",
       mappingOf({{"dos", 2}, {"cpt", 1}, {"charge", 3}})},
      {{"CPT", "Billing Code", "Appointment Date", "Fee"}, "Auto-detect",
       mappingOf({{"dos", 2}, {"cpt", 0}, {"charge", 3}})},
      {{"Patient Last Name", "Patient First Name", "From DOS", "CPT/HCPCS", "Mod 1", "Charges", "Date Sent"},
       "Office Ally",
       mappingOf({{"patientLast", 0}, {"patientFirst", 1}, {"dos", 2}, {"cpt", 3}, {"modifiers", 4}, {"charge", 5},
                  {"submitted", 6}})},
      {{"Notes", "Other"}, "Generic", CsvColumnMapping{}},
      // Every modifier column of a file.
      {{"DOS", "CPT", "Modifier 1", "Modifier 2", "Modifier 3", "Modifier 4", "Fee"}, "Auto-detect",
       mappingOf({{"dos", 0}, {"cpt", 1}, {"modifiers", 2}, {"modifier2", 3}, {"modifier3", 4}, {"modifier4", 5},
                  {"charge", 6}})},
      {{"DOS", "CPT", "Mod1", "Mod2", "Fee"}, "Office Ally",
       mappingOf({{"dos", 0}, {"cpt", 1}, {"modifiers", 2}, {"modifier2", 3}, {"charge", 4}})},
      // A ledger's row type by its exact name only: "Visit Type" names something else.
      {{"Visit Type", "Transaction Type", "DOS", "CPT", "Amount"}, "Auto-detect",
       mappingOf({{"dos", 2}, {"cpt", 3}, {"charge", 4}, {"rowType", 1}})},
      {{"Visit Type", "DOS", "CPT", "Amount"}, "Auto-detect", mappingOf({{"dos", 1}, {"cpt", 2}, {"charge", 3}})},
      // A birth date steps aside for the date of service, in any preset; alone, it is still proposed.
      {{"Patient", "Birth Date", "Svc Date", "CPT", "Charge"}, "Auto-detect",
       mappingOf({{"patientName", 0}, {"dos", 2}, {"cpt", 3}, {"charge", 4}})},
      {{"Client", "DOB Date", "Session Date", "CPT", "Fee"}, "TherapyNotes",
       mappingOf({{"patientName", 0}, {"dos", 2}, {"cpt", 3}, {"charge", 4}})},
      {{"Date of Birth", "CPT", "Charge"}, "Auto-detect", mappingOf({{"dos", 0}, {"cpt", 1}, {"charge", 2}})},
      // Found inside a longer header, one that also names something else steps aside while another is left.
      {{"Post Date", "Posting Date", "Entry Date", "Svc Date", "CPT", "Charge"}, "Auto-detect",
       mappingOf({{"dos", 3}, {"cpt", 4}, {"charge", 5}})},
      {{"Provider Name", "Pt Name", "DOS", "CPT", "Charge"}, "Auto-detect",
       mappingOf({{"patientName", 1}, {"dos", 2}, {"cpt", 3}, {"charge", 4}})},
      {{"Primary Payer ID", "Primary Payer Name", "DOS", "CPT", "Amount Paid", "Charge Amt"}, "Auto-detect",
       mappingOf({{"payer", 1}, {"dos", 2}, {"cpt", 3}, {"charge", 5}})},
      {{"Post Date", "CPT", "Charge"}, "Auto-detect", mappingOf({{"dos", 0}, {"cpt", 1}, {"charge", 2}})},
      {{"CLM01", "DOS", "CPT", "Charge"}, "Auto-detect", mappingOf({{"pcn", 0}, {"dos", 1}, {"cpt", 2}, {"charge", 3}})},
  };
  for (const auto& c : cases) EXPECT_EQ(autoMapColumns(c.header, c.system), c.expected) << c.header[0] << " " << c.system;
}

TEST(CsvImport, TemplatesRoundTripAndChooseTheBest) {
  const CsvRow header = {"Claim #", " Patient ", "Service Date", "Code", "Amount", "", "Units"};
  const auto mapping = mappingOf({{"pcn", 0}, {"patientName", 1}, {"dos", 2}, {"cpt", 3}, {"charge", 4}, {"units", 5}});
  const CsvTemplate t = makeCsvTemplate("  Clinic A  ", "", header, mapping);
  EXPECT_EQ(t.name, "Clinic A");
  EXPECT_EQ(t.pmSystem, "Generic");
  EXPECT_EQ(t.id.rfind("csvtpl-", 0), 0u);
  EXPECT_EQ(t.id.size(), std::string("csvtpl-1700000000000-abcd").size());
  EXPECT_EQ(t.createdAt.size(), 24u);  // 2024-03-01T12:00:00.000Z
  EXPECT_EQ(t.createdAt.back(), 'Z');
  // The blank header is left out.
  EXPECT_EQ(t.headersByField, (std::vector<std::pair<std::string, std::string>>{
                                  {"pcn", "Claim #"}, {"patientName", "Patient"}, {"dos", "Service Date"},
                                  {"cpt", "Code"}, {"charge", "Amount"}}));
  EXPECT_EQ(makeCsvTemplate("x", "Office Ally", header, mapping, "keep-id").id, "keep-id");

  // Applying it to a reordered header finds every column again.
  const CsvRow moved = {"amount", "CODE", "service_date", "claim  #", "patient"};
  EXPECT_EQ(applyCsvTemplate(moved, t),
            mappingOf({{"pcn", 3}, {"patientName", 4}, {"dos", 2}, {"cpt", 1}, {"charge", 0}}));

  const auto withFields = [](std::string id, std::initializer_list<const char*> keys) {
    CsvTemplate tpl;
    tpl.id = std::move(id);
    for (const char* k : keys) tpl.headersByField.emplace_back(k, k);
    return tpl;
  };
  const CsvRow all = {"pcn", "patientName", "memberId", "payer", "dos", "cpt", "charge", "units"};
  const std::vector<CsvTemplate> templates = {
      withFields("partial", {"dos", "cpt", "pcn", "payer", "units", "memberId", "patientName"}),  // no charge
      withFields("five", {"dos", "cpt", "charge", "pcn", "payer"}),
      withFields("seven", {"dos", "cpt", "charge", "pcn", "payer", "units", "memberId"}),
      withFields("seven-later", {"dos", "cpt", "charge", "pcn", "payer", "units", "patientName"}),
  };
  ASSERT_NE(bestCsvTemplate(all, templates), nullptr);
  EXPECT_EQ(bestCsvTemplate(all, templates)->id, "seven");
  EXPECT_EQ(bestCsvTemplate({"dos", "cpt"}, templates), nullptr);
  EXPECT_EQ(bestCsvTemplate(all, {}), nullptr);
}

TEST(CsvImport, ImportsOnlyValidTemplates) {
  const auto list = importCsvTemplates(R"([
    {"id": " t1 ", "name": " Valid ", "pmSystem": "Tebra / Kareo", "createdAt": " 2024-01-01 ",
     "headersByField": {"cpt": " CPT ", "bogus": "x", "dos": "  ", "charge": 5, "pcn": "Claim", "modifier4": "Mod 4",
                        "rowType": "Type"}},
    {"name": "  ", "headersByField": {"cpt": "CPT"}},
    {"name": "Unknown keys", "headersByField": {"nope": "x"}},
    {"name": "No id", "headersByField": {"dos": "DOS"}},
    "text", 7
  ])");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "t1");
  EXPECT_EQ(list[0].name, "Valid");
  EXPECT_EQ(list[0].pmSystem, "Tebra / Kareo");
  EXPECT_EQ(list[0].createdAt, " 2024-01-01 ");  // kept as written
  EXPECT_EQ(list[0].headersByField,
            (std::vector<std::pair<std::string, std::string>>{
                {"cpt", "CPT"}, {"pcn", "Claim"}, {"modifier4", "Mod 4"}, {"rowType", "Type"}}));
  EXPECT_EQ(list[1].id.substr(0, 7), "csvtpl-");
  EXPECT_EQ(list[1].id.substr(list[1].id.size() - 2), "-1");  // its position among the accepted
  EXPECT_EQ(list[1].pmSystem, "Generic");

  EXPECT_EQ(importCsvTemplates(R"({"version": 1, "templates": [{"name": "B", "headersByField": {"cpt": "C"}}]})").size(),
            1u);
  for (const char* bad : {"abc", "", "{}", R"({"templates": {}})", "null", R"({"version":1,"templates":[1,2)"})
    EXPECT_TRUE(importCsvTemplates(bad).empty()) << bad;
}

TEST(CsvImport, NormalizesDates) {
  const struct {
    const char *text, *iso;
  } cases[] = {
      {"3/7/24", "2024-03-07"},   {"03/07/2024", "2024-03-07"}, {"20240307", "2024-03-07"},
      {"2024-3-7", "2024-03-07"}, {" 2024-03-07T10:00 ", "2024-03-07"}, {"3/7/2024 9:00 AM", "2024-03-07"},
      {"3/7/024", "024-03-07"},   {"13/45/99", "2099-13-45"},   {"March 7, 2024", ""},
      {"2024/03/07", ""},         {"3/7/2", ""},                {"202403071", ""}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeCsvDate(c.text), c.iso) << c.text;
}

TEST(CsvImport, ConvertsRowsToClaims) {
  const CsvRows rows = {
      {"Last", "First", "DOS", "CPT", "Charge", "Mods", "Units", "Payer", "Member", "Submitted"},
      {"Doe", "Jane", "2024-03-01", "99213", "150", "", "", "Acme", "M1", "3/5/24"},
      {"Doe", "Jane", "2024-03-01", "90837-95", "200", "95, gt|x ;", "2", "Other", "", ""},
      {"Roe", "Rick", "", "99213", "10"},               // no date of service: skipped
      {"Roe", "Rick", "2024-03-02", "", "10"},          // no procedure: skipped
      {"Roe", "Rick", "2024-03-02", "99214", "N/A"},    // not an amount
      {"Roe", "Rick", "2024-03-02", "99215", "99999999999999.99"},  // beyond what the system holds
      {"Roe", "Rick", "March 7, 2024", "99214", "5"},   // an unreadable date
      {"Roe", "Rick", "2024-03-02", "99214 extra", "1,250"},
      {"Roe", "Rick", "2024-03-02", "g0101:25", ""},
  };
  const auto mapping = mappingOf({{"patientLast", 0}, {"patientFirst", 1}, {"dos", 2}, {"cpt", 3}, {"charge", 4},
                                  {"modifiers", 5}, {"units", 6}, {"payer", 7}, {"memberId", 8}, {"submitted", 9}});
  const auto file = csvToSubmissionFile(rows, mapping, "export.csv", "csv7");
  EXPECT_EQ(file.id, "csv7");
  EXPECT_EQ(file.kind, "CSV");
  ASSERT_EQ(file.issues.size(), 2u);
  EXPECT_EQ(file.issues[0].code, "CSV_BAD_CHARGE");
  EXPECT_EQ(file.issues[0].severity, IssueSeverity::Warning);
  EXPECT_EQ(file.issues[0].message, "Row 6: charge \"N/A\" is not a number; row skipped.");
  EXPECT_EQ(file.issues[1].message,
            "Row 7: charge \"99999999999999.99\" is too large (this application handles amounts up to "
            "\u00B190071992547409.91); row skipped.");
  ASSERT_EQ(file.claims.size(), 2u);

  const auto& doe = file.claims[0];
  EXPECT_EQ(doe.id, "csv7:c0");
  EXPECT_EQ(doe.source, "CSV");
  EXPECT_EQ(doe.sourceFile, "export.csv");
  EXPECT_EQ(doe.pcn, "");
  EXPECT_EQ(doe.charge, 35000);
  EXPECT_EQ(doe.submittedDate, "2024-03-05");
  EXPECT_EQ(doe.payerName, "Acme");  // the first row of the claim
  EXPECT_EQ(doe.payerId, "");
  EXPECT_EQ(doe.patient, (PersonName{"Doe", "Jane", "", "MI", "M1"}));
  EXPECT_EQ(doe.frequency, "1");
  EXPECT_EQ(doe.serviceDate, "2024-03-01");
  ASSERT_EQ(doe.lines.size(), 2u);
  EXPECT_EQ(doe.lines[0].units, "1");
  EXPECT_TRUE(doe.lines[0].modifiers.empty());
  EXPECT_EQ(doe.lines[1].procedure, "90837");
  EXPECT_EQ(doe.lines[1].modifiers, (std::vector<std::string>{"95", "GT", "X"}));
  EXPECT_EQ(doe.lines[1].units, "2");
  EXPECT_EQ(doe.lines[1].charge, 20000);
  EXPECT_EQ(doe.lines[1].serviceDate, "2024-03-01");

  const auto& roe = file.claims[1];
  EXPECT_EQ(roe.submittedDate, "2024-03-02");  // no submitted date: the date of service
  EXPECT_EQ(roe.charge, 125000);               // 1,250 reads as 1250 dollars
  ASSERT_EQ(roe.lines.size(), 2u);
  EXPECT_EQ(roe.lines[0].procedure, "99214");
  EXPECT_TRUE(roe.lines[0].modifiers.empty());
  EXPECT_EQ(roe.lines[1].procedure, "G0101");
  EXPECT_EQ(roe.lines[1].modifiers, (std::vector<std::string>{"25"}));
  EXPECT_EQ(roe.lines[1].charge, 0);
}

TEST(CsvImport, NamesEveryRowItLeavesOut) {
  const auto mapping = mappingOf({{"dos", 0}, {"cpt", 1}, {"charge", 2}});
  const CsvRow header = {"DOS", "CPT", "Charge"};
  const struct {
    CsvRow row;
    const char* reason;
  } cases[] = {
      {{"29.11.2026", "99213", "10"}, "has a date of service that cannot be read (\"29.11.2026\")"},
      {{" Nov 26 2026 ", "99213", "10"}, "has a date of service that cannot be read (\"Nov 26 2026\")"},
      {{"  ", "99213", "10"}, "has an empty date of service"},
      {{"2026-11-29", " ", "10"}, "has no CPT"},
      {{"2026-11-29"}, "has no CPT"},          // a short row
      {{"2026/12/01", "", "abc"}, "has no CPT"},  // the first fault found names the row
      {{"2026-11-29", "99213", "abc"}, "has a charge that is not a number (\"abc\")"},
      {{"2026-11-29", "99213", "99999999999999.99"}, "has a charge that is too large (\"99999999999999.99\")"},
  };
  for (const auto& c : cases) {
    RowSkips skips;
    const auto file = csvToSubmissionFile({header, c.row}, mapping, "pm.csv", "csv1", &skips);
    EXPECT_TRUE(file.claims.empty()) << c.reason;
    ASSERT_EQ(skips.count(), 1u) << c.reason;
    EXPECT_EQ(skips.named()[0].row, 2u);
    EXPECT_EQ(skips.named()[0].reason, c.reason);
  }

  // A bad date, a charge "abc", a blank CPT and one good row: one claim, the three named by their row numbers.
  RowSkips skips;
  const auto file = csvToSubmissionFile({header,
                                         {"13/45", "99213", "10"},
                                         {"2026-11-29", "99213", "abc"},
                                         {"2026-11-29", "", "10"},
                                         {"2026-11-29", "99214", "$95.00"}},
                                        mapping, "pm.csv", "csv1", &skips);
  ASSERT_EQ(file.claims.size(), 1u);
  EXPECT_EQ(file.claims[0].charge, 9500);
  EXPECT_EQ(skips.count(), 3u);
  ASSERT_EQ(skips.named().size(), 3u);
  EXPECT_EQ(skips.named()[0].row, 2u);
  EXPECT_EQ(skips.named()[0].reason, "has a date of service that cannot be read (\"13/45\")");
  EXPECT_EQ(skips.named()[1].row, 3u);
  EXPECT_EQ(skips.named()[2].row, 4u);
  EXPECT_EQ(skips.named()[2].reason, "has no CPT");
  // The charge keeps its warning as well.
  ASSERT_EQ(file.issues.size(), 1u);
  EXPECT_EQ(file.issues[0].code, "CSV_BAD_CHARGE");

  // Past the first three, the rows are counted only; every data row is a line or a skip.
  CsvRows many = {header};
  for (int i = 0; i < 10; ++i) many.push_back({i % 2 ? "2026-11-29" : "", "99213", "10"});
  RowSkips more;
  const auto half = csvToSubmissionFile(many, mapping, "pm.csv", "csv1", &more);
  EXPECT_EQ(more.count(), 5u);
  EXPECT_EQ(more.named().size(), 3u);
  EXPECT_EQ(more.named()[2].row, 6u);
  EXPECT_EQ(half.claims.size(), 1u);
  EXPECT_EQ(half.claims[0].lines.size(), 5u);
}

// With a row-type column a row is a charge only when its type says so (or is
// blank); every other type is named by its word.
TEST(CsvImport, LedgerRowsByTheWordsOfTheirType) {
  const auto mapping = mappingOf({{"dos", 0}, {"cpt", 1}, {"charge", 2}, {"rowType", 3}});
  const struct {
    const char* type;
    const char* reason;  // nullptr: a charge, taken
  } cases[] = {
      {"Charge", nullptr},
      {"", nullptr},
      {"Adjusted Charge", nullptr},  // whole words only
      {"CHG", nullptr},
      {"Service", nullptr},
      {"Procedure", nullptr},
      {"Copayment Due", "is a payment, not a charge (\"Copayment Due\")"},
      {"Ins Paid", "is a payment, not a charge (\"Ins Paid\")"},
      {"Pt Copay", "is a payment, not a charge (\"Pt Copay\")"},
      {"Contractual", "is an adjustment, not a charge (\"Contractual\")"},
      {"W/O", "is a write-off, not a charge (\"W/O\")"},
      {"Transfer", "is not a charge (\"Transfer\")"},
      {"PAYMENT", "is a payment, not a charge (\"PAYMENT\")"},
      {"Pmts", "is a payment, not a charge (\"Pmts\")"},
      {"Adj.", "is an adjustment, not a charge (\"Adj.\")"},
      {"Adjustments", "is an adjustment, not a charge (\"Adjustments\")"},
      {"Credit", "is a credit, not a charge (\"Credit\")"},
      {"Refunds", "is a refund, not a charge (\"Refunds\")"},
      {"Write Off", "is a write-off, not a charge (\"Write Off\")"},
      {"bad debt write-offs", "is a write-off, not a charge (\"bad debt write-offs\")"},
      {"WRITEOFF", "is a write-off, not a charge (\"WRITEOFF\")"},
  };
  for (const auto& c : cases) {
    RowSkips skips;
    // A ledger: a charge row above the row of the type.
    const auto file = csvToSubmissionFile(
        {{"DOS", "CPT", "Amount", "Type"}, {"2026-11-02", "90837", "100", "Charge"}, {"2026-11-02", "99213", "-10", c.type}},
        mapping, "ledger.csv", "csv1", &skips);
    ASSERT_EQ(skips.named().size(), 1u) << c.type;
    // A charge row goes on to the charge check, which names its negative amount.
    EXPECT_EQ(skips.named()[0].reason, c.reason ? c.reason : "has a negative charge (\"-10\")");
    // A ledger's payment is no fault of the file; a negative charge is.
    EXPECT_EQ(file.issues.size(), c.reason ? 0u : 1u) << c.type;
  }
  // A column of visit types ("Type" mapped as the row type) names no ledger row: every row is taken.
  RowSkips skips;
  const auto visits = csvToSubmissionFile(
      {{"DOS", "CPT", "Amount", "Type"}, {"2026-11-02", "90837", "100", "Office Visit"}, {"2026-11-03", "99213", "90", "Telehealth"}},
      mapping, "visits.csv", "csv1", &skips);
  EXPECT_EQ(skips.count(), 0u);
  EXPECT_EQ(visits.claims.size(), 2u);
}

TEST(CsvImport, ClaimKeysAndNames) {
  const CsvRows rows = {
      {"Claim", "Name", "DOS", "CPT", "Charge"},
      {"", "Mary Ann Smith", "2024-03-02", "99213", "1"},
      {"", "Smith, Mary Ann, Jr", "2024-03-02", "99214", "1"},  // same patient and day: same claim
      {"", "Smith", "2024-03-01", "99215", "1"},
      {"C9", "A B", "2024-03-05", "99213", "1"},
      {"C9", "Other Person", "2024-03-03", "99213", "1"},  // same PCN: same claim, earlier date
  };
  const auto file = csvToSubmissionFile(rows, mappingOf({{"pcn", 0}, {"patientName", 1}, {"dos", 2}, {"cpt", 3}, {"charge", 4}}),
                                        "x.csv", "csv1");
  ASSERT_EQ(file.claims.size(), 3u);
  EXPECT_EQ(file.claims[0].patient.last, "Smith");
  EXPECT_EQ(file.claims[0].patient.first, "Mary Ann");
  EXPECT_EQ(file.claims[0].lines.size(), 2u);
  EXPECT_EQ(file.claims[1].patient.last, "Smith");
  EXPECT_EQ(file.claims[1].patient.first, "");
  EXPECT_EQ(file.claims[2].pcn, "C9");
  EXPECT_EQ(file.claims[2].serviceDate, "2024-03-03");
  EXPECT_EQ(file.claims[2].lines.size(), 2u);

  // Without a given id, ids come from the engine's own counter.
  const auto a = csvToSubmissionFile(rows, CsvColumnMapping{}, "a.csv");
  const auto b = csvToSubmissionFile(rows, CsvColumnMapping{}, "b.csv");
  EXPECT_EQ(a.id.substr(0, 3), "csv");
  EXPECT_EQ(std::stoi(b.id.substr(3)), std::stoi(a.id.substr(3)) + 1);
  EXPECT_TRUE(a.claims.empty());  // nothing mapped: every row lacks procedure and date
}

TEST(CsvImport, IsoTimestamps) {
  EXPECT_EQ(isoTimestamp(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(isoTimestamp(1709294400123), "2024-03-01T12:00:00.123Z");
  EXPECT_EQ(isoTimestamp(-1), "1969-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace qv

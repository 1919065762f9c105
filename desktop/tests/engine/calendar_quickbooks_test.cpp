// The deadline calendar's events and the QuickBooks deposits CSV and IIF from
// small inputs.
#include <gtest/gtest.h>

#include "analysis_fixtures.h"
#include "exports/deadline_calendar.h"
#include "exports/quickbooks.h"

namespace qv {
namespace {

using namespace test;

// DTSTAMP is expected as 20260301T140509Z, so the milliseconds and punctuation of this time are
// dropped.
constexpr std::string_view kNow = "2026-03-01T14:05:09.123Z";
// Every calendar starts with these lines, and with no items the calendar is just this head and
// END:VCALENDAR.
constexpr std::string_view kHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvane//Deadlines//EN\r\nCALSCALE:GREGORIAN\r\n";

// Builds an item with amount 123450 cents, shown as $1234.50, and reason and rule texts holding
// the semicolon, comma and backslash that DESCRIPTION must escape.
RecoveryItem item(std::string_view id, RecoveryItemType type, std::string_view deadline, std::optional<std::int64_t> daysLeft) {
  RecoveryItem i;
  i.id = id;
  i.type = type;
  i.payer = "ACME";
  i.procedure = "99213";
  i.deadline = deadline;
  i.daysLeft = daysLeft;
  i.recoverable = 123450;
  i.reason = "Denied; see notes, then appeal \\ resubmit";
  i.ruleLabel = "ACME, appeal 90 days";
  return i;
}

TEST(DeadlineCalendar, EventsOfOpenDeadlines) {
  PhiRedactor redactor;
  EXPECT_EQ(exportDeadlinesIcs({}, redactor, kNow), std::string(kHead) + "END:VCALENDAR\r\n");
  // Only items still open become events: daysLeft 0 is kept even with a 2024 deadline, daysLeft −1
  // and an empty deadline are left out, and an unknown daysLeft is kept.
  std::vector<RecoveryItem> items = {
      item("co45_zero:r1:t0:c0:l0", RecoveryItemType::Co45Zero, "2024-02-28", 0),
      item("denial:r1:t0:c1:l0", RecoveryItemType::Denial, "2025-12-31", -1),  // passed
      item("underpayment:r1:t0:c2:l0", RecoveryItemType::Underpayment, "", 10),  // no deadline
      item("ghost_ar:s 1/c.2", RecoveryItemType::GhostAr, "2025-12-31", std::nullopt),
  };
  items[0].pcn = "PCN1";
  const std::string ics = exportDeadlinesIcs(items, redactor, kNow);
  // UID drops the underscore from the type and the spaces, slashes and dots from the id, keeping
  // colons; DTEND is the day after, 2024-02-29 in that leap year; the alarm fires seven days
  // before.
  const std::string first =
      "BEGIN:VEVENT\r\nUID:co45zero:r1:t0:c0:l0@quorvane.local\r\nDTSTAMP:20260301T140509Z\r\n"
      "DTSTART;VALUE=DATE:20240228\r\nDTEND;VALUE=DATE:20240229\r\n"
      "SUMMARY:Deadline: ACME PCN1 99213 ($1234.50)\r\n"
      "DESCRIPTION:Denied\\; see notes\\, then appeal \\\\ resubmit\\nRule: ACME\\, appeal 90 days\r\n"
      "BEGIN:VALARM\r\nTRIGGER:-P7D\r\nACTION:DISPLAY\r\nDESCRIPTION:Appeal deadline in 7 days\r\nEND:VALARM\r\n"
      "END:VEVENT\r\n";
  EXPECT_EQ(ics.substr(0, kHead.size() + first.size()), std::string(kHead) + first);
  EXPECT_EQ(ics.find("denial:"), std::string::npos);
  EXPECT_EQ(ics.find("underpayment:"), std::string::npos);
  // No PCN leaves two blanks; a deadline on 31 December ends on 1 January.
  EXPECT_NE(ics.find("UID:ghostar:s1c2@quorvane.local\r\n"), std::string::npos);
  // 20251231 ends on 20260101, and the empty PCN leaves the blanks on either side of it.
  EXPECT_NE(ics.find("DTEND;VALUE=DATE:20260101\r\nSUMMARY:Deadline: ACME  99213 ($1234.50)\r\n"), std::string::npos);
  EXPECT_TRUE(ics.ends_with("END:VEVENT\r\nEND:VCALENDAR\r\n"));
}

TEST(DeadlineCalendar, ControlCharactersCannotBreakLines) {
  PhiRedactor redactor;
  RecoveryItem i = item("denial:x", RecoveryItemType::Denial, "2026-04-01", 31);
  i.payer = "ACME\r\nX-INJECTED:1";
  i.reason = "line one\r\nline two\x0B";
  const std::string ics = exportDeadlinesIcs(std::span(&i, 1), redactor, kNow);
  // The CR LF in the payer becomes one escaped \n inside the summary, so no new property line can
  // start; the vertical tab in the reason leaves nothing.
  EXPECT_NE(ics.find("SUMMARY:Deadline: ACME\\nX-INJECTED:1  99213 ($1234.50)\r\n"), std::string::npos);
  EXPECT_NE(ics.find("DESCRIPTION:line one\\nline two\\nRule:"), std::string::npos);
  EXPECT_EQ(ics.find("\r\nX-INJECTED"), std::string::npos);
}

TEST(DeadlineCalendar, MaskedSummaries) {
  // Masking replaces a PLB item's ICN0099 with ICN-1 in both summary and description, and a
  // denial's PCN with PCN-1; the raw value appears nowhere.
  PhiRedactor redactor(true);
  RecoveryItem plb = item("plb:r1:t0:1:0", RecoveryItemType::Plb, "2026-04-01", 31);
  plb.pcn = "ICN0099";
  plb.reason = "PLB WO offset of $25.00 (ref ICN0099) reduced this deposit.";
  RecoveryItem denial = item("denial:r1:t0:c0:l0", RecoveryItemType::Denial, "2026-04-01", 31);
  denial.pcn = "CLAIM1";
  const std::vector<RecoveryItem> items = {plb, denial};
  const std::string ics = exportDeadlinesIcs(items, redactor, kNow);
  EXPECT_NE(ics.find("SUMMARY:Deadline: ACME ICN-1 99213 ($1234.50)"), std::string::npos);
  EXPECT_NE(ics.find("DESCRIPTION:PLB WO offset of $25.00 (ref ICN-1) reduced this deposit."), std::string::npos);
  EXPECT_NE(ics.find("SUMMARY:Deadline: ACME PCN-1 99213"), std::string::npos);
  EXPECT_EQ(ics.find("ICN0099"), std::string::npos);
}

// The pointers refer into ran.remits and are valid only while ran is.
std::vector<const RemitFile*> files(const Ran& ran) {
  std::vector<const RemitFile*> out;
  for (const auto& f : ran.remits) out.push_back(&f);
  return out;
}

TEST(QuickBooks, DepositsSplitIntoClaimsAndPlb) {
  // The PLB payment nets 1025.00 − 25.00 = 1000.00; the debit payment is −50.00 with a payer
  // holding =, tab and CR LF; the plain one has no payer and takes its date from productionDate.
  Pay withPlb = payment("ACME \"BLUE\"", "2025-03-07", {clp("A1", "1", 102500, 102500)});
  withPlb.traceNumber = "TRC1";
  withPlb.plbs = {{"WO", "X", 2500}};
  Pay debit = payment("=EVIL\tPAYER\r\nX", "", {clp("B1", "22", -5000, -5000)});
  debit.creditDebit = "D";
  Pay plain = payment("", "", {clp("C1", "1", 1000, 1000)});
  plain.productionDate = "2025-03-09";
  const Ran ran = run({remitFile("r1", {withPlb, debit, plain})});
  const std::string csv = exportQboDepositsCsv(files(ran));
  // In the CSV, quotes are doubled, line breaks stay inside quoted cells, a Payer cell starting
  // with = gets a leading apostrophe while Description does not, and a missing payer reads
  // "Unknown payer" and "Payer".
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF"
            "Date,Description,Payer,Trace (TRN02),Method,Claim Payments (CLP04),PLB Offsets,Net Deposit (BPR02)\r\n"
            "\"2025-03-07\",\"ERA CHK ACME \"\"BLUE\"\" (1 claims)\",\"ACME \"\"BLUE\"\"\",\"TRC1\",\"CHK\",\"1025.00\",\"-25.00\",\"1000.00\"\r\n"
            // The line break stays inside the quotes.
            "\"\",\"ERA CHK =EVIL\tPAYER\r\nX (1 claims)\",\"'=EVIL\tPAYER\r\nX\",\"\",\"CHK\",\"-50.00\",\"0.00\",\"-50.00\"\r\n"
            "\"2025-03-09\",\"ERA CHK Payer (1 claims)\",\"Unknown payer\",\"\",\"CHK\",\"10.00\",\"0.00\",\"10.00\"\r\n");
  const std::string iif = exportQuickbooksIif(files(ran));
  // In the IIF, each TRNS amount is balanced by its SPL lines (1000.00 − 1025.00 + 25.00 = 0),
  // dates are MM/DD/YYYY, tab and CR LF in a name become single spaces, a missing trace gives the
  // zero-padded payment number as DOCNUM, and a missing payer is "Insurance Payer".
  EXPECT_EQ(iif,
            "!TRNS\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
            "!SPL\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
            "!ENDTRNS\r\n"
            "TRNS\tDEPOSIT\t03/07/2025\tOperating Bank\tACME \"BLUE\"\t1000.00\tTRC1\tERA CHK (1 claims)\r\n"
            "SPL\tDEPOSIT\t03/07/2025\tInsurance Payments\tACME \"BLUE\"\t-1025.00\tTRC1\tSum of CLP04 claim payments\r\n"
            "SPL\tDEPOSIT\t03/07/2025\tProvider Adjustments (PLB)\tACME \"BLUE\"\t25.00\tTRC1\tPLB provider-level adjustments\r\n"
            "ENDTRNS\r\n"
            "TRNS\tDEPOSIT\t\tOperating Bank\t=EVIL PAYER X\t-50.00\t0002\tERA CHK (1 claims)\r\n"
            "SPL\tDEPOSIT\t\tInsurance Payments\t=EVIL PAYER X\t50.00\t0002\tSum of CLP04 claim payments\r\n"
            "ENDTRNS\r\n"
            "TRNS\tDEPOSIT\t03/09/2025\tOperating Bank\tInsurance Payer\t10.00\t0003\tERA CHK (1 claims)\r\n"
            "SPL\tDEPOSIT\t03/09/2025\tInsurance Payments\tInsurance Payer\t-10.00\t0003\tSum of CLP04 claim payments\r\n"
            "ENDTRNS\r\n");
}

TEST(QuickBooks, NoFiles) {
  // With no files both exports give their header lines alone, the CSV still with its byte-order
  // mark.
  EXPECT_EQ(exportQboDepositsCsv({}),
            "\xEF\xBB\xBF"
            "Date,Description,Payer,Trace (TRN02),Method,Claim Payments (CLP04),PLB Offsets,Net Deposit (BPR02)\r\n");
  EXPECT_EQ(exportQuickbooksIif({}),
            "!TRNS\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
            "!SPL\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n!ENDTRNS\r\n");
}

}  // namespace
}  // namespace qv

/*
 * Builds the six-sheet workbook export. A WorkbookWalk writes all rows into one XlsxRowSink per
 * sheet: the summary when it is built, then each payment's claim, line, CAS and PLB rows, then the
 * recovery queue in runs. buildWorkbookSheets runs the walk at once into row collectors.
 * WorkbookStream instead runs it in byte-budgeted steps, handing each part's XML to a caller's
 * take function and weighting parts by estimated size. writeWorkbookXlsx drives that stream into
 * ZIP entries. Either way, the walk fixes the order in which identifiers reach the redactor.
 */
#include "workbook.h"

#include <array>
#include <memory>
#include <optional>

#include "../ingest/js_compat.h"
#include "export_values.h"

namespace qv {

namespace {

// These values index the sinks, the sheet heads and the row estimates alike. Their order must
// match workbookSheetHeads, and kSheetCount is 6.
enum Sheet { kSummary, kClaims, kServiceLines, kCas, kPlb, kQueue, kSheetCount };
using Sinks = std::array<XlsxRowSink*, kSheetCount>;

std::string_view yesNo(bool value) { return value ? "Yes" : "No"; }

// The notes cell is written only when there are notes, so a row without notes has two cells.
void summaryRow(XlsxRowSink& s, std::string_view metric, std::optional<double> number, std::string_view notes = {}) {
  s.text(metric);
  s.number(number);
  if (!notes.empty()) s.text(notes);
  s.endRow();
}

void summaryMoneyRow(XlsxRowSink& s, std::string_view metric, Cents cents, std::string_view notes = {}) {
  s.text(metric);
  s.money(cents);
  if (!notes.empty()) s.text(notes);
  s.endRow();
}

// Writes 16 metric rows, then the redaction and generation rows, an empty row, and a payer table
// head in the same three columns, followed by one row per payer rollup.
void writeSummary(XlsxRowSink& s, const Analysis& analysis, const PhiRedactor& redactor, std::string_view now) {
  const AnalysisSummary& m = analysis.summary;
  // Counts are written as numeric cells, so the integer counts become doubles.
  const auto count = [](std::int64_t n) { return static_cast<double>(n); };
  summaryRow(s, "Files", count(m.files), "835 files reconciled locally in the browser");
  summaryRow(s, "Payments (ST/SE)", count(m.payments));
  summaryRow(s, "Claims", count(m.claims));
  summaryRow(s, "Service lines", count(m.serviceLines));
  summaryMoneyRow(s, "Total billed (\u03A3CLP03)", m.billed);
  summaryMoneyRow(s, "Total paid on claims (\u03A3CLP04)", m.paid);
  summaryMoneyRow(s, "PLB adjustments (\u03A3PLB)", m.plb, "Positive = taken back from the deposit");
  summaryMoneyRow(s, "Deposits (\u03A3BPR02)", m.deposits, "BPR02 = \u03A3CLP04 \u2212 \u03A3PLB");
  summaryRow(s, "Unbalanced payments", count(m.unbalancedPayments));
  summaryMoneyRow(s, "Patient responsibility (PR)", m.patientResp);
  summaryMoneyRow(s, "Contractual CO-45", m.co45);
  summaryMoneyRow(s, "Estimated recoverable (queue)", m.recoverable,
                  "Estimates; confirm against contract before appealing");
  summaryMoneyRow(s, "Suspected underpaid / downcoded", m.suspectedUnderpaid);
  summaryRow(s, "Ghost A/R claims", count(m.ghostCount), "Submitted with no 835 after the threshold");
  summaryMoneyRow(s, "Ghost A/R billed", m.ghostAmount);
  summaryRow(s, "Rejected before adjudication", count(m.frontEndRejects),
             "277CA / 999 rejections with no 835 \u2014 correct and resubmit");
  s.text("Redaction");
  s.text(redactor.enabled() ? "PHI masked (deterministic tokens)" : "Not redacted \u2014 contains PHI");
  s.endRow();
  s.text("Generated");
  s.text(now);
  s.text("Generated locally by Quorvane; no data left this device");
  s.endRow();
  s.text("");
  s.endRow();
  s.text("Payer");
  s.text("Paid");
  s.text("Billed / PLB / Deposits / Recoverable");
  s.endRow();
  for (const PayerRollup& payer : analysis.payers) {
    s.text(payer.payer);
    s.money(payer.paid);
    // The payer's other totals share one notes cell, written without grouping through
    // centsToDecimal and joined by middle dots.
    s.text("billed " + centsToDecimal(payer.billed) + " \u00B7 PLB " + centsToDecimal(payer.plb) + " \u00B7 deposits " +
           centsToDecimal(payer.deposits) + " \u00B7 recoverable " + centsToDecimal(payer.recoverable));
    s.endRow();
  }
}

// Writes the nine cells of the CAS_Adjustments header in order. A claim-level row passes an empty
// procedure, and a missing quantity becomes an empty cell.
void casRow(XlsxRowSink& s, std::string_view pcn, std::string_view payer, std::string_view level,
            std::string_view procedure, const CasAdjustment& adjustment) {
  s.text(pcn);
  s.text(payer);
  s.text(level);
  s.text(procedure);
  s.text(adjustment.group());
  s.text(adjustment.carc());
  s.money(adjustment.amount);
  s.text(adjustment.quantity().value_or(std::string_view()));
  s.text(casLabel(adjustment.group(), adjustment.carc()));
  s.endRow();
}

// Claims, ServiceLines, CAS_Adjustments and PLB_Adjustments of one payment.
// The payments are walked in file order, so identifiers meet the redactor in
// the same order whatever the sheets' order in the package.
void writePayment(const Sinks& sinks, const RemitFile& file, const Payment& payment, const AnalysisLineIndex& index,
                  PhiRedactor& redactor) {
  // Every one of the four sinks must be set, since they are dereferenced without a check.
  XlsxRowSink& claims = *sinks[kClaims];
  XlsxRowSink& lines = *sinks[kServiceLines];
  XlsxRowSink& cas = *sinks[kCas];
  XlsxRowSink& plbs = *sinks[kPlb];
  // Reused across claims and cleared for each one. Each adjustment adds group, "-", CARC, a blank
  // and its amount, joined by "; ", for example "CO-45 12.50; PR-2 5.00".
  std::string claimCas;
  const std::string& payer = payment.payer.name;
  for (const RemitClaim& claim : payment.claims) {
    // The PCN token and patient name are computed once per claim and reused on its CAS and line
    // rows.
    const std::string pcn = redactor.token(RedactionCategory::Pcn, claim.pcn());
    const PersonName patient = claim.patient();
    const std::string patientName = redactor.displayName(patient.last, patient.first);
    claims.text(file.name);
    claims.text(payer);
    claims.text(redactor.token(RedactionCategory::Trace, payment.traceNumber));
    claims.text(payment.paymentDate.text());
    claims.text(pcn);
    claims.text(claim.status());
    claims.text(patientName);
    claims.text(redactor.token(RedactionCategory::Member, patient.id));
    claims.text(redactor.token(RedactionCategory::Icn, claim.payerClaimControl()));
    claims.money(claim.charge);
    claims.money(claim.paid);
    claims.money(claim.patientResponsibility);
    claims.text(claim.statementFrom.text());
    claims.text(claim.statementTo.text());
    claims.text(yesNo(claim.balanced));
    claims.money(claim.balanceDiff);
    claimCas.clear();
    for (const CasAdjustment& a : claim.adjustments) {
      if (!claimCas.empty()) claimCas += "; ";
      claimCas.append(a.group()).append("-").append(a.carc()).append(" ").append(centsToDecimal(a.amount));
    }
    claims.text(claimCas);
    claims.endRow();

    // CAS rows for a claim's own adjustments come before those of its lines, in the claim's walk
    // order.
    for (const CasAdjustment& a : claim.adjustments) casRow(cas, pcn, payer, "Claim", {}, a);

    for (const ServiceLine& line : claim.serviceLines) {
      const ProcedureCode code = line.code();
      const AnalysisLine* analysed = index.find(line);
      lines.text(pcn);
      lines.text(payer);
      lines.text(patientName);
      lines.text(lineServiceDate(line, claim));
      lines.text(code.procedure);
      lines.text(joinBlank(code.modifiers));
      lines.text(line.originalProcedure());
      lines.text(line.units());
      lines.money(line.charge);
      lines.money(line.allowed);
      lines.money(line.paid);
      // A line missing from the analysis index shows zero patient responsibility.
      lines.money(analysed ? analysed->patientResp() : 0);
      lines.text(redactor.token(RedactionCategory::Ctrl, line.controlNumber()));
      lines.text(joinBlank(line.remarks));
      lines.text(analysed ? lineClassLabel(analysed->cls) : std::string_view());
      lines.text(analysed ? analysed->reason : std::string_view());
      lines.text(yesNo(line.balanced));
      lines.endRow();

      for (const CasAdjustment& a : line.adjustments) casRow(cas, pcn, payer, "Line", code.procedure, a);
    }
  }
  // PLB rows follow all claim rows of the same payment, one row per adjustment of each PLB.
  for (const Plb& plb : payment.plbs) {
    for (const PlbAdjustment& a : plb.adjustments) {
      plbs.text(file.name);
      plbs.text(payer);
      plbs.text(redactor.token(RedactionCategory::Trace, payment.traceNumber));
      plbs.text(payment.paymentDate.text());
      plbs.text(redactor.token(RedactionCategory::Payee, plb.providerId));
      plbs.text(plb.fiscalPeriodDate.text());
      plbs.text(a.reason);
      plbs.text(redactor.token(RedactionCategory::Icn, a.reference));
      plbs.money(a.amount);
      plbs.endRow();
    }
  }
}

// Rank is the item's 1-based position in analysis.items. An absent daysLeft passes nullopt to
// number, and the score is rounded with jsRound and written through the money cell.
void writeQueueItem(XlsxRowSink& s, const RecoveryItem& item, std::size_t rank, PhiRedactor& redactor) {
  s.number(static_cast<double>(rank));
  s.text(itemTypeLabel(item.type));
  s.text(item.payer);
  s.text(itemPcnShown(item, redactor));
  s.text(redactor.patientKeyDisplay(item.patientKey));
  s.text(item.procedure);
  s.text(item.serviceDate);
  s.money(item.billed);
  s.money(item.paid);
  s.money(item.allowed);
  s.money(item.expected);
  s.money(item.recoverable);
  s.number(item.appealability);
  s.text(item.deadline);
  s.number(item.daysLeft ? std::optional<double>(static_cast<double>(*item.daysLeft)) : std::nullopt);
  s.money(static_cast<Cents>(jsRound(item.score)));
  s.text(joinBlank(item.codes));
  s.text(itemReasonShown(item, redactor));
  s.text(item.ruleLabel);
  s.endRow();
}

// The rows of the six sheets in the order they meet the redactor: the summary,
// the remittance sheets payment by payment, then the queue. Each `step` writes
// the next payment or the next run of queue items.
class WorkbookWalk {
 public:
  // The summary is written here, so its redactor calls come before any payment's. total_ counts
  // each payment as its claims plus one, plus one per queue item, which mirrors what step adds to
  // walked_.
  WorkbookWalk(const std::vector<const RemitFile*>& files, const Analysis& analysis, PhiRedactor& redactor,
               std::string_view now, const Sinks& sinks)
      : files_(files), analysis_(analysis), redactor_(redactor), sinks_(sinks), index_(analysis) {
    writeSummary(*sinks_[kSummary], analysis, redactor, now);
    for (const RemitFile* file : files_)
      for (const Payment& payment : file->payments) total_ += payment.claims.size() + 1;
    total_ += analysis.items.size();
  }

  // The queue is started only after the last file, so the walk is done only when both cursors are
  // past their ends.
  bool done() const noexcept { return file_ >= files_.size() && item_ >= analysis_.items.size(); }

  void step() {
    // Skips files whose payments are used up, including files without payments. Once past the last
    // file, it falls through to the queue.
    while (file_ < files_.size() && payment_ >= files_[file_]->payments.size()) {
      ++file_;
      payment_ = 0;
    }
    if (file_ < files_.size()) {
      // A step writes one whole payment, however many claims it has, so a step's size follows the
      // payment's.
      const Payment& payment = files_[file_]->payments[payment_++];
      writePayment(sinks_, *files_[file_], payment, index_, redactor_);
      walked_ += payment.claims.size() + 1;
      return;
    }
    // Queue items go in runs of 2000, and walked_ always adds the full 2000. For example, 4500
    // items take three steps that add 6000, so progress is clamped to 1.
    const std::size_t end = std::min(analysis_.items.size(), item_ + kItemsPerStep);
    for (; item_ < end; ++item_) writeQueueItem(*sinks_[kQueue], analysis_.items[item_], item_ + 1, redactor_);
    walked_ += kItemsPerStep;
  }

  // Rows walked of all, as a fraction.
  double progress() const noexcept {
    // With nothing to walk, progress is reported as complete.
    return total_ == 0 ? 1.0 : std::min(1.0, static_cast<double>(walked_) / static_cast<double>(total_));
  }

 private:
  static constexpr std::size_t kItemsPerStep = 2000;
  const std::vector<const RemitFile*>& files_;
  const Analysis& analysis_;
  PhiRedactor& redactor_;
  // This copies the pointer array; the sinks themselves must outlive the walk.
  Sinks sinks_;
  const AnalysisLineIndex index_;
  std::size_t file_ = 0;
  std::size_t payment_ = 0;
  std::size_t item_ = 0;
  std::uint64_t walked_ = 0;
  std::uint64_t total_ = 0;
};

// Runs the whole walk at once; it is used when no step budget is needed.
void writeWorkbookRows(const Sinks& sinks, const std::vector<const RemitFile*>& files, const Analysis& analysis,
                       PhiRedactor& redactor, std::string_view now) {
  WorkbookWalk walk(files, analysis, redactor, now, sinks);
  while (!walk.done()) walk.step();
}

}  // namespace

// The headers' column order matches the cells written by writeSummary, writePayment, casRow and
// writeQueueItem: 3, 17, 17, 9, 9 and 19 columns. Sheets with an empty width list get no widths of
// their own.
std::vector<XlsxSheet> workbookSheetHeads() {
  std::vector<XlsxSheet> sheets(kSheetCount);
  sheets[kSummary] = {"Summary", {"Metric", "Value", "Notes"}, {36, 18, 70}, {}};
  sheets[kClaims] = {"Claims",
                     {"File", "Payer", "Check/EFT Trace (TRN02)", "Payment Date", "PCN (CLP01)", "Status (CLP02)",
                      "Patient", "Member ID", "Payer ICN (CLP07)", "Billed (CLP03)", "Paid (CLP04)",
                      "Patient Resp (CLP05)", "Statement From", "Statement To", "Balanced", "Balance Diff",
                      "Claim CAS"},
                     {},
                     {}};
  sheets[kServiceLines] = {"ServiceLines",
                           {"PCN", "Payer", "Patient", "DOS", "Paid CPT (SVC01)", "Modifiers", "Billed CPT (SVC06)",
                            "Units", "Billed (SVC02)", "Allowed (AMT*B6)", "Paid (SVC03)", "Patient Resp",
                            "Line Control (REF*6R)", "RARC", "Classification", "Reason", "Balanced"},
                           {},
                           {}};
  sheets[kCas] = {"CAS_Adjustments",
                  {"PCN", "Payer", "Level", "CPT", "Group", "CARC", "Amount", "Quantity", "Description"},
                  {16, 30, 8, 10, 8, 8, 12, 10, 70},
                  {}};
  sheets[kPlb] = {"PLB_Adjustments",
                  {"File", "Payer", "Trace (TRN02)", "Payment Date", "Provider ID", "Fiscal Period", "Reason",
                   "Reference", "Amount"},
                  {},
                  {}};
  sheets[kQueue] = {"Recovery_Queue",
                    {"Rank", "Type", "Payer", "PCN", "Patient", "Procedure", "DOS", "Billed", "Paid", "Allowed",
                     "Expected", "Recoverable (est.)", "Appealability", "Deadline", "Days Left", "Score", "Codes",
                     "Reason / Next step", "Rule"},
                    {6, 22, 30, 14, 16, 18, 12, 12, 12, 12, 12, 16, 12, 12, 10, 12, 20, 80, 24},
                    {}};
  return sheets;
}

std::vector<XlsxSheet> buildWorkbookSheets(const std::vector<const RemitFile*>& remitFiles, const Analysis& analysis,
                                           PhiRedactor& redactor, std::string_view now) {
  std::vector<XlsxSheet> sheets = workbookSheetHeads();
  std::vector<XlsxRowCollector> collectors;
  // The reserve keeps emplace_back from reallocating, because sinks holds pointers into collectors
  // that a reallocation would leave dangling.
  collectors.reserve(sheets.size());
  Sinks sinks{};
  // Each collector is built on its sheet, and the filled sheets are returned after the walk.
  for (std::size_t i = 0; i < sheets.size(); ++i) sinks[i] = &collectors.emplace_back(sheets[i]);
  writeWorkbookRows(sinks, remitFiles, analysis, redactor, now);
  return sheets;
}

// About the XML of one cell (its reference, style and value).
constexpr std::uint64_t kBytesPerCell = 40;

// The state lives on the heap, so its address stays fixed for the stream's life. Each sheet
// writer's callback captures it, and the walk refers to its files vector.
struct WorkbookStream::State {
  std::vector<const RemitFile*> files;
  std::vector<std::string> names;
  std::vector<std::uint64_t> weights;
  // While a step runs, where the parts' XML goes as it is written; between
  // steps (the fixed parts, the summary) it waits here.
  const Take* take = nullptr;
  std::size_t taken = 0;
  std::vector<std::string> pending;
  std::vector<std::unique_ptr<XlsxSheetWriter>> sheets;
  std::optional<WorkbookWalk> walk;
  bool finished = false;

  // Every byte counts toward the current step's budget, including bytes parked in pending while no
  // take is set.
  void output(std::size_t part, std::string_view xml) {
    taken += xml.size();
    if (take) (*take)(part, xml);
    else pending[part].append(xml);
  }
};

WorkbookStream::WorkbookStream(std::vector<const RemitFile*> remitFiles, const Analysis& analysis,
                               PhiRedactor& redactor, std::string_view now)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  // The walk keeps a reference to files, so it must be given this stored copy, not the argument.
  s.files = std::move(remitFiles);
  const std::vector<XlsxSheet> heads = workbookSheetHeads();
  s.names = xlsxPartNames(heads.size());
  // Pending starts with the fixed parts' XML and is resized to all parts, so each sheet part
  // begins empty. The sheet writers and the summary may fill a sheet part before the first next.
  s.pending = xlsxFixedPartsXml(heads);
  s.pending.resize(s.names.size());
  // A fixed part's weight is its true size; the sheet parts' weights are replaced by estimates
  // below.
  for (const std::string& xml : s.pending) s.weights.push_back(xml.size());
  Sinks sinks{};
  for (std::size_t i = 0; i < heads.size(); ++i) {
    const std::size_t part = kXlsxFixedParts + i;
    // Sheet i writes to part kXlsxFixedParts + i, the same index its ZIP entry and weight use.
    s.sheets.push_back(std::make_unique<XlsxSheetWriter>(heads[i], [&s, part](std::string_view xml) { s.output(part, xml); }));
    sinks[i] = s.sheets.back().get();
  }
  s.walk.emplace(s.files, analysis, redactor, now, sinks);

  // Row estimates are taken from the same collections the walk reads, so the sheets can be
  // weighted before any row is written.
  std::array<std::uint64_t, kSheetCount> rows{};
  rows[kSummary] = 21 + analysis.payers.size();
  rows[kQueue] = analysis.items.size();
  for (const RemitFile* file : s.files)
    for (const Payment& payment : file->payments) {
      for (const RemitClaim& claim : payment.claims) {
        ++rows[kClaims];
        rows[kServiceLines] += claim.serviceLines.size();
        rows[kCas] += claim.adjustments.size();
        for (const ServiceLine& line : claim.serviceLines) rows[kCas] += line.adjustments.size();
      }
      for (const Plb& plb : payment.plbs) rows[kPlb] += plb.adjustments.size();
    }
  for (std::size_t i = 0; i < heads.size(); ++i)
    s.weights[kXlsxFixedParts + i] = (rows[i] + 1) * heads[i].header.size() * kBytesPerCell;
}

WorkbookStream::~WorkbookStream() = default;

const std::vector<std::string>& WorkbookStream::partNames() const noexcept { return state_->names; }

const std::vector<std::uint64_t>& WorkbookStream::partWeights() const noexcept { return state_->weights; }

// Sets the take for this step, then flushes parked XML in part order, then steps the walk until
// the budget is reached. The budget is soft, since one step can run past it. When the walk ends,
// every sheet is finished exactly once, and true is returned from then on, so callers repeat until
// true.
bool WorkbookStream::next(std::size_t budget, const Take& take) {
  State& s = *state_;
  s.take = &take;
  // The guard clears take on every exit, including a throw, so later output is parked again
  // instead of reaching a stale function.
  struct Done {
    State& s;
    ~Done() { s.take = nullptr; }
  } done{s};
  s.taken = 0;
  for (std::size_t part = 0; part < s.pending.size(); ++part) {
    std::string& xml = s.pending[part];
    if (xml.empty()) continue;
    s.taken += xml.size();
    take(part, xml);
    // Swapping with an empty string frees the parked text's memory, which clear would keep.
    std::string().swap(xml);
  }
  while (!s.walk->done() && s.taken < budget) s.walk->step();
  if (s.walk->done() && !s.finished) {
    for (auto& sheet : s.sheets) sheet->finish();
    s.finished = true;
  }
  return s.finished;
}

// Progress comes from the walk's rows, not from the bytes written.
double WorkbookStream::progress() const noexcept { return state_->walk->progress(); }

std::uint64_t WorkbookStream::cells() const noexcept {
  std::uint64_t cells = 0;
  for (const auto& sheet : state_->sheets) cells += sheet->cellsWritten();
  return cells;
}

// Opens one ZIP entry per part name in order, so an entry's index equals its part number in the
// write callback.
WorkbookResult writeWorkbookXlsx(const std::vector<const RemitFile*>& remitFiles, const Analysis& analysis,
                                 PhiRedactor& redactor, std::string_view now) {
  WorkbookStream stream(remitFiles, analysis, redactor, now);
  ZipBuilder zip;
  std::vector<ZipBuilder::Entry> entries;
  for (const std::string& name : stream.partNames()) entries.push_back(zip.open(name));
  const auto write = [&](std::size_t part, std::string_view xml) { zip.write(entries[part], xml); };
  // All the work happens inside next; the loop only repeats until the sheets are finished.
  while (!stream.next(kWorkbookStepBytes, write)) {
  }
  // Entries are closed only after every part is complete, because any part may receive XML in any
  // step.
  for (const auto entry : entries) zip.close(entry);
  WorkbookResult result;
  result.cells = stream.cells();
  result.bytes = zip.finish();
  return result;
}

}  // namespace qv

/*
 * Turns export layouts into CSV. A layout is an ordered list of columns keyed to its target's
 * catalog, each of which can be switched on or off. makeExportLayout builds a layout from a
 * catalog. writeLayoutCsv writes the byte-order mark and a header row of the enabled columns'
 * headers. It then resolves the enabled keys to catalog positions once and writes one row per
 * queue item, per claim, or per adjustment of each service line. The value functions switch on
 * those positions, so each enum must list its columns in the same order as its catalog array.
 */
#include "export_layouts.h"

#include <algorithm>

#include "csv_text.h"
#include "export_values.h"

namespace qv {

namespace {

// Column positions of each catalog, so that the writer switches on a number.
enum LineColumn {
  // A position found by searching a catalog is used as one of these enum values, so the order of
  // this list must match the order of kLineCatalog entry for entry.
  kLFile, kLPayer, kLPayerId, kLTrace, kLPaymentDate, kLPcn, kLClp02, kLIcn, kLPatient, kLMemberId, kLDos,
  kLPaidCpt, kLModifiers, kLBilledCpt, kLUnits, kLBilled, kLAllowed, kLPaid, kLCasGroup, kLCarc, kLCarcDesc,
  kLCarcCat, kLCasAmt, kLRarc, kLRarcDesc, kLClassification, kLReason, kLineColumnCount
};
enum ClaimColumn {
  kCFile, kCPayer, kCTrace, kCPaymentDate, kCPcn, kCClp02, kCPatient, kCMemberId, kCIcn, kCBilled, kCPaid,
  kCPatientResp, kCBalanced, kClaimColumnCount
};
enum QueueColumn {
  kQRank, kQType, kQPayer, kQPcn, kQPatient, kQProcedure, kQDos, kQBilled, kQPaid, kQExpected, kQRecoverable,
  kQDeadline, kQDaysLeft, kQCodes, kQReason, kQueueColumnCount
};

// The array size ties the entry count to kLineColumnCount but not the order. Inserting a column
// means changing both this table and the enum at the same place.
constexpr std::array<ExportColumnDef, kLineColumnCount> kLineCatalog = {{
    {"file", "File"},
    {"payer", "Payer"},
    {"payer_id", "Payer ID"},
    {"trace", "Trace (TRN02)"},
    {"payment_date", "Payment Date"},
    {"pcn", "PCN (CLP01)"},
    {"clp02", "Status (CLP02)"},
    {"icn", "Payer ICN (CLP07)"},
    {"patient", "Patient"},
    {"member_id", "Member ID"},
    {"dos", "DOS"},
    {"paid_cpt", "Paid CPT (SVC01)"},
    {"modifiers", "Modifiers"},
    {"billed_cpt", "Billed CPT (SVC06)"},
    {"units", "Units"},
    {"billed", "Billed (SVC02)"},
    {"allowed", "Allowed (AMT*B6)"},
    {"paid", "Paid (SVC03)"},
    {"cas_group", "CAS Group"},
    {"carc", "CARC"},
    {"carc_desc", "CARC Description"},
    {"carc_cat", "Action Category"},
    {"cas_amt", "Adjustment Amt"},
    {"rarc", "RARC"},
    {"rarc_desc", "RARC Description"},
    {"classification", "Classification"},
    {"reason", "Reason"},
}};

constexpr std::array<ExportColumnDef, kClaimColumnCount> kClaimCatalog = {{
    {"file", "File"},
    {"payer", "Payer"},
    {"trace", "Trace (TRN02)"},
    {"payment_date", "Payment Date"},
    {"pcn", "PCN (CLP01)"},
    {"clp02", "Status (CLP02)"},
    {"patient", "Patient"},
    {"member_id", "Member ID"},
    {"icn", "Payer ICN (CLP07)"},
    {"billed", "Billed (CLP03)"},
    {"paid", "Paid (CLP04)"},
    {"patient_resp", "Patient Resp (CLP05)"},
    {"balanced", "Balanced"},
}};

constexpr std::array<ExportColumnDef, kQueueColumnCount> kQueueCatalog = {{
    {"rank", "Rank"},
    {"type", "Type"},
    {"payer", "Payer"},
    {"pcn", "PCN"},
    {"patient", "Patient"},
    {"procedure", "Procedure"},
    {"dos", "DOS"},
    {"billed", "Billed"},
    {"paid", "Paid"},
    {"expected", "Expected"},
    {"recoverable", "Recoverable (est.)"},
    {"deadline", "Deadline"},
    {"days_left", "Days Left"},
    {"codes", "Codes"},
    {"reason", "Reason"},
}};

// The enabled columns of a layout as positions in its target's catalog (-1 for
// a key the catalog does not know, which writes an empty field).
std::vector<int> enabledPositions(const ExportLayout& layout) {
  const auto catalog = exportColumnCatalog(layout.target);
  std::vector<int> positions;
  for (const ExportColumn& column : layout.columns) {
    if (!column.enabled) continue;
    const auto it = std::find_if(catalog.begin(), catalog.end(),
                                 [&](const ExportColumnDef& def) { return def.key == column.key; });
    // An unknown key still takes a slot, so the row keeps as many fields as the header has enabled
    // columns.
    positions.push_back(it == catalog.end() ? -1 : static_cast<int>(it - catalog.begin()));
  }
  return positions;
}

// One CSV row: each value through csvCell, joined by commas, ended by CR LF.
template <class Value>
void writeRow(PieceText& pieces, const std::vector<int>& positions, Value value) {
  std::string& out = pieces.text();
  bool first = true;
  for (const int position : positions) {
    if (!first) out.push_back(',');
    first = false;
    // A negative position writes nothing between the commas, which leaves an empty field.
    if (position >= 0) appendCsvCell(out, value(position));
  }
  out.append(kCrLf);
  // Each row's CR LF is written before the row is marked done in the piece buffer.
  pieces.rowDone();
}

// `a` is null for a line with no adjustments, and then every adjustment column is empty. The other
// columns repeat on every adjustment row of the same line.
std::string lineValue(int column, const RemitFile& file, const Payment& payment, const RemitClaim& claim,
                      const ServiceLine& line, const ProcedureCode& code, const CasAdjustment* a,
                      const AnalysisLine* analysed, PhiRedactor& redactor) {
  switch (column) {
    case kLFile: return file.name;
    case kLPayer: return payment.payer.name;
    // The payer ID is tokenized while the payer name is written as it is.
    case kLPayerId: return redactor.token(RedactionCategory::Payer, payment.payer.id);
    case kLTrace: return redactor.token(RedactionCategory::Trace, payment.traceNumber);
    case kLPaymentDate: return std::string(payment.paymentDate.text());
    case kLPcn: return redactor.token(RedactionCategory::Pcn, claim.pcn());
    case kLClp02: return std::string(claim.status());
    case kLIcn: return redactor.token(RedactionCategory::Icn, claim.payerClaimControl());
    case kLPatient: return patientDisplayName(claim, redactor);
    case kLMemberId: return redactor.token(RedactionCategory::Member, claim.patient().id);
    case kLDos: return std::string(lineServiceDate(line, claim));
    case kLPaidCpt: return std::string(code.procedure);
    case kLModifiers: return joinBlank(code.modifiers);
    case kLBilledCpt: return std::string(line.originalProcedure());
    case kLUnits: return std::string(line.units());
    case kLBilled: return centsText(line.charge);
    case kLAllowed: return centsText(line.allowed);
    case kLPaid: return centsText(line.paid);
    case kLCasGroup: return a ? std::string(a->group()) : std::string();
    case kLCarc: return a ? std::string(a->carc()) : std::string();
    // The description and category come from the CARC alone, not from the group.
    case kLCarcDesc: return a ? std::string(carcTitle(a->carc())) : std::string();
    case kLCarcCat: return a ? std::string(carcCategoryLabelOf(a->carc())) : std::string();
    case kLCasAmt: return a ? centsText(a->amount) : std::string();
    case kLRarc: return joinBlank(line.remarks);
    case kLRarcDesc: return rarcDescriptions(line.remarks);
    case kLClassification: return analysed ? std::string(lineClassLabel(analysed->cls)) : std::string();
    case kLReason: return analysed ? std::string(analysed->reason) : std::string();
    default: return {};
  }
}

std::string claimValue(int column, const RemitFile& file, const Payment& payment, const RemitClaim& claim,
                       PhiRedactor& redactor) {
  switch (column) {
    case kCFile: return file.name;
    case kCPayer: return payment.payer.name;
    case kCTrace: return redactor.token(RedactionCategory::Trace, payment.traceNumber);
    case kCPaymentDate: return std::string(payment.paymentDate.text());
    case kCPcn: return redactor.token(RedactionCategory::Pcn, claim.pcn());
    case kCClp02: return std::string(claim.status());
    case kCPatient: return patientDisplayName(claim, redactor);
    case kCMemberId: return redactor.token(RedactionCategory::Member, claim.patient().id);
    case kCIcn: return redactor.token(RedactionCategory::Icn, claim.payerClaimControl());
    case kCBilled: return centsText(claim.charge);
    case kCPaid: return centsText(claim.paid);
    case kCPatientResp: return centsText(claim.patientResponsibility);
    // "Yes" or "No" here, where the PDF extract shows the balance difference.
    case kCBalanced: return claim.balanced ? "Yes" : "No";
    default: return {};
  }
}

std::string queueValue(int column, std::size_t rank, const RecoveryItem& item, PhiRedactor& redactor) {
  switch (column) {
    // Ranks count from 1 in the order of analysis.items.
    case kQRank: return std::to_string(rank);
    case kQType: return std::string(itemTypeLabel(item.type));
    case kQPayer: return std::string(item.payer);
    case kQPcn: return itemPcnShown(item, redactor);
    case kQPatient: return redactor.patientKeyDisplay(item.patientKey);
    case kQProcedure: return std::string(item.procedure);
    case kQDos: return std::string(item.serviceDate);
    case kQBilled: return centsText(item.billed);
    case kQPaid: return centsText(item.paid);
    case kQExpected: return centsText(item.expected);
    case kQRecoverable: return centsText(item.recoverable);
    case kQDeadline: return std::string(item.deadline);
    case kQDaysLeft: return item.daysLeft ? std::to_string(*item.daysLeft) : std::string();
    case kQCodes: return joinBlank(item.codes);
    case kQReason: return itemReasonShown(item, redactor);
    default: return {};
  }
}

}  // namespace

// The name's index in exportTargetNames is cast to ExportTarget, so that array must follow the
// enum's order.
std::optional<ExportTarget> exportTargetFromName(std::string_view name) noexcept {
  for (std::size_t i = 0; i < exportTargetNames.size(); ++i)
    if (exportTargetNames[i] == name) return static_cast<ExportTarget>(i);
  return std::nullopt;
}

std::span<const ExportColumnDef> exportColumnCatalog(ExportTarget target) noexcept {
  switch (target) {
    case ExportTarget::Lines: return kLineCatalog;
    case ExportTarget::Claims: return kClaimCatalog;
    case ExportTarget::Queue: return kQueueCatalog;
  }
  // Reached only for a value outside the enum, which gets an empty catalog.
  return {};
}

// With no key list every column is enabled. With a list, only the listed keys are enabled. Columns
// always stay in catalog order whatever the list's order, and keys the catalog lacks are ignored.
// Headers start as the catalog defaults.
ExportLayout makeExportLayout(std::string id, std::string name, ExportTarget target,
                              const std::optional<std::vector<std::string>>& enabledKeys) {
  ExportLayout layout{std::move(id), std::move(name), target, {}};
  for (const ExportColumnDef& def : exportColumnCatalog(target)) {
    const bool enabled = !enabledKeys || std::find(enabledKeys->begin(), enabledKeys->end(), def.key) != enabledKeys->end();
    layout.columns.push_back({std::string(def.key), std::string(def.defaultHeader), enabled});
  }
  return layout;
}

// Three presets: all line columns, a 13-column line layout for posting, and all queue columns.
std::vector<ExportLayout> presetExportLayouts() {
  return {
      makeExportLayout("preset-full-lines", "Quorvane Full Service Lines", ExportTarget::Lines),
      makeExportLayout("preset-pm-posting", "PM Posting Compact", ExportTarget::Lines,
                       std::vector<std::string>{"payer", "trace", "payment_date", "pcn", "patient", "dos", "paid_cpt",
                                                "billed", "allowed", "paid", "cas_group", "carc", "cas_amt"}),
      makeExportLayout("preset-recovery-queue", "Recovery Queue Summary", ExportTarget::Queue),
  };
}

std::string exportLayoutCsv(const ExportLayout& layout, const std::vector<const RemitFile*>& remitFiles,
                            const Analysis& analysis, PhiRedactor& redactor) {
  PieceText out;
  writeLayoutCsv(layout, remitFiles, analysis, redactor, out);
  return out.take();
}

void writeLayoutCsv(const ExportLayout& layout, const std::vector<const RemitFile*>& remitFiles,
                    const Analysis& analysis, PhiRedactor& redactor, PieceText& pieces) {
  std::string& out = pieces.text();
  out.append(kByteOrderMark);
  bool first = true;
  // The header takes the enabled columns in the same order as enabledPositions, so headers and
  // values line up. A column with an unknown key still gets its header.
  for (const ExportColumn& column : layout.columns) {
    if (!column.enabled) continue;
    if (!first) out.push_back(',');
    first = false;
    appendCsvCell(out, column.header);
  }
  // The header row is written straight into the text and is not marked with rowDone.
  out.append(kCrLf);
  const std::vector<int> positions = enabledPositions(layout);

  switch (layout.target) {
    case ExportTarget::Queue: {
      std::size_t rank = 0;
      for (const RecoveryItem& item : analysis.items) {
        // Incremented before the row is written, so the first item gets rank 1.
        ++rank;
        writeRow(pieces, positions, [&](int column) { return queueValue(column, rank, item, redactor); });
      }
      break;
    }
    case ExportTarget::Claims:
      for (const RemitFile* file : remitFiles)
        for (const Payment& payment : file->payments)
          for (const RemitClaim& claim : payment.claims)
            writeRow(pieces, positions, [&](int column) { return claimValue(column, *file, payment, claim, redactor); });
      break;
    case ExportTarget::Lines: {
      // The index is built once per export and looked up for each service line.
      const AnalysisLineIndex index(analysis);
      for (const RemitFile* file : remitFiles)
        for (const Payment& payment : file->payments)
          for (const RemitClaim& claim : payment.claims)
            for (const ServiceLine& line : claim.serviceLines) {
              const ProcedureCode code = line.code();
              const AnalysisLine* analysed = index.find(line);
              const auto row = [&](const CasAdjustment* a) {
                writeRow(pieces, positions, [&](int column) {
                  return lineValue(column, *file, payment, claim, line, code, a, analysed, redactor);
                });
              };
              // One row per adjustment. A line with none still gets one row.
              for (const CasAdjustment& a : line.adjustments) row(&a);
              if (line.adjustments.empty()) row(nullptr);
            }
      break;
    }
  }
}

}  // namespace qv

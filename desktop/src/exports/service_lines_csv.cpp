/*
 * Writes the 32-column service-line CSV row by row into a PieceText. For each claim, the first 14
 * fields are built once into `lead` and copied at the head of every row of that claim. Claim rows
 * leave the 8 line columns empty, while line rows fill them and add the classification and reason
 * found through the analysis index. There is one row per adjustment, or one row with empty
 * adjustment fields when there is none. rowDone after each row lets the receiver take full pieces.
 */
#include "service_lines_csv.h"

#include "csv_text.h"
#include "export_values.h"

namespace qv {

namespace {

constexpr std::string_view kHeader =
    "file,payer,payer_id,trace_trn02,payment_date,bpr02_payment,pcn_clp01,clp02_status,payer_icn_clp07,"
    "patient_name,member_id,claim_billed_clp03,claim_paid_clp04,claim_patient_resp_clp05,dos,paid_cpt_svc01,"
    "modifiers,billed_cpt_svc06,units,line_billed_svc02,allowed_amt_b6,line_paid_svc03,level,cas_group,carc,"
    "carc_description,carc_action_category,cas_amount,rarc_codes,rarc_descriptions,classification,reason";

// Fields joined by commas into one row; a continued row already holds fields.
class Row {
 public:
  // A continued row adds a comma before its first field, because the text it extends already ends
  // in a field without a trailing comma.
  explicit Row(std::string& out, bool continued = false) : out_(out), first_(!continued) {}
  Row& field(std::string_view value) {
    if (!first_) out_.push_back(',');
    appendCsvCell(out_, value);
    first_ = false;
    return *this;
  }
  // Each empty field still goes through field, so it keeps its separating comma. For example,
  // empty(2) on a continued row appends ",,".
  Row& empty(int count) {
    for (int i = 0; i < count; ++i) field({});
    return *this;
  }
  void end() { out_.append(kCrLf); }

 private:
  std::string& out_;
  bool first_;
};

// Fields 24 to 28: the adjustment, or five empty fields.
void adjustmentFields(Row& row, const CasAdjustment* a) {
  // These five fields fill the columns cas_group, carc, carc_description, carc_action_category and
  // cas_amount.
  if (!a) {
    row.empty(5);
    return;
  }
  row.field(a->group()).field(a->carc()).field(carcTitle(a->carc())).field(carcCategoryLabelOf(a->carc()));
  row.field(centsText(a->amount));
}

}  // namespace

std::string exportServiceLinesCsv(const std::vector<const RemitFile*>& remitFiles, const Analysis& analysis,
                                  PhiRedactor& redactor) {
  PieceText out;
  writeServiceLinesCsv(remitFiles, analysis, redactor, out);
  return out.take();
}

void writeServiceLinesCsv(const std::vector<const RemitFile*>& remitFiles, const Analysis& analysis,
                          PhiRedactor& redactor, PieceText& pieces) {
  // The index is built once for the whole export and looked up per service line.
  const AnalysisLineIndex index(analysis);
  std::string& out = pieces.text();
  // The byte order mark and header sit at the start of the first piece the receiver gets.
  out.append(kByteOrderMark).append(kHeader).append(kCrLf);
  for (const RemitFile* file : remitFiles) {
    for (const Payment& payment : file->payments) {
      for (const RemitClaim& claim : payment.claims) {
        // Fields 1 to 14, the same on every row of the claim.
        const PersonName patient = claim.patient();
        // The redactor is asked for the claim's tokens once here, not once per row, in the order
        // the claims are walked.
        std::string lead;
        Row claimFields(lead);
        claimFields.field(file->name)
            .field(payment.payer.name)
            .field(redactor.token(RedactionCategory::Payer, payment.payer.id))
            .field(redactor.token(RedactionCategory::Trace, payment.traceNumber))
            .field(payment.paymentDate.text())
            .field(centsText(payment.amount))
            .field(redactor.token(RedactionCategory::Pcn, claim.pcn()))
            .field(claim.status())
            .field(redactor.token(RedactionCategory::Icn, claim.payerClaimControl()))
            .field(redactor.displayName(patient.last, patient.first))
            .field(redactor.token(RedactionCategory::Member, patient.id))
            .field(centsText(claim.charge))
            .field(centsText(claim.paid))
            .field(centsText(claim.patientResponsibility));

        // Field count: 14 lead, 8 empty line fields, the level "claim", 5 adjustment fields, 2
        // RARC fields and 2 empty analysis fields, giving 32.
        const auto claimRow = [&](const CasAdjustment* a) {
          out += lead;
          Row rest(out, true);
          rest.empty(8).field("claim");
          adjustmentFields(rest, a);
          rest.field(joinBlank(claim.remarks)).field(rarcDescriptions(claim.remarks)).empty(2).end();
          pieces.rowDone();
        };
        for (const CasAdjustment& a : claim.adjustments) claimRow(&a);
        // A claim with service lines but no claim-level adjustments gets only its line rows; a
        // claim with neither still gets one row.
        if (claim.adjustments.empty() && claim.serviceLines.empty()) claimRow(nullptr);

        for (const ServiceLine& line : claim.serviceLines) {
          const ProcedureCode code = line.code();
          const AnalysisLine* analysed = index.find(line);
          // Field count: 14 lead, 8 line fields, the level "line", 5 adjustment fields, 2 RARC
          // fields, and the classification and reason, giving 32.
          const auto lineRow = [&](const CasAdjustment* a) {
            out += lead;
            Row rest(out, true);
            rest.field(lineServiceDate(line, claim))
                .field(code.procedure)
                .field(joinBlank(code.modifiers))
                .field(line.originalProcedure())
                .field(line.units())
                .field(centsText(line.charge))
                .field(centsText(line.allowed))
                .field(centsText(line.paid))
                .field("line");
            adjustmentFields(rest, a);
            rest.field(joinBlank(line.remarks)).field(rarcDescriptions(line.remarks));
            // A line the index does not find leaves the classification and reason empty.
            rest.field(analysed ? lineClassLabel(analysed->cls) : std::string_view());
            rest.field(analysed ? analysed->reason : std::string_view());
            rest.end();
            pieces.rowDone();
          };
          for (const CasAdjustment& a : line.adjustments) lineRow(&a);
          // Every service line gets at least one row, even one without adjustments.
          if (line.adjustments.empty()) lineRow(nullptr);
        }
      }
    }
  }
}

}  // namespace qv

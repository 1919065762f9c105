#include "views_json.h"

#include "analysis_json.h"
#include "work_items_json.h"

namespace qv {

namespace {

void writeRow(JsonWriter& w, const QueueRow& row) {
  const ShownItem shown{row.pcn, row.reason};
  w.beginObject().field("position", row.position);
  writeItemFields(w, *row.item, &shown);
  w.field("patient", row.patient).field("key", row.key).field("status", workStatusName(row.status));
  if (row.work) {
    w.key("work");
    writeJson(w, *row.work);
  }
  w.field("advice", row.advice).key("explanations").beginArray();
  for (const CodeExplanation& e : row.explanations)
    w.beginObject()
        .field("code", e.code)
        .field("text", e.text)
        .field("patientResponsibility", e.patientResponsibility)
        .optionalField("scenario", e.scenario)
        .endObject();
  w.endArray().endObject();
}

// CLP02 and the claim's amounts and tie-out, as the browser's rows and the
// claim detail show them.
void writeClaimFigures(JsonWriter& w, const RemitClaim& claim) {
  w.field("status", claim.status())
      .field("billed", claim.charge)
      .field("paid", claim.paid)
      .field("patientResp", claim.patientResponsibility)
      .field("balanced", claim.balanced)
      .field("balanceDiff", claim.balanceDiff);
}

void writeAdjustments(JsonWriter& w, const std::vector<AdjustmentView>& adjustments) {
  w.key("adjustments").beginArray();
  for (const AdjustmentView& a : adjustments)
    w.beginObject()
        .field("group", a.adjustment->group())
        .field("carc", a.adjustment->carc())
        .field("amount", a.adjustment->amount)
        .nullableField("carcTitle", a.carcTitle)
        .nullableField("groupName", a.groupName)
        .endObject();
  w.endArray();
}

void writeRemarks(JsonWriter& w, const std::vector<RemarkView>& remarks) {
  w.key("remarks").beginArray();
  for (const RemarkView& r : remarks) w.beginObject().field("code", r.code).nullableField("text", r.text).endObject();
  w.endArray();
}

void writeLine(JsonWriter& w, const ClaimDetail& d, const ClaimDetailLine& l) {
  const ServiceLine& line = *l.line;
  w.beginObject()
      .field("id", lineId(d.id, line.index))
      .field("procedure", l.code.procedure);
  w.key("modifiers").beginArray();
  for (const std::string_view modifier : l.code.modifiers) w.value(modifier);
  w.endArray();
  if (!l.code.description.empty()) w.field("description", l.code.description);
  w.field("originalProcedure", l.original.procedure)
      .optionalField("renderingNpi", l.renderingNpi)
      .field("serviceDate", l.serviceDate)
      .field("units", line.units())
      .field("billed", line.charge)
      .nullableField("allowed", line.allowed)
      .field("paid", line.paid)
      .field("balanced", line.balanced)
      .field("balanceDiff", line.balanceDiff);
  writeAdjustments(w, l.adjustments);
  writeRemarks(w, l.remarks);
  if (l.analysed)
    w.key("analysis")
        .beginObject()
        .field("cls", lineClassName(l.analysed->cls))
        .field("reason", l.analysed->reason)
        .field("submittedProcedure", l.analysed->submittedProcedure)
        .endObject();
  w.endObject();
}

}  // namespace

void writeJson(JsonWriter& w, const QueueWindow& window) {
  w.beginObject().field("total", window.total).field("recoverable", window.recoverable).key("rows").beginArray();
  for (const QueueRow& row : window.rows) writeRow(w, row);
  w.endArray().endObject();
}

void writeJson(JsonWriter& w, const ClaimsPage& page) {
  w.beginObject().field("total", page.total).key("rows").beginArray();
  for (const ClaimRow& row : page.rows) {
    const RemitClaim& claim = *row.claim->remit;
    w.beginObject()
        .field("id", row.claim->id)
        .field("pcn", row.pcn)
        .field("patient", row.patient)
        .field("payer", row.claim->payment->payer.name);
    writeClaimFigures(w, claim);
    w.key("procedures").beginArray();
    for (const ServiceLine& line : claim.serviceLines) w.value(line.procedure());
    w.endArray().key("classes").beginArray();
    for (const LineClass c : row.classes) w.value(lineClassName(c));
    w.endArray().endObject();
  }
  w.endArray().endObject();
}

void writeJson(JsonWriter& w, const ClaimDetail& d, bool masked) {
  const RemitClaim& claim = *d.claim;
  w.beginObject()
      .field("id", d.id)
      .field("fileName", d.file->name)
      .field("paymentId", d.payment->id)
      .field("pcn", d.pcn)
      .field("patient", d.patient)
      .field("memberId", d.memberId)
      .field("payer", d.payment->payer.name)
      .field("icn", d.icn)
      .optionalField("renderingNpi", d.renderingNpi)
      .optionalField("crossoverPayer", d.crossoverPayer);
  writeClaimFigures(w, claim);
  writeAdjustments(w, d.adjustments);
  writeRemarks(w, d.remarks);
  w.key("lines").beginArray();
  for (const ClaimDetailLine& l : d.lines) writeLine(w, d, l);
  w.endArray()
      .field("segmentStart", claim.segmentStart)
      .field("segmentEnd", claim.segmentEnd)
      .field("masked", masked)
      .key("segments")
      .beginArray();
  for (const SegmentView& s : d.segments) w.beginObject().field("index", s.index).field("text", s.text).endObject();
  w.endArray().endObject();
}

}  // namespace qv

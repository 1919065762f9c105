#include "remit_json.h"

#include "ingest_json.h"

namespace qv {

namespace {

void writeModifiers(JsonWriter& w, std::string_view key, const Modifiers& modifiers) {
  w.key(key).beginArray();
  for (std::string_view m : modifiers) w.value(m);
  w.endArray();
}

void writeCodes(JsonWriter& w, std::string_view key, std::span<const std::string_view> codes) {
  w.key(key).beginArray();
  for (std::string_view code : codes) w.value(code);
  w.endArray();
}

void writeAdjustments(JsonWriter& w, std::span<const CasAdjustment> adjustments) {
  w.key("adjustments").beginArray();
  for (const CasAdjustment& cas : adjustments) writeJson(w, cas);
  w.endArray();
}

void writeOptionalPerson(JsonWriter& w, std::string_view key, const std::optional<PersonName>& person) {
  w.key(key);
  if (person) writeJson(w, *person);
  else w.null();
}

}  // namespace

void writeJson(JsonWriter& w, const CasAdjustment& cas) {
  w.beginObject()
      .field("group", cas.group())
      .field("carc", cas.carc())
      .field("amount", cas.amount)
      .optionalField("quantity", cas.quantity())
      .field("segmentIndex", cas.segmentIndex())
      .endObject();
}

void writeJson(JsonWriter& w, const ServiceLine& line, std::string_view claimId) {
  const ProcedureCode code = line.code();
  const ProcedureCode original = line.originalCode();
  w.beginObject().field("id", lineId(claimId, line.index));
  w.field("qualifier", code.qualifier).field("procedure", code.procedure);
  writeModifiers(w, "modifiers", code.modifiers);
  if (!code.description.empty()) w.field("description", code.description);
  w.field("charge", line.charge).field("paid", line.paid);
  w.field("revenueCode", line.revenueCode()).field("units", line.units());
  w.field("originalQualifier", original.qualifier).field("originalProcedure", original.procedure);
  writeModifiers(w, "originalModifiers", original.modifiers);
  w.field("originalUnits", line.originalUnits());
  w.field("serviceDate", line.serviceDate.text()).field("serviceDateEnd", line.serviceDateEnd.text());
  writeAdjustments(w, line.adjustments);
  w.nullableField("allowed", line.allowed);
  writeCodes(w, "remarks", line.remarks);
  w.field("controlNumber", line.controlNumber()).field("renderingNpi", line.renderingNpi());
  w.field("segmentStart", line.segmentStart).field("segmentEnd", line.segmentEnd);
  w.field("balanced", line.balanced).field("balanceDiff", line.balanceDiff);
  w.endObject();
}

void writeJson(JsonWriter& w, const RemitClaim& claim, std::string_view paymentId) {
  const std::string id = claimId(paymentId, claim.index);
  w.beginObject().field("id", id);
  w.field("pcn", claim.pcn()).field("status", claim.status());
  w.field("charge", claim.charge).field("paid", claim.paid).field("patientResponsibility", claim.patientResponsibility);
  w.field("filingIndicator", claim.filingIndicator()).field("payerClaimControl", claim.payerClaimControl());
  w.field("facilityCode", claim.facilityCode()).field("frequency", claim.frequency()).field("drg", claim.drg());
  w.key("patient");
  writeJson(w, claim.patient());
  writeOptionalPerson(w, "insured", claim.insured());
  writeOptionalPerson(w, "correctedPatient", claim.correctedPatient());
  w.field("renderingNpi", claim.renderingNpi());
  w.optionalField("crossoverPayer", claim.crossoverPayer());
  w.field("statementFrom", claim.statementFrom.text()).field("statementTo", claim.statementTo.text());
  w.field("receivedDate", claim.receivedDate.text());
  writeAdjustments(w, claim.adjustments);
  w.key("serviceLines").beginArray();
  for (const ServiceLine& line : claim.serviceLines) writeJson(w, line, id);
  w.endArray();
  writeCodes(w, "remarks", claim.remarks);
  w.nullableField("coverageAmount", claim.coverageAmount).nullableField("interestAmount", claim.interestAmount);
  w.field("segmentStart", claim.segmentStart).field("segmentEnd", claim.segmentEnd);
  w.field("balanced", claim.balanced).field("balanceDiff", claim.balanceDiff);
  w.endObject();
}

void writeJson(JsonWriter& w, const Plb& plb) {
  w.beginObject().field("providerId", plb.providerId).field("fiscalPeriodDate", plb.fiscalPeriodDate.text());
  w.key("adjustments").beginArray();
  for (const PlbAdjustment& a : plb.adjustments)
    w.beginObject().field("reason", a.reason).field("reference", a.reference).field("amount", a.amount).endObject();
  w.endArray();
  w.field("segmentIndex", plb.segmentIndex).endObject();
}

void writeJson(JsonWriter& w, const Payment& p) {
  w.beginObject()
      .field("id", p.id)
      .field("fileId", p.fileId)
      .field("fileName", p.fileName)
      .field("transactionIndex", p.transactionIndex)
      .field("controlNumber", p.controlNumber)
      .field("version", p.version)
      .field("handlingCode", p.handlingCode)
      .field("amount", p.amount)
      .field("creditDebit", p.creditDebit)
      .field("method", p.method)
      .field("paymentDate", p.paymentDate.text())
      .field("traceNumber", p.traceNumber)
      .field("payerTin", p.payerTin)
      .field("productionDate", p.productionDate.text());
  w.key("payer")
      .beginObject()
      .field("name", p.payer.name)
      .field("id", p.payer.id)
      .field("idQualifier", p.payer.idQualifier)
      .field("contact", p.payer.contact)
      .endObject();
  w.key("payee")
      .beginObject()
      .field("name", p.payee.name)
      .field("npi", p.payee.npi)
      .field("tin", p.payee.tin)
      .field("idQualifier", p.payee.idQualifier)
      .endObject();
  w.key("claims").beginArray();
  for (const RemitClaim& claim : p.claims) writeJson(w, claim, p.id);
  w.endArray();
  w.key("plbs").beginArray();
  for (const Plb& plb : p.plbs) writeJson(w, plb);
  w.endArray();
  w.key("issues");
  writeJson(w, p.issues);
  w.key("totals")
      .beginObject()
      .field("sumClaimPaid", p.totals.sumClaimPaid)
      .field("sumPlb", p.totals.sumPlb)
      .field("expectedPayment", p.totals.expectedPayment)
      .field("diff", p.totals.diff)
      .field("balanced", p.totals.balanced)
      .endObject();
  w.field("segmentStart", p.segmentStart).field("segmentEnd", p.segmentEnd);
  w.endObject();
}

void writeJson(JsonWriter& w, const RemitFile& file, RemitJsonForm form) {
  w.beginObject()
      .field("id", file.id)
      .field("name", file.name)
      .field("size", file.size)
      .field("kind", RemitFile::kind);
  w.key("payments").beginArray();
  for (const Payment& p : file.payments) writeJson(w, p);
  w.endArray();
  w.key("issues");
  writeJson(w, file.issues);
  if (form == RemitJsonForm::Whole) {
    const TokenizedX12& segments = file.segments();
    w.key("segments").beginArray();
    for (std::size_t i = 0; i < segments.size(); ++i) writeSegmentElements(w, segments.at(i));
    w.endArray();
  }
  w.key("delimiters");
  writeJson(w, file.delimiters());
  w.endObject();
}

}  // namespace qv

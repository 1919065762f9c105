#include "submission_json.h"

#include "ingest_json.h"

namespace qv {

void writeJson(JsonWriter& w, const SubmittedLine& l) {
  w.beginObject()
      .field("procedure", l.procedure)
      .field("qualifier", l.qualifier)
      .stringArray("modifiers", l.modifiers)
      .field("charge", l.charge)
      .field("units", l.units)
      .field("serviceDate", l.serviceDate)
      .field("controlNumber", l.controlNumber)
      .field("revenueCode", l.revenueCode)
      .optionalField("tooth", l.tooth)
      .optionalField("description", l.description)
      .optionalField("ndc", l.ndc)
      .endObject();
}

void writeJson(JsonWriter& w, const SubmittedClaim& c) {
  w.beginObject()
      .field("id", c.id)
      .field("source", c.source)
      .field("sourceFile", c.sourceFile)
      .field("pcn", c.pcn)
      .field("charge", c.charge)
      .field("submittedDate", c.submittedDate)
      .field("payerName", c.payerName)
      .field("payerId", c.payerId)
      .key("patient");
  writeJson(w, c.patient);
  w.field("billingNpi", c.billingNpi)
      .field("billingTin", c.billingTin)
      .field("frequency", c.frequency)
      .optionalField("billType", c.billType)
      .optionalField("gsControl", c.gsControl)
      .optionalField("stControl", c.stControl)
      .optionalField("originalIcn", c.originalIcn)
      .optionalField("batchReference", c.batchReference)
      .field("serviceDate", c.serviceDate)
      .key("lines")
      .beginArray();
  for (const auto& line : c.lines) writeJson(w, line);
  w.endArray().endObject();
}

void writeJson(JsonWriter& w, const SubmissionFile& f) {
  w.beginObject().field("id", f.id).field("name", f.name).field("kind", f.kind).key("claims").beginArray();
  for (const auto& claim : f.claims) writeJson(w, claim);
  w.endArray().key("issues");
  writeJson(w, f.issues);
  w.endObject();
}

}  // namespace qv

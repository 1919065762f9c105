#include "ack_json.h"

#include "ingest_json.h"

namespace qv {

void writeJson(JsonWriter& w, const AckClaim& c) {
  w.beginObject()
      .field("id", c.id)
      .field("fileName", c.fileName)
      .field("pcn", c.pcn)
      .field("payerName", c.payerName)
      .field("payerId", c.payerId)
      .field("providerNpi", c.providerNpi)
      .field("providerTin", c.providerTin)
      .key("patient")
      .beginObject()
      .field("last", c.patient.last)
      .field("first", c.patient.first)
      .endObject()
      .field("category", c.category)
      .field("statusCode", c.statusCode)
      .field("entity", c.entity)
      .field("level", ackLevelName(c.level))
      .field("statusDate", c.statusDate)
      .nullableField("charge", c.charge)
      .field("payerClaimNumber", c.payerClaimNumber)
      .field("clearinghouseTrace", c.clearinghouseTrace)
      .field("serviceDate", c.serviceDate)
      .stringArray("messages", c.messages)
      .field("segmentIndex", c.segmentIndex)
      .endObject();
}

void writeJson(JsonWriter& w, const AckBatch& b) {
  w.beginObject()
      .field("id", b.id)
      .field("fileName", b.fileName)
      .field("gsControl", b.gsControl)
      .field("stControl", b.stControl)
      .field("transactionSet", b.transactionSet)
      .field("result", b.result)
      .field("rejected", b.rejected)
      .field("ackDate", b.ackDate)
      .stringArray("errors", b.errors)
      .field("scope", ackScopeName(b.scope))
      .optionalField("batchReference", b.batchReference)
      .optionalField("providerNpi", b.providerNpi)
      .optionalField("providerTin", b.providerTin)
      .endObject();
}

void writeJson(JsonWriter& w, const AckFile& f) {
  w.beginObject().field("id", f.id).field("name", f.name).field("kind", f.kind).key("claims").beginArray();
  for (const auto& claim : f.claims) writeJson(w, claim);
  w.endArray().key("batches").beginArray();
  for (const auto& batch : f.batches) writeJson(w, batch);
  w.endArray().key("issues");
  writeJson(w, f.issues);
  w.endObject();
}

}  // namespace qv

#include "payments_json.h"

#include "analysis_json.h"
#include "bank_json.h"
#include "ingest_json.h"

namespace qv {

namespace {

void writeCard(JsonWriter& w, const PaymentCard& card) {
  const Payment& p = *card.payment;
  w.beginObject()
      .field("id", p.id)
      .field("fileName", card.file->name)
      .field("payer", p.payer.name)
      .field("controlNumber", p.controlNumber)
      .field("version", p.version)
      .field("method", p.method)
      .field("trace", card.trace)
      .field("paymentDate", p.paymentDate.text())
      .field("payeeName", card.payeeName)
      .field("payeeId", card.payeeId)
      .optionalField("payeeTin", card.payeeTin)
      .field("balanced", p.totals.balanced)
      .field("diff", p.totals.diff)
      .field("claims", p.claims.size())
      .field("claimPaid", p.totals.sumClaimPaid)
      .field("plbTotal", p.totals.sumPlb)
      .field("expected", p.totals.expectedPayment)
      .field("net", netPayment(p))
      .field("debit", p.creditDebit == "D")
      .key("plbs")
      .beginArray();
  for (const PlbRow& row : card.plbs)
    w.beginObject()
        .field("reason", row.reason)
        .optionalField("reasonName", row.reasonName)
        .field("reference", row.reference)
        .field("fiscalPeriod", row.fiscalPeriod)
        .field("amount", row.amount)
        .endObject();
  w.endArray().optionalField("journalEntry", card.journalEntry).key("issues");
  writeJson(w, p.issues);
  w.endObject();
}

}  // namespace

void writeJson(JsonWriter& w, const PaymentCards& cards) {
  w.beginObject().field("total", cards.total).key("cards").beginArray();
  for (const PaymentCard& card : cards.cards) writeCard(w, card);
  w.endArray().endObject();
}

void writeJson(JsonWriter& w, const std::vector<FileNote>& notes) {
  w.beginArray();
  for (const FileNote& note : notes) {
    w.beginObject().field("fileName", note.fileName).key("issue");
    writeJson(w, *note.issue);
    w.endObject();
  }
  w.endArray();
}

void writeJson(JsonWriter& w, const BankTieOut& tieOut) {
  w.beginObject().key("match");
  writeJson(w, tieOut.result);
  w.key("unmatched").beginArray();
  for (std::size_t i = 0; i < tieOut.unmatched.size(); ++i)
    w.beginObject()
        .field("index", tieOut.result.unmatchedDeposits[i])
        .field("trace", tieOut.unmatched[i].trace)
        .endObject();
  w.endArray().endObject();
}

void writeJson(JsonWriter& w, const PromptPayWindow& window) {
  w.beginObject().field("total", window.total).key("rows").beginArray();
  for (const PromptPayRow& row : window.rows) writeJson(w, *row.candidate, row.pcn);
  w.endArray().endObject();
}

void writeJson(JsonWriter& w, const std::vector<TrendMonth>& months) {
  w.beginArray();
  for (const TrendMonth& m : months)
    w.beginObject()
        .field("month", m.month)
        .field("deposits", m.deposits)
        .field("plb", m.plb)
        .field("claims", m.claims)
        .field("denialRate", m.denialRate)
        .nullableField("avgDaysToPay", m.avgDaysToPay)
        .field("recoverable", m.recoverable)
        .field("confirmed", m.confirmed)
        .field("recovered", m.recovered)
        .endObject();
  w.endArray();
}

}  // namespace qv

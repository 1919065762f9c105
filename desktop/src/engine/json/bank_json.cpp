#include "bank_json.h"

#include "../abi/abi.h"
#include "ingest_json.h"

namespace qv {

void writeJson(JsonWriter& w, const BankDeposit& d) {
  w.beginObject()
      .field("id", d.id)
      .field("source", d.source)
      .field("fileName", d.fileName)
      .field("date", d.date)
      .field("amount", d.amount)
      .field("trace", d.trace)
      .field("description", d.description)
      .endObject();
}

void writeJson(JsonWriter& w, const BankStatementRead& read) {
  w.beginObject().key("deposits").beginArray();
  for (const auto& d : read.deposits) writeJson(w, d);
  w.endArray().key("skipped");
  writeJson(w, read.skipped);
  w.field("notCredits", read.notCredits).key("undated");
  writeJson(w, read.undated);
  w.key("notText");
  writeJson(w, read.notText);
  w.key("leftOut");
  writeJson(w, read.leftOut);
  w.key("unclearType");
  writeJson(w, read.unclearType);
  w.key("problem");
  if (read.problem == BankReadProblem::none)
    w.null();
  else
    w.value(bankReadProblemName(read.problem));
  w.key("columns")
      .beginObject()
      .field("date", read.columns.date)
      .field("amount", read.columns.amount)
      .field("description", read.columns.description)
      .field("trace", read.columns.trace)
      .field("direction", read.columns.direction)
      .endObject()
      .field("headerLine", read.headerLine)
      .endObject();
}

void writeJson(JsonWriter& w, const DepositMatchResult& r) {
  w.beginObject().key("matches").beginArray();
  for (const DepositMatch& m : r.matches) {
    w.beginObject().field("paymentId", m.paymentId).key("depositIndex");
    if (m.deposit)
      w.value(*m.deposit);
    else
      w.null();
    w.key("candidateIndexes").beginArray();
    for (std::size_t i : m.candidates) w.value(i);
    w.endArray()
        .field("status", depositMatchStatusName(m.status))
        .field("confidence", depositMatchConfidence(m.status))
        .field("diffCents", m.diffCents)
        .endObject();
  }
  w.endArray().key("unmatchedDepositIndexes").beginArray();
  for (std::size_t i : r.unmatchedDeposits) w.value(i);
  w.endArray()
      .field("matchedCount", r.matchedCount)
      .field("lowConfidenceCount", r.lowConfidenceCount)
      .field("ambiguousCount", r.ambiguousCount)
      .field("missingDepositCount", r.missingDepositCount)
      .field("noDepositExpectedCount", r.noDepositExpectedCount)
      .field("mismatchCount", r.mismatchCount)
      .field("duplicateDepositsCount", r.duplicateDepositsCount)
      .endObject();
}

namespace {

std::string textField(const nlohmann::json& json, const char* name) {
  const auto it = json.find(name);
  if (it == json.end() || it->is_null()) return {};
  if (!it->is_string()) throw abi::ArgumentError(std::string("deposit field ") + name + " must be a string");
  return it->get<std::string>();
}

}  // namespace

BankDeposit bankDepositFromJson(const nlohmann::json& json) {
  if (!json.is_object()) throw abi::ArgumentError("a deposit must be an object");
  BankDeposit d;
  d.id = textField(json, "id");
  d.source = textField(json, "source");
  d.fileName = textField(json, "fileName");
  d.date = textField(json, "date");
  d.trace = textField(json, "trace");
  d.description = textField(json, "description");
  const auto amount = json.find("amount");
  if (amount != json.end() && !amount->is_null()) {
    if (!amount->is_number_integer()) throw abi::ArgumentError("deposit field amount must be whole cents");
    d.amount = amount->get<Cents>();
  }
  return d;
}

BankDepositList abi::depositList(const Args& args, const char* name) {
  BankDepositList deposits;
  if (!args.has(name)) return deposits;
  const auto& list = args.json()[name];
  if (!list.is_array()) throw ArgumentError(std::string("argument ") + name + " must be a list");
  deposits.reserve(list.size());
  for (const auto& d : list) deposits.push_back(bankDepositFromJson(d));
  return deposits;
}

}  // namespace qv

#include "bank_json.h"

#include "abi.h"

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

}  // namespace qv

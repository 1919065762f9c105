// Exports of the ingestion functions.
#include "../../ingest/js_compat.h"
#include "../../ingest/money.h"
#include "../../ingest/x12_tokenizer.h"
#include "abi.h"
#include "../json/ingest_json.h"

using qv::JsonWriter;

// payload: the file text.
QV_ENTRY(qv_detect_delimiters) {
  const auto detected = qv::detectDelimiters(args.payloadText());
  JsonWriter w;
  w.beginObject().key("delimiters");
  qv::writeJson(w, detected.delimiters);
  w.field("hasIsa", detected.hasIsa).endObject();
  return w.take();
}

// payload: the file text.
QV_ENTRY(qv_tokenize_x12) {
  const auto tokenized = qv::tokenizeX12(args.payloadString());
  JsonWriter w;
  w.reserve(args.payloadText().size() * 2);
  qv::writeJson(w, tokenized);
  return w.take();
}

// args: {value: text | number | null}
QV_ENTRY(qv_parse_money) {
  const auto& v = args.json().contains("value") ? args.json()["value"] : nlohmann::json();
  qv::Cents cents = 0;
  if (v.is_string()) cents = qv::parseMoney(v.get<std::string>());
  else if (v.is_number()) cents = qv::parseMoney(v.get<double>());
  else if (!v.is_null()) throw qv::abi::ArgumentError("value must be a text, a number or null");
  return std::to_string(cents);
}

// args: {cents, symbol?, sign?}
QV_ENTRY(qv_format_cents) {
  // Whole cents within what an amount can hold; a fraction rounds as Math.round.
  const std::optional<qv::Cents> cents = qv::safeInteger(qv::jsRound(args.number("cents")));
  if (!cents) throw qv::abi::ArgumentError("argument cents is out of range");
  qv::FormatCentsOptions options;
  options.symbol = args.boolean("symbol", true);
  options.sign = args.boolean("sign", false);
  JsonWriter w;
  w.value(qv::formatCents(*cents, options));
  return w.take();
}

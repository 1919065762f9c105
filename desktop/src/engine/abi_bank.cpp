// Exports of bank statement import and deposit matching.
#include "../analysis/bank_statement.h"
#include "abi.h"
#include "bank_json.h"

using qv::JsonWriter;

namespace {

std::string depositsJson(const qv::BankDepositList& deposits) {
  JsonWriter w;
  w.beginArray();
  for (const auto& d : deposits) qv::writeJson(w, d);
  w.endArray();
  return w.take();
}

std::string textJson(std::string_view text) {
  JsonWriter w;
  w.value(text);
  return w.take();
}

}  // namespace

// args: {fileName}; payload: the statement text.
QV_ENTRY(qv_parse_bank_file) {
  return depositsJson(qv::parseBankFile(args.payloadText(), args.string("fileName")));
}

// args: {fileName}; payload: the statement text.
QV_ENTRY(qv_parse_bai2) { return depositsJson(qv::parseBai2(args.payloadText(), args.string("fileName"))); }

// args: {fileName}; payload: the statement text.
QV_ENTRY(qv_parse_bank_csv) { return depositsJson(qv::parseBankCsv(args.payloadText(), args.string("fileName"))); }

// payload: the text.
QV_ENTRY(qv_normalize_bank_date) { return textJson(qv::normalizeBankDate(args.payloadText())); }
QV_ENTRY(qv_normalize_ref) { return textJson(qv::normalizeRef(args.payloadText())); }
QV_ENTRY(qv_extract_trace) { return textJson(qv::extractTrace(args.payloadText())); }

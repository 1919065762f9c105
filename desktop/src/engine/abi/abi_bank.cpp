// Exports of bank statement import and deposit matching.
#include "../../analysis/bank_matching.h"
#include "../../analysis/bank_statement.h"
#include "../../ingest/decode_bytes.h"
#include "abi.h"
#include "../json/bank_json.h"
#include "handle_args.h"

using qv::JsonWriter;

namespace {

std::string depositsJson(const qv::BankDepositList& deposits) {
  JsonWriter w;
  w.beginArray();
  for (const auto& d : deposits) qv::writeJson(w, d);
  w.endArray();
  return w.take();
}

}  // namespace

// args: {fileName}; payload: the statement text.
QV_ENTRY(qv_parse_bank_file) { return depositsJson(qv::parseBankFile(args.payloadText(), args.string("fileName"))); }

// args: {fileName}; payload: the statement's bytes (or its text), decoded as
// every file is. The credits with what the reading left out: rows skipped,
// debit and zero rows, deposits without a date, a file without a header row or
// amount column.
QV_ENTRY(qv_read_bank_file) {
  const qv::DecodedText decoded = qv::decodeText(qv::bytesOf(args.payloadText()));
  JsonWriter w;
  qv::writeJson(w, qv::readBankFile(decoded.text, args.string("fileName"), decoded.strayLines));
  return w.take();
}

// args: {fileName}; payload: the statement text.
QV_ENTRY(qv_parse_bai2) { return depositsJson(qv::parseBai2(args.payloadText(), args.string("fileName"))); }

// args: {fileName}; payload: the statement text.
QV_ENTRY(qv_parse_bank_csv) { return depositsJson(qv::parseBankCsv(args.payloadText(), args.string("fileName"))); }

// payload: the text.
QV_ENTRY(qv_normalize_bank_date) { return qv::jsonString(qv::normalizeBankDate(args.payloadText())); }
QV_ENTRY(qv_normalize_ref) { return qv::jsonString(qv::normalizeRef(args.payloadText())); }
QV_ENTRY(qv_extract_trace) { return qv::jsonString(qv::extractTrace(args.payloadText())); }

// args: {remits: handles, deposits: BankDeposit[]}: every payment's match; the
// deposits are named by their position in the given list.
QV_ENTRY(qv_match_deposits) {
  JsonWriter w;
  qv::writeJson(w, qv::matchDeposits(qv::abi::remitFiles(args, "remits"), qv::abi::depositList(args, "deposits")));
  return w.take();
}

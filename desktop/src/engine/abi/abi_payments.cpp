// Exports of the payments view's queries: the payment cards of the analysed
// (isolated) remittance files, their file-level notes, the tie-out to the bank
// deposits and the prompt-pay candidates, identifiers through the page redactor.
#include "abi.h"
#include "../json/bank_json.h"
#include "handle_args.h"
#include "page_redactor.h"
#include "../json/payments_json.h"
#include "view_args.h"

using qv::JsonWriter;

namespace {

template <class Result>
std::string json(const Result& result) {
  JsonWriter w;
  qv::writeJson(w, result);
  return w.take();
}

}  // namespace

// args: {remits: handles, offset?, count?}: the payments' total and `count`
// cards (50 unless given) from `offset`, files in order and payments in file order.
QV_ENTRY(qv_payment_cards) {
  return json(qv::paymentCards(qv::abi::remitFiles(args, "remits"), qv::abi::count(args, "offset", 0),
                               qv::abi::count(args, "count", 50), qv::pageRedactor()));
}

// args: {remits: handles}: every file-level issue with its file's name.
QV_ENTRY(qv_file_notes) { return json(qv::fileNotes(qv::abi::remitFiles(args, "remits"))); }

// args: {remits: handles, deposits: BankDeposit[]}: every payment's match to the
// deposits (named by their position in the list) with the counts, and the
// deposits no payment took with their traces through the redactor.
QV_ENTRY(qv_bank_tie_out) {
  const auto deposits = qv::abi::depositList(args, "deposits");
  return json(qv::bankTieOut(qv::abi::remitFiles(args, "remits"), deposits, qv::pageRedactor()));
}

// args: {analysis, offset?, count?}: the kept analysis's prompt-pay candidates,
// their total and `count` (20 unless given) from `offset`, PCNs through the redactor.
QV_ENTRY(qv_prompt_pay_window) {
  return json(qv::promptPayWindow(qv::abi::analysisOf(args), qv::abi::count(args, "offset", 0),
                                  qv::abi::count(args, "count", 20), qv::pageRedactor()));
}

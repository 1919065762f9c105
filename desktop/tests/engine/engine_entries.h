// The engine's exports called by name natively, as the facade calls them
// through WebAssembly: arguments as JSON text, the answer's status and body.
// For the tests and benchmarks that drive the C boundary.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/abi/abi.h"

using QvEntry = QvResponse* (*)(const char*, std::uint32_t, const std::uint8_t*, std::uint32_t);

#define QV_DECLARE_ENTRY(name) QV_EXPORT QvResponse* name(const char*, std::uint32_t, const std::uint8_t*, std::uint32_t);
QV_DECLARE_ENTRY(qv_store_adopt)
QV_DECLARE_ENTRY(qv_analyze_keep)
QV_DECLARE_ENTRY(qv_redactor_reset)
QV_DECLARE_ENTRY(qv_redactor_seed)
QV_DECLARE_ENTRY(qv_set_work_items)
QV_DECLARE_ENTRY(qv_set_work_item)
QV_DECLARE_ENTRY(qv_work_summary)
QV_DECLARE_ENTRY(qv_queue_payers)
QV_DECLARE_ENTRY(qv_queue_window)
QV_DECLARE_ENTRY(qv_queue_prepare_search)
QV_DECLARE_ENTRY(qv_claims_page)
QV_DECLARE_ENTRY(qv_claim_detail)
QV_DECLARE_ENTRY(qv_payment_cards)
QV_DECLARE_ENTRY(qv_file_notes)
QV_DECLARE_ENTRY(qv_bank_tie_out)
QV_DECLARE_ENTRY(qv_prompt_pay_window)
QV_DECLARE_ENTRY(qv_trend_months)
#undef QV_DECLARE_ENTRY

namespace qv::test {

struct EntryAnswer {
  int status = 0;
  std::string body;
};

// Calls `qv_<entry>` (one of those declared above) and frees its response.
inline EntryAnswer callEntry(const std::string& entry, const nlohmann::json& args, std::string_view payload = {}) {
  static const std::map<std::string, QvEntry, std::less<>> entries = {
      {"store_adopt", qv_store_adopt},       {"analyze_keep", qv_analyze_keep},
      {"redactor_reset", qv_redactor_reset}, {"redactor_seed", qv_redactor_seed},
      {"set_work_items", qv_set_work_items}, {"set_work_item", qv_set_work_item},
      {"work_summary", qv_work_summary},     {"queue_payers", qv_queue_payers},
      {"queue_window", qv_queue_window},     {"claims_page", qv_claims_page},
      {"claim_detail", qv_claim_detail},     {"payment_cards", qv_payment_cards},
      {"file_notes", qv_file_notes},         {"bank_tie_out", qv_bank_tie_out},
      {"prompt_pay_window", qv_prompt_pay_window}, {"trend_months", qv_trend_months},
      {"queue_prepare_search", qv_queue_prepare_search},
  };
  const auto fn = entries.find(entry);
  if (fn == entries.end()) throw std::invalid_argument("no entry qv_" + entry);
  const std::string text = args.dump();
  QvResponse* r = fn->second(text.data(), static_cast<std::uint32_t>(text.size()),
                             reinterpret_cast<const std::uint8_t*>(payload.data()),
                             static_cast<std::uint32_t>(payload.size()));
  EntryAnswer answer{qv_response_status(r), r->body};
  qv_response_free(r);
  return answer;
}

// Calls the export registered under `name` ("qv_keep_fee_schedule"), any of the
// engine's, with the arguments as JSON text, and frees its response; a name no
// export has answers status -1.
inline EntryAnswer callRegistered(std::string_view name, std::string_view args, std::string_view payload = {}) {
  for (const auto& e : abi::entryPoints()) {
    if (e.name != name) continue;
    QvResponse* r = e.function(args.data(), static_cast<std::uint32_t>(args.size()),
                               reinterpret_cast<const std::uint8_t*>(payload.data()),
                               static_cast<std::uint32_t>(payload.size()));
    EntryAnswer answer{qv_response_status(r), r->body};
    qv_response_free(r);
    return answer;
  }
  return {-1, "no entry " + std::string(name)};
}

// Replaces the strings that name a placeholder ("$analysis") by its value.
inline nlohmann::json bindPlaceholders(nlohmann::json value, const nlohmann::json& values) {
  if (value.is_string() && values.contains(value.get<std::string>())) return values[value.get<std::string>()];
  if (value.is_structured())
    for (auto& member : value) member = bindPlaceholders(member, values);
  return value;
}

}  // namespace qv::test

#include "abi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <new>

#include "../../ingest/js_compat.h"
#include "../../ingest/money.h"
#include "../../ingest/x12_tokenizer.h"
#include "../json/json_writer.h"

#ifdef __EMSCRIPTEN__
// Imported from JavaScript (engine/wasm/answer.lib.js): 1 when the facade took the
// piece, 0 when no call of the facade is taking pieces.
extern "C" std::int32_t qv_js_answer_piece(const char* data, std::uint32_t length);
#endif

QV_EXPORT std::int32_t qv_response_status(const QvResponse* r) { return r ? r->status : 2; }
QV_EXPORT const std::uint8_t* qv_response_data(const QvResponse* r) {
  return r ? reinterpret_cast<const std::uint8_t*>(r->body.data()) : nullptr;
}
QV_EXPORT std::uint32_t qv_response_size(const QvResponse* r) {
  return r ? static_cast<std::uint32_t>(r->body.size()) : 0;
}
QV_EXPORT void qv_response_free(QvResponse* r) { delete r; }
QV_EXPORT std::uint8_t* qv_alloc(std::uint32_t size) {
  return static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
}
QV_EXPORT void qv_free(void* p) { std::free(p); }

namespace qv::abi {

Args::Args(const char* args, std::uint32_t argsLength, const std::uint8_t* payload, std::uint32_t payloadLength)
    : payload_(payload), payloadLength_(payload ? payloadLength : 0) {
  if (args && argsLength > 0) {
    // A text the page holds may carry a lone surrogate: it is read as the
    // replacement character rather than refusing the whole call.
    const std::string_view text(args, argsLength);
    const std::optional<std::string> wellFormed = jsonWithWellFormedEscapes(text);
    json_ = nlohmann::json::parse(wellFormed ? std::string_view(*wellFormed) : text, nullptr, false);
    if (json_.is_discarded()) throw ArgumentError("arguments are not valid JSON");
  }
  if (json_.is_null()) json_ = nlohmann::json::object();
  if (!json_.is_object()) throw ArgumentError("arguments must be a JSON object");
}

bool Args::has(const char* name) const { return json_.contains(name) && !json_[name].is_null(); }

std::string Args::string(const char* name, std::string fallback) const {
  if (!has(name)) return fallback;
  const auto& v = json_[name];
  if (!v.is_string()) throw ArgumentError(std::string("argument ") + name + " must be a string");
  return v.get<std::string>();
}

std::int64_t Args::integer(const char* name, std::int64_t fallback) const {
  if (!has(name)) return fallback;
  const auto& v = json_[name];
  if (!v.is_number()) throw ArgumentError(std::string("argument ") + name + " must be a number");
  // A fraction is cut off; anything beyond the integers a JavaScript number
  // holds exactly is refused before it is converted.
  const std::optional<std::int64_t> whole =
      v.is_number_float() ? safeInteger(std::trunc(v.get<double>())) : wholeNumberOf(v);
  if (!whole) throw ArgumentError(std::string("argument ") + name + " is out of range");
  return *whole;
}

double Args::number(const char* name, double fallback) const {
  if (!has(name)) return fallback;
  const auto& v = json_[name];
  if (!v.is_number()) throw ArgumentError(std::string("argument ") + name + " must be a number");
  return v.get<double>();
}

bool Args::boolean(const char* name, bool fallback) const {
  if (!has(name)) return fallback;
  const auto& v = json_[name];
  if (!v.is_boolean()) throw ArgumentError(std::string("argument ") + name + " must be a boolean");
  return v.get<bool>();
}

std::string Args::requiredString(const char* name) const {
  if (!has(name)) throw ArgumentError(std::string("missing argument ") + name);
  return string(name);
}

namespace {

std::vector<EntryPoint>& registry() {
  static std::vector<EntryPoint> entries;
  return entries;
}

}  // namespace

const std::vector<EntryPoint>& entryPoints() { return registry(); }

EntryRegistration::EntryRegistration(std::string_view name, EntryFunction function) {
  auto& entries = registry();
  const auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                   [](const EntryPoint& e, std::string_view n) { return e.name < n; });
  entries.insert(at, {name, function});
}

std::optional<std::int64_t> wholeNumberOf(const nlohmann::json& v) noexcept {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(kMaxSafeInteger)) return static_cast<std::int64_t>(n);
  } else if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= -kMaxSafeInteger && n <= kMaxSafeInteger) return n;
  } else if (v.is_number_float()) {
    return safeInteger(v.get<double>());
  }
  return std::nullopt;
}

std::string errorName(const std::exception& error) {
  if (dynamic_cast<const X12FatalError*>(&error)) return "X12FatalError";
  if (dynamic_cast<const MoneyError*>(&error)) return "MoneyError";
  if (dynamic_cast<const ArgumentError*>(&error)) return "ArgumentError";
  return "Error";
}

namespace {

// The pieces of the current call's answer that no one took yet.
std::string& gatheredPieces() {
  thread_local std::string pieces;
  return pieces;
}

QvResponse* failure(std::string_view name, std::string_view message) noexcept {
  try {
    JsonWriter w;
    w.beginObject().field("name", name).field("message", message).endObject();
    return new QvResponse{1, w.take()};
  } catch (...) {
    return nullptr;  // out of memory even for the error text; the facade reports it
  }
}

}  // namespace

void answerPiece(std::string_view piece) {
#ifdef __EMSCRIPTEN__
  if (qv_js_answer_piece(piece.data(), static_cast<std::uint32_t>(piece.size())) != 0) return;
#endif
  gatheredPieces().append(piece);
}

QvResponse* respond(const std::function<std::string()>& body) noexcept {
  std::string& pieces = gatheredPieces();
  pieces.clear();
  try {
    std::string text = body();
    if (!pieces.empty()) {
      pieces.append(text);
      text = std::move(pieces);
      pieces = std::string();
    }
    return new QvResponse{0, std::move(text)};
  } catch (const std::bad_alloc&) {
    pieces = std::string();
    return failure("Error", "out of memory");
  } catch (const std::exception& e) {
    pieces = std::string();
    return failure(errorName(e), e.what());
  } catch (...) {
    pieces = std::string();
    return failure("Error", "unknown failure");
  }
}

}  // namespace qv::abi

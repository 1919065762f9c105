#include "abi.h"

#include <cstdlib>
#include <new>

#include "../ingest/money.h"
#include "../ingest/x12_tokenizer.h"
#include "json_writer.h"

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
    json_ = nlohmann::json::parse(std::string_view(args, argsLength), nullptr, false);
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
  return v.is_number_integer() ? v.get<std::int64_t>() : static_cast<std::int64_t>(v.get<double>());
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

std::string errorName(const std::exception& error) {
  if (dynamic_cast<const X12FatalError*>(&error)) return "X12FatalError";
  if (dynamic_cast<const MoneyError*>(&error)) return "MoneyError";
  if (dynamic_cast<const ArgumentError*>(&error)) return "ArgumentError";
  return "Error";
}

namespace {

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

QvResponse* respond(const std::function<std::string()>& body) noexcept {
  try {
    auto* response = new QvResponse{0, body()};
    return response;
  } catch (const std::bad_alloc&) {
    return failure("Error", "out of memory");
  } catch (const std::exception& e) {
    return failure(errorName(e), e.what());
  } catch (...) {
    return failure("Error", "unknown failure");
  }
}

}  // namespace qv::abi

// The engine's C boundary. Every exported function has the same shape:
//
//   QvResponse* qv_name(const char* args, uint32_t argsLength,
//                       const uint8_t* payload, uint32_t payloadLength)
//
// `args` is a UTF-8 JSON object of named arguments (may be empty), `payload` an
// optional byte buffer (file text or bytes). The response is owned by the engine
// until the caller hands it back to qv_response_free. Status 0 carries the result
// (JSON text, or raw bytes for the export writers); any other status carries a
// JSON object {"name", "message"} describing the failure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define QV_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define QV_EXPORT extern "C" __attribute__((visibility("default"), used))
#endif

struct QvResponse {
  std::int32_t status = 0;
  std::string body;
};

QV_EXPORT std::int32_t qv_response_status(const QvResponse* response);
QV_EXPORT const std::uint8_t* qv_response_data(const QvResponse* response);
QV_EXPORT std::uint32_t qv_response_size(const QvResponse* response);
QV_EXPORT void qv_response_free(QvResponse* response);
QV_EXPORT std::uint8_t* qv_alloc(std::uint32_t size);
QV_EXPORT void qv_free(void* pointer);

namespace qv::abi {

// The arguments of one call: the parsed JSON object and the raw payload.
class Args {
 public:
  Args(const char* args, std::uint32_t argsLength, const std::uint8_t* payload, std::uint32_t payloadLength);

  const nlohmann::json& json() const noexcept { return json_; }
  bool has(const char* name) const;
  // Named arguments; a missing one gives the fallback, an ill-typed one raises
  // an ArgumentError naming it.
  std::string string(const char* name, std::string fallback = {}) const;
  std::int64_t integer(const char* name, std::int64_t fallback = 0) const;
  double number(const char* name, double fallback = 0) const;
  bool boolean(const char* name, bool fallback = false) const;
  // Raises an ArgumentError when the named argument is missing.
  std::string requiredString(const char* name) const;

  std::string_view payloadText() const noexcept {
    return {reinterpret_cast<const char*>(payload_), payloadLength_};
  }
  std::string payloadString() const { return std::string(payloadText()); }

 private:
  nlohmann::json json_;
  const std::uint8_t* payload_;
  std::uint32_t payloadLength_;
};

// A call's arguments were missing or of the wrong kind.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A JSON number that is a whole number a JavaScript number holds exactly (also
// when written as 30.0), else nothing; the range is checked before converting.
std::optional<std::int64_t> wholeNumberOf(const nlohmann::json& value) noexcept;

// Runs `body` and wraps its result, or the exception it raised, into a response.
// Never lets an exception cross the boundary.
QvResponse* respond(const std::function<std::string()>& body) noexcept;

// Hands a piece of the current call's answer out ahead of the body that the
// call returns, so that a large answer (an export) leaves the engine as it is
// written and the engine never holds it whole. In WebAssembly the facade takes
// each piece at once and joins the pieces before the body; otherwise (natively,
// or a caller that takes no pieces) they are gathered and stand before the body
// in the response. A failing call's pieces are dropped.
void answerPiece(std::string_view piece);

// The name under which an exception reaches the front end ("X12FatalError",
// "MoneyError", "ArgumentError", or "Error").
std::string errorName(const std::exception& error);

}  // namespace qv::abi

namespace qv::abi {

using EntryFunction = QvResponse* (*)(const char*, std::uint32_t, const std::uint8_t*, std::uint32_t);

struct EntryPoint {
  std::string_view name;  // "qv_parse835"
  EntryFunction function;
};

// Every exported function of the engine, ordered by name (the tests and the
// fuzz targets reach each entry by its name).
const std::vector<EntryPoint>& entryPoints();

struct EntryRegistration {
  EntryRegistration(std::string_view name, EntryFunction function);
};

}  // namespace qv::abi

// Defines one exported function with the common signature; the body sees `args`.
#define QV_ENTRY(name)                                                                        \
  static std::string name##_impl(const qv::abi::Args& args);                                   \
  QV_EXPORT QvResponse* name(const char* a, std::uint32_t al, const std::uint8_t* p, std::uint32_t pl) { \
    return qv::abi::respond([&]() { return name##_impl(qv::abi::Args(a, al, p, pl)); });       \
  }                                                                                           \
  static const qv::abi::EntryRegistration name##_registration(#name, &name);                  \
  static std::string name##_impl(const qv::abi::Args& args)

// Exports of the page engine's redactor: the facade's redactor object calls these.
#include <algorithm>
#include <cstdint>

#include "abi.h"
#include "handle_args.h"
#include "../json/json_writer.h"
#include "page_redactor.h"

using qv::JsonWriter;

namespace qv {

namespace {
PhiRedactor& instance() {
  static PhiRedactor redactor;
  return redactor;
}

std::uint64_t& generation() {
  static std::uint64_t count = 0;
  return count;
}
}  // namespace

PhiRedactor& pageRedactor() { return instance(); }

PhiRedactor& resetPageRedactor(bool enabled) {
  instance() = PhiRedactor(enabled);
  ++generation();
  return instance();
}

std::uint64_t pageRedactorGeneration() { return generation(); }

}  // namespace qv

namespace {

qv::RedactionCategory category(const qv::abi::Args& args) {
  const std::string name = args.requiredString("category");
  const auto category = qv::redactionCategoryFromName(name);
  if (!category) throw qv::abi::ArgumentError("unknown redaction category " + name);
  return *category;
}

std::vector<std::string> stringList(const qv::abi::Args& args, const char* name) {
  if (!args.has(name)) throw qv::abi::ArgumentError(std::string("missing argument ") + name);
  const auto& list = args.json()[name];
  if (!list.is_array()) throw qv::abi::ArgumentError(std::string("argument ") + name + " must be a list of strings");
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const auto& item : list) {
    if (!item.is_string()) throw qv::abi::ArgumentError(std::string("argument ") + name + " must be a list of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

// args: {enabled}: a new, empty redactor.
QV_ENTRY(qv_redactor_reset) {
  qv::resetPageRedactor(args.boolean("enabled"));
  return "null";
}

// args: {remits: handles, subs: handles}: tokens their identifiers in the fixed
// seeding order (nothing while masking is off).
QV_ENTRY(qv_redactor_seed) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  qv::pageRedactor().seed(remits, qv::abi::submissionFiles(args, "subs"));
  return "null";
}

QV_ENTRY(qv_redactor_enabled) {
  (void)args;
  return qv::pageRedactor().enabled() ? "true" : "false";
}

// args: {category, value}
QV_ENTRY(qv_redactor_token) { return qv::jsonString(qv::pageRedactor().token(category(args), args.string("value"))); }

// args: {last, first}
QV_ENTRY(qv_redactor_name) {
  const auto shown = qv::pageRedactor().name(args.string("last"), args.string("first"));
  JsonWriter w;
  w.beginObject().field("last", shown.last).field("first", shown.first).endObject();
  return w.take();
}

// args: {last, first}
QV_ENTRY(qv_redactor_display_name) {
  return qv::jsonString(qv::pageRedactor().displayName(args.string("last"), args.string("first")));
}

// args: {key}
QV_ENTRY(qv_redactor_patient_key_display) {
  return qv::jsonString(qv::pageRedactor().patientKeyDisplay(args.string("key")));
}

// args: {elements, componentSeparator}
QV_ENTRY(qv_redactor_redact_segment) {
  const auto out =
      qv::pageRedactor().redactSegment(stringList(args, "elements"), args.string("componentSeparator", ":"));
  JsonWriter w;
  w.beginArray();
  for (const auto& e : out) w.value(e);
  w.endArray();
  return w.take();
}

// args: {handle, first?, last?}: the file's segments through the page redactor.
QV_ENTRY(qv_segment_views) {
  const qv::RemitFile& file = qv::abi::remitFile(args);
  std::optional<std::uint32_t> first, last;
  if (args.has("first"))
    first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(args.integer("first"), 0, UINT32_MAX));
  if (args.has("last")) {
    const std::int64_t to = args.integer("last");
    if (to < 0) return "[]";
    last = static_cast<std::uint32_t>(std::min<std::int64_t>(to, UINT32_MAX));
  }
  JsonWriter w;
  w.beginArray();
  for (const auto& view : qv::segmentViews(file, qv::pageRedactor(), first, last))
    w.beginObject().field("index", view.index).field("text", view.text).endObject();
  w.endArray();
  return w.take();
}

// args: {handle}: the whole file as text through the page redactor.
QV_ENTRY(qv_raw_segment_text) {
  return qv::jsonString(qv::rawSegmentText(qv::abi::remitFile(args), qv::pageRedactor()));
}

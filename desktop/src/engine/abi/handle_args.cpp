/*
 * Turns the handle arguments of a call into the engine store's records. toHandle checks one JSON
 * value, handleList applies it to each element of a named list, and resolve looks every handle up
 * in engineStore() through a getter for one kind, raising an ArgumentError at the first miss.
 * remitFile and analysisOf do the same for a single handle argument, and exportMoment checks the
 * shape and calendar date of `now`. The pointers and references returned point into the store and
 * are not owned by the caller.
 */
#include "handle_args.h"

#include <limits>
#include <string>

#include "../../analysis/analysis_records.h"
#include "../../ingest/dates.h"
#include "../../ingest/js_compat.h"
#include "../../ingest/remit_records.h"

namespace qv::abi {

namespace {

EngineHandle toHandle(const nlohmann::json& value, const char* name) {
  // The value is read as int64 first, so that a negative or over-range value is rejected before
  // the narrowing get below: with a 32-bit handle, 4294967296 fails here, and 1.5 fails
  // is_number_integer.
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
      value.get<std::int64_t>() > std::numeric_limits<EngineHandle>::max())
    throw ArgumentError(std::string("argument ") + name + " must be a list of handles");
  return value.get<EngineHandle>();
}

// The store's getters return nullptr for an unknown handle and for a handle of another kind, so a
// submission handle given under "remits" also raises here.
template <class T, class Get>
std::vector<const T*> resolve(const Args& args, const char* name, const char* kind, Get get) {
  std::vector<const T*> files;
  for (EngineHandle handle : handleList(args, name)) {
    const T* file = get(handle);
    if (!file) throw ArgumentError("no " + std::string(kind) + " file is held under handle " + std::to_string(handle));
    files.push_back(file);
  }
  return files;
}

}  // namespace

std::vector<EngineHandle> handleList(const Args& args, const char* name) {
  std::vector<EngineHandle> out;
  // An absent list is empty, so optional lists such as "submissions" and "acks" need no check by
  // the caller.
  if (!args.has(name)) return out;
  const auto& list = args.json()[name];
  if (!list.is_array()) throw ArgumentError(std::string("argument ") + name + " must be a list of handles");
  for (const auto& value : list) out.push_back(toHandle(value, name));
  return out;
}

std::vector<const RemitFile*> remitFiles(const Args& args, const char* name) {
  return resolve<RemitFile>(args, name, "remittance", [](EngineHandle h) { return engineStore().remit(h); });
}

std::vector<const SubmissionFile*> submissionFiles(const Args& args, const char* name) {
  return resolve<SubmissionFile>(args, name, "submission", [](EngineHandle h) { return engineStore().submission(h); });
}

std::vector<const AckFile*> ackFiles(const Args& args, const char* name) {
  return resolve<AckFile>(args, name, "acknowledgement", [](EngineHandle h) { return engineStore().ack(h); });
}

const RemitFile& remitFile(const Args& args) {
  if (!args.has("handle")) throw ArgumentError("missing argument handle");
  const EngineHandle handle = toHandle(args.json()["handle"], "handle");
  const RemitFile* file = engineStore().remit(handle);
  if (!file) throw ArgumentError("no remittance file is held under handle " + std::to_string(handle));
  return *file;
}

std::string exportMoment(const Args& args) {
  const std::string now = args.requiredString("now");
  // A 'd' in the form stands for any ASCII digit, and every other character must match exactly;
  // "2026-03-01T14:05:09.123Z" has the 24 characters the form has.
  constexpr std::string_view form = "dddd-dd-ddTdd:dd:dd.dddZ";
  bool ok = now.size() == form.size();
  for (std::size_t i = 0; ok && i < form.size(); ++i)
    ok = form[i] == 'd' ? isAsciiDigit(now[i]) : now[i] == form[i];
  CivilDate date;
  // Only the first ten characters go through parseIsoDate as a calendar date; the hour, minute and
  // second fields are checked only as digits.
  if (!ok || !parseIsoDate(std::string_view(now).substr(0, 10), date))
    throw ArgumentError("argument now must be a UTC timestamp such as 2026-03-01T14:05:09.123Z");
  // The text is returned as given, not rebuilt from the parsed date.
  return now;
}

const Analysis& analysisOf(const Args& args, const char* name) {
  if (!args.has(name)) throw ArgumentError(std::string("missing argument ") + name);
  const EngineHandle handle = toHandle(args.json()[name], name);
  const Analysis* analysis = engineStore().analysis(handle);
  if (!analysis) throw ArgumentError("no analysis is held under handle " + std::to_string(handle));
  return *analysis;
}

}  // namespace qv::abi

// The engine tests whose cases stand in a JSON fixture shared with the
// WebAssembly tests (web/case_answers.ts reads them the same way): a record's
// answer as JSON, and where it differs from what a case expects.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/json/json_writer.h"

namespace qv::test {

// A record as the engine writes it for the page.
template <typename T>
nlohmann::json answerJson(const T& record) {
  JsonWriter w;
  writeJson(w, record);
  return nlohmann::json::parse(w.take());
}

// A fixture's segments, each ended by "~" and a line feed.
inline std::string segmentsText(const nlohmann::json& segments) {
  std::string text;
  for (const auto& segment : segments) text += segment.get<std::string>() + "~\n";
  return text;
}

// Where the answer differs from what a case expects: every key the case names
// (null: absent or null), lists element by element with their length.
inline void caseDifferences(const nlohmann::json& actual, const nlohmann::json& expected, const std::string& path,
                            std::vector<std::string>& out) {
  if (expected.is_object()) {
    if (!actual.is_object()) return out.push_back(path + ": not an object");
    for (const auto& [key, value] : expected.items()) {
      const auto it = actual.find(key);
      if (it == actual.end() || it->is_null()) {
        if (!value.is_null()) out.push_back(path + "." + key + ": missing");
        continue;
      }
      caseDifferences(*it, value, path + "." + key, out);
    }
  } else if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size())
      return out.push_back(path + ": " + actual.dump() + " is not a list of " + std::to_string(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
      caseDifferences(actual[i], expected[i], path + "[" + std::to_string(i) + "]", out);
  } else if (actual != expected) {
    out.push_back(path + ": " + actual.dump() + " is not " + expected.dump());
  }
}

}  // namespace qv::test

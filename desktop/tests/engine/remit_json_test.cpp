// The JSON form of a parsed 835: whole (with every segment's elements) or slim.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/json/remit_json.h"
#include "remit_fixtures.h"

namespace qv {
namespace {

// Renders through the project's JsonWriter, then reads the text back with nlohmann, so the checks
// below compare parsed values: key order and spacing in the writer's output cannot make them fail,
// but escaping errors make the parse throw.
nlohmann::json toJson(const RemitFile& file, RemitJsonForm form) {
  JsonWriter w;
  writeJson(w, file, form);
  return nlohmann::json::parse(w.str());
}

TEST(RemitJson, WholeAndSlimForms) {
  // The envelope puts ISA at 0 and GS at 1, and tx adds ST, BPR, N1*PR and N1*PE, so CLP is
  // segment 6. The patient name holds UTF-8 bytes and a quoted first name to exercise string
  // escaping, and the short BPR has no BPR16.
  const RemitFile file = fixtures::parse(fixtures::interchange(fixtures::tx(
      {"CLP*A*1*10*10", "NM1*QC*1*M\xC3\x9CLLER*\"Q\"", "SVC*HC:1*10*10", "CAS*CO*45*0*2", "CAS*PR*2*0"}, "BPR*I*10*C*NON")));
  const nlohmann::json whole = toJson(file, RemitJsonForm::Whole);
  const nlohmann::json slim = toJson(file, RemitJsonForm::Slim);

  ASSERT_TRUE(whole.contains("segments"));
  EXPECT_FALSE(slim.contains("segments"));
  EXPECT_EQ(whole["segments"].size(), file.segments().size());
  // Each segment is written as an array whose first entry is the segment id, so index 16 of the
  // ISA array is ISA16, the component separator.
  EXPECT_EQ(whole["segments"][6], (nlohmann::json{"CLP", "A", "1", "10", "10"}));
  EXPECT_EQ(whole["segments"][0][16], ":");
  // The slim form must be exactly the whole form without its "segments" key.
  nlohmann::json rest = whole;
  rest.erase("segments");
  EXPECT_EQ(rest, slim);

  const auto& claim = slim["payments"][0]["claims"][0];
  EXPECT_EQ(claim["patient"]["last"], "M\xC3\x9CLLER");
  EXPECT_EQ(claim["patient"]["first"], "\"Q\"");
  // Absent optional claim fields are written as null, but crossoverPayer is left out entirely, and
  // a CAS triplet without a quantity has no "quantity" key.
  EXPECT_TRUE(claim["insured"].is_null());
  EXPECT_TRUE(claim["coverageAmount"].is_null());
  EXPECT_FALSE(claim.contains("crossoverPayer"));
  const auto& adjustments = claim["serviceLines"][0]["adjustments"];
  EXPECT_EQ(adjustments[0]["quantity"], "2");
  EXPECT_FALSE(adjustments[1].contains("quantity"));
  EXPECT_TRUE(claim["serviceLines"][0]["allowed"].is_null());
  EXPECT_EQ(slim["issues"], nlohmann::json::array());
  // The missing BPR16 is reported on the payment, not the file, and an issue with no hint has no
  // "hint" key.
  EXPECT_EQ(slim["payments"][0]["issues"][0]["code"], "BPR16_MISSING");
  EXPECT_FALSE(slim["payments"][0]["issues"][0].contains("hint"));
}

}  // namespace
}  // namespace qv

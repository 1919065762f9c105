// A multi-payer contract schedule priced by key, and the schedule the engine
// keeps for the page's analyses: given once, named by its key by every later
// analysis, replaced by the next one kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/pricing.h"
#include "analysis_fixtures.h"
#include "engine_entries.h"

namespace qv {
namespace {

std::string payerName(int n) { return "PLAN " + std::to_string(100 + n); }

// 40 payers with a rate each for three codes; a rate of every payer for one of
// them; a payer's own rate with a modifier.
FeeSchedule multiPayerSchedule() {
  FeeSchedule rows;
  for (const char* code : {"99213", "99214", "90837"})
    for (int p = 0; p < 40; ++p)
      rows.push_back({"fs-" + std::to_string(rows.size()), payerName(p), code, std::nullopt,
                      10000 + p * 100 + (code[4] - '0'), std::nullopt});
  rows.push_back({"any", "*", "90837", std::nullopt, 5000, std::nullopt});
  rows.push_back({"mod", "plan 107", "99214", "gt", 7777, std::nullopt});
  return rows;
}

TEST(ContractRates, EachPayerOfACodeIsPricedByItsOwnRate) {
  const auto rates = std::make_shared<const ContractRates>(multiPayerSchedule());
  EXPECT_EQ(rates->size(), 122u);
  const Pricer pricer(rates, std::nullopt);
  const struct {
    std::string payer;
    const char* code;
    std::vector<std::string_view> modifiers;
    std::optional<Cents> cents;
    const char* label;
  } cases[] = {
      {payerName(0), "99213", {}, 10003, "Contract fee schedule (PLAN 100)"},
      {payerName(39), "99213", {}, 13903, "Contract fee schedule (PLAN 139)"},
      // Asked again after another payer: the first payer's rates, not the last one's.
      {payerName(0), "99214", {}, 10004, "Contract fee schedule (PLAN 100)"},
      {"plan 121 of ohio", "90837", {}, 12107, "Contract fee schedule (PLAN 121)"},
      // The rate of every payer for a payer without one of its own; none for another code.
      {"ACME", "90837", {}, 5000, "Contract fee schedule (*)"},
      {"ACME", "99213", {}, std::nullopt, ""},
      // The payer's rate with the line's modifier wins over its rate without one.
      {payerName(7), "99214", {"GT"}, 7777, "Contract fee schedule (plan 107 \u00B7 mod gt)"},
      {payerName(7), "99214", {"25"}, 10704, "Contract fee schedule (PLAN 107)"},
      {payerName(7), " 99214 ", {}, 10704, "Contract fee schedule (PLAN 107)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payer + " " + c.code);
    const auto price = pricer.expectedAllowed(c.payer, "", c.code, c.modifiers, "2026-03-01");
    ASSERT_EQ(price.has_value(), c.cents.has_value());
    if (!price) continue;
    EXPECT_EQ(price->allowedCents, *c.cents);
    EXPECT_EQ(price->label, c.label);
  }
  // A second pricer over the same rates answers alike.
  const Pricer other(rates, std::nullopt);
  EXPECT_EQ(other.expectedAllowed(payerName(39), "", "99213", {}, "")->allowedCents, 13903);
}

// A rate of several modifiers (a fee CSV's "Mod 1" and "Mod 2") holds for a
// line with all of them, however they are written apart ("RR-KH", "nu/KH"),
// and wins over a rate of fewer; a payer's own rate still wins over a rate of
// every payer with more modifiers.
TEST(ContractRates, ARateOfSeveralModifiersNeedsThemAll) {
  const FeeSchedule rows = {
      {"rr", "*", "E0114", "RR", 1000, std::nullopt},      {"kh", "*", "E0114", "RR-KH", 1250, std::nullopt},
      {"ki", "*", "E0114", "RR-KI", 940, std::nullopt},    {"acme", "ACME", "E0114", std::nullopt, 1100, std::nullopt},
      {"nu", "*", "E0114", "nu/KH", 1500, std::nullopt},
  };
  const Pricer pricer(rows, std::nullopt);
  const struct {
    const char* payer;
    std::vector<std::string_view> modifiers;
    std::optional<Cents> cents;
  } cases[] = {
      {"BLUE", {"RR", "KH"}, 1250}, {"BLUE", {"KI", "RR"}, 940}, {"BLUE", {"RR"}, 1000},
      {"BLUE", {"KH"}, std::nullopt}, {"ACME PLAN", {"RR", "KH"}, 1100}, {"BLUE", {"KH", "NU"}, 1500},
  };
  for (const auto& c : cases) {
    const auto price = pricer.expectedAllowed(c.payer, "", "E0114", c.modifiers, "2026-03-01");
    EXPECT_EQ(price ? std::optional<Cents>(price->allowedCents) : std::nullopt, c.cents) << c.payer;
  }
}

struct Answer {
  int status;
  nlohmann::json body;
};

Answer call(std::string_view entry, const nlohmann::json& args, std::string_view payload = {}) {
  const test::EntryAnswer a = test::callRegistered(entry, args.dump(), payload);
  EXPECT_NE(a.status, -1) << a.body;
  return {a.status, a.status == -1 ? nlohmann::json() : nlohmann::json::parse(a.body)};
}

std::string failure(const Answer& a) {
  return a.status == 0 ? "no failure" : a.body["name"].get<std::string>() + ": " + a.body["message"].get<std::string>();
}

TEST(KeptFeeSchedule, AnalysesNameTheKeptScheduleByItsKey) {
  using namespace test;
  Svc low = svc("99213", 20000, 6000, {cas("CO", "45", 14000)});
  low.serviceDate = "2026-02-02";
  const std::string text = x12Text({payment("PLAN 105 HEALTH", "2026-02-20", {clp("A1", "1", 20000, 6000, {low})})});
  const Answer adopted = call("qv_store_adopt", {{"kind", "835"}, {"name", "era.835"}, {"fileId", "r1"}}, text);
  ASSERT_EQ(adopted.status, 0) << adopted.body;
  const nlohmann::json remits = {adopted.body["handle"]};

  nlohmann::json rows = nlohmann::json::array();
  for (const auto& r : multiPayerSchedule()) {
    nlohmann::json row = {{"id", r.id}, {"payerPattern", r.payerPattern}, {"procedure", r.procedure}, {"allowedCents", r.allowedCents}};
    if (r.modifier) row["modifier"] = *r.modifier;
    rows.push_back(row);
  }
  const Answer kept = call("qv_keep_fee_schedule", {}, rows.dump());
  ASSERT_EQ(kept.status, 0) << kept.body;
  EXPECT_EQ(kept.body["rows"], 122);
  const nlohmann::json key = kept.body["key"];

  const auto underpaid = [&](const nlohmann::json& options) {
    const Answer a = call("qv_analyze_keep", {{"remits", remits}, {"options", options}});
    EXPECT_EQ(a.status, 0) << a.body;
    for (const auto& t : a.body["itemsByType"])
      if (t["type"] == "underpayment") return t["recoverable"].get<Cents>();
    return Cents{-1};
  };
  const nlohmann::json base = {{"today", "2026-03-01"}};
  nlohmann::json byKey = base, byRows = base;
  byKey["feeScheduleKey"] = key;
  byRows["feeSchedule"] = rows;
  // PLAN 105's rate for 99213 ($105.03) against $60.00 allowed, named by key or sent whole.
  EXPECT_EQ(underpaid(byKey), 4503);
  EXPECT_EQ(underpaid(byRows), 4503);
  EXPECT_EQ(underpaid(base), 0);
  // Named again with other settings, without the rows.
  byKey["ghostDays"] = 60;
  EXPECT_EQ(underpaid(byKey), 4503);

  nlohmann::json both = byKey;
  both["feeSchedule"] = rows;
  EXPECT_EQ(failure(call("qv_analyze_keep", {{"remits", remits}, {"options", both}})),
            "ArgumentError: options.feeSchedule and options.feeScheduleKey cannot both be given");

  // The next schedule kept replaces it: its key names it, the old key nothing.
  const Answer next = call("qv_keep_fee_schedule", {}, nlohmann::json::array({rows[5]}).dump());
  ASSERT_EQ(next.status, 0) << next.body;
  EXPECT_NE(next.body["key"], key);
  EXPECT_EQ(failure(call("qv_analyze_keep", {{"remits", remits}, {"options", byKey}})),
            "ArgumentError: no fee schedule is held under key " + key.dump());
  byKey["feeScheduleKey"] = next.body["key"];
  EXPECT_EQ(underpaid(byKey), 4503);

  // A row or a text that cannot be read is named and leaves the kept schedule as it was.
  const auto refused = [&](const std::string& text) { return failure(call("qv_keep_fee_schedule", {}, text)); };
  EXPECT_EQ(refused(R"([{"id":"x","procedure":99213}])"), "ArgumentError: feeSchedule row.procedure must be a string");
  EXPECT_EQ(refused(R"([{"procedure":"99213","allowedCents":1e300}])"),
            "ArgumentError: feeSchedule row.allowedCents must be a whole number");
  for (const char* text : {"", "[", R"({"rows":[]})"})
    EXPECT_EQ(refused(text), "ArgumentError: the fee schedule must be a JSON list of rows") << text;
  EXPECT_EQ(underpaid(byKey), 4503);
  EXPECT_EQ(call("qv_store_release", {{"handle", adopted.body["handle"]}}).status, 0);
}

}  // namespace
}  // namespace qv

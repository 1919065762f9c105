// The code reference: CARC table, RARC list with its number-range fallback, the
// label tables and the lookups over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codes/carc.h"
#include "codes/payment_codes.h"
#include "codes/rarc.h"

namespace qv {
namespace {

// Expands a code list written as in the published tables: "1–3, 35, B7–B9, MA07–MA09".
std::vector<std::string> expandCodes(std::string_view list) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find(',', pos);
    if (end == std::string_view::npos) end = list.size();
    std::string token(list.substr(pos, end - pos));
    token.erase(0, token.find_first_not_of(' '));
    pos = end + 1;
    const std::size_t dash = token.find("–");
    if (dash == std::string::npos) {
      out.push_back(token);
      continue;
    }
    const std::string first = token.substr(0, dash), last = token.substr(dash + std::string("–").size());
    const std::size_t digits = first.find_first_of("0123456789");
    const std::string prefix = first.substr(0, digits), number = first.substr(digits);
    const std::size_t width = number.size() > 1 && number[0] == '0' ? number.size() : 0;
    for (int n = std::stoi(number); n <= std::stoi(last.substr(digits)); ++n) {
      std::string text = std::to_string(n);
      if (text.size() < width) text.insert(0, width - text.size(), '0');
      out.push_back(prefix + text);
    }
  }
  return out;
}

std::set<std::string> codeSet(std::string_view list) {
  const auto codes = expandCodes(list);
  return {codes.begin(), codes.end()};
}

std::string groupsOf(const CarcEntry& e) {
  std::string out;
  for (const auto g : e.groups) out += (out.empty() ? "" : "/") + std::string(g);
  return out;
}

TEST(CarcTable, HoldsEveryCodeOnceInPublishedOrder) {
  std::vector<std::string> expected;
  for (int n = 1; n <= 305; ++n) expected.push_back(std::to_string(n));
  for (auto& c : expandCodes("A0, A1, A5–A8, B1, B4, B5, B7–B18, B20, B22, B23, D16–D23, P1–P32"))
    expected.push_back(c);
  ASSERT_EQ(expected.size(), 369u);
  std::vector<std::string> actual;
  for (const auto& e : carcTable) actual.emplace_back(e.code);
  EXPECT_EQ(actual, expected);
}

TEST(CarcTable, CategoriesMatchThePublishedLists) {
  const std::map<CarcCategory, std::pair<std::size_t, std::string_view>> lists = {
      {CarcCategory::patient,
       {31, "1–3, 35–37, 49, 53, 66, 67, 72, 100, 119, 126, 127, 142, 149, 156, 187, 201, 202, 204, 227, 241, 247, "
            "248, 275, 303–305, P3"}},
      {CarcCategory::contractual,
       {69, "24, 25, 41–45, 59–61, 68, 73, 78, 86, 89–91, 102–105, 116, 118, 122, 128, 130–132, 134, 137, 139, 145, "
            "169, 190, 194, 203, 205, 212, 217, 223, 229, 232, 233, 235, 237, 245, 253, 256, 262–266, 271, 274, 278, "
            "281, 295, B4, B10, P5, P12, P19, P23–P26, P29, P32"}},
      {CarcCategory::rebill,
       {71, "4–17, 52, 58, 65, 107, 110, 111, 125, 129, 135, 140, 141, 146, 148, 163, 164, 173, 175, 176, 181–185, "
            "189, 199, 206–208, 226, 228, 230, 238–240, 250–252, 267, 268, 282–284, 288, 296, 299, A8, B7, B16, B18, "
            "B23, D16–D21, P9"}},
      {CarcCategory::appeal,
       {84, "29, 38–40, 46–48, 50, 51, 54–57, 62, 95–97, 108, 112–114, 117, 147, 150–154, 157–160, 165, 167, "
            "170–172, 174, 186, 188, 197, 198, 210, 211, 213, 216, 219, 220, 222, 231, 234, 236, 242, 243, 249, 261, "
            "269, 272, 273, 279, 287, 289, 302, A1, A6, B1, B5, B8, B12, B14, B15, B17, B20, B22, P7, P13–P18, P20, "
            "P27, P28"}},
      {CarcCategory::cob,
       {38, "19–23, 71, 98, 99, 109, 120, 136, 166, 168, 191, 195, 196, 209, 214, 215, 254, 270, 276, 280, "
            "290–292, 297, 298, 300, 301, B9, D23, P2, P4, P21, P22, P30, P31"}},
      {CarcCategory::eligibility, {18, "26–28, 30–34, 106, 177–180, 200, 218, 224, 258, P6"}},
      {CarcCategory::info,
       {58, "18, 63, 64, 69, 70, 74–77, 79–85, 87, 88, 92–94, 101, 115, 121, 123, 124, 133, 138, 143, 144, 155, "
            "161, 162, 192, 193, 221, 225, 244, 246, 255, 257, 259, 260, 277, 285, 286, 293, 294, A0, A5, A7, B11, "
            "B13, D22, P1, P8, P10, P11"}},
  };
  for (const auto& [category, list] : lists) {
    const auto expected = codeSet(list.second);
    ASSERT_EQ(expected.size(), list.first) << carcCategoryKey(category);
    std::set<std::string> actual;
    for (const auto& e : carcTable)
      if (e.category == category) actual.emplace(e.code);
    EXPECT_EQ(actual, expected) << carcCategoryKey(category);
  }
}

TEST(CarcTable, GroupsMatchThePublishedLists) {
  const std::vector<std::pair<std::string, std::string_view>> lists = {
      {"PR", "1, 2, 3, 30, 33, 34, 35, 36, 37, 53, 66, 67, 72, 106, 126, 127, 142, 149, 156, 178, 179, 180, 187, "
             "200, 201, 202, 241, 247, 248, 303, 304, 305, P3"},
      {"PR/CO", "26, 27, 28, 32, 49, 119, 177, 204, 227, 258"},
      {"CO/PR", "50, 51, 96, 167, 242, 279"},
      {"OA", "23, 133, 257, 277"},
      {"CO/OA", "18, 22, 225"},
      {"OA/CO", "B13"},
      {"PR/OA", "100, 275"},
      {"CO/PI", "45"},
  };
  std::map<std::string, std::string> expected;
  for (const auto& [groups, list] : lists)
    for (const auto& code : expandCodes(list)) expected[code] = groups;
  EXPECT_EQ(expected.size(), 60u);
  for (const auto& e : carcTable) {
    const auto it = expected.find(std::string(e.code));
    EXPECT_EQ(groupsOf(e), it == expected.end() ? "CO" : it->second) << e.code;
  }
}

TEST(CarcTable, CoreScenariosMatchThePublishedLists) {
  const std::map<std::string, std::pair<std::size_t, std::string_view>> lists = {
      {"S1",
       {35, "13, 14, 16, 17, 107, 110, 125, 129, 135, 148, 163, 164, 173, 175, 176, 183–185, 206–208, 226–228, "
            "250–252, 267, 268, 299, B7, D18–D21"}},
      {"S2",
       {44, "1–3, 19–24, 26–28, 31–35, 51, 96, 109, 119, 136, 140, 149, 166, 177–180, 200, 204, 224, 238, 239, "
            "242, 254, 257, 270, 277, 280, 300, 301, B9, D16"}},
      {"S3", {14, "15, 38, 39, 95, 165, 197, 198, 210, 243, 284, 287, 288, 296, 302"}},
      {"S4",
       {52, "4–12, 18, 29, 40, 49, 50, 54–56, 58–60, 97, 108, 112, 114, 146, 150–154, 167, 170–172, 181, 182, 186, "
            "188, 189, 199, 222, 231, 234, 236, 261, 272, 273, 282, B12, B14–B16"}},
  };
  std::map<std::string, std::string> expected;
  for (const auto& [id, list] : lists) {
    const auto codes = expandCodes(list.second);
    ASSERT_EQ(codes.size(), list.first) << id;
    for (const auto& code : codes) expected[code] = id;
  }
  for (const auto& e : carcTable) {
    const auto it = expected.find(std::string(e.code));
    EXPECT_EQ(std::string(e.coreScenario.value_or("")), it == expected.end() ? "" : it->second) << e.code;
    if (e.coreScenario) {
      EXPECT_NE(findCoreScenario(*e.coreScenario), nullptr) << e.code;
    }
  }
}

TEST(CarcTable, TitlesAreShortParaphrasesWithTheLegacyMarkers) {
  const std::map<std::string, std::string> successors = {
      {"42", "45"}, {"46", "96"}, {"47", "167"}, {"62", "197"}, {"71", "23"},
      {"120", "24/109"}, {"141", "239"}, {"156", "187"}, {"165", "287/288"}};
  const auto plain = codeSet("17, 28, 30, 41, 43, 48, 52, 57, 65, 67, 92, 93, 99, 123, 124, 126, 127, 217, 218, B5, B18");
  for (const auto& e : carcTable) {
    const std::string code(e.code), title(e.title);
    ASSERT_FALSE(title.empty()) << code;
    EXPECT_NE(title.back(), '.') << code;
    EXPECT_EQ(title, std::string(title.data(), title.find_last_not_of(' ') + 1)) << code;
    if (successors.contains(code)) {
      const std::string ending = " (legacy — see " + successors.at(code) + ")";
      EXPECT_TRUE(title.ends_with(ending)) << code << ": " << title;
    } else if (plain.contains(code)) {
      EXPECT_TRUE(title.ends_with(" (legacy)")) << code << ": " << title;
    } else {
      EXPECT_EQ(title.find("legacy"), std::string::npos) << code << ": " << title;
    }
  }
}

TEST(CarcTable, OwnAdviceOnExactlyTheQuotedRows) {
  const auto withAdvice = codeSet(
      "1–5, 8, 11, 15, 16, 18, 22, 23, 27, 29, 31, 45, 50, 59, 96, 97, 109, 119, 133, 146, 147, 150, 151, 185, 186, "
      "193, 197, 198, 208, 225–227, 234, 236, 252, 253, A1, B7, B13, B16");
  ASSERT_EQ(withAdvice.size(), 44u);
  for (const auto& e : carcTable) {
    EXPECT_EQ(e.action.has_value(), withAdvice.contains(std::string(e.code))) << e.code;
    if (e.action) {
      EXPECT_FALSE(e.action->empty()) << e.code;
    }
  }
}

TEST(CarcTable, QuotedRowsKeepTheirColumns) {
  const auto* c45 = lookupCarc("45");
  ASSERT_NE(c45, nullptr);
  EXPECT_EQ(c45->title, "Charge exceeds the fee schedule, maximum allowable, or contracted amount");
  EXPECT_EQ(c45->category, CarcCategory::contractual);
  EXPECT_EQ(groupsOf(*c45), "CO/PI");
  EXPECT_FALSE(c45->coreScenario.has_value());
  EXPECT_TRUE(c45->action->starts_with("Normally a contractual write-off — but audit it"));

  const auto* c253 = lookupCarc("253");
  EXPECT_EQ(c253->title, "Sequestration — reduction in federal payment");
  EXPECT_EQ(c253->category, CarcCategory::contractual);
  EXPECT_EQ(*c253->action, "Medicare 2% sequestration. Expected; do not appeal. Exclude it when measuring underpayments.");

  const auto* c29 = lookupCarc("29");
  EXPECT_EQ(c29->category, CarcCategory::appeal);
  EXPECT_EQ(c29->coreScenario, "S4");
  EXPECT_TRUE(c29->action->starts_with("Appeal only with proof of timely filing"));

  for (const char* code : {"1", "2", "3"}) {
    const auto* e = lookupCarc(code);
    EXPECT_EQ(e->category, CarcCategory::patient) << code;
    EXPECT_EQ(groupsOf(*e), "PR") << code;
    EXPECT_EQ(e->coreScenario, "S2") << code;
  }
  EXPECT_EQ(lookupCarc("23")->category, CarcCategory::cob);
  EXPECT_EQ(groupsOf(*lookupCarc("23")), "OA");
  EXPECT_EQ(lookupCarc("97")->title, "Payment is included in the allowance for another service already adjudicated (bundled)");
  EXPECT_EQ(lookupCarc("A1")->title, "Claim/service denied — see the remark code");
}

TEST(LookupCarc, UpperCasesButNeverTrims) {
  const struct { const char* input; const char* code; } cases[] = {
      {"45", "45"}, {"b13", "B13"}, {"B13", "B13"}, {"p32", "P32"}, {"d16", "D16"}, {"a0", "A0"},
      {"999", nullptr}, {"306", nullptr}, {"B2", nullptr}, {"", nullptr}, {" 45", nullptr},
      {"45 ", nullptr}, {"4 5", nullptr}, {"045", nullptr}, {"CO-45", nullptr}, {"45\xC2\xA0", nullptr},
  };
  for (const auto& c : cases) {
    const auto* e = lookupCarc(c.input);
    if (!c.code) {
      EXPECT_EQ(e, nullptr) << '"' << c.input << '"';
      continue;
    }
    ASSERT_NE(e, nullptr) << c.input;
    EXPECT_EQ(e->code, c.code);
    EXPECT_GE(e, carcTable.data());
    EXPECT_LT(e, carcTable.data() + carcTable.size());
  }
}

TEST(CarcAdvice, OwnAdviceElseTheCategorys) {
  EXPECT_EQ(carcAdvice(*lookupCarc("45")), *lookupCarc("45")->action);
  EXPECT_EQ(carcAdvice(*lookupCarc("24")),
            "Usually a contractual write-off. Compare the allowed amount to your contract or to this payer's "
            "historical allowed before writing it off.");
  EXPECT_EQ(carcAdvice(*lookupCarc("18")).substr(0, 25), "Confirm the original was ");
  EXPECT_EQ(carcAdvice(*lookupCarc("6")), carcCategoryAdviceText(CarcCategory::rebill));
}

TEST(CodeLabels, ReadByExactKey) {
  EXPECT_EQ(carcCategoryLabel(CarcCategory::contractual), "Contractual — audit for underpayment");
  EXPECT_EQ(carcCategoryLabel(CarcCategory::info), "Informational");
  EXPECT_EQ(carcCategoryAdviceText(CarcCategory::info), "Informational — no action needed unless the amount is unexpected.");
  EXPECT_EQ(parseCarcCategory("cob"), CarcCategory::cob);
  EXPECT_EQ(parseCarcCategory("COB"), std::nullopt);

  EXPECT_EQ(casGroupLabel("PR"), "Patient Responsibility — may bill the patient");
  EXPECT_EQ(casGroupLabel("CR"), "Correction / reversal of a prior claim");
  EXPECT_EQ(casGroupLabel("pr"), std::nullopt);
  EXPECT_EQ(casGroupLabel("XX"), std::nullopt);

  ASSERT_NE(findCoreScenario("S3"), nullptr);
  EXPECT_EQ(findCoreScenario("S3")->label, "CORE Scenario 3: Prior Auth / Referral");
  EXPECT_EQ(findCoreScenario("s3"), nullptr);

  EXPECT_EQ(plbReasonName("L6"), "Interest owed");
  EXPECT_EQ(plbReasonName("72"), "Authorized return");
  EXPECT_EQ(plbReasonName("H1"), std::nullopt);
  EXPECT_EQ(plbReasonName("wo"), std::nullopt);

  EXPECT_EQ(claimStatusName("22"), "Reversal of Previous Payment");
  EXPECT_EQ(claimStatusShortName("19"), "Primary, fwd");
  EXPECT_EQ(claimStatusShortName("5"), std::nullopt);
  EXPECT_EQ(claimStatusShortName("01"), std::nullopt);
}

TEST(RarcTable, HoldsTheMThenMaThenNCodes) {
  std::vector<std::string> expected;
  for (const char* list :
       {"M1–M3, M10–M32, M36–M42, M44–M47, M49–M56, M59–M62, M64–M67, M69–M71, M73–M77, M79–M87, M89–M91, "
        "M93–M97, M99, M100, M102–M105, M107, M109, M111–M117, M119, M121–M127, M129–M144",
        "MA01, MA02, MA04, MA07–MA10, MA12–MA28, MA30–MA37, MA39–MA48, MA50, MA53–MA77, MA79–MA81, MA83, MA84, "
        "MA88–MA94, MA96, MA97, MA99, MA100, MA103, MA106–MA118, MA120–MA123, MA125, MA126, MA128, MA130–MA134",
        "N1–N16, N19–N40, N42, N43, N45–N59, N61–N65, N67–N72, N74–N99, N102–N144, N146–N163, N167, N170–N200, "
        "N202–N360, N362–N364, N366–N482, N485–N513, N516–N552, N554–N575, N583, N587, N590–N592, N594, "
        "N597–N606, N610, N611, N615–N628, N630, N632, N635, N636, N638–N662, N664, N667, N668, N670–N672, N675, "
        "N678, N680, N685, N690, N695, N700–N706, N710, N720, N725, N730, N740, N750, N760, N770, N780, N790, N800, "
        "N810, N820, N830, N840, N850, N860, N870, N880"})
    for (auto& code : expandCodes(list)) expected.push_back(code);
  ASSERT_EQ(expected.size(), 878u);
  std::vector<std::string> actual;
  for (const auto& row : rarcTable) actual.emplace_back(row.code);
  EXPECT_EQ(actual, expected);
}

TEST(RarcTable, AlertFlagAndTextPrefixAgreeOnEveryRow) {
  const auto flagged = codeSet(
      "M16, M17, M27, M32, M70, MA01, MA02, MA07–MA10, MA13–MA15, MA18, MA19, MA26, MA28, MA45, MA59, MA62, MA68, "
      "MA72, MA74, MA77, MA91, MA118, N1, N7, N21, N23, N59, N88, N89, N116, N123, N132–N134, N136–N139, "
      "N154–N156, N177, N185, N187, N189, N196, N210, N211, N215, N220, N352, N353, N355, N358, N360, N363, N364, "
      "N367, N369, N371, N381, N400, N437, N444, N469, N492, N505, N506, N508–N513, N520, N539, N544, N548–N550, "
      "N563, N566, N568, N571, N573, N583, N592, N620, N656, N662, N670, N672, N701, N704, N740, N800, N860, N880");
  ASSERT_EQ(flagged.size(), 103u);
  for (const auto& row : rarcTable) {
    const std::string code(row.code), text(row.text);
    EXPECT_EQ(row.alert, flagged.contains(code)) << code;
    EXPECT_EQ(text.starts_with("Alert:"), row.alert) << code;
    if (row.alert) {
      ASSERT_GT(text.size(), 8u);
      EXPECT_TRUE(text.starts_with("Alert: ") && text[7] >= 'a' && text[7] <= 'z') << code << ": " << text;
    }
    EXPECT_TRUE(text.ends_with(".")) << code;
    EXPECT_FALSE(text.ends_with("..")) << code;
  }
}

TEST(RarcTable, QuotedTextsAreKept) {
  const std::map<std::string, std::string> quoted = {
      {"M16", "Alert: please see our website, mailings, or bulletins for more details concerning this policy."},
      {"M76", "Diagnosis or condition missing, incomplete or invalid."},
      {"MA130", "Claim is unprocessable due to incomplete/invalid information; no appeal rights — submit a new, "
                "corrected claim."},
      {"N290", "Rendering provider primary identifier missing, incomplete or invalid."},
      {"N362", "Days or units of service exceed the acceptable maximum."},
      {"N700", "Payment adjusted per payer's E/M coding validation / downcoding program — submit full clinical note "
               "to request reconsideration."},
      {"N880", "Alert: verify timely-filing acceptance proof (999/277CA) before requesting reconsideration."},
  };
  for (const auto& [code, text] : quoted) {
    const auto* e = lookupRarc(code);
    ASSERT_NE(e, nullptr) << code;
    EXPECT_EQ(e->text, text);
  }
}

TEST(RarcList, TableRowsThenGeneratedNCodes) {
  const auto& list = rarcList();
  ASSERT_EQ(list.size(), 1112u);
  EXPECT_EQ(list.front().code, "M1");
  EXPECT_EQ(list.back().code, "N885");
  for (std::size_t i = 0; i < rarcTable.size(); ++i) {
    EXPECT_EQ(list[i].code, rarcTable[i].code);
    EXPECT_EQ(list[i].alert, rarcTable[i].alert);
  }
  // The generated entries ascend by number and follow the ranges: 8, 7, 1, 0, 0, 2, 4, 16, 36, 160.
  std::vector<int> perRange(rarcFallbackRanges.size());
  int previous = 0;
  for (std::size_t i = rarcTable.size(); i < list.size(); ++i) {
    const auto& e = list[i];
    ASSERT_TRUE(e.code.starts_with("N")) << e.code;
    const int n = std::stoi(std::string(e.code.substr(1)));
    EXPECT_GT(n, previous);
    previous = n;
    EXPECT_FALSE(e.alert) << e.code;
    const auto range = std::find_if(rarcFallbackRanges.begin(), rarcFallbackRanges.end(),
                                    [&](const auto& r) { return r.bound >= n; });
    ASSERT_NE(range, rarcFallbackRanges.end());
    EXPECT_EQ(e.text, range->text) << e.code;
    ++perRange[range - rarcFallbackRanges.begin()];
  }
  EXPECT_EQ(perRange, (std::vector<int>{8, 7, 1, 0, 0, 2, 4, 16, 36, 160}));
}

TEST(BuildRarcList, FillsGapsFromTheFirstRangeThatReachesTheNumber) {
  const RarcRow table[] = {{"N2", "Two."}, {"MA01", "Alert: one.", kAlert}};
  const RarcFallbackRange ranges[] = {{1, "Low."}, {3, "Mid."}};
  const auto list = buildRarcList(table, ranges);
  const std::vector<RarcEntry> expected = {
      {"N2", "Two.", false}, {"MA01", "Alert: one.", true}, {"N1", "Low.", false}, {"N3", "Mid.", false}};
  EXPECT_EQ(list, expected);  // bounds are inclusive; numbers no range reaches get no entry
}

TEST(LookupRarc, UpperCasesButNeverTrims) {
  const struct { const char* input; const char* code; const char* text; } cases[] = {
      {"ma130", "MA130", nullptr},
      {"N885", "N885", "Payer clinical policy, modifier, telehealth, or specialty reimbursement remark — verify payer manual."},
      {"n17", "N17", "Claim/line adjudication remark — review payer policy, prior EOB, or billing format requirements."},
      {"N100", "N100", "Claim/line adjudication remark — review payer policy, prior EOB, or billing format requirements."},
      {"N101", "N101", "Coverage, medical-necessity, or benefit-limitation remark — verify plan guidelines and clinical documentation."},
      {"N886", nullptr, nullptr}, {"N890", nullptr, nullptr}, {"M4", nullptr, nullptr}, {"MA03", nullptr, nullptr},
      {"N0", nullptr, nullptr}, {"N017", nullptr, nullptr}, {" N1", nullptr, nullptr}, {"N1 ", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto* e = lookupRarc(c.input);
    if (!c.code) {
      EXPECT_EQ(e, nullptr) << '"' << c.input << '"';
      continue;
    }
    ASSERT_NE(e, nullptr) << c.input;
    EXPECT_EQ(e->code, c.code);
    if (c.text) {
      EXPECT_EQ(e->text, c.text) << c.input;
    }
  }
  EXPECT_TRUE(lookupRarc("MA01")->alert);
  EXPECT_FALSE(lookupRarc("MA04")->alert);
  EXPECT_FALSE(lookupRarc("N17")->alert);
}

}  // namespace
}  // namespace qv

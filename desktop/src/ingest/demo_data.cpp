#include "demo_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "dates.h"
#include "js_compat.h"

namespace qv {

namespace {

struct DemoPayer {
  const char* code;
  const char* name;
  const char* id;
  const char* filing;  // claim filing indicator (CLP06 / SBR09)
  const char* method;  // BPR04
  Cents copay;         // a copay payer's patient share; 0 for coinsurance payers
  int coinsurancePercent;
  bool medicare;
  Cents allowed[7];  // per CPT, in the order of kDemoCpts
};

constexpr const char* kDemoCpts[7] = {"90837", "90834", "90791", "99214", "99213", "99215", "97110"};
constexpr Cents kDemoCharges[7] = {20000, 15000, 25000, 18000, 13000, 24000, 6000};

constexpr DemoPayer kDemoPayers[3] = {
    {"NW", "NORTHWIND HEALTH PLAN (DEMO)", "99001", "CI", "ACH", 3000, 0, false,
     {14250, 11000, 17500, 12800, 9200, 17100, 3250}},
    {"MC", "MEDICARE PART B DEMO CONTRACTOR", "99002", "MB", "ACH", 0, 20, true,
     {15836, 10521, 17690, 11639, 8995, 16352, 2984}},
    {"BH", "BLUEHARBOR PPO (DEMO)", "99003", "CI", "ACH", 0, 10, false,
     {13000, 9800, 16000, 12000, 8800, 16000, 3000}},
};

constexpr const char* kPracticeName = "DEMO BEHAVIORAL & THERAPY GROUP";
constexpr const char* kPracticeNpi = "1999999984";
constexpr const char* kPracticeTin = "990000001";

constexpr const char* kFirstNames[20] = {"AVERY", "BLAKE",  "CASEY", "DREW",   "EMERY", "FINLEY", "GRAY",
                                         "HARPER", "IVY",   "JORDAN", "KAI",   "LOGAN", "MORGAN", "NOEL",
                                         "OAKLEY", "PARKER", "QUINN", "RILEY",  "SAGE",  "TAYLOR"};
constexpr const char* kLastNames[10] = {"SAMPLE",   "SYNTHETIC",   "NOTREAL",    "TESTCASE", "DEMOPATIENT",
                                        "FICTIONAL", "PLACEHOLDER", "MOCKRECORD", "EXAMPLE",  "DUMMYDATA"};

const DemoPayer& payerOf(std::string_view code) {
  for (const auto& p : kDemoPayers)
    if (code == p.code) return p;
  return kDemoPayers[0];
}

int cptIndex(std::string_view cpt) {
  for (int i = 0; i < 7; ++i)
    if (cpt == kDemoCpts[i]) return i;
  return -1;
}

Cents roundCents(double value) { return roundToCents(value); }

std::string addDays(std::string_view iso, std::int64_t days) {
  CivilDate d;
  parseIsoDate(iso, d);
  return formatIsoDate(civilFromDays(daysFromCivil(d.year, d.month, d.day) + days));
}

std::string padLeft(std::string text, std::size_t width, char fill) {
  if (text.size() < width) text.insert(0, width - text.size(), fill);
  return text;
}

std::string padRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

std::string procedureComposite(std::string_view code, const std::vector<std::string>& mods) {
  std::string out = "HC:" + std::string(code);
  for (const auto& m : mods) out += ":" + m;
  return out;
}

// How a scenario's line is denied in full: CAS group, reason and remark.
struct ZeroPay {
  const char* group;
  const char* reason;
  const char* remark;  // nullptr: no LQ*HE
};

std::optional<ZeroPay> zeroPayOf(const DemoClaim& claim, std::size_t lineIndex) {
  const std::string& s = claim.scenario;
  if (s == "co45zero") return ZeroPay{"CO", "45", nullptr};
  if (s == "deny197") return ZeroPay{"CO", "197", "N54"};
  if (s == "deny50") return ZeroPay{"CO", "50", "N115"};
  if (s == "deny16") return ZeroPay{"CO", "16", "N290"};
  if (s == "deny29") return ZeroPay{"CO", "29", nullptr};
  if (s == "bundle97" && lineIndex == 1) return ZeroPay{"CO", "97", "M15"};
  return std::nullopt;
}

// The amounts of one claim loop.
struct Money835 {
  Cents charge = 0, paid = 0, patientShare = 0;
};

std::vector<std::string> demoLineSegments(const DemoClaim& claim, std::size_t lineIndex, const DemoPayer& payer,
                                          Cents sign, Money835& totals) {
  const DemoLine& line = claim.lines[lineIndex];
  const std::string paidCode = line.paidCpt.value_or(line.cpt);
  const int index = cptIndex(paidCode);
  Cents perUnit = index >= 0 ? payer.allowed[index] : roundCents(static_cast<double>(line.charge) * 0.6);
  if (claim.scenario == "underpay") perUnit = roundCents(static_cast<double>(perUnit) * 0.84);
  const Cents allowedTotal = perUnit * (claim.scenario == "partial151" ? line.units - 1 : line.units);
  const auto amount = [sign](Cents c) { return x12Amount(sign * c); };

  std::vector<std::string> out;
  const auto zero = zeroPayOf(claim, lineIndex);
  Cents paid = 0, patientShare = 0;
  std::vector<std::string> cas;
  const char* remark = nullptr;
  if (zero) {
    cas.push_back(std::string("CAS*") + zero->group + "*" + zero->reason + "*" + amount(line.charge));
    remark = zero->remark;
  } else {
    const Cents deniedUnit =
        claim.scenario == "partial151" ? roundCents(static_cast<double>(line.charge) / line.units) : 0;
    const Cents reduction = line.charge - allowedTotal - deniedUnit;
    patientShare = payer.copay ? std::min(payer.copay, allowedTotal)
                               : roundCents(static_cast<double>(allowedTotal) * (payer.coinsurancePercent / 100.0));
    Cents net = allowedTotal - patientShare;
    Cents sequestration = 0;
    if (payer.medicare) {
      sequestration = roundCents(static_cast<double>(net) * 0.02);
      net -= sequestration;
    }
    paid = net;
    std::vector<std::string> triplets = {"45*" + amount(reduction)};
    if (sequestration != 0) triplets.push_back("253*" + amount(sequestration));
    if (line.reportOriginal) triplets.push_back("186*" + amount(0));
    if (deniedUnit != 0) triplets.push_back("151*" + amount(deniedUnit));
    cas.push_back("CAS*CO*" + join(triplets, "**"));
    if (patientShare != 0) cas.push_back(std::string("CAS*PR*") + (payer.copay ? "3*" : "2*") + amount(patientShare));
    if (claim.scenario == "partial151") remark = "N640";
  }

  std::string svc = "SVC*" + procedureComposite(paidCode, line.mods) + "*" + amount(line.charge) + "*" + amount(paid) +
                    "**" + std::to_string(line.units);
  if (line.reportOriginal) svc += "*" + procedureComposite(line.cpt, line.mods);
  out.push_back(std::move(svc));
  out.push_back("DTM*472*" + compactDate(line.dos));
  for (auto& c : cas) out.push_back(std::move(c));
  out.push_back("REF*6R*" + line.ctrl);
  if (!zero) out.push_back("AMT*B6*" + amount(allowedTotal));
  if (remark) out.push_back(std::string("LQ*HE*") + remark);

  totals.charge += line.charge;
  totals.paid += paid;
  totals.patientShare += patientShare;
  return out;
}

// One CLP loop; `sign` -1 writes the reversal of the claim.
void appendClaimLoop(std::vector<std::string>& out, const DemoClaim& claim, const DemoPayer& payer, Cents sign,
                     const std::string& status, const std::string& icn, Cents& paidTotal) {
  Money835 totals;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < claim.lines.size(); ++i)
    for (auto& s : demoLineSegments(claim, i, payer, sign, totals)) lines.push_back(std::move(s));
  out.push_back("CLP*" + claim.pcn + "*" + status + "*" + x12Amount(sign * totals.charge) + "*" +
                x12Amount(sign * totals.paid) + "*" + x12Amount(sign * totals.patientShare) + "*" +
                (payer.medicare ? "MB" : "12") + "*" + icn + "*11*1");
  out.push_back("NM1*QC*1*" + claim.patient.last + "*" + claim.patient.first + "****MI*" + claim.patient.id);
  out.push_back("NM1*82*1*CLINICIAN*DEMO****XX*1999999992");
  if (claim.scenario == "deny16" || claim.scenario == "deny50") out.push_back("MOA***MA01");
  out.push_back("DTM*050*" + compactDate(addDays(claim.submitted, 1)));
  for (auto& s : lines) out.push_back(std::move(s));
  paidTotal += sign * totals.paid;
}

std::string x12Envelope(const std::vector<std::string>& segments, std::string_view type, const std::string& control,
                        std::string_view date, int seBias) {
  const bool is835 = type == "835";
  const std::string compact = compactDate(date);
  std::vector<std::string> out;
  out.push_back("ISA*00*" + std::string(10, ' ') + "*00*" + std::string(10, ' ') + "*ZZ*" + padRight("DEMOPAYER", 15) +
                "*ZZ*" + padRight("DEMOPROVIDER", 15) + "*" + compact.substr(2) + "*1200*^*00501*" +
                padLeft(control, 9, '0') + "*0*T*:");
  out.push_back(std::string("GS*") + (is835 ? "HP" : "HC") + "*DEMOSENDER*DEMORECEIVER*" + compact + "*1200*" + control +
                "*X*" + (is835 ? "005010X221A1" : "005010X222A1"));
  out.push_back(is835 ? "ST*835*0001" : "ST*837*0001*005010X222A1");
  for (const auto& s : segments) out.push_back(s);
  out.push_back("SE*" + std::to_string(segments.size() + 2 + seBias) + "*0001");
  out.push_back("GE*1*" + control);
  out.push_back("IEA*1*" + padLeft(control, 9, '0'));
  std::string text;
  for (const auto& s : out) text += s + "~\n";
  return text;
}

struct Demo835Options {
  bool plb = false;
  int seBias = 0;
};

std::string buildDemo835(const std::vector<DemoClaim>& claims, std::string_view payerCode, std::string_view today,
                         int daysAgo, const std::string& control, const Demo835Options& options) {
  const DemoPayer& payer = payerOf(payerCode);
  const std::string paymentDate = addDays(today, -daysAgo);
  std::vector<std::string> body = {"LX*1"};
  Cents paidTotal = 0;
  for (const auto& c : claims) {
    if (c.payer != payerCode || c.scenario == "ghost" || c.scenario == "recent") continue;
    if (c.scenario == "reversal") {
      appendClaimLoop(body, c, payer, -1, "22", c.icn, paidTotal);
      appendClaimLoop(body, c, payer, 1, "1", c.icn.substr(0, c.icn.size() - 1) + "9", paidTotal);
    } else {
      appendClaimLoop(body, c, payer, 1, c.scenario == "forwarded" ? "19" : "1", c.icn, paidTotal);
    }
  }
  Cents plbTotal = 0;
  if (options.plb) {
    plbTotal = 4560 + 2500;
    body.push_back(std::string("PLB*") + kPracticeNpi + "*" + std::string(today.substr(0, 4)) + "1231*WO:NW8812345670*" +
                   x12Amount(4560) + "*FB*" + x12Amount(2500));
  }
  std::vector<std::string> segments = {
      std::string("BPR*I*") + x12Amount(paidTotal - plbTotal) + "*C*" + payer.method +
          "*CCP*01*999999992*DA*123456789*1999999999**01*999988880*DA*98765*" + compactDate(paymentDate),
      "TRN*1*" + std::string(payer.code) + "EFT" + control + "*1999999999",
      "DTM*405*" + compactDate(addDays(paymentDate, -1)),
      std::string("N1*PR*") + payer.name + "*XV*" + payer.id,
      "N3*100 DEMO WAY",
      "N4*SAMPLETOWN*CA*90000",
      "PER*BL*PROVIDER SERVICES*TE*8005550100",
      std::string("N1*PE*") + kPracticeName + "*XX*" + kPracticeNpi,
      std::string("REF*TJ*") + kPracticeTin,
  };
  for (auto& s : body) segments.push_back(std::move(s));
  return x12Envelope(segments, "835", control, paymentDate, options.seBias);
}

std::string buildDemo837(const std::vector<const DemoClaim*>& claims, std::string_view date) {
  std::vector<std::string> s = {
      "BHT*0019*00*DEMOBATCH1*" + compactDate(addDays(date, -1)) + "*1200*CH",
      std::string("NM1*41*2*") + kPracticeName + "*****46*DEMOSUB",
      "NM1*40*2*DEMO CLEARINGHOUSE*****46*DEMOCH",
      "HL*1**20*1",
      std::string("NM1*85*2*") + kPracticeName + "*****XX*" + kPracticeNpi,
      std::string("REF*EI*") + kPracticeTin,
  };
  int hl = 1;
  for (const DemoClaim* c : claims) {
    const DemoPayer& payer = payerOf(c->payer);
    Cents total = 0;
    for (const auto& l : c->lines) total += l.charge;
    s.push_back("HL*" + std::to_string(++hl) + "*1*22*0");
    s.push_back(std::string("SBR*P*18*******") + payer.filing);
    s.push_back("NM1*IL*1*" + c->patient.last + "*" + c->patient.first + "****MI*" + c->patient.id);
    s.push_back(std::string("NM1*PR*2*") + payer.name + "*****PI*" + payer.id);
    s.push_back("CLM*" + c->pcn + "*" + x12Amount(total) + "***11:B:1*Y*A*Y*Y");
    s.push_back("DTP*431*D8*" + compactDate(c->lines.front().dos));
    for (std::size_t i = 0; i < c->lines.size(); ++i) {
      const DemoLine& l = c->lines[i];
      s.push_back("LX*" + std::to_string(i + 1));
      s.push_back("SV1*" + procedureComposite(l.cpt, l.mods) + "*" + x12Amount(l.charge) + "*UN*" +
                  std::to_string(l.units) + "***1");
      s.push_back("DTP*472*D8*" + compactDate(l.dos));
      s.push_back("REF*6R*" + l.ctrl);
    }
  }
  return x12Envelope(s, "837", "000000900", date, 0);
}

// The claim table: consecutive claims of one payer, codes and scenario, the
// first claim's days-ago value rising by one per claim.
struct ClaimGroup {
  int count;
  const char* payer;
  std::vector<const char*> cpts;
  const char* scenario;
  int daysAgo;
  const char* paidCpt = nullptr;
  bool reportOriginal = false;
};

const std::vector<ClaimGroup>& claimGroups() {
  static const std::vector<ClaimGroup> groups = {
      {7, "NW", {"90837"}, "paid", 40},
      {5, "NW", {"99213"}, "paid", 38},
      {5, "NW", {"99214"}, "paid", 36},
      {1, "NW", {"90837"}, "underpay", 41},
      {1, "NW", {"99214"}, "downcode186", 39, "99213", true},
      {1, "NW", {"90834"}, "co45zero", 37},
      {1, "NW", {"90837"}, "deny197", 42},
      {6, "MC", {"99214"}, "paid", 50},
      {5, "MC", {"97110"}, "paid", 48},
      {1, "MC", {"97110"}, "deny50", 52},
      {1, "MC", {"97110"}, "partial151", 51},
      {1, "MC", {"99214"}, "deny16", 47},
      {1, "MC", {"99213"}, "reversal", 55},
      {6, "BH", {"90834"}, "paid", 44},
      {5, "BH", {"99214"}, "paid", 43},
      {1, "BH", {"99214", "99213"}, "bundle97", 45},
      {1, "BH", {"90791"}, "deny29", 120},
      {1, "BH", {"90834"}, "forwarded", 46},
      {1, "BH", {"99214"}, "underpay", 44},
      {1, "BH", {"99215"}, "downcode837", 43, "99214", false},
      {1, "BH", {"90837"}, "downcode837", 42, "90834", true},
      {1, "NW", {"90837"}, "ghost", 62},
      {1, "BH", {"99214"}, "ghost", 48},
      {1, "MC", {"99215"}, "ghost", 75},
      {1, "NW", {"90791"}, "ghost", 340},
      {1, "BH", {"90834"}, "recent", 12},
      {1, "NW", {"99213"}, "recent", 8},
  };
  return groups;
}

}  // namespace

std::function<double()> seededRandom(std::uint32_t seed) {
  return [state = seed]() mutable {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state) / 4294967296.0;
  };
}

std::string x12Amount(Cents cents) {
  const Cents magnitude = cents < 0 ? -cents : cents;
  std::string out = cents < 0 ? "-" : "";
  out += std::to_string(magnitude / 100);
  const Cents c = magnitude % 100;
  if (c != 0) {
    out += '.';
    out += static_cast<char>('0' + c / 10);
    if (c % 10 != 0) out += static_cast<char>('0' + c % 10);
  }
  return out;
}

std::string compactDate(std::string_view iso) {
  std::string out;
  for (char c : iso)
    if (c != '-') out.push_back(c);
  return out;
}

std::vector<DemoClaim> buildDemoClaims(std::string_view today) {
  auto random = seededRandom(835837);
  std::vector<DemoClaim> claims;
  for (const auto& g : claimGroups()) {
    for (int i = 0; i < g.count; ++i) {
      const int k = static_cast<int>(claims.size()) + 1;
      DemoClaim c;
      c.pcn = "DMO" + std::to_string(24000 + k);
      c.payer = g.payer;
      c.patient = {kLastNames[k % 10], kFirstNames[k % 20],
                   "DEMO" + std::to_string(100000 + 37 * k).substr(std::to_string(100000 + 37 * k).size() - 6)};
      c.scenario = g.scenario;
      const std::string dos = addDays(today, -(g.daysAgo + i));
      for (std::size_t n = 0; n < g.cpts.size(); ++n) {
        DemoLine line;
        line.cpt = g.cpts[n];
        const bool therapy = line.cpt == "97110";
        if (therapy) line.mods = {"GP"};
        line.units = therapy ? 2 : 1;
        line.dos = dos;
        line.ctrl = "L" + std::to_string(k) + std::to_string(n + 1);
        line.charge = kDemoCharges[cptIndex(line.cpt)] * line.units;
        if (g.paidCpt) line.paidCpt = std::string(g.paidCpt);
        line.reportOriginal = g.reportOriginal;
        c.lines.push_back(std::move(line));
      }
      c.submitted = addDays(dos, 2 + static_cast<std::int64_t>(std::floor(random() * 3)));
      char icn[16];
      std::snprintf(icn, sizeof icn, "%010lld", static_cast<long long>(std::floor(random() * 1e10)));
      c.icn = c.payer + icn;
      claims.push_back(std::move(c));
    }
  }
  return claims;
}

DemoFileSet buildDemoFiles(std::string_view today) {
  const std::vector<DemoClaim> claims = buildDemoClaims(today);

  // One 837 interchange per half-month of submission, in ascending order.
  std::map<std::string, std::vector<const DemoClaim*>> groups;
  for (const auto& c : claims) {
    const bool firstHalf = std::stoi(c.submitted.substr(8, 2)) < 15;
    groups[c.submitted.substr(0, 8) + (firstHalf ? "01" : "15")].push_back(&c);
  }
  std::string text837;
  for (const auto& [key, group] : groups) {
    std::string latest;
    for (const DemoClaim* c : group) latest = std::max(latest, c->submitted);
    text837 += buildDemo837(group, addDays(latest, 1));
  }

  DemoFileSet set;
  set.files.push_back({"demo_837P_submitted_claims.837", std::move(text837)});
  set.files.push_back({"demo_northwind_era.835", buildDemo835(claims, "NW", today, 18, "000000101", {.plb = true})});
  set.files.push_back({"demo_medicare_era.835", buildDemo835(claims, "MC", today, 21, "000000102", {.seBias = 1})});
  set.files.push_back({"demo_blueharbor_era.835", buildDemo835(claims, "BH", today, 16, "000000103", {})});
  return set;
}

}  // namespace qv

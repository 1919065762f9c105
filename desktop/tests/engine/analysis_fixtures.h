// Small remittances (written as 835 text and read by the real parser) and
// submitted claims for the analysis tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "ingest/money.h"
#include "ingest/remit_parser.h"
#include "ingest/submission_records.h"

namespace qv::test {

struct Cas {
  std::string group;
  std::string carc;
  Cents amount = 0;
};

struct Svc {
  std::string procedure;
  std::vector<std::string> modifiers;
  Cents charge = 0;
  Cents paid = 0;
  std::vector<Cas> adjustments;
  std::string originalProcedure;  // SVC06, when the payer re-coded the line
  std::vector<std::string> originalModifiers;
  std::string serviceDate;
  std::string controlNumber;
  std::optional<Cents> allowed;  // AMT*B6
  std::vector<std::string> remarks;
};

struct Person {
  std::string last;
  std::string first;
};

struct Clp {
  std::string pcn;
  std::string status;
  Cents charge = 0;
  Cents paid = 0;
  std::string filingIndicator = "12";
  std::string payerClaimControl;
  Person patient;
  std::string renderingNpi;
  std::optional<std::string> crossoverPayer;
  std::string statementFrom;
  std::string receivedDate;
  std::optional<Cents> interestAmount;
  std::vector<Cas> adjustments;  // claim level
  std::vector<Svc> serviceLines;
  std::vector<std::string> remarks;  // MOA
};

struct PlbAdj {
  std::string reason;
  std::string reference;
  Cents amount = 0;
};

struct Pay {
  struct {
    std::string name;
    std::string id;
  } payer;
  std::string paymentDate;
  std::string productionDate;
  std::string traceNumber;
  std::optional<Cents> amount;  // BPR02; by default the claims' paid total less the PLB total
  std::string creditDebit = "C";
  std::vector<Clp> claims;
  std::vector<PlbAdj> plbs;
};

inline Cas cas(const char* group, const char* carc, Cents amount) { return {group, carc, amount}; }

inline Svc svc(const char* procedure, Cents charge, Cents paid, std::vector<Cas> adjustments = {},
               std::vector<std::string> modifiers = {}) {
  Svc l;
  l.procedure = procedure;
  l.modifiers = std::move(modifiers);
  l.charge = charge;
  l.paid = paid;
  l.adjustments = std::move(adjustments);
  return l;
}

inline Clp clp(const char* pcn, const char* status, Cents charge, Cents paid, std::vector<Svc> lines = {}) {
  Clp c;
  c.pcn = pcn;
  c.status = status;
  c.charge = charge;
  c.paid = paid;
  c.serviceLines = std::move(lines);
  return c;
}

inline Pay payment(const char* payer, const char* date, std::vector<Clp> claims) {
  Pay p;
  p.payer.name = payer;
  p.paymentDate = date;
  p.claims = std::move(claims);
  return p;
}

namespace detail {

inline std::string compact(std::string iso) {
  std::string out;
  for (char c : iso)
    if (c != '-') out += c;
  return out;
}

inline std::string composite(const std::string& procedure, const std::vector<std::string>& modifiers) {
  std::string text = "HC:" + procedure;
  for (const auto& m : modifiers) text += ":" + m;
  return text;
}

}  // namespace detail

// The 835 text of the payments, one transaction each, in one interchange.
inline std::string x12Text(const std::vector<Pay>& payments) {
  using detail::compact;
  std::string out = "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *260101*1200*^*00501*000000001*0*T*:~\n";
  out += "GS*HP*SENDER*RECEIVER*20260101*1200*1*X*005010X221A1~\n";
  int st = 0;
  for (const Pay& p : payments) {
    std::vector<std::string> seg;
    const std::string control = "000" + std::to_string(++st);
    seg.push_back("ST*835*" + control);
    Cents net = 0;
    for (const auto& c : p.claims) net += c.paid;
    for (const auto& a : p.plbs) net -= a.amount;
    const Cents amount = p.amount ? *p.amount : (p.creditDebit == "D" ? -net : net);
    seg.push_back("BPR*I*" + centsToDecimal(amount) + "*" + p.creditDebit + "*CHK************" + compact(p.paymentDate));
    if (!p.traceNumber.empty()) seg.push_back("TRN*1*" + p.traceNumber + "*1999999999");
    if (!p.productionDate.empty()) seg.push_back("DTM*405*" + compact(p.productionDate));
    if (!p.payer.name.empty() || !p.payer.id.empty()) seg.push_back("N1*PR*" + p.payer.name + "*XV*" + p.payer.id);
    seg.push_back("N1*PE*DEMO PRACTICE*XX*1999999984");
    if (!p.claims.empty()) seg.push_back("LX*1");
    for (const Clp& c : p.claims) {
      seg.push_back("CLP*" + c.pcn + "*" + c.status + "*" + centsToDecimal(c.charge) + "*" + centsToDecimal(c.paid) +
                    "**" + c.filingIndicator + "*" + c.payerClaimControl + "*11*1");
      if (!c.patient.last.empty() || !c.patient.first.empty())
        seg.push_back("NM1*QC*1*" + c.patient.last + "*" + c.patient.first + "****MI*M1");
      if (!c.renderingNpi.empty()) seg.push_back("NM1*82*1*CLINICIAN*DEMO****XX*" + c.renderingNpi);
      if (c.crossoverPayer) seg.push_back("NM1*TT*2*" + *c.crossoverPayer);
      if (!c.remarks.empty()) {
        std::string moa = "MOA**";
        for (const auto& r : c.remarks) moa += "*" + r;
        seg.push_back(moa);
      }
      if (!c.statementFrom.empty()) seg.push_back("DTM*232*" + compact(c.statementFrom));
      if (!c.receivedDate.empty()) seg.push_back("DTM*050*" + compact(c.receivedDate));
      if (c.interestAmount) seg.push_back("AMT*I*" + centsToDecimal(*c.interestAmount));
      for (const Cas& a : c.adjustments) seg.push_back("CAS*" + a.group + "*" + a.carc + "*" + centsToDecimal(a.amount));
      for (const Svc& l : c.serviceLines) {
        std::string svc = "SVC*" + detail::composite(l.procedure, l.modifiers) + "*" + centsToDecimal(l.charge) + "*" +
                          centsToDecimal(l.paid) + "**1";
        if (!l.originalProcedure.empty()) svc += "*" + detail::composite(l.originalProcedure, l.originalModifiers);
        seg.push_back(svc);
        if (!l.serviceDate.empty()) seg.push_back("DTM*472*" + compact(l.serviceDate));
        for (const Cas& a : l.adjustments) seg.push_back("CAS*" + a.group + "*" + a.carc + "*" + centsToDecimal(a.amount));
        if (!l.controlNumber.empty()) seg.push_back("REF*6R*" + l.controlNumber);
        if (l.allowed) seg.push_back("AMT*B6*" + centsToDecimal(*l.allowed));
        for (const auto& r : l.remarks) seg.push_back("LQ*HE*" + r);
      }
    }
    for (const PlbAdj& a : p.plbs) {
      const std::string id = a.reference.empty() ? a.reason : a.reason + ":" + a.reference;
      seg.push_back("PLB*1999999984*20261231*" + id + "*" + centsToDecimal(a.amount));
    }
    seg.push_back("SE*" + std::to_string(seg.size() + 1) + "*" + control);
    for (const auto& s : seg) out += s + "~\n";
  }
  out += "GE*" + std::to_string(st) + "*1~\nIEA*1*000000001~\n";
  return out;
}

// One remittance file to be written out and parsed by `run`.
struct RemitSpec {
  std::string id;
  std::vector<Pay> payments;
};

inline RemitSpec remitFile(const char* id, std::vector<Pay> payments) { return {id, std::move(payments)}; }

inline RemitFile parseSpec(const RemitSpec& spec) {
  return parse835(x12Text(spec.payments), spec.id + ".835", {spec.id, std::nullopt});
}

inline SubmittedLine subLine(const char* procedure, Cents charge, const char* date = "", const char* control = "",
                             std::vector<std::string> modifiers = {}) {
  SubmittedLine l;
  l.procedure = procedure;
  l.charge = charge;
  l.serviceDate = date;
  l.controlNumber = control;
  l.modifiers = std::move(modifiers);
  return l;
}

inline SubmittedClaim subClaim(const char* pcn, Cents charge, const char* date, std::vector<SubmittedLine> lines = {}) {
  SubmittedClaim c;
  c.pcn = pcn;
  c.charge = charge;
  c.serviceDate = date;
  c.lines = std::move(lines);
  return c;
}

inline SubmissionFile submissionFile(const char* id, std::vector<SubmittedClaim> claims) {
  SubmissionFile f;
  f.id = id;
  f.name = std::string(id) + ".837";
  f.kind = "837P";
  f.claims = std::move(claims);
  for (std::size_t c = 0; c < f.claims.size(); ++c) f.claims[c].id = f.id + ":c" + std::to_string(c);
  return f;
}

// A list of texts of the result as strings, to compare with expected lists.
template <class Texts>
std::vector<std::string> strings(const Texts& texts) {
  return {texts.begin(), texts.end()};
}

// An analysis together with the files it points into (moving it keeps them in place).
struct Ran : Analysis {
  std::vector<RemitFile> remits;
  std::vector<SubmissionFile> submissions;
};

inline Ran run(const std::vector<RemitSpec>& remits, std::vector<SubmissionFile> submissions = {},
               AnalysisOptions options = {}) {
  Ran ran;
  for (const auto& spec : remits) ran.remits.push_back(parseSpec(spec));
  ran.submissions = std::move(submissions);
  std::vector<const RemitFile*> r;
  for (const auto& f : ran.remits) r.push_back(&f);
  std::vector<const SubmissionFile*> s;
  for (const auto& f : ran.submissions) s.push_back(&f);
  if (!options.today) options.today = "2026-03-01";
  static_cast<Analysis&>(ran) = analyze(r, s, options);
  return ran;
}

}  // namespace qv::test

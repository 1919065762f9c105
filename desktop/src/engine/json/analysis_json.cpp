#include "analysis_json.h"

#include <array>

#include "../../analysis/helpers.h"
#include "../abi/abi.h"
#include "ingest_json.h"
#include "remit_json.h"

namespace qv {

using abi::ArgumentError;

namespace {

void writeOptionalCents(JsonWriter& w, std::string_view key, const std::optional<Cents>& cents) {
  w.nullableField(key, cents);
}

template <class Texts>
void writeTexts(JsonWriter& w, std::string_view key, const Texts& texts) {
  w.key(key).beginArray();
  for (const std::string_view text : texts) w.value(text);
  w.endArray();
}

}  // namespace

void writeJson(JsonWriter& w, const AnalysisLine& l) {
  const AnalysisClaim& claim = *l.claim;
  w.beginObject()
      .field("id", l.id())
      .field("paymentId", claim.paymentId())
      .field("claimId", claim.id)
      .field("payer", claim.payer)
      .field("pcn", claim.pcn)
      .field("claimStatus", claim.status)
      .field("patientKey", claim.patientKey)
      .field("procedure", l.procedure());
  writeTexts(w, "modifiers", l.modifiers());
  w.field("originalProcedure", l.originalProcedure())
      .field("serviceDate", l.serviceDate())
      .field("charge", l.charge())
      .field("paid", l.paid())
      .field("allowed", l.allowed)
      .field("patientResp", l.patientResp())
      .key("adjustments")
      .beginArray();
  for (const CasAdjustment& a : l.adjustments()) writeJson(w, a);
  w.endArray();
  writeTexts(w, "remarks", l.remarks());
  w.field("cls", lineClassName(l.cls))
      .field("reason", l.reason)
      .field("submittedProcedure", l.submittedProcedure)
      .endObject();
}

void writeItemFields(JsonWriter& w, const RecoveryItem& i, const ShownItem* shown) {
  w.field("id", i.id).field("type", itemTypeName(i.type)).field("payer", i.payer);
  if (shown) w.field("pcn", shown->pcn);
  else w.field("pcn", i.pcn).field("patientKey", i.patientKey);
  w.field("procedure", i.procedure).field("serviceDate", i.serviceDate).field("billed", i.billed).field("paid", i.paid);
  writeOptionalCents(w, "allowed", i.allowed);
  writeOptionalCents(w, "expected", i.expected);
  w.field("recoverable", i.recoverable)
      .field("appealability", i.appealability)
      .field("deadline", i.deadline)
      .nullableField("daysLeft", i.daysLeft.get())
      .field("expired", i.expired)
      .field("urgency", i.urgency)
      .field("score", i.score);
  writeTexts(w, "codes", i.codes);
  w.field("reason", shown ? shown->reason : i.reason)
      .optionalField("claimId", i.claimId.get())
      .optionalField("lineId", i.lineId().get())
      .optionalField("paymentId", i.paymentId.get());
  // Provider-level items have no submitted claim; every other item names it or null.
  if (i.type != RecoveryItemType::Plb) w.nullableField("submittedId", i.submittedId.get());
  w.field("ruleLabel", i.ruleLabel).field("evidenceTier", evidenceTierName(i.evidenceTier));
}

void writeJson(JsonWriter& w, const RecoveryItem& i) {
  w.beginObject();
  writeItemFields(w, i);
  w.endObject();
}

namespace {

void writeBaseline(JsonWriter& w, const Baseline& b) {
  w.beginObject()
      .field("key", b.key)
      .field("payer", b.payer)
      .field("procedure", b.procedure)
      .field("modifiers", b.modifiers)
      .field("n", b.n)
      .nullableField("mode", b.mode)
      .field("median", b.median)
      .field("baseline", b.baseline)
      .field("method", b.method)
      .endObject();
}

void writePayer(JsonWriter& w, const PayerRollup& p) {
  w.beginObject()
      .field("payer", p.payer)
      .field("payments", p.payments)
      .field("claims", p.claims)
      .field("billed", p.billed)
      .field("paid", p.paid)
      .field("plb", p.plb)
      .field("deposits", p.deposits)
      .field("patientResp", p.patientResp)
      .field("co45", p.co45)
      .field("recoverable", p.recoverable)
      .endObject();
}

void writePattern(JsonWriter& w, const SystemicPattern& p) {
  w.beginObject()
      .field("id", p.id)
      .field("payer", p.payer)
      .field("code", p.code)
      .field("carcTitle", p.carcTitle)
      .optionalField("rarc", p.rarc)
      .field("dimension", p.dimension)
      .field("dimensionValue", p.dimensionValue)
      .field("count", p.count)
      .field("totalImpact", p.totalImpact)
      .stringArray("claimIds", p.claimIds)
      .field("filterQuery", p.filterQuery)
      .field("hint", p.hint)
      .endObject();
}

void writeCandidate(JsonWriter& w, const PromptPayCandidate& c) { writeJson(w, c); }

void writeSummary(JsonWriter& w, const AnalysisSummary& s) {
  w.beginObject()
      .field("files", s.files)
      .field("payments", s.payments)
      .field("claims", s.claims)
      .field("serviceLines", s.serviceLines)
      .field("billed", s.billed)
      .field("paid", s.paid)
      .field("plb", s.plb)
      .field("deposits", s.deposits)
      .field("patientResp", s.patientResp)
      .field("co45", s.co45)
      .field("recoverable", s.recoverable)
      .field("expiredAmount", s.expiredAmount)
      .field("suspectedUnderpaid", s.suspectedUnderpaid)
      .field("ghostCount", s.ghostCount)
      .field("ghostAmount", s.ghostAmount)
      .field("frontEndRejects", s.frontEndRejects)
      .field("unbalancedPayments", s.unbalancedPayments)
      .field("issues", s.issues)
      .key("byClass")
      .beginObject();
  for (std::size_t c = 0; c < kLineClassCount; ++c) w.field(lineClassLabels[c].value, s.byClass[c]);
  w.endObject().endObject();
}

template <class List, class Write>
void writeList(JsonWriter& w, std::string_view key, const List& list, Write write) {
  w.key(key).beginArray();
  for (const auto& item : list) write(w, item);
  w.endArray();
}

// The members the whole analysis and its overview share, in the same order.
void writeFindings(JsonWriter& w, const Analysis& a) {
  writeList(w, "payers", a.payers, writePayer);
  writeList(w, "systemicPatterns", a.systemicPatterns, writePattern);
  writeList(w, "promptPayCandidates", a.promptPayCandidates, writeCandidate);
  writeList(w, "claimCopies", a.claimCopies, [](JsonWriter& o, const ClaimCopies& c) {
    o.beginObject()
        .stringArray("files", c.files)
        .field("claims", c.claims)
        .field("replaced", c.replaced)
        .field("voided", c.voided)
        .endObject();
  });
  w.field("submittedClaims", a.submittedClaims);
  w.field("unmatchedRemitClaims", a.unmatchedRemitClaims).key("matchSummary").beginObject();
  w.field("lowConfidence", a.matchSummary.lowConfidence)
      .field("multipleCandidates", a.matchSummary.multipleCandidates)
      .field("duplicateRemitPayments", a.matchSummary.duplicateRemitPayments)
      .field("mpfsSkippedNon2026", a.matchSummary.mpfsSkippedNon2026)
      .endObject()
      .key("summary");
  writeSummary(w, a.summary);
}

}  // namespace

void writeJson(JsonWriter& w, const Analysis& a) {
  // Room for the whole text at once (a line takes about 700 bytes, an item 600):
  // growing a text of this size step by step copies it again and again.
  w.reserve(w.str().size() + 4096 + a.lines.size() * 700 + a.items.size() * 600);
  w.beginObject();
  writeList(w, "lines", a.lines, [](JsonWriter& o, const AnalysisLine& l) { writeJson(o, l); });
  writeList(w, "baselines", a.baselines, writeBaseline);
  writeList(w, "items", a.items, [](JsonWriter& o, const RecoveryItem& i) { writeJson(o, i); });
  writeFindings(w, a);
  w.endObject();
}

void writeOverview(JsonWriter& w, const Analysis& a, std::uint32_t handle,
                   const std::vector<const RemitFile*>& remits) {
  w.beginObject().field("handle", handle);
  writeList(w, "baselines", a.baselines, writeBaseline);
  writeFindings(w, a);
  std::int64_t paymentIssues = 0;
  for (const RemitFile* file : remits)
    for (const Payment& payment : file->payments) paymentIssues += static_cast<std::int64_t>(payment.issues.size());
  w.field("paymentIssues", paymentIssues)
      .field("lineCount", static_cast<std::int64_t>(a.lines.size()))
      .field("itemCount", static_cast<std::int64_t>(a.items.size()));
  // Every item type in label order, also those without items.
  std::array<std::int64_t, kItemTypeCount> counts{};
  std::array<Cents, kItemTypeCount> recoverable{};
  for (const RecoveryItem& item : a.items) {
    const auto t = static_cast<std::size_t>(item.type);
    ++counts[t];
    recoverable[t] += item.recoverable;
  }
  w.key("itemsByType").beginArray();
  for (std::size_t t = 0; t < kItemTypeCount; ++t)
    w.beginObject()
        .field("type", itemTypeLabels[t].value)
        .field("count", counts[t])
        .field("recoverable", recoverable[t])
        .endObject();
  w.endArray().endObject();
}

void writeJson(JsonWriter& w, const FeeScheduleRow& r) {
  w.beginObject()
      .field("id", r.id)
      .field("payerPattern", r.payerPattern)
      .field("procedure", r.procedure)
      .optionalField("modifier", r.modifier)
      .field("allowedCents", r.allowedCents)
      .optionalField("note", r.note)
      .endObject();
}

void writeJson(JsonWriter& w, const FeeScheduleImport& read) {
  w.beginObject().key("rows").beginArray();
  for (const auto& row : read.rows) writeJson(w, row);
  w.endArray()
      .field("columnsFound", read.columnsFound)
      .key("columns")
      .beginObject()
      .field("procedure", read.columns.procedure)
      .field("allowed", read.columns.allowed)
      .field("payer", read.columns.payer)
      .field("modifier", read.columns.modifier)
      .field("note", read.columns.note)
      .key("modifiers")
      .beginArray();
  for (const std::string& m : read.columns.modifiers) w.value(m);
  w.endArray().endObject().key("skipped");
  writeJson(w, read.skipped);
  w.key("payerLines");
  writeJson(w, read.payerLines);
  w.field("everyPayer", read.everyPayer).key("notText");
  writeJson(w, read.notText);
  w.key("leftOut");
  writeJson(w, read.leftOut);
  w.key("repeated").beginObject().field("count", read.repeated.count).key("rows").beginArray();
  for (const RepeatedRate& r : read.repeated.named)
    w.beginObject().field("row", r.row).field("earlier", r.earlier).endObject();
  w.endArray().endObject().endObject();
}

void writeJson(JsonWriter& w, const MpfsSettings& s) {
  w.beginObject()
      .field("enabled", s.enabled)
      .field("qpp", s.qpp)
      .field("localityLabel", s.localityLabel)
      .field("workGpci", s.workGpci)
      .field("peGpci", s.peGpci)
      .field("mpGpci", s.mpGpci)
      .field("nonFacility", s.nonFacility)
      .endObject();
}

void writeAnalysisTables(JsonWriter& w) {
  const auto labels = [&](std::string_view key, const auto& table) {
    w.key(key).beginArray();
    for (const auto& row : table) w.beginObject().field("value", row.value).field("label", row.label).endObject();
    w.endArray();
  };
  w.beginObject();
  labels("lineClassLabels", lineClassLabels);
  labels("itemTypeLabels", itemTypeLabels);
  labels("evidenceTierLabels", evidenceTierLabels);
  w.key("mpfsConversionFactors")
      .beginObject()
      .field("nonQpp", mpfsConversionFactors.nonQpp)
      .field("qpp", mpfsConversionFactors.qpp)
      .endObject();
  w.key("mpfsScheduleInfo")
      .beginObject()
      .field("version", mpfsScheduleInfo.version)
      .field("effectiveFrom", mpfsScheduleInfo.effectiveFrom)
      .field("effectiveTo", mpfsScheduleInfo.effectiveTo)
      .field("source", mpfsScheduleInfo.source)
      .field("sourceUrl", mpfsScheduleInfo.sourceUrl)
      .field("coverageNote", mpfsScheduleInfo.coverageNote)
      .endObject();
  w.key("mpfsLocalities").beginArray();
  for (const auto& l : mpfsLocalities)
    w.beginObject()
        .field("label", l.label)
        .field("workGpci", l.workGpci)
        .field("peGpci", l.peGpci)
        .field("mpGpci", l.mpGpci)
        .endObject();
  w.endArray().key("mpfsRvus").beginArray();
  for (const auto& r : mpfsRvus)
    w.beginObject()
        .field("code", r.code)
        .field("work", r.work)
        .field("peNonFac", r.peNonFac)
        .field("peFac", r.peFac)
        .field("mp", r.mp)
        .field("service", r.service)
        .endObject();
  w.endArray().key("defaultMpfsSettings");
  writeJson(w, defaultMpfsSettings);
  w.endObject();
}

// ---- reading ------------------------------------------------------------------

namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

[[noreturn]] void wrongKind(const std::string& where, const char* what) {
  throw ArgumentError(where + " must be " + what);
}

std::string text(const nlohmann::json& object, const char* name, const std::string& where, std::string fallback = {}) {
  const auto* v = member(object, name);
  if (!v) return fallback;
  if (!v->is_string()) wrongKind(where + "." + name, "a string");
  return v->get<std::string>();
}

std::optional<std::string> optionalText(const nlohmann::json& object, const char* name, const std::string& where) {
  if (!member(object, name)) return std::nullopt;
  return text(object, name, where);
}

// A whole number (also when written as 30.0); anything else is refused.
std::int64_t wholeNumber(const nlohmann::json& object, const char* name, const std::string& where,
                         std::int64_t fallback) {
  const auto* v = member(object, name);
  if (!v) return fallback;
  if (const auto n = abi::wholeNumberOf(*v)) return *n;
  wrongKind(where + "." + name, "a whole number");
}

int days(const nlohmann::json& object, const char* name, const std::string& where, int fallback) {
  const std::int64_t n = wholeNumber(object, name, where, fallback);
  if (n < -1000000 || n > 1000000) wrongKind(where + "." + name, "a number of days between -1000000 and 1000000");
  return static_cast<int>(n);
}

double number(const nlohmann::json& object, const char* name, const std::string& where, double fallback) {
  const auto* v = member(object, name);
  if (!v) return fallback;
  if (!v->is_number()) wrongKind(where + "." + name, "a number");
  return v->get<double>();
}

bool flag(const nlohmann::json& object, const char* name, const std::string& where, bool fallback) {
  const auto* v = member(object, name);
  if (!v) return fallback;
  if (!v->is_boolean()) wrongKind(where + "." + name, "true or false");
  return v->get<bool>();
}

const nlohmann::json& list(const nlohmann::json& object, const char* name, const std::string& where) {
  static const nlohmann::json kEmpty = nlohmann::json::array();
  const auto* v = member(object, name);
  if (!v) return kEmpty;
  if (!v->is_array()) wrongKind(where + "." + name, "a list");
  return *v;
}

void requireObject(const nlohmann::json& v, const std::string& where) {
  if (!v.is_object()) wrongKind(where, "an object");
}

}  // namespace

FeeScheduleRow readFeeScheduleRow(const nlohmann::json& row) {
  const std::string where = "feeSchedule row";
  requireObject(row, where);
  FeeScheduleRow r;
  r.id = text(row, "id", where);
  r.payerPattern = text(row, "payerPattern", where, "*");
  r.procedure = text(row, "procedure", where);
  r.modifier = optionalText(row, "modifier", where);
  r.allowedCents = wholeNumber(row, "allowedCents", where, 0);
  r.note = optionalText(row, "note", where);
  return r;
}

MpfsSettings readMpfsSettings(const nlohmann::json& settings) {
  const std::string where = "mpfs";
  requireObject(settings, where);
  MpfsSettings s = defaultMpfsSettings;
  s.enabled = flag(settings, "enabled", where, s.enabled);
  s.qpp = flag(settings, "qpp", where, s.qpp);
  s.localityLabel = text(settings, "localityLabel", where, s.localityLabel);
  s.workGpci = number(settings, "workGpci", where, s.workGpci);
  s.peGpci = number(settings, "peGpci", where, s.peGpci);
  s.mpGpci = number(settings, "mpGpci", where, s.mpGpci);
  s.nonFacility = flag(settings, "nonFacility", where, s.nonFacility);
  return s;
}

AnalysisOptions readAnalysisOptions(const nlohmann::json& options) {
  AnalysisOptions o;
  if (options.is_null()) return o;
  const std::string where = "options";
  requireObject(options, where);
  if (const auto today = optionalText(options, "today", where)) {
    if (!isIsoDate(*today)) wrongKind("options.today", "a date (YYYY-MM-DD)");
    o.today = *today;
  }
  o.ghostDays = days(options, "ghostDays", where, o.ghostDays);
  o.minSamples = days(options, "minSamples", where, o.minSamples);
  o.lookbackDays = days(options, "lookbackDays", where, o.lookbackDays);
  // The workspace's own payer rules arrive as data; the engine places them
  // before the default rules and matches their patterns as literal text.
  std::vector<CustomPayerRule> custom;
  for (const auto& rule : list(options, "customRules", where)) {
    const std::string at = "customRules item";
    requireObject(rule, at);
    custom.push_back({text(rule, "pattern", at), days(rule, "appealDays", at, 180), days(rule, "timelyFilingDays", at, 90)});
  }
  o.rules = effectiveDeadlineRules(custom);
  for (const auto& row : list(options, "feeSchedule", where)) o.feeSchedule.push_back(readFeeScheduleRow(row));
  if (const auto* mpfs = member(options, "mpfs")) o.mpfs = readMpfsSettings(*mpfs);
  return o;
}

void writeJson(JsonWriter& w, const PromptPayCandidate& c, std::optional<std::string_view> shownPcn) {
  w.beginObject()
      .field("claimId", c.claimId)
      .field("paymentId", c.paymentId)
      .field("payer", c.payer)
      .field("pcn", shownPcn.value_or(c.pcn))
      .field("receivedDate", c.receivedDate)
      .field("paymentDate", c.paymentDate)
      .field("daysElapsed", c.daysElapsed)
      .field("paid", c.paid)
      .endObject();
}

}  // namespace qv

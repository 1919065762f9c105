#include "csv_import.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "dates.h"
#include "code_cells.h"
#include "header_columns.h"
#include "header_search.h"
#include "not_data_rows.h"
#include "js_compat.h"
#include "money.h"

namespace qv {

const std::array<CsvField, kCsvFieldCount> csvFields = {{
    {"pcn", "Claim # / Patient Control #", false},
    {"patientName", "Patient name (full)", false},
    {"patientLast", "Patient last name", false},
    {"patientFirst", "Patient first name", false},
    {"memberId", "Member / Insured ID", false},
    {"payer", "Payer / Insurance", false},
    {"dos", "Date of service", true},
    {"cpt", "CPT / HCPCS", true},
    {"modifiers", "Modifier(s)", false},
    {"modifier2", "Modifier 2", false},
    {"modifier3", "Modifier 3", false},
    {"modifier4", "Modifier 4", false},
    {"charge", "Billed / charge amount", true},
    {"units", "Units", false},
    {"submitted", "Submitted / billed date", false},
    {"rowType", "Row type (charge, payment, adjustment)", false},
}};

const std::array<const char*, 6> pmSystems = {"Auto-detect", "SimplePractice", "Tebra / Kareo",
                                              "Office Ally",  "TherapyNotes",   "Generic"};

namespace {

struct Synonyms {
  const char* field;
  std::vector<const char*> words;
  // Matched in the exact stage only: a contains stage would take columns that
  // name something else ("type" is in "Visit Type" and "Claim Type").
  bool exactOnly = false;
};

using SynonymList = std::vector<Synonyms>;

const SynonymList& genericSynonyms() {
  static const SynonymList list = {
      {"pcn", {"claim id", "claim #", "claim number", "claim no", "patient control number", "pcn", "clm01",
               "encounter id", "encounter #", "visit id", "invoice #", "invoice number", "claim"}},
      {"patientName", {"patient", "patient name", "client", "client name", "name"}},
      {"patientLast", {"patient last name", "last name", "client last name", "patient last"}},
      {"patientFirst", {"patient first name", "first name", "client first name", "patient first"}},
      {"memberId", {"member id", "insured id", "subscriber id", "policy number", "policy #", "insurance id",
                    "member #"}},
      {"payer", {"payer", "payer name", "insurance", "insurance name", "primary insurance", "carrier",
                 "insurance company", "plan"}},
      {"dos", {"date of service", "dos", "service date", "from date", "appointment date", "session date",
               "dos from", "visit date", "date"}},
      {"cpt", {"cpt", "cpt code", "procedure", "procedure code", "service code", "hcpcs", "code", "billing code"}},
      {"modifiers", {"modifier", "modifiers", "mod", "mod 1", "modifier 1", "mods"}},
      {"modifier2", {"mod 2", "modifier 2", "mod2", "modifier2", "mod #2", "modifier #2"}},
      {"modifier3", {"mod 3", "modifier 3", "mod3", "modifier3", "mod #3", "modifier #3"}},
      {"modifier4", {"mod 4", "modifier 4", "mod4", "modifier4", "mod #4", "modifier #4"}},
      {"charge", {"charge", "charges", "billed", "billed amount", "amount billed", "charge amount", "fee",
                  "total charge", "amount"}},
      {"units", {"units", "unit", "qty", "quantity", "days/units"}},
      {"submitted", {"submitted date", "date submitted", "billed date", "date billed", "claim date", "sent date",
                     "submission date", "created date"}},
      {"rowType",
       {"type", "transaction type", "trans type", "entry type", "line type", "posting type", "item type"},
       true},
  };
  return list;
}

// Preset synonyms of the named practice-management systems; nullptr for the others.
const SynonymList* presetSynonyms(std::string_view system) {
  static const SynonymList simplePractice = {
      {"pcn", {"claim number", "claim #", "invoice #", "claim id"}},
      {"patientName", {"client name", "client"}},
      {"payer", {"payer", "insurance payer", "insurance"}},
      {"dos", {"date of service", "appointment date", "session date"}},
      {"cpt", {"billing code", "service code", "cpt", "cpt code"}},
      {"charge", {"billed amount", "charge", "fee", "amount"}},
      {"submitted", {"date submitted", "submitted date", "date billed"}},
      {"memberId", {"member id", "insurance id", "policy number"}},
  };
  static const SynonymList tebra = {
      {"pcn", {"encounter id", "claim id", "claim #", "patient control number"}},
      {"patientName", {"patient full name", "patient name", "patient"}},
      {"payer", {"primary insurance", "insurance company", "payer name"}},
      {"dos", {"service from date", "dos from", "from date", "date of service"}},
      {"cpt", {"procedure code", "cpt code", "cpt"}},
      {"charge", {"total charge", "charge amount", "billed"}},
      {"submitted", {"claim created date", "billed date", "date billed", "created date"}},
  };
  static const SynonymList officeAlly = {
      {"pcn", {"claim #", "claim number", "patient control number", "pcn"}},
      {"patientLast", {"patient last name", "last name"}},
      {"patientFirst", {"patient first name", "first name"}},
      {"payer", {"payer name", "insurance name", "payer"}},
      {"dos", {"from dos", "dos", "service date", "date of service"}},
      {"cpt", {"cpt/hcpcs", "cpt", "hcpcs", "procedure"}},
      {"modifiers", {"mod 1", "modifier 1", "modifiers", "modifier"}},
      {"charge", {"charges", "billed amount", "charge"}},
      {"submitted", {"date sent", "sent date", "submission date"}},
  };
  static const SynonymList therapyNotes = {
      {"pcn", {"claim id", "claim #", "claim"}},
      {"patientName", {"client", "client name", "patient"}},
      {"payer", {"insurer", "insurance", "payer"}},
      {"dos", {"date of service", "dos", "date"}},
      {"cpt", {"service code", "cpt", "billing code"}},
      {"charge", {"charge", "billed", "amount"}},
      {"submitted", {"submitted", "date submitted", "submitted date"}},
  };
  if (system == "SimplePractice") return &simplePractice;
  if (system == "Tebra / Kareo") return &tebra;
  if (system == "Office Ally") return &officeAlly;
  if (system == "TherapyNotes") return &therapyNotes;
  return nullptr;
}

// Words that make a header matched inside a longer one step aside for another
// candidate of the field (in the contains stage): the header also names
// something else ("Post Date" beside "Svc Date", "Provider Name" beside "Pt
// Name", "Payer ID" beside "Payer Name").
const std::initializer_list<std::string_view> kNotThePatient = {
    "provider", "rendering", "referring", "ordering", "supervising", "attending", "doctor", "physician",
    "clinician", "therapist", "facility", "location", "practice", "insured", "subscriber", "guarantor",
    "responsible", "payer", "insurance", "employer", "user", "staff", "billing", "plan", "carrier", "company",
    "balance", "paid", "due", "amount", "responsibility", "portion", "copay", "id", "dob", "birth", "phone",
    "address", "email", "sex", "gender", "age", "type", "status"};

std::initializer_list<std::string_view> stepAsideWords(std::string_view field) {
  static const std::initializer_list<std::string_view> pcn = {"status", "date", "amount", "balance", "type",
                                                               "total", "paid", "payment", "charge", "count"};
  static const std::initializer_list<std::string_view> payer = {"id", "number", "#", "code", "type", "phone",
                                                                 "address", "class", "control", "icn"};
  static const std::initializer_list<std::string_view> dos = {
      "post", "posted", "posting", "entry", "entered", "birth", "birthdate", "dob", "created", "submitted",
      "sent", "billed", "paid", "payment", "deposit", "due", "statement", "check", "closed", "printed", "run",
      "report", "adjudicated", "received", "modified", "updated", "transfer", "to", "thru", "through", "end"};
  static const std::initializer_list<std::string_view> cpt = {"description", "desc", "modifier", "mod", "category",
                                                               "type", "icd", "diagnosis", "dx", "revenue", "rev",
                                                               "ndc", "name", "group"};
  static const std::initializer_list<std::string_view> modifiers = {"date", "modified", "description", "desc"};
  static const std::initializer_list<std::string_view> charge = {
      "paid", "payment", "allowed", "adjustment", "adj", "balance", "due", "copay", "expected", "outstanding",
      "received", "schedule", "write", "writeoff"};
  if (field == "pcn") return pcn;
  if (field == "patientName" || field == "patientLast" || field == "patientFirst") return kNotThePatient;
  if (field == "payer") return payer;
  if (field == "dos") return dos;
  if (field == "cpt") return cpt;
  if (field == "modifiers") return modifiers;
  if (field == "charge") return charge;
  return {};
}

const Synonyms* synonymsFor(const SynonymList& list, std::string_view field) {
  for (const auto& s : list)
    if (field == s.field) return &s;
  return nullptr;
}

// Whether the normalised header holds one of the field's synonyms.
bool containsSynonym(const Synonyms& synonyms, const std::string& header) {
  for (const char* word : synonyms.words)
    if (header.find(normalizeHeader(word)) != std::string::npos) return true;
  return false;
}

bool namesSomethingElse(std::string_view field, const std::vector<std::string>& words) {
  return holdsAnyPhrase(words, stepAsideWords(field));
}

// Whether another field still unmapped would take the header in its contains
// stage without it naming something else for that field.
bool plainCandidateElsewhere(const SynonymList& list, const CsvColumnMapping& mapping, std::size_t field,
                             const std::string& header, const std::vector<std::string>& words) {
  for (std::size_t g = 0; g < kCsvFieldCount; ++g) {
    if (g == field || mapping.columns[g]) continue;
    const Synonyms* synonyms = synonymsFor(list, csvFields[g].key);
    if (synonyms && !synonyms->exactOnly && containsSynonym(*synonyms, header) &&
        !namesSomethingElse(csvFields[g].key, words))
      return true;
  }
  return false;
}

// One pass over a synonym list: the exact stage for every field, then the
// contains stage. In the contains stage a header that also names something
// else steps aside while another candidate of the field is left ("date" is in
// "Birth Date" and "Post Date" too).
void mapPass(const SynonymList& list, const std::vector<std::string>& headers, std::vector<bool>& taken,
             CsvColumnMapping& mapping) {
  static const std::size_t kPatientName = *csvFieldIndex("patientName"), kPatientLast = *csvFieldIndex("patientLast");
  std::vector<std::vector<std::string>> words;
  words.reserve(headers.size());
  for (const auto& header : headers) words.push_back(headerWords(header));
  for (const bool exact : {true, false}) {
    for (std::size_t f = 0; f < kCsvFieldCount; ++f) {
      if (mapping.columns[f]) continue;
      const Synonyms* synonyms = synonymsFor(list, csvFields[f].key);
      if (!synonyms || (!exact && synonyms->exactOnly)) continue;
      const auto matches = [&](std::size_t col, std::string_view w) {
        return exact ? headers[col] == w : headers[col].find(w) != std::string::npos;
      };
      std::vector<bool> candidate(headers.size(), false);
      if (!exact) {
        // The candidates that name nothing else, when there are any. One that
        // names something else and is a plain candidate of another field still
        // unmapped ("Primary Payer Name" for the patient) is left to that field.
        std::vector<bool> all(headers.size(), false);
        bool anyKept = false;
        // The patient's name mapped already (in full, or its last name): a
        // header that names something else is no other part of it.
        const std::string_view key = csvFields[f].key;
        const bool patientNamed = (key == "patientName" || key == "patientLast" || key == "patientFirst") &&
                                  (mapping.columns[kPatientName] || mapping.columns[kPatientLast]);
        for (std::size_t col = 0; col < headers.size(); ++col) {
          if (taken[col] || !containsSynonym(*synonyms, headers[col])) continue;
          candidate[col] = !namesSomethingElse(key, words[col]);
          all[col] = candidate[col] ||
                     (!patientNamed && !plainCandidateElsewhere(genericSynonyms(), mapping, f, headers[col], words[col]));
          anyKept = anyKept || candidate[col];
        }
        if (!anyKept) candidate = std::move(all);
      } else {
        for (std::size_t col = 0; col < headers.size(); ++col) candidate[col] = !taken[col];
      }
      for (const char* word : synonyms->words) {
        const std::string w = normalizeHeader(word);
        for (std::size_t col = 0; col < headers.size(); ++col) {
          if (candidate[col] && matches(col, w)) {
            mapping.columns[f] = col;
            taken[col] = true;
            break;
          }
        }
        if (mapping.columns[f]) break;
      }
    }
  }
}

// Splits on runs of white space and of the given ASCII separators; empty parts dropped.
std::vector<std::string> splitWords(std::string_view text, std::string_view separators) {
  std::vector<std::string> out;
  std::string current;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = decodeUtf8(text, pos);
    const bool sep = isJsWhitespace(cp) || (cp < 0x80 && separators.find(static_cast<char>(cp)) != std::string_view::npos);
    if (sep) {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current.append(text.substr(start, pos - start));
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

std::uint64_t nextRandom() {
  // Ids only need to differ: a mixed counter over the clock is enough.
  static std::atomic<std::uint64_t> state{static_cast<std::uint64_t>(currentTimeMillis()) * 0x9E3779B97F4A7C15ull};
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string randomBase36(std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  std::uint64_t r = nextRandom();
  for (std::size_t i = 0; i < length; ++i) {
    out.push_back(kDigits[r % 36]);
    r /= 36;
  }
  return out;
}

std::string cellAt(const CsvRow& row, const CsvColumnMapping& mapping, std::size_t field) {
  const auto col = mapping.columns[field];
  if (!col || *col >= row.size()) return {};
  return std::string(jsTrim(row[*col]));
}

// A JSON string member that is not blank after trimming, trimmed.
std::optional<std::string> nonBlankString(const nlohmann::ordered_json& object, const char* key, bool trim = true) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const std::string& value = it->get_ref<const std::string&>();
  const std::string_view trimmed = jsTrim(value);
  if (trimmed.empty()) return std::nullopt;
  return trim ? std::string(trimmed) : value;
}

}  // namespace

std::optional<std::size_t> csvFieldIndex(std::string_view key) noexcept {
  for (std::size_t i = 0; i < kCsvFieldCount; ++i)
    if (key == csvFields[i].key) return i;
  return std::nullopt;
}

std::size_t CsvColumnMapping::mappedCount() const noexcept {
  std::size_t n = 0;
  for (const auto& c : columns) n += c.has_value();
  return n;
}

bool CsvColumnMapping::coversRequired() const noexcept {
  for (std::size_t i = 0; i < kCsvFieldCount; ++i)
    if (csvFields[i].required && !columns[i]) return false;
  return true;
}

std::string normalizeHeader(std::string_view header) {
  // Words written together are words ("DateOfService", "Mod1"), and signs such
  // as ® are no part of them, as every header is read.
  const std::string lower = jsToLower(jsTrim(spacedWords(jsTrim(header))));
  // Runs of "_" and "-" become one blank; then runs of white space become one blank.
  std::string dashed;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (lower[i] == '_' || lower[i] == '-') {
      if (i == 0 || (lower[i - 1] != '_' && lower[i - 1] != '-')) dashed.push_back(' ');
    } else {
      dashed.push_back(lower[i]);
    }
  }
  std::string out;
  bool inSpace = false;
  std::size_t pos = 0;
  while (pos < dashed.size()) {
    const std::size_t start = pos;
    const char32_t cp = decodeUtf8(dashed, pos);
    if (isJsWhitespace(cp)) {
      if (!inSpace) out.push_back(' ');
      inSpace = true;
    } else {
      out.append(dashed, start, pos - start);
      inSpace = false;
    }
  }
  return out;
}

CsvColumnMapping autoMapColumns(const CsvRow& header, std::string_view pmSystem) {
  std::vector<std::string> headers;
  headers.reserve(header.size());
  for (const auto& h : header) headers.push_back(normalizeHeader(h));
  std::vector<bool> taken(headers.size(), false);
  CsvColumnMapping mapping;
  if (const SynonymList* preset = presetSynonyms(pmSystem)) mapPass(*preset, headers, taken, mapping);
  mapPass(genericSynonyms(), headers, taken, mapping);
  return mapping;
}

CsvTemplate makeCsvTemplate(std::string_view name, std::string_view pmSystem, const CsvRow& header,
                            const CsvColumnMapping& mapping, std::optional<std::string> id) {
  CsvTemplate t;
  const std::int64_t now = currentTimeMillis();
  t.id = id ? std::move(*id) : "csvtpl-" + std::to_string(now) + "-" + randomBase36(4);
  t.name = std::string(jsTrim(name));
  t.pmSystem = pmSystem.empty() ? std::string("Generic") : std::string(pmSystem);
  for (std::size_t f = 0; f < kCsvFieldCount; ++f) {
    const auto col = mapping.columns[f];
    if (!col || *col >= header.size()) continue;
    const std::string_view text = jsTrim(header[*col]);
    if (!text.empty()) t.headersByField.emplace_back(csvFields[f].key, std::string(text));
  }
  t.createdAt = isoTimestamp(now);
  return t;
}

CsvColumnMapping applyCsvTemplate(const CsvRow& header, const CsvTemplate& tpl) {
  std::vector<std::string> headers;
  headers.reserve(header.size());
  for (const auto& h : header) headers.push_back(normalizeHeader(h));
  std::vector<bool> taken(headers.size(), false);
  CsvColumnMapping mapping;
  for (std::size_t f = 0; f < kCsvFieldCount; ++f) {
    const std::string* wanted = nullptr;
    for (const auto& [key, text] : tpl.headersByField)
      if (key == csvFields[f].key) wanted = &text;  // a repeated key: the last one counts
    if (!wanted || jsTrim(*wanted).empty()) continue;
    const std::string target = normalizeHeader(*wanted);
    for (std::size_t col = 0; col < headers.size(); ++col) {
      if (!taken[col] && headers[col] == target) {
        mapping.columns[f] = col;
        taken[col] = true;
        break;
      }
    }
  }
  return mapping;
}

const CsvTemplate* bestCsvTemplate(const CsvRow& header, const std::vector<CsvTemplate>& templates) {
  const CsvTemplate* best = nullptr;
  std::size_t bestCount = 0;
  for (const auto& t : templates) {
    const CsvColumnMapping m = applyCsvTemplate(header, t);
    if (!m.coversRequired()) continue;
    if (!best || m.mappedCount() > bestCount) {
      best = &t;
      bestCount = m.mappedCount();
    }
  }
  return best;
}

std::vector<CsvTemplate> importCsvTemplates(std::string_view json) {
  std::vector<CsvTemplate> out;
  const std::optional<std::string> wellFormed = jsonWithWellFormedEscapes(json);
  const auto doc = nlohmann::ordered_json::parse(wellFormed ? std::string_view(*wellFormed) : json, nullptr, false);
  if (doc.is_discarded()) return out;
  const nlohmann::ordered_json* list = nullptr;
  if (doc.is_array()) list = &doc;
  else if (doc.is_object() && doc.contains("templates") && doc["templates"].is_array()) list = &doc["templates"];
  if (!list) return out;
  const std::int64_t now = currentTimeMillis();
  for (const auto& element : *list) {
    if (!element.is_object()) continue;
    const auto name = nonBlankString(element, "name");
    const auto headers = element.find("headersByField");
    if (!name || headers == element.end() || !headers->is_object()) continue;
    CsvTemplate t;
    for (const auto& [key, value] : headers->items()) {
      if (!csvFieldIndex(key) || !value.is_string()) continue;
      const std::string_view text = jsTrim(value.get_ref<const std::string&>());
      if (!text.empty()) t.headersByField.emplace_back(key, std::string(text));
    }
    if (t.headersByField.empty()) continue;
    const auto id = nonBlankString(element, "id");
    t.id = id ? *id : "csvtpl-" + std::to_string(now) + "-" + std::to_string(out.size());
    t.name = *name;
    t.pmSystem = nonBlankString(element, "pmSystem").value_or("Generic");
    t.createdAt = nonBlankString(element, "createdAt", false).value_or(isoTimestamp(now));
    out.push_back(std::move(t));
  }
  return out;
}

std::string nextCsvFileId() {
  static std::atomic<int> counter{0};
  return "csv" + std::to_string(++counter);
}

PracticeCsv readPracticeCsv(std::string_view text) {
  static const std::size_t kDos = *csvFieldIndex("dos"), kCpt = *csvFieldIndex("cpt");
  return readTableFromHeader(text, [](const CsvRow& row) {
    const CsvColumnMapping mapping = autoMapColumns(row);
    return mapping.columns[kDos] && mapping.columns[kCpt] && !holdsData(row);
  });
}

namespace {

// The last name and first name of a row: the mapped cells, else the full name
// ("Last, First" or "First Middle Last").
std::pair<std::string, std::string> patientNameOf(std::string last, std::string first, const std::string& fullName) {
  if (!last.empty() || fullName.empty()) return {std::move(last), std::move(first)};
  const std::size_t comma = fullName.find(',');
  if (comma != std::string::npos) {
    const std::string_view rest = std::string_view(fullName).substr(comma + 1);
    return {std::string(jsTrim(std::string_view(fullName).substr(0, comma))),
            std::string(jsTrim(rest.substr(0, rest.find(','))))};
  }
  auto words = splitWords(fullName, "");
  std::string lastWord = words.back();
  words.pop_back();
  std::string firstWords;
  for (std::size_t i = 0; i < words.size(); ++i) firstWords += (i ? " " : "") + words[i];
  return {std::move(lastWord), std::move(firstWords)};
}

// Why a charge cell gives no amount, as the row's issue and its skip reason say it.
struct ChargeFault {
  std::string issue;  // completes "charge "<cell>"", e.g. " is not a number"
  std::string skip;   // completes "row <n> has a charge", e.g. " that is not a number"
};

ChargeFault chargeFault(std::string_view cell) {
  switch (csvMoneyFault(cell)) {
    case MoneyFault::OutOfRange:
      // Written as an amount but beyond what the system holds: told as too large.
      return {" is too large (this application handles amounts up to " + amountRangeText() + ")",
              " that is too large"};
    case MoneyFault::DecimalComma: return {" has a decimal comma", " with a decimal comma"};
    default: return {" is not a number", " that is not a number"};
  }
}

// A YYYY-MM-DD text that names a day of the calendar.
bool isCalendarIso(const std::string& iso) {
  CivilDate date;
  return parseIsoDate(iso, date);
}

// Takes `amount` off the latest line of the claim with the code that charged
// exactly that much, else the latest that charged more; a line brought to 0
// goes. The reversed line's row and whether it went, or nothing when no line
// of the code was charged that much.
struct Reversed {
  std::size_t row;
  bool whole;
};
std::optional<Reversed> reverseCharge(SubmittedClaim& claim, std::vector<std::size_t>& rows, std::string_view code,
                                      Cents amount) {
  std::optional<std::size_t> at;
  for (std::size_t i = claim.lines.size(); i-- > 0 && !at;)
    if (claim.lines[i].procedure == code && claim.lines[i].charge == amount) at = i;
  for (std::size_t i = claim.lines.size(); i-- > 0 && !at;)
    if (claim.lines[i].procedure == code && claim.lines[i].charge > amount) at = i;
  if (!at) return std::nullopt;
  const std::size_t row = rows[*at];
  claim.lines[*at].charge -= amount;
  claim.charge -= amount;
  const bool whole = claim.lines[*at].charge == 0;
  if (whole) {
    claim.lines.erase(claim.lines.begin() + static_cast<std::ptrdiff_t>(*at));
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*at));
    // The claim's date of service is its earliest line's.
    if (!claim.lines.empty()) {
      claim.serviceDate = claim.lines.front().serviceDate;
      for (const auto& line : claim.lines)
        if (line.serviceDate < claim.serviceDate) claim.serviceDate = line.serviceDate;
    }
  }
  return Reversed{row, whole};
}

// A row left out by design: what it is, and why as a skipped row names it.
struct DesignedSkip {
  LeftOutKind kind;
  std::string reason;  // completes "row <n> ...", e.g. "is a payment, not a charge (\"Ins Payment\")"
  std::string word;    // a row of another type: its type as written
};

LeftOutKind leftOutKindOf(RowType type) noexcept {
  switch (type) {
    case RowType::Payment: return LeftOutKind::Payment;
    case RowType::Adjustment: return LeftOutKind::Adjustment;
    case RowType::Credit: return LeftOutKind::Credit;
    case RowType::Refund: return LeftOutKind::Refund;
    case RowType::WriteOff: return LeftOutKind::WriteOff;
    case RowType::Charge:
    case RowType::Other: break;
  }
  return LeftOutKind::OtherType;
}

// A column mapped as the row type is a ledger's when a cell of it names a
// charge, a payment, an adjustment, a credit, a refund or a write-off; one
// that holds other types alone (a visit type: "Office Visit", "Telehealth")
// is no ledger's, and its rows are all taken.
bool readsAsLedger(const CsvRows& rows, const CsvColumnMapping& mapping) {
  static const std::size_t kRowType = *csvFieldIndex("rowType");
  if (!mapping.columns[kRowType]) return false;
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (namesLedgerEntry(cellAt(rows[r], mapping, kRowType))) return true;
  return false;
}

// Why a row is no service line by design: a ledger's row whose type says no
// charge (named by its word), a total or a report's line in the code column,
// a row of one text alone. Nothing for a row read on. `code` is the row's code
// cell as read.
std::optional<DesignedSkip> designedSkip(const CsvRow& row, const CsvColumnMapping& mapping, bool ledger,
                                         const CodeCell& code) {
  static const std::size_t kCpt = *csvFieldIndex("cpt"), kRowType = *csvFieldIndex("rowType");
  const std::string rowTypeCell = ledger ? cellAt(row, mapping, kRowType) : std::string();
  if (const RowType type = rowTypeOf(rowTypeCell); type != RowType::Charge) {
    const std::string_view what = rowTypeText(type);
    if (what.empty())
      return DesignedSkip{LeftOutKind::OtherType, "is not a charge (\"" + rowTypeCell + "\")",
                          std::string(jsTrim(rowTypeCell))};
    return DesignedSkip{leftOutKindOf(type), "is " + std::string(what) + ", not a charge (\"" + rowTypeCell + "\")", {}};
  }
  const std::string codeCell = cellAt(row, mapping, kCpt);
  switch (codeCellKind(codeCell, code)) {
    case CodeCellKind::Total:
      return DesignedSkip{LeftOutKind::Total, "is a total, not a service line (\"" + codeCell + "\")", {}};
    case CodeCellKind::NotACode:
      return DesignedSkip{LeftOutKind::ReportLine, "has no procedure code (\"" + codeCell + "\")", {}};
    case CodeCellKind::Code: break;
  }
  if (code.code.empty())
    if (const std::string text = loneText(row); !text.empty())
      return DesignedSkip{LeftOutKind::ReportLine, "is not a service line (\"" + text + "\")", {}};
  return std::nullopt;
}

}  // namespace

SubmissionFile csvToSubmissionFile(const CsvRows& rows, const CsvColumnMapping& mapping, std::string_view fileName,
                                   std::optional<std::string> fileId, RowSkips* skips,
                                   std::span<const std::size_t> lines, LeftOutRows* leftOut) {
  SubmissionFile file;
  file.id = fileId ? std::move(*fileId) : nextCsvFileId();
  file.name = std::string(fileName);
  file.kind = "CSV";
  const auto field = [](const char* key) { return *csvFieldIndex(key); };
  static const std::size_t kPcn = field("pcn"), kName = field("patientName"), kLast = field("patientLast"),
                           kFirst = field("patientFirst"), kMember = field("memberId"), kPayer = field("payer"),
                           kDos = field("dos"), kCpt = field("cpt"), kCharge = field("charge"),
                           kUnits = field("units"), kSubmitted = field("submitted");
  static const std::array<std::size_t, 4> kModifierFields = {field("modifiers"), field("modifier2"),
                                                             field("modifier3"), field("modifier4")};
  // Many exports write the claim number (and often the patient) on a claim's
  // first row only: with a claim-number column, a row without one continues
  // the claim that the last taken row went into.
  const bool claimNumbers = mapping.columns[kPcn].has_value();
  std::optional<std::size_t> above;  // the claim the last taken row went into
  std::string aboveDate;             // and that row's date of service
  std::unordered_map<std::string, std::size_t> claimByKey;
  std::vector<std::vector<std::size_t>> lineRows;  // per claim, the row number of each of its lines
  const bool ledger = readsAsLedger(rows, mapping);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    const std::size_t rowNumber = r < lines.size() ? lines[r] : r + 1;
    const auto skip = [&](std::string reason) {
      if (skips) skips->add(rowNumber, std::move(reason));
    };
    // A row that is no service line by design: counted by its kind when the
    // caller asks so, else named with why among the skipped rows.
    const auto leaveOut = [&](std::size_t at, const DesignedSkip& designed) {
      if (leftOut) leftOut->add(at, designed.kind, designed.word);
      else if (skips) skips->add(at, designed.reason);
    };
    const auto warn = [&](std::string message) {
      file.issues.push_back({IssueSeverity::Warning, "CSV_BAD_CHARGE",
                             "Row " + std::to_string(rowNumber) + ": " + std::move(message) + "; row skipped.",
                             std::nullopt, std::nullopt});
    };
    CodeCell procedure = readCodeCell(cellAt(row, mapping, kCpt));
    if (const auto designed = designedSkip(row, mapping, ledger, procedure)) {
      leaveOut(rowNumber, *designed);
      continue;
    }
    if (procedure.code.empty()) {
      skip("has no CPT");
      continue;
    }

    const auto [last, first] =
        patientNameOf(cellAt(row, mapping, kLast), cellAt(row, mapping, kFirst), cellAt(row, mapping, kName));
    const std::string pcn = cellAt(row, mapping, kPcn);
    const std::string dosText = cellAt(row, mapping, kDos);
    std::string dos = normalizeCsvDate(dosText);
    if (!isCalendarIso(dos)) dos.clear();

    // A row without claim number continues the claim above when it names no
    // patient, or the same patient as that claim, whatever its date (a claim's
    // lines may fall on several days); the claim above keyed by its patient and
    // date (it had no number either) takes the same patient on that day only.
    bool continues = false;
    if (claimNumbers && pcn.empty() && above) {
      const SubmittedClaim& claim = file.claims[*above];
      const bool noPatient = last.empty() && first.empty();
      const bool samePatient = jsToUpper(last) == jsToUpper(claim.patient.last) &&
                               jsToUpper(first) == jsToUpper(claim.patient.first);
      const bool sameDay = dosText.empty() || dos == aboveDate || dos == claim.serviceDate;
      continues = noPatient || (samePatient && (!claim.pcn.empty() || sameDay));
    }
    if (continues && dosText.empty()) dos = aboveDate;
    if (dos.empty()) {
      skip(dosText.empty() ? "has an empty date of service"
                           : "has a date of service that cannot be read (\"" + dosText + "\")");
      continue;
    }

    const std::string chargeText = cellAt(row, mapping, kCharge);
    const auto charge = parseCsvMoneyOrNull(chargeText);
    if (!charge) {
      const ChargeFault fault = chargeFault(chargeText);
      warn("charge \"" + chargeText + "\"" + fault.issue);
      skip("has a charge" + fault.skip + " (\"" + chargeText + "\")");
      continue;
    }

    const std::string key = pcn.empty() ? jsToUpper(last) + "|" + jsToUpper(first) + "|" + dos : pcn;
    std::optional<std::size_t> existing = above;
    if (!continues) {
      const auto hit = claimByKey.find(key);
      existing = hit == claimByKey.end() ? std::nullopt : std::optional<std::size_t>(hit->second);
    }
    if (*charge < 0) {
      // A reversal takes an earlier line of its claim and code out (or down).
      if (existing) {
        if (const auto reversed = reverseCharge(file.claims[*existing], lineRows[*existing], procedure.code, -*charge)) {
          leaveOut(rowNumber, {LeftOutKind::Reversal,
                               "reverses the charge of row " + std::to_string(reversed->row) + " (\"" + chargeText + "\")",
                               {}});
          if (reversed->whole)
            leaveOut(reversed->row,
                     {LeftOutKind::Reversed, "is charged and reversed in full by row " + std::to_string(rowNumber), {}});
          above = existing;
          aboveDate = dos;
          continue;
        }
      }
      warn("charge \"" + chargeText + "\" is negative");
      skip("has a negative charge (\"" + chargeText + "\")");
      continue;
    }

    if (!existing) {
      existing = file.claims.size();
      claimByKey.emplace(key, *existing);
      SubmittedClaim c;
      c.source = "CSV";
      c.sourceFile = file.name;
      c.pcn = pcn;
      const std::string submitted = normalizeCsvDate(cellAt(row, mapping, kSubmitted));
      c.submittedDate = isCalendarIso(submitted) ? submitted : dos;
      c.payerName = cellAt(row, mapping, kPayer);
      c.patient = PersonName{last, first, "", "MI", cellAt(row, mapping, kMember)};
      c.frequency = "1";
      c.serviceDate = dos;
      file.claims.push_back(std::move(c));
      lineRows.emplace_back();
    }
    SubmittedClaim& claim = file.claims[*existing];
    claim.charge += *charge;
    if (dos < claim.serviceDate) claim.serviceDate = dos;
    above = existing;
    aboveDate = dos;

    SubmittedLine line;
    line.procedure = std::move(procedure.code);
    // The modifiers written with the code, then those of the modifier columns, each once.
    line.modifiers = std::move(procedure.modifiers);
    for (const std::size_t f : kModifierFields)
      for (std::string& modifier : readModifierCell(cellAt(row, mapping, f)))
        if (std::find(line.modifiers.begin(), line.modifiers.end(), modifier) == line.modifiers.end())
          line.modifiers.push_back(std::move(modifier));
    line.charge = *charge;
    const std::string units = cellAt(row, mapping, kUnits);
    line.units = units.empty() ? std::string("1") : units;
    line.serviceDate = dos;
    claim.lines.push_back(std::move(line));
    lineRows[*existing].push_back(rowNumber);
  }
  // A claim whose every line was reversed is no claim; the others are numbered in order.
  std::erase_if(file.claims, [](const SubmittedClaim& c) { return c.lines.empty(); });
  for (std::size_t i = 0; i < file.claims.size(); ++i) file.claims[i].id = file.id + ":c" + std::to_string(i);
  return file;
}

LeftOutRows rowsLeftOutByDesign(const CsvRows& rows, const CsvColumnMapping& mapping,
                                std::span<const std::size_t> lines) {
  static const std::size_t kCpt = *csvFieldIndex("cpt");
  LeftOutRows out;
  const bool ledger = readsAsLedger(rows, mapping);
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (const auto designed = designedSkip(rows[r], mapping, ledger, readCodeCell(cellAt(rows[r], mapping, kCpt))))
      out.add(r < lines.size() ? lines[r] : r + 1, designed->kind, designed->word);
  return out;
}

std::string isoTimestamp(std::int64_t epochMillis) {
  std::int64_t days = epochMillis / 86400000;
  std::int64_t ms = epochMillis % 86400000;
  if (ms < 0) {
    ms += 86400000;
    --days;
  }
  const CivilDate date = civilFromDays(days);
  char time[32];
  std::snprintf(time, sizeof time, "T%02d:%02d:%02d.%03dZ", static_cast<int>(ms / 3600000),
                static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
  return formatIsoDate(date) + time;
}

std::int64_t currentTimeMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace qv

#include "csv_import.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "dates.h"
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
    {"charge", "Billed / charge amount", true},
    {"units", "Units", false},
    {"submitted", "Submitted / billed date", false},
}};

const std::array<const char*, 6> pmSystems = {"Auto-detect", "SimplePractice", "Tebra / Kareo",
                                              "Office Ally",  "TherapyNotes",   "Generic"};

namespace {

struct Synonyms {
  const char* field;
  std::vector<const char*> words;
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
      {"charge", {"charge", "charges", "billed", "billed amount", "amount billed", "charge amount", "fee",
                  "total charge", "amount"}},
      {"units", {"units", "unit", "qty", "quantity", "days/units"}},
      {"submitted", {"submitted date", "date submitted", "billed date", "date billed", "claim date", "sent date",
                     "submission date", "created date"}},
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

const std::vector<const char*>* synonymsFor(const SynonymList& list, std::string_view field) {
  for (const auto& s : list)
    if (field == s.field) return &s.words;
  return nullptr;
}

// One pass over a synonym list: the exact stage for every field, then the contains stage.
void mapPass(const SynonymList& list, const std::vector<std::string>& headers, std::vector<bool>& taken,
             CsvColumnMapping& mapping) {
  for (const bool exact : {true, false}) {
    for (std::size_t f = 0; f < kCsvFieldCount; ++f) {
      if (mapping.columns[f]) continue;
      const auto* words = synonymsFor(list, csvFields[f].key);
      if (!words) continue;
      for (const char* word : *words) {
        const std::string_view w(word);
        for (std::size_t col = 0; col < headers.size() && !mapping.columns[f]; ++col) {
          if (taken[col]) continue;
          if (exact ? headers[col] == w : headers[col].find(w) != std::string::npos) {
            mapping.columns[f] = col;
            taken[col] = true;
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

std::string pad2(std::string_view digits) { return digits.size() < 2 ? "0" + std::string(digits) : std::string(digits); }

// Reads a run of min..max ASCII digits at pos (greedy); its length, or 0.
std::size_t digitRun(std::string_view s, std::size_t pos, std::size_t min, std::size_t max) {
  std::size_t n = 0;
  while (pos + n < s.size() && n < max && isAsciiDigit(s[pos + n])) ++n;
  return n >= min ? n : 0;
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
  const std::string lower = jsToLower(jsTrim(header));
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

std::string normalizeCsvDate(std::string_view input) {
  const std::string_view s = jsTrim(input);
  // YYYY-M-D, anything may follow.
  if (digitRun(s, 0, 4, 4) == 4 && s.size() > 4 && s[4] == '-') {
    const std::size_t m = digitRun(s, 5, 1, 2);
    if (m && 5 + m < s.size() && s[5 + m] == '-') {
      const std::size_t d = digitRun(s, 6 + m, 1, 2);
      if (d) return std::string(s.substr(0, 4)) + "-" + pad2(s.substr(5, m)) + "-" + pad2(s.substr(6 + m, d));
    }
  }
  // M/D/YY to M/D/YYYY, anything may follow.
  if (const std::size_t m = digitRun(s, 0, 1, 2); m && m < s.size() && s[m] == '/') {
    const std::size_t d = digitRun(s, m + 1, 1, 2);
    if (d && m + 1 + d < s.size() && s[m + 1 + d] == '/') {
      const std::size_t yStart = m + 2 + d;
      const std::size_t y = digitRun(s, yStart, 2, 4);
      if (y) {
        const std::string_view year = s.substr(yStart, y);
        return (y == 2 ? "20" + std::string(year) : std::string(year)) + "-" + pad2(s.substr(0, m)) + "-" +
               pad2(s.substr(m + 1, d));
      }
    }
  }
  if (s.size() == 8 && digitRun(s, 0, 8, 8) == 8)
    return std::string(s.substr(0, 4)) + "-" + std::string(s.substr(4, 2)) + "-" + std::string(s.substr(6, 2));
  return {};
}

std::string nextCsvFileId() {
  static std::atomic<int> counter{0};
  return "csv" + std::to_string(++counter);
}

SubmissionFile csvToSubmissionFile(const CsvRows& rows, const CsvColumnMapping& mapping, std::string_view fileName,
                                   std::optional<std::string> fileId, RowSkips* skips) {
  SubmissionFile file;
  file.id = fileId ? std::move(*fileId) : nextCsvFileId();
  file.name = std::string(fileName);
  file.kind = "CSV";
  const auto field = [](const char* key) { return *csvFieldIndex(key); };
  static const std::size_t kPcn = field("pcn"), kName = field("patientName"), kLast = field("patientLast"),
                           kFirst = field("patientFirst"), kMember = field("memberId"), kPayer = field("payer"),
                           kDos = field("dos"), kCpt = field("cpt"), kMods = field("modifiers"),
                           kCharge = field("charge"), kUnits = field("units"), kSubmitted = field("submitted");
  std::unordered_map<std::string, std::size_t> claimByKey;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    const std::size_t rowNumber = r + 1;  // data row k (from 0) is row k + 2 of the file
    const auto skip = [&](std::string reason) {
      if (skips) skips->add(rowNumber, std::move(reason));
    };
    const std::string procedureText = jsToUpper(cellAt(row, mapping, kCpt));
    if (procedureText.empty()) {
      skip("has no CPT");
      continue;
    }
    const std::string dosText = cellAt(row, mapping, kDos);
    const std::string dos = normalizeCsvDate(dosText);
    if (dos.empty()) {
      skip(dosText.empty() ? "has an empty date of service"
                           : "has a date of service that cannot be read (\"" + dosText + "\")");
      continue;
    }

    std::string last = cellAt(row, mapping, kLast), first = cellAt(row, mapping, kFirst);
    const std::string fullName = cellAt(row, mapping, kName);
    if (last.empty() && !fullName.empty()) {
      const std::size_t comma = fullName.find(',');
      if (comma != std::string::npos) {
        last = std::string(jsTrim(std::string_view(fullName).substr(0, comma)));
        const std::string_view rest = std::string_view(fullName).substr(comma + 1);
        first = std::string(jsTrim(rest.substr(0, rest.find(','))));
      } else {
        auto words = splitWords(fullName, "");
        last = words.back();
        words.pop_back();
        first.clear();
        for (std::size_t i = 0; i < words.size(); ++i) first += (i ? " " : "") + words[i];
      }
    }

    const std::string pcn = cellAt(row, mapping, kPcn);
    const std::string key = pcn.empty() ? jsToUpper(last) + "|" + jsToUpper(first) + "|" + dos : pcn;

    const std::string chargeText = cellAt(row, mapping, kCharge);
    const auto charge = parseMoneyOrNull(chargeText);
    if (!charge) {
      // Written as an amount but beyond what the system holds: told as too large.
      const bool tooLarge = moneyFault(chargeText) == MoneyFault::OutOfRange;
      const std::string fault = tooLarge
                                    ? "\" is too large (this application handles amounts up to " + amountRangeText() + ")"
                                    : "\" is not a number";
      file.issues.push_back({IssueSeverity::Warning, "CSV_BAD_CHARGE",
                             "Row " + std::to_string(rowNumber) + ": charge \"" + chargeText + fault + "; row skipped.",
                             std::nullopt, std::nullopt});
      skip("has a charge" + std::string(tooLarge ? " that is too large (\"" : " that is not a number (\"") + chargeText +
           "\")");
      continue;
    }

    auto [it, created] = claimByKey.try_emplace(key, file.claims.size());
    if (created) {
      SubmittedClaim c;
      c.id = file.id + ":c" + std::to_string(file.claims.size());
      c.source = "CSV";
      c.sourceFile = file.name;
      c.pcn = pcn;
      const std::string submitted = normalizeCsvDate(cellAt(row, mapping, kSubmitted));
      c.submittedDate = submitted.empty() ? dos : submitted;
      c.payerName = cellAt(row, mapping, kPayer);
      c.patient = PersonName{last, first, "", "MI", cellAt(row, mapping, kMember)};
      c.frequency = "1";
      c.serviceDate = dos;
      file.claims.push_back(std::move(c));
    }
    SubmittedClaim& claim = file.claims[it->second];
    claim.charge += *charge;
    if (dos < claim.serviceDate) claim.serviceDate = dos;

    SubmittedLine line;
    // The procedure code ends at the first blank, ":" or "-" (99213-25 gives 99213).
    for (std::size_t pos = 0; pos < procedureText.size();) {
      const std::size_t start = pos;
      const char32_t cp = decodeUtf8(procedureText, pos);
      if (cp == ':' || cp == '-' || isJsWhitespace(cp)) break;
      line.procedure.append(procedureText, start, pos - start);
    }
    for (auto& m : splitWords(cellAt(row, mapping, kMods), ",;:|")) line.modifiers.push_back(jsToUpper(m));
    line.charge = *charge;
    const std::string units = cellAt(row, mapping, kUnits);
    line.units = units.empty() ? std::string("1") : units;
    line.serviceDate = dos;
    claim.lines.push_back(std::move(line));
  }
  return file;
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

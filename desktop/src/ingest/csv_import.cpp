#include "csv_import.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "dates.h"
#include "header_columns.h"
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

const Synonyms* synonymsFor(const SynonymList& list, std::string_view field) {
  for (const auto& s : list)
    if (field == s.field) return &s;
  return nullptr;
}

// A normalised header that names a birth date ("Birth Date", "Date of Birth", "DOB").
bool namesBirthDate(const std::string& header) {
  return header.find("birth") != std::string::npos || holdsPhrase(headerWords(header), "dob");
}

// One pass over a synonym list: the exact stage for every field, then the
// contains stage. A birth-date column is the date of service only when no
// other column is found for it ("date" is in "Birth Date" too).
void mapPass(const SynonymList& list, const std::vector<std::string>& headers, std::vector<bool>& taken,
             CsvColumnMapping& mapping) {
  static const std::size_t kDos = *csvFieldIndex("dos");
  std::vector<bool> birth(headers.size());
  for (std::size_t col = 0; col < headers.size(); ++col) birth[col] = namesBirthDate(headers[col]);
  for (const bool exact : {true, false}) {
    for (std::size_t f = 0; f < kCsvFieldCount; ++f) {
      if (mapping.columns[f]) continue;
      const Synonyms* synonyms = synonymsFor(list, csvFields[f].key);
      if (!synonyms || (!exact && synonyms->exactOnly)) continue;
      for (const bool birthAllowed : {f != kDos, true}) {
        for (const char* word : synonyms->words) {
          const std::string_view w(word);
          for (std::size_t col = 0; col < headers.size() && !mapping.columns[f]; ++col) {
            if (taken[col] || (birth[col] && !birthAllowed)) continue;
            if (exact ? headers[col] == w : headers[col].find(w) != std::string::npos) {
              mapping.columns[f] = col;
              taken[col] = true;
            }
          }
          if (mapping.columns[f]) break;
        }
        if (mapping.columns[f] || birthAllowed) break;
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

// A CPT or HCPCS code: five digits, a letter and four digits, or four digits and a letter.
bool isProcedureCode(std::string_view s) {
  if (s.size() != 5) return false;
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto digits = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (!isAsciiDigit(s[i])) return false;
    return true;
  };
  return digits(0, 5) || (letter(s[0]) && digits(1, 5)) || (digits(0, 4) && letter(s[4]));
}

// A procedure cell (trimmed, upper case) as its code and the modifiers written
// with it. A code followed by two-character modifiers, each glued to what
// stands before it or after one "-", ":" or blank (97110GP, 99213-25, 90837:95,
// 97110-GP-59), gives the code and those modifiers. Any other cell gives the
// text up to its first blank, ":" or "-", and no modifiers.
struct ProcedureCell {
  std::string code;
  std::vector<std::string> modifiers;
};

ProcedureCell readProcedureCell(std::string_view text) {
  ProcedureCell cell;
  if (text.size() >= 7 && isProcedureCode(text.substr(0, 5))) {
    std::size_t pos = 5;
    bool whole = true;
    while (whole && pos < text.size()) {
      const char c = text[pos];
      if (c == '-' || c == ':' || c == ' ' || c == '\t') ++pos;
      whole = pos + 2 <= text.size() && isAsciiUpperOrDigit(text[pos]) && isAsciiUpperOrDigit(text[pos + 1]);
      if (whole) cell.modifiers.emplace_back(text.substr(pos, 2));
      pos += 2;
    }
    if (whole) {
      cell.code = std::string(text.substr(0, 5));
      return cell;
    }
    cell.modifiers.clear();
  }
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = decodeUtf8(text, pos);
    if (cp == ':' || cp == '-' || isJsWhitespace(cp)) break;
    cell.code.append(text, start, pos - start);
  }
  return cell;
}

// What a ledger row that is no charge is: a payment, an adjustment ...
enum class LedgerEntry { Payment, Adjustment, Credit, Refund, WriteOff };

// How a skipped row names it: "row 4 is a payment, not a charge".
constexpr std::string_view ledgerEntryText(LedgerEntry entry) noexcept {
  switch (entry) {
    case LedgerEntry::Payment: return "a payment";
    case LedgerEntry::Adjustment: return "an adjustment";
    case LedgerEntry::Credit: return "a credit";
    case LedgerEntry::Refund: return "a refund";
    case LedgerEntry::WriteOff: return "a write-off";
  }
  return "a payment";
}

// The words of a row-type cell that make the row no charge, singular and plural.
constexpr struct {
  std::string_view word;
  LedgerEntry entry;
} kLedgerWords[] = {
    {"payment", LedgerEntry::Payment},       {"payments", LedgerEntry::Payment},
    {"pmt", LedgerEntry::Payment},           {"pmts", LedgerEntry::Payment},
    {"adjustment", LedgerEntry::Adjustment}, {"adjustments", LedgerEntry::Adjustment},
    {"adj", LedgerEntry::Adjustment},        {"adjs", LedgerEntry::Adjustment},
    {"credit", LedgerEntry::Credit},         {"credits", LedgerEntry::Credit},
    {"refund", LedgerEntry::Refund},         {"refunds", LedgerEntry::Refund},
    {"writeoff", LedgerEntry::WriteOff},     {"writeoffs", LedgerEntry::WriteOff},
};

// The kind of a row-type cell that says payment, adjustment, credit, refund or
// write-off, by whole words (case-insensitive); nothing for a charge or any other type.
std::optional<LedgerEntry> ledgerEntryOf(std::string_view cell) {
  const std::vector<std::string> words = headerWords(cell);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "write" && i + 1 < words.size() && (words[i + 1] == "off" || words[i + 1] == "offs"))
      return LedgerEntry::WriteOff;
    for (const auto& w : kLedgerWords)
      if (words[i] == w.word) return w.entry;
  }
  return std::nullopt;
}

// A code cell that says total or subtotal ("Claim Total", "Sub-Total"): a group footer.
bool namesTotal(std::string_view cell) {
  for (const auto& w : headerWords(cell))
    if (w == "total" || w == "totals" || w == "subtotal" || w == "subtotals") return true;
  return false;
}

// A YYYY-MM-DD text that names a day of the calendar.
bool isCalendarIso(const std::string& iso) {
  CivilDate date;
  return parseIsoDate(iso, date);
}

// A cell that reads as a date or an amount: a row of data, never a header.
bool holdsData(const CsvRow& row) {
  for (const auto& cell : row) {
    const std::string_view text = jsTrim(cell);
    bool digits = false;
    for (const char c : text) digits = digits || isAsciiDigit(c);
    if (digits && (!normalizeCsvDate(text).empty() || parseCsvMoneyOrNull(text))) return true;
  }
  return false;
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

std::optional<std::size_t> findCsvHeader(const CsvRows& rows) {
  static const std::size_t kDos = *csvFieldIndex("dos"), kCpt = *csvFieldIndex("cpt");
  for (std::size_t r = 0; r < rows.size() && r < kCsvHeaderSearchRows; ++r) {
    const CsvColumnMapping mapping = autoMapColumns(rows[r]);
    if (mapping.columns[kDos] && mapping.columns[kCpt] && !holdsData(rows[r])) return r;
  }
  return std::nullopt;
}

PracticeCsv readPracticeCsv(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Title lines that hold no delimiter at all (a report's name, the practice,
  // a blank line) stand above the table: it is read from the first line that
  // holds one, so that its delimiter is sniffed there. Its rows keep the lines
  // they stand on in the file.
  std::size_t skippedLines = 0, start = 0;
  for (std::size_t pos = 0; pos < text.size() && skippedLines < kCsvHeaderSearchRows;) {
    const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    if (text.substr(pos, end - pos).find_first_of(",\t;") != std::string_view::npos) break;
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (pos > text.size()) break;  // the text ends without a line that holds one
    start = pos;
    ++skippedLines;
  }
  PracticeCsv csv;
  csv.table = readCsvTable(text.substr(start));
  for (auto& line : csv.table.lines) line += skippedLines;
  if (const auto header = findCsvHeader(csv.table.rows)) {
    const auto rows = static_cast<std::ptrdiff_t>(*header);
    csv.table.rows.erase(csv.table.rows.begin(), csv.table.rows.begin() + rows);
    csv.table.lines.erase(csv.table.lines.begin(), csv.table.lines.begin() + rows);
    csv.headerFound = true;
  }
  return csv;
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

}  // namespace

SubmissionFile csvToSubmissionFile(const CsvRows& rows, const CsvColumnMapping& mapping, std::string_view fileName,
                                   std::optional<std::string> fileId, RowSkips* skips,
                                   std::span<const std::size_t> lines) {
  SubmissionFile file;
  file.id = fileId ? std::move(*fileId) : nextCsvFileId();
  file.name = std::string(fileName);
  file.kind = "CSV";
  const auto field = [](const char* key) { return *csvFieldIndex(key); };
  static const std::size_t kPcn = field("pcn"), kName = field("patientName"), kLast = field("patientLast"),
                           kFirst = field("patientFirst"), kMember = field("memberId"), kPayer = field("payer"),
                           kDos = field("dos"), kCpt = field("cpt"), kCharge = field("charge"),
                           kUnits = field("units"), kSubmitted = field("submitted"), kRowType = field("rowType");
  static const std::array<std::size_t, 4> kModifierFields = {field("modifiers"), field("modifier2"),
                                                             field("modifier3"), field("modifier4")};
  // Many exports write the claim number (and often the patient) on a claim's
  // first row only: with a claim-number column, a row without one continues
  // the claim that the last taken row went into.
  const bool claimNumbers = mapping.columns[kPcn].has_value();
  std::optional<std::size_t> above;  // the claim the last taken row went into
  std::string aboveDate;             // and that row's date of service
  std::unordered_map<std::string, std::size_t> claimByKey;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    const std::size_t rowNumber = r < lines.size() ? lines[r] : r + 1;
    const auto skip = [&](std::string reason) {
      if (skips) skips->add(rowNumber, std::move(reason));
    };
    const auto warn = [&](std::string message) {
      file.issues.push_back({IssueSeverity::Warning, "CSV_BAD_CHARGE",
                             "Row " + std::to_string(rowNumber) + ": " + std::move(message) + "; row skipped.",
                             std::nullopt, std::nullopt});
    };
    // A ledger's payments and adjustments, and a group's footer, are no service lines.
    const std::string rowType = cellAt(row, mapping, kRowType);
    if (const auto entry = ledgerEntryOf(rowType)) {
      skip("is " + std::string(ledgerEntryText(*entry)) + ", not a charge (\"" + rowType + "\")");
      continue;
    }
    const std::string codeCell = cellAt(row, mapping, kCpt);
    if (namesTotal(codeCell)) {
      skip("is a total, not a service line (\"" + codeCell + "\")");
      continue;
    }
    const std::string procedureText = jsToUpper(codeCell);
    if (procedureText.empty()) {
      skip("has no CPT");
      continue;
    }

    const auto [last, first] =
        patientNameOf(cellAt(row, mapping, kLast), cellAt(row, mapping, kFirst), cellAt(row, mapping, kName));
    const std::string pcn = cellAt(row, mapping, kPcn);
    const std::string dosText = cellAt(row, mapping, kDos);
    std::string dos = normalizeCsvDate(dosText);
    if (!isCalendarIso(dos)) dos.clear();

    // A row without claim number or patient can belong to no other claim than
    // the one above, whatever its date (a claim's lines may fall on several
    // days); one of the same patient continues it on the same day.
    bool continues = false;
    if (claimNumbers && pcn.empty() && above) {
      const PersonName& patient = file.claims[*above].patient;
      const bool noPatient = last.empty() && first.empty();
      const bool samePatient = jsToUpper(last) == jsToUpper(patient.last) && jsToUpper(first) == jsToUpper(patient.first);
      const bool sameDay = dosText.empty() || dos == aboveDate || dos == file.claims[*above].serviceDate;
      continues = noPatient || (samePatient && sameDay);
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
    if (*charge < 0) {
      warn("charge \"" + chargeText + "\" is negative");
      skip("has a negative charge (\"" + chargeText + "\")");
      continue;
    }

    std::size_t claimIndex = continues ? *above : file.claims.size();
    if (!continues) {
      const std::string key = pcn.empty() ? jsToUpper(last) + "|" + jsToUpper(first) + "|" + dos : pcn;
      claimIndex = claimByKey.try_emplace(key, file.claims.size()).first->second;
    }
    if (claimIndex == file.claims.size()) {
      SubmittedClaim c;
      c.id = file.id + ":c" + std::to_string(file.claims.size());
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
    }
    SubmittedClaim& claim = file.claims[claimIndex];
    claim.charge += *charge;
    if (dos < claim.serviceDate) claim.serviceDate = dos;
    above = claimIndex;
    aboveDate = dos;

    SubmittedLine line;
    ProcedureCell procedure = readProcedureCell(procedureText);
    line.procedure = std::move(procedure.code);
    // The modifiers written with the code, then those of the modifier columns, each once.
    line.modifiers = std::move(procedure.modifiers);
    for (const std::size_t f : kModifierFields)
      for (auto& m : splitWords(cellAt(row, mapping, f), ",;:|")) {
        std::string modifier = jsToUpper(m);
        if (std::find(line.modifiers.begin(), line.modifiers.end(), modifier) == line.modifiers.end())
          line.modifiers.push_back(std::move(modifier));
      }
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

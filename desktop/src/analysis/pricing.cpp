#include "pricing.h"

#include <algorithm>
#include <array>

#include "../ingest/csv_text.h"
#include "../ingest/code_cells.h"
#include "../ingest/header_columns.h"
#include "../ingest/header_search.h"
#include "../ingest/not_data_rows.h"
#include "../ingest/js_compat.h"
#include "helpers.h"

namespace qv {

const MpfsConversionFactors mpfsConversionFactors{33.4009, 33.5675};

const MpfsScheduleInfo mpfsScheduleInfo{
    "CY 2026",
    "2026-01-01",
    "2026-12-31",
    "CMS CY 2026 MPFS Final Rule",
    "https://www.cms.gov/medicare/physician-fee-schedule/search",
    "29 high-frequency outpatient E/M, behavioral health, and PT/OT CPTs across 21 select MAC localities",
};

const std::vector<MpfsLocality> mpfsLocalities{
    {"National average (1.000 / 1.000 / 1.000)", 1, 1, 1},
    {"Manhattan, NY", 1.069, 1.183, 1.564},
    {"NYC Suburbs / Long Island, NY", 1.055, 1.167, 1.482},
    {"Los Angeles, CA", 1.051, 1.174, 0.728},
    {"San Francisco / Bay Area, CA", 1.093, 1.337, 0.625},
    {"Rest of California", 1.028, 1.061, 0.665},
    {"Chicago, IL", 1.021, 1.056, 1.662},
    {"Dallas / Fort Worth, TX", 1.012, 1.029, 0.892},
    {"Houston, TX", 1.019, 1.026, 0.941},
    {"Rest of Texas", 1, 0.949, 0.858},
    {"Miami, FL", 1, 1.033, 2.138},
    {"Fort Lauderdale, FL", 1, 1.029, 1.644},
    {"Rest of Florida", 1, 0.967, 1.385},
    {"Metropolitan Boston, MA", 1.047, 1.153, 0.858},
    {"Seattle (King County), WA", 1.045, 1.148, 0.871},
    {"Atlanta, GA", 1, 1.008, 1.158},
    {"Phoenix / Arizona", 1, 0.985, 0.964},
    {"DC + MD/VA Suburbs", 1.053, 1.176, 1.132},
    {"Denver / Colorado", 1.012, 1.038, 0.895},
    {"Philadelphia, PA", 1.022, 1.069, 1.347},
    {"Detroit, MI", 1, 0.987, 1.448},
};

const std::vector<MpfsRvu> mpfsRvus{
    {"99202", 0.93, 1.14, 0.43, 0.09, "Office visit, new, straightforward"},
    {"99203", 1.6, 1.56, 0.72, 0.16, "Office visit, new, low MDM"},
    {"99204", 2.6, 2.13, 1.17, 0.23, "Office visit, new, moderate MDM"},
    {"99205", 3.5, 2.69, 1.61, 0.31, "Office visit, new, high MDM"},
    {"99211", 0.18, 0.48, 0.08, 0.01, "Office visit, est., minimal"},
    {"99212", 0.7, 0.91, 0.31, 0.06, "Office visit, est., straightforward"},
    {"99213", 1.3, 1.32, 0.59, 0.11, "Office visit, est., low MDM"},
    {"99214", 1.92, 1.78, 0.87, 0.14, "Office visit, est., moderate MDM"},
    {"99215", 2.8, 2.33, 1.29, 0.22, "Office visit, est., high MDM"},
    {"90791", 3, 2.12, 1.15, 0.16, "Psychiatric diagnostic evaluation"},
    {"90792", 3.25, 2.41, 1.38, 0.21, "Psychiatric diag eval w/ medical"},
    {"90832", 1.5, 0.78, 0.48, 0.08, "Psychotherapy, 30 min"},
    {"90834", 2, 1.01, 0.65, 0.11, "Psychotherapy, 45 min"},
    {"90837", 3, 1.44, 0.96, 0.16, "Psychotherapy, 60 min"},
    {"90846", 2.4, 0.56, 0.48, 0.11, "Family psychotherapy w/o patient"},
    {"90847", 2.5, 0.62, 0.53, 0.12, "Family psychotherapy w/ patient"},
    {"90853", 0.59, 0.23, 0.16, 0.03, "Group psychotherapy"},
    {"96130", 2.5, 1.16, 0.82, 0.11, "Psych testing eval, first hr"},
    {"96136", 0.7, 0.59, 0.23, 0.03, "Psych/neuropsych test admin, 30 min"},
    {"97110", 0.45, 0.43, 0.43, 0.02, "Therapeutic exercises, 15 min"},
    {"97112", 0.5, 0.5, 0.5, 0.02, "Neuromuscular re-education, 15 min"},
    {"97116", 0.45, 0.43, 0.43, 0.02, "Gait training, 15 min"},
    {"97140", 0.43, 0.37, 0.37, 0.02, "Manual therapy, 15 min"},
    {"97161", 1.2, 1.72, 1.72, 0.06, "PT evaluation, low complexity"},
    {"97162", 1.2, 1.72, 1.72, 0.06, "PT evaluation, moderate complexity"},
    {"97163", 1.2, 1.72, 1.72, 0.06, "PT evaluation, high complexity"},
    {"97164", 0.75, 1.23, 1.23, 0.04, "PT re-evaluation"},
    {"97530", 0.44, 0.65, 0.65, 0.02, "Therapeutic activities, 15 min"},
    {"97535", 0.45, 0.52, 0.52, 0.02, "Self-care / home management training"},
};

std::string_view priceSourceName(PriceSource source) noexcept {
  return source == PriceSource::Mpfs ? "mpfs" : "contract";
}

namespace {

std::string normalized(std::string_view text) { return trimmedUpper(text); }

bool isBlank(const std::optional<std::string>& text) { return !text || jsTrim(*text).empty(); }

const MpfsRvu* findRvu(std::string_view code) {
  static const std::unordered_map<std::string_view, const MpfsRvu*> index = [] {
    std::unordered_map<std::string_view, const MpfsRvu*> map;
    for (const auto& rvu : mpfsRvus) map.emplace(rvu.code, &rvu);
    return map;
  }();
  const auto it = index.find(code);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace

namespace {

bool hasMedicareName(const std::string& upperName) {
  static constexpr std::array<std::string_view, 8> kNames{"MEDICARE", "NOVITAS", "NORIDIAN", "PALMETTO",
                                                          "NGS",      "WPS",     "CGS",      "FIRST COAST"};
  return std::any_of(kNames.begin(), kNames.end(),
                     [&](std::string_view name) { return upperName.find(name) != std::string::npos; });
}

bool isMedicareFiling(std::string_view filingIndicator) { return filingIndicator == "MB" || filingIndicator == "MA"; }

}  // namespace

bool isMedicarePayer(std::string_view payerName, std::string_view filingIndicator) {
  return isMedicareFiling(filingIndicator) || hasMedicareName(jsToUpper(payerName));
}

Pricer::PayerRates& Pricer::payer(std::string_view name) const {
  if (lastPayer_ && lastPayerName_ == name) return *lastPayer_;
  auto known = payers_.find(name);
  if (known == payers_.end()) {
    PayerRates fresh;
    fresh.normalized = normalized(name);
    fresh.medicareName = hasMedicareName(jsToUpper(name));
    fresh.takes.assign(rates_->patterns_.size(), -1);
    known = payers_.emplace(std::string(name), std::move(fresh)).first;
  }
  lastPayerName_ = name;
  lastPayer_ = &known->second;
  return known->second;
}

const std::vector<const Pricer::Rate*>& Pricer::ratesFor(PayerRates& payer, const ContractRates::Rates& rates) const {
  const auto [found, added] = payer.byProcedure.try_emplace(&rates);
  if (!added) return found->second;
  for (const Rate& rate : rates) {
    if (rate.pattern != ContractRates::kEveryPayer) {
      std::int8_t& takes = payer.takes[rate.pattern];
      if (takes < 0) takes = payer.normalized.find(rates_->patterns_[rate.pattern]) != std::string::npos ? 1 : 0;
      if (!takes) continue;
    }
    found->second.push_back(&rate);
  }
  return found->second;
}

bool Pricer::isMedicare(std::string_view payerName, std::string_view filingIndicator) const {
  return isMedicareFiling(filingIndicator) || payer(payerName).medicareName;
}

bool mpfsEligibility(std::string_view serviceDate) noexcept {
  if (serviceDate.size() < 4) return true;
  for (std::size_t i = 0; i < 4; ++i)
    if (!isAsciiDigit(serviceDate[i])) return true;
  return serviceDate.substr(0, 4) == "2026";
}

std::optional<Cents> mpfsPrice(std::string_view procedure, const MpfsSettings& settings) {
  const MpfsRvu* rvu = findRvu(normalized(procedure));
  if (!rvu) return std::nullopt;
  const double pe = settings.nonFacility ? rvu->peNonFac : rvu->peFac;
  const double factor = settings.qpp ? mpfsConversionFactors.qpp : mpfsConversionFactors.nonQpp;
  const double total = rvu->work * settings.workGpci + pe * settings.peGpci + rvu->mp * settings.mpGpci;
  // GPCIs are the settings' own numbers: a price beyond what an amount can hold
  // is clamped like every computed amount.
  return roundToCents(total * factor * 100);
}

ContractRates::ContractRates(const FeeSchedule& feeSchedule) : rows_(feeSchedule.size()) {
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> patternIndex, shownIndex;
  const auto indexOf = [](auto& index, std::vector<std::string>& texts, std::string text) {
    const auto [at, added] = index.try_emplace(std::move(text), static_cast<std::uint32_t>(texts.size()));
    if (added) texts.push_back(at->first);
    return at->second;
  };
  for (const auto& row : feeSchedule) {
    Rate rate;
    rate.allowedCents = row.allowedCents;
    // A blank pattern stands for every payer, as "*" does.
    std::string pattern = normalized(row.payerPattern);
    if (!pattern.empty() && pattern != "*") rate.pattern = indexOf(patternIndex, patterns_, std::move(pattern));
    rate.shownPattern = indexOf(shownIndex, shownPatterns_, row.payerPattern);
    if (!isBlank(row.modifier)) {
      // A rate of several modifiers ("RR-KH", as a fee CSV's modifier columns give it) holds for lines with all of them.
      rate.modifiers = readModifierCell(*row.modifier);
      rate.shownModifier = *row.modifier;
    }
    byProcedure_[normalized(row.procedure)].push_back(std::move(rate));
  }
}

std::string ContractRates::label(const Rate& rate) const {
  std::string label = "Contract fee schedule (" + shownPatterns_[rate.shownPattern];
  if (!rate.modifiers.empty()) label += " \u00B7 mod " + rate.shownModifier;
  label += ")";
  return label;
}

Pricer::Pricer(const FeeSchedule& feeSchedule, const std::optional<MpfsSettings>& mpfs)
    : Pricer(std::make_shared<const ContractRates>(feeSchedule), mpfs) {}

Pricer::Pricer(std::shared_ptr<const ContractRates> rates, const std::optional<MpfsSettings>& mpfs)
    : rates_(std::move(rates)), mpfs_(mpfs) {
  if (mpfsEnabled()) {
    mpfsLabel_ = "Medicare MPFS ";
    mpfsLabel_ += mpfsScheduleInfo.version;
    mpfsLabel_ += " (";
    mpfsLabel_ += mpfsScheduleInfo.effectiveFrom;
    mpfsLabel_ += "\u2013";
    mpfsLabel_ += mpfsScheduleInfo.effectiveTo;
    mpfsLabel_ += " \u00B7 ";
    mpfsLabel_ += mpfs_->nonFacility ? "Non-facility" : "Facility";
    mpfsLabel_ += " \u00B7 " + mpfs_->localityLabel + ")";
  }
}

std::optional<PriceQuote> Pricer::expectedAllowed(std::string_view payerName, std::string_view filingIndicator,
                                                  std::string_view procedure, std::span<const std::string_view> modifiers,
                                                  std::string_view serviceDate) const {
  std::string owned;
  const std::string_view code = isTrimmedUpper(procedure) ? procedure : std::string_view(owned = normalized(procedure));

  if (const auto hit = rates_->byProcedure_.find(code); hit != rates_->byProcedure_.end()) {
    const Rate* best = nullptr;
    int bestRank = -1;
    for (const Rate* rate : ratesFor(payer(payerName), hit->second)) {
      const bool allModifiers = std::all_of(rate->modifiers.begin(), rate->modifiers.end(), [&](const std::string& want) {
        return std::any_of(modifiers.begin(), modifiers.end(), [&](std::string_view m) { return normalized(m) == want; });
      });
      if (!allModifiers) continue;
      // A payer's own rate first, then the rate of the most modifiers (one
      // modifier: the payer's 2 and the modifier's 1 of a single-modifier schedule).
      const int rank = (rate->pattern != ContractRates::kEveryPayer ? 8 : 0) + static_cast<int>(rate->modifiers.size());
      if (rank > bestRank) {
        best = rate;
        bestRank = rank;
      }
    }
    if (best) {
      auto [label, added] = labels_.try_emplace(best);
      if (added) label->second = rates_->label(*best);
      return PriceQuote{best->allowedCents, PriceSource::Contract, label->second};
    }
  }

  if (!mpfsEnabled() || !isMedicare(payerName, filingIndicator)) return std::nullopt;
  if (!mpfsEligibility(serviceDate)) return std::nullopt;
  const auto price = mpfsPrice(code, *mpfs_);
  if (!price) return std::nullopt;
  return PriceQuote{*price, PriceSource::Mpfs, mpfsLabel_};
}

std::optional<ExpectedAllowed> expectedAllowed(std::string_view payerName, std::string_view filingIndicator,
                                               std::string_view procedure, std::span<const std::string_view> modifiers,
                                               const FeeSchedule& feeSchedule,
                                               const std::optional<MpfsSettings>& mpfs,
                                               std::string_view serviceDate) {
  const Pricer pricer(feeSchedule, mpfs);
  const auto quote = pricer.expectedAllowed(payerName, filingIndicator, procedure, modifiers, serviceDate);
  if (!quote) return std::nullopt;
  return ExpectedAllowed{quote->allowedCents, quote->source, std::string(quote->label)};
}

namespace {

std::string_view cell(const CsvRow& row, int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return {};
  return jsTrim(row[static_cast<std::size_t>(column)]);
}

std::string quoted(std::string_view text) { return "(\"" + std::string(text) + "\")"; }


// The columns of a fee schedule, each by the words that name it (strongest
// first). A cell naming a description steps aside for the procedure (it holds
// the procedure's text) and the allowed amount; a billed amount, a charge or a
// Medicare rate is not the contract's allowed amount; the payer may be a name,
// the note a description.
const ColumnWords kPayerColumn{{"payer", "payor", "insurance", "insurer", "health plan", "carrier", "plan"},
                               {},
                               {HeaderKind::Name}};
const ColumnWords kProcedureColumn{{"cpt", "hcpcs", "procedure", "code"}};
const ColumnWords kModifierColumn{{"modifier", "mod"}};
const ColumnWords kAllowedColumn{{"allowed", "allowable", "rate", "fee", "contract", "contracted", "amount", "price"},
                                 {"billed", "charge", "medicare"}};
const ColumnWords kNoteColumn{{"note", "comment", "description"}, {}, {HeaderKind::Description}};

// How many opening data rows tell which of two code columns holds the codes.
constexpr std::size_t kCodeSampleRows = 50;

// A fee schedule's header names a procedure and an allowed-amount column (two
// cells) and holds no data.
bool isFeeHeader(const CsvRow& row) {
  const HeaderCells header = readHeaderCells(row);
  const int procedure = pickColumn(header, kProcedureColumn);
  return procedure >= 0 && pickColumn(header, kAllowedColumn, {procedure}) >= 0 && !holdsData(row);
}

// The payer a section line names above its rates, in a file without a payer
// column: "Payer: Aetna PPO" in one cell, or a cell that is such a label
// ("Payer", "Insurance:", "Plan") and the name in the next cell, and nothing
// else on the line. Empty for any other line.
std::string sectionPayer(const CsvRow& row) {
  std::vector<std::string_view> texts;
  for (const std::string& c : row)
    if (const std::string_view text = jsTrim(c); !text.empty()) texts.push_back(text);
  if (texts.empty() || texts.size() > 2) return {};
  std::string_view label = texts[0], name = texts.size() > 1 ? texts[1] : std::string_view();
  if (const std::size_t colon = label.find(':'); colon != std::string_view::npos) {
    if (!name.empty() && !jsTrim(label.substr(colon + 1)).empty()) return {};
    if (name.empty()) name = jsTrim(label.substr(colon + 1));
    label = label.substr(0, colon);
  }
  const std::vector<std::string> words = headerWords(label);
  static constexpr std::string_view kLabels[] = {"payer", "payor", "insurance", "insurer", "plan", "carrier",
                                                 "health plan", "insurance company", "payer name", "plan name"};
  bool isLabel = false;
  for (std::string_view l : kLabels) isLabel = isLabel || headerWords(l) == words;
  if (!isLabel || name.empty() || holdsData({std::string(name)})) return {};
  return std::string(name);
}

// The rates of a file that repeat the payer pattern, procedure and modifier of
// an earlier rate of it, compared as pricing compares them (the pattern in
// upper case; the procedure and modifier are read in upper case), each with the
// first rate of its kind, which pricing uses. The rates are ordered by a hash
// of that key and runs of one hash compared in full: a schedule of many
// thousand rates costs a sort of small records, not a table of its keys.
RepeatedRates repeatedRates(const FeeSchedule& rates, const std::vector<std::size_t>& lines) {
  struct Keyed {
    std::uint64_t hash;
    std::uint32_t index;
  };
  std::vector<std::string> patterns;
  std::vector<Keyed> keyed;
  patterns.reserve(rates.size());
  keyed.reserve(rates.size());
  const std::hash<std::string_view> hash;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    patterns.push_back(jsToUpper(rates[i].payerPattern));
    std::uint64_t h = hash(patterns.back());
    const std::string_view modifier = rates[i].modifier ? std::string_view(*rates[i].modifier) : std::string_view();
    for (std::string_view part : {std::string_view(rates[i].procedure), modifier})
      h ^= hash(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    keyed.push_back({h, static_cast<std::uint32_t>(i)});
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const Keyed& a, const Keyed& b) { return a.hash != b.hash ? a.hash < b.hash : a.index < b.index; });
  const auto sameKey = [&](std::size_t a, std::size_t b) {
    return patterns[a] == patterns[b] && rates[a].procedure == rates[b].procedure && rates[a].modifier == rates[b].modifier;
  };

  std::vector<std::pair<std::uint32_t, std::uint32_t>> repeats;  // a rate and the first of its kind
  for (std::size_t run = 0; run < keyed.size();) {
    std::size_t end = run + 1;
    while (end < keyed.size() && keyed[end].hash == keyed[run].hash) ++end;
    for (std::size_t k = run + 1; k < end; ++k)
      for (std::size_t j = run; j < k; ++j)
        if (sameKey(keyed[j].index, keyed[k].index)) {
          repeats.emplace_back(keyed[k].index, keyed[j].index);
          break;
        }
    run = end;
  }
  std::sort(repeats.begin(), repeats.end());

  RepeatedRates out;
  out.count = repeats.size();
  for (std::size_t i = 0; i < repeats.size() && i < RowSkips::kNamed; ++i)
    out.named.push_back({lines[repeats[i].first], lines[repeats[i].second]});
  return out;
}

}  // namespace

FeeScheduleImport readFeeScheduleCsv(std::string_view text, std::span<const std::size_t> strayLines) {
  const HeaderedTable found = readTableFromHeader(text, isFeeHeader);
  const CsvTable& table = found.table;
  FeeScheduleImport out;
  if (table.rows.empty()) return out;
  out.notText = rowsHoldingLines(table.lines, strayLines, kNotTextReason);
  const HeaderCells header = readHeaderCells(table.rows[0]);
  // Each column from its own cell: the procedure and the amount first.
  std::vector<int> taken;
  const auto pick = [&](const ColumnWords& words) {
    const int column = pickColumn(header, words, taken);
    if (column >= 0) taken.push_back(column);
    return column;
  };
  const int procedureCol = pick(kProcedureColumn);
  // The code column holds codes: a cell that names it beside another
  // ("Procedure" holding descriptions beside "Code") gives way to the one whose
  // opening rows hold more procedure codes.
  if (procedureCol >= 0) {
    const auto codesIn = [&](int column) {
      std::size_t codes = 0;
      for (std::size_t n = 1; n < table.rows.size() && n <= kCodeSampleRows; ++n)
        codes += isProcedureCode(readCodeCell(cell(table.rows[n], column)).code);
      return codes;
    };
    std::size_t most = codesIn(procedureCol);
    for (const int other : moreColumns(header, kProcedureColumn, taken))
      if (const std::size_t codes = codesIn(other); codes > most) {
        most = codes;
        taken.back() = other;
      }
  }
  const int codeCol = procedureCol < 0 ? -1 : taken.back();
  const int amountCol = pick(kAllowedColumn);
  const int payerCol = pick(kPayerColumn);
  std::vector<int> modifierCols;
  if (const int first = pick(kModifierColumn); first >= 0) {
    modifierCols.push_back(first);
    // "Mod 1", "Mod 2": every modifier column, left to right.
    for (const int more : moreColumns(header, kModifierColumn, taken)) modifierCols.push_back(more);
    std::sort(modifierCols.begin(), modifierCols.end());
    taken.insert(taken.end(), modifierCols.begin() + 1, modifierCols.end());
  }
  const int noteCol = pick(kNoteColumn);
  out.columns = {std::string(headerText(header, codeCol)), std::string(headerText(header, amountCol)),
                 std::string(headerText(header, payerCol)),
                 std::string(headerText(header, modifierCols.empty() ? -1 : modifierCols.front())),
                 std::string(headerText(header, noteCol)), {}};
  for (const int c : modifierCols) out.columns.modifiers.emplace_back(headerText(header, c));
  if (codeCol < 0 || amountCol < 0) return out;
  out.columnsFound = true;

  // Without a payer column, a line that names a payer above its rates (a
  // title line above the header included) gives those rates that payer.
  std::string sectionPayerName;
  const auto namesPayer = [&](const CsvRow& row, std::size_t line) {
    if (payerCol >= 0) return false;
    std::string name = sectionPayer(row);
    if (name.empty()) return false;
    out.payerLines.add(line, name);
    sectionPayerName = std::move(name);
    return true;
  };
  for (std::size_t i = 0; i < found.above.rows.size(); ++i) namesPayer(found.above.rows[i], found.above.lines[i]);

  out.rows.reserve(table.rows.size() - 1);
  std::vector<std::size_t> rateLines;  // the line of each rate read
  rateLines.reserve(table.rows.size() - 1);
  for (std::size_t n = 1; n < table.rows.size(); ++n) {
    const CsvRow& row = table.rows[n];
    const std::size_t line = table.lines[n];
    const std::string_view codeText = cell(row, codeCol);
    CodeCell code = readCodeCell(codeText);
    const CodeCellKind kind = codeCellKind(codeText, code);
    if (kind != CodeCellKind::Code && namesPayer(row, line)) continue;
    // Totals and a report's lines are no rates: left out by design.
    switch (kind) {
      case CodeCellKind::Total: out.leftOut.add(line, LeftOutKind::Total); continue;
      case CodeCellKind::NotACode: out.leftOut.add(line, LeftOutKind::ReportLine); continue;
      case CodeCellKind::Code: break;
    }
    if (code.code.empty()) {
      if (namesPayer(row, line)) continue;
      if (!loneText(row).empty()) out.leftOut.add(line, LeftOutKind::ReportLine);
      else out.skipped.add(line, "has no CPT");
      continue;
    }
    const std::string_view amountText = cell(row, amountCol);
    const auto amount = parseCsvMoneyOrNull(amountText);
    if (!amount) {
      out.skipped.add(line, unreadableAmountReason(amountText, csvMoneyFault(amountText)));
      continue;
    }
    if (*amount <= 0) {
      out.skipped.add(line, amountText.empty() ? std::string("has no amount")
                                               : "has an amount not above 0 " + quoted(amountText));
      continue;
    }
    FeeScheduleRow fee;
    fee.id = "fs-" + std::to_string(n - 1) + "-" + code.code;
    const std::string_view payer = cell(row, payerCol);
    fee.payerPattern = !payer.empty() ? std::string(payer) : !sectionPayerName.empty() ? sectionPayerName : "*";
    fee.procedure = std::move(code.code);
    // The modifiers written with the code, then those of the modifier columns, each once.
    std::vector<std::string> modifiers = std::move(code.modifiers);
    for (const int c : modifierCols)
      for (std::string& m : readModifierCell(cell(row, c)))
        if (std::find(modifiers.begin(), modifiers.end(), m) == modifiers.end()) modifiers.push_back(m);
    if (!modifiers.empty()) {
      std::string joined;
      for (const std::string& m : modifiers) joined += (joined.empty() ? "" : "-") + m;
      fee.modifier = std::move(joined);
    }
    const std::string_view note = cell(row, noteCol);
    if (!note.empty()) fee.note = std::string(note);
    fee.allowedCents = *amount;

    out.rows.push_back(std::move(fee));
    rateLines.push_back(line);
  }
  out.everyPayer = payerCol < 0 && out.payerLines.count() == 0;
  out.repeated = repeatedRates(out.rows, rateLines);
  return out;
}

FeeSchedule parseFeeScheduleCsv(std::string_view text) { return readFeeScheduleCsv(text).rows; }

}  // namespace qv

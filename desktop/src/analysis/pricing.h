// The expected allowed amount of a line: the practice's contract fee schedule
// first, then, for Medicare payers, the built-in Medicare Physician Fee Schedule.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../ingest/money.h"
#include "../ingest/row_skips.h"
#include "helpers.h"

namespace qv {

// One contract rate.
struct FeeScheduleRow {
  std::string id;
  std::string payerPattern = "*";        // "*" for every payer, else a piece of the payer name
  std::string procedure;                 // trimmed, upper case
  std::optional<std::string> modifier;   // absent: the rate holds for any modifiers; several joined by "-"
                                         // ("RR-KH"): the rate holds for lines with all of them
  Cents allowedCents = 0;
  std::optional<std::string> note;
};

using FeeSchedule = std::vector<FeeScheduleRow>;

// A workspace's Medicare pricing settings.
struct MpfsSettings {
  bool enabled = false;
  bool qpp = false;
  std::string localityLabel = "National average (1.000 / 1.000 / 1.000)";
  double workGpci = 1;
  double peGpci = 1;
  double mpGpci = 1;
  bool nonFacility = true;
};

inline const MpfsSettings defaultMpfsSettings{};

struct MpfsLocality {
  std::string_view label;
  double workGpci;
  double peGpci;
  double mpGpci;
};

struct MpfsRvu {
  std::string_view code;
  double work;
  double peNonFac;
  double peFac;
  double mp;
  std::string_view service;
};

struct MpfsScheduleInfo {
  std::string_view version;
  std::string_view effectiveFrom;
  std::string_view effectiveTo;
  std::string_view source;
  std::string_view sourceUrl;
  std::string_view coverageNote;
};

struct MpfsConversionFactors {
  double nonQpp;
  double qpp;
};

extern const MpfsConversionFactors mpfsConversionFactors;
extern const MpfsScheduleInfo mpfsScheduleInfo;
extern const std::vector<MpfsLocality> mpfsLocalities;  // the first is the default
extern const std::vector<MpfsRvu> mpfsRvus;             // in the table's order

enum class PriceSource { Contract, Mpfs };

std::string_view priceSourceName(PriceSource source) noexcept;  // "contract" / "mpfs"

struct ExpectedAllowed {
  Cents allowedCents = 0;
  PriceSource source = PriceSource::Contract;
  std::string label;
};

// A price as a Pricer gives it: the label points into the Pricer.
struct PriceQuote {
  Cents allowedCents = 0;
  PriceSource source = PriceSource::Contract;
  std::string_view label;
};

// True when the payer counts as a Medicare payer for pricing: filing indicator MB
// or MA, or one of the Medicare contractors' names anywhere in the payer name.
bool isMedicarePayer(std::string_view payerName, std::string_view filingIndicator);

// True when the built-in calendar-year schedule may price a line of that date.
bool mpfsEligibility(std::string_view serviceDate) noexcept;

// The Medicare price of a code under the settings; none for a code outside the table.
std::optional<Cents> mpfsPrice(std::string_view procedure, const MpfsSettings& settings);

// A fee schedule's rates indexed for pricing: by procedure, each rate's payer
// pattern and modifier normalised once, in schedule order. Built once for a
// schedule and shared by every analysis priced against it (the engine keeps the
// page's schedule this way, so a new analysis neither reads nor indexes it again).
class ContractRates {
 public:
  explicit ContractRates(const FeeSchedule& feeSchedule);

  // The schedule's rows.
  std::size_t size() const noexcept { return rows_; }

 private:
  friend class Pricer;
  // A pattern's index for "*" (and a blank pattern): every payer.
  static constexpr std::uint32_t kEveryPayer = UINT32_MAX;
  struct Rate {
    Cents allowedCents = 0;
    std::uint32_t pattern = kEveryPayer;  // into patterns_
    std::uint32_t shownPattern = 0;       // into shownPatterns_: the row's pattern as written
    std::vector<std::string> modifiers;   // trimmed, upper case; empty when the rate has none
    std::string shownModifier;            // the row's modifier as written, when it has one
  };
  using Rates = std::vector<Rate>;  // of one procedure, in schedule order

  // "Contract fee schedule (...)", the label of a price the rate gives.
  std::string label(const Rate& rate) const;

  std::vector<std::string> patterns_;       // the distinct payer patterns, trimmed, upper case
  std::vector<std::string> shownPatterns_;  // the distinct payer patterns as written
  std::unordered_map<std::string, Rates, TextHash, std::equal_to<>> byProcedure_;
  std::size_t rows_ = 0;
};

// Prices lines against one fee schedule and one set of Medicare settings. Each
// price is a keyed look-up: the rates by procedure, and per payer name the rates
// of each procedure whose pattern takes that payer, found once and remembered,
// so a code with rates for many payers costs no more than one with a single
// rate. Not for use from two threads at once (it remembers what it found).
class Pricer {
 public:
  Pricer(const FeeSchedule& feeSchedule, const std::optional<MpfsSettings>& mpfs);
  Pricer(std::shared_ptr<const ContractRates> rates, const std::optional<MpfsSettings>& mpfs);

  std::optional<PriceQuote> expectedAllowed(std::string_view payerName, std::string_view filingIndicator,
                                            std::string_view procedure, std::span<const std::string_view> modifiers,
                                            std::string_view serviceDate) const;

  bool mpfsEnabled() const noexcept { return mpfs_ && mpfs_->enabled; }
  // isMedicarePayer, remembering each payer's answer.
  bool isMedicare(std::string_view payerName, std::string_view filingIndicator) const;

 private:
  using Rate = ContractRates::Rate;
  // What is known of one payer name: its normalised text, whether it is a
  // Medicare payer by name, which patterns take it (-1 not yet asked), and per
  // procedure the rates whose pattern takes it, in schedule order.
  struct PayerRates {
    std::string normalized;
    bool medicareName = false;
    std::vector<std::int8_t> takes;
    std::unordered_map<const ContractRates::Rates*, std::vector<const Rate*>> byProcedure;
  };
  PayerRates& payer(std::string_view name) const;
  const std::vector<const Rate*>& ratesFor(PayerRates& payer, const ContractRates::Rates& rates) const;

  std::shared_ptr<const ContractRates> rates_;
  std::optional<MpfsSettings> mpfs_;
  std::string mpfsLabel_;  // the same for every Medicare price under these settings
  mutable std::unordered_map<std::string, PayerRates, TextHash, std::equal_to<>> payers_;
  // Lines of one payment come one after another: the payer of the previous call.
  mutable PayerRates* lastPayer_ = nullptr;
  mutable std::string lastPayerName_;
  // The labels of the rates that gave a price, made when first needed.
  mutable std::unordered_map<const Rate*, std::string> labels_;
};

std::optional<ExpectedAllowed> expectedAllowed(std::string_view payerName, std::string_view filingIndicator,
                                               std::string_view procedure, std::span<const std::string_view> modifiers,
                                               const FeeSchedule& feeSchedule,
                                               const std::optional<MpfsSettings>& mpfs,
                                               std::string_view serviceDate);

// The header cells a fee-schedule CSV's columns were read from, as written;
// empty for a column the file does not have.
struct FeeColumns {
  std::string procedure;
  std::string allowed;
  std::string payer;
  std::string modifier;                // the first modifier column's
  std::string note;
  std::vector<std::string> modifiers;  // every modifier column's ("Mod 1", "Mod 2"), left to right
};

// A rate of a file with the payer pattern, procedure and modifier of an earlier
// rate of the same file (compared as pricing compares them): both are kept, and
// pricing uses the earlier one.
struct RepeatedRate {
  std::size_t row = 0;      // the repeating row's line
  std::size_t earlier = 0;  // the line of the earlier row it repeats
};

// The repeated rates of an import: every one counted, the first few named.
struct RepeatedRates {
  std::size_t count = 0;
  std::vector<RepeatedRate> named;  // the first RowSkips::kNamed
};

// What a fee-schedule CSV gave: its contract rates, whether its header names a
// procedure and an amount column, the header cells read, the data rows it left
// out with why, and the rates that repeat an earlier one. Rows are named by
// the line of the file they start on. The header is the first of the opening
// lines that names a procedure and an amount column (readTableFromHeader);
// code cells are read as readCodeCell reads them (the modifiers written with
// the code join those of the modifier columns), and totals and report lines
// in the code column are left out and named.
struct FeeScheduleImport {
  FeeSchedule rows;
  bool columnsFound = false;
  FeeColumns columns;
  RowSkips skipped;
  RepeatedRates repeated;
  // Without a payer column: the lines that name the payer of the rates below
  // them, each with the name ("Payer: Aetna PPO" gives Aetna PPO); and whether
  // no column or line names one, so that the rates apply to every payer.
  RowSkips payerLines;
  bool everyPayer = false;
  RowSkips notText;  // rows holding bytes that are not UTF-8 text (read as U+FFFD)
  // Rows that are no rates by design: totals, a report's page and print lines,
  // section labels. (`skipped` holds the rows something in which could not be read.)
  LeftOutRows leftOut;
};

// `strayLines`: the lines of the file that held bytes that are not UTF-8
// (DecodedText), named as the rows that hold them.
FeeScheduleImport readFeeScheduleCsv(std::string_view text, std::span<const std::size_t> strayLines = {});

// The contract rates of readFeeScheduleCsv alone; an empty list when the text
// has no procedure or amount column or no usable row.
FeeSchedule parseFeeScheduleCsv(std::string_view text);

}  // namespace qv

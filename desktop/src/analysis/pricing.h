// The expected allowed amount of a line: the practice's contract fee schedule
// first, then, for Medicare payers, the built-in Medicare Physician Fee Schedule.
#pragma once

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
  std::optional<std::string> modifier;   // absent: the rate holds for any modifiers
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

// Prices lines against one fee schedule and one set of Medicare settings. The
// rows are indexed by procedure once, so each price is a keyed look-up. Not for
// use from two threads at once (it remembers the last payer).
class Pricer {
 public:
  Pricer(const FeeSchedule& feeSchedule, const std::optional<MpfsSettings>& mpfs);

  std::optional<PriceQuote> expectedAllowed(std::string_view payerName, std::string_view filingIndicator,
                                            std::string_view procedure, std::span<const std::string_view> modifiers,
                                            std::string_view serviceDate) const;

  bool mpfsEnabled() const noexcept { return mpfs_ && mpfs_->enabled; }
  // isMedicarePayer, remembering the previous payer's answer.
  bool isMedicare(std::string_view payerName, std::string_view filingIndicator) const;

 private:
  // A row with its pattern and modifier normalised once.
  struct Rate {
    const FeeScheduleRow* row;
    std::string pattern;   // trimmed, upper case
    std::string modifier;  // trimmed, upper case; empty when the row has none
    std::string label;     // "Contract fee schedule (...)"
  };
  // The payer of the previous call, normalised, and whether it is a Medicare
  // payer by name: lines of one payment come one after another.
  struct PayerMemo {
    std::string name;
    std::string normalized;
    bool medicareName = false;
  };
  const PayerMemo& payer(std::string_view name) const;

  std::optional<MpfsSettings> mpfs_;
  std::string mpfsLabel_;  // the same for every Medicare price under these settings
  std::unordered_map<std::string, std::vector<Rate>, TextHash, std::equal_to<>> byProcedure_;  // schedule order
  mutable PayerMemo memo_;
  mutable bool memoSet_ = false;
};

std::optional<ExpectedAllowed> expectedAllowed(std::string_view payerName, std::string_view filingIndicator,
                                               std::string_view procedure, std::span<const std::string_view> modifiers,
                                               const FeeSchedule& feeSchedule,
                                               const std::optional<MpfsSettings>& mpfs,
                                               std::string_view serviceDate);

// What a fee-schedule CSV gave: its contract rates, whether its header names a
// procedure and an amount column, and the data rows it left out with why.
struct FeeScheduleImport {
  FeeSchedule rows;
  bool columnsFound = false;
  RowSkips skipped;
};

FeeScheduleImport readFeeScheduleCsv(std::string_view text);

// The contract rates of readFeeScheduleCsv alone; an empty list when the text
// has no procedure or amount column or no usable row.
FeeSchedule parseFeeScheduleCsv(std::string_view text);

}  // namespace qv

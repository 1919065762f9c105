// The analysis result: analysed lines, recovery items, baselines, payer rows,
// systemic patterns, prompt-pay candidates, match counts and the summary; and the
// options an analysis runs under.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "../ingest/money.h"
#include "../ingest/compact_optional.h"
#include "../ingest/remit_records.h"
#include "deadlines.h"
#include "pricing.h"
#include "text_arena.h"

namespace qv {

struct AckFile;
struct SubmittedClaim;

// An iterator over a list read by position: it yields what the list's
// operator[] gives (a reference to a record, or a value made on reading).
template <class List>
class PositionIterator {
 public:
  using reference = decltype(std::declval<const List&>()[0]);
  using value_type = std::remove_cvref_t<reference>;
  using iterator_category = std::forward_iterator_tag;
  using difference_type = std::ptrdiff_t;
  using pointer = std::conditional_t<std::is_reference_v<reference>, const value_type*, void>;
  PositionIterator() = default;
  PositionIterator(const List* list, std::size_t i) : list_(list), i_(i) {}
  reference operator*() const noexcept { return (*list_)[i_]; }
  pointer operator->() const noexcept
    requires std::is_reference_v<reference>
  {
    return &(*list_)[i_];
  }
  PositionIterator& operator++() noexcept {
    ++i_;
    return *this;
  }
  PositionIterator operator++(int) noexcept {
    PositionIterator old = *this;
    ++i_;
    return old;
  }
  bool operator==(const PositionIterator& other) const noexcept { return i_ == other.i_; }

 private:
  const List* list_ = nullptr;
  std::size_t i_ = 0;
};

// Two runs of records read as one list: a line's own records, then its claim's.
template <class T>
class JoinedSpan {
 public:
  JoinedSpan() = default;
  explicit JoinedSpan(std::span<const T> first, std::span<const T> second = {}) : first_(first), second_(second) {}

  std::size_t size() const noexcept { return first_.size() + second_.size(); }
  bool empty() const noexcept { return size() == 0; }
  const T& operator[](std::size_t i) const noexcept {
    return i < first_.size() ? first_[i] : second_[i - first_.size()];
  }
  const T& front() const noexcept { return (*this)[0]; }

  using iterator = PositionIterator<JoinedSpan>;
  iterator begin() const noexcept { return {this, 0}; }
  iterator end() const noexcept { return {this, size()}; }

 private:
  std::span<const T> first_;
  std::span<const T> second_;
};

using AdjustmentList = JoinedSpan<CasAdjustment>;
using RemarkList = JoinedSpan<std::string_view>;

inline std::span<const std::string_view> modifierSpan(const Modifiers& modifiers) noexcept {
  return {modifiers.begin(), modifiers.size()};
}

// ---- value sets and their labels -------------------------------------------

// Predetermination comes last: a priced estimate (CLP02 25) that is neither
// paid nor a finding, listed after the outcomes of claims that were adjudicated.
enum class LineClass : std::uint8_t {
  Reversal,
  Cob,
  Downcode,
  Co45Zero,
  Denial,
  PartialDenial,
  Underpayment,
  Paid,
  Predetermination,
};
inline constexpr std::size_t kLineClassCount = 9;

enum class RecoveryItemType : std::uint8_t {
  Denial,
  PartialDenial,
  Underpayment,
  Downcode,
  Co45Zero,
  GhostAr,
  FrontEndReject,
  Plb,
  CobFollowup,
};
inline constexpr std::size_t kItemTypeCount = 9;

enum class EvidenceTier : std::uint8_t { Contract, Mpfs, Statistical, EraCode };
inline constexpr std::size_t kEvidenceTierCount = 4;

struct ValueLabel {
  std::string_view value;
  std::string_view label;
};

// In the order views list them; indexed by the enum's value.
extern const std::array<ValueLabel, kLineClassCount> lineClassLabels;
extern const std::array<ValueLabel, kItemTypeCount> itemTypeLabels;
extern const std::array<ValueLabel, kEvidenceTierCount> evidenceTierLabels;

inline std::string_view lineClassName(LineClass c) { return lineClassLabels[static_cast<std::size_t>(c)].value; }
inline std::string_view itemTypeName(RecoveryItemType t) { return itemTypeLabels[static_cast<std::size_t>(t)].value; }
inline std::string_view evidenceTierName(EvidenceTier t) {
  return evidenceTierLabels[static_cast<std::size_t>(t)].value;
}

// ---- options ----------------------------------------------------------------

struct AnalysisOptions {
  std::optional<std::string> today;  // absent: the current date in UTC
  int ghostDays = 30;
  int minSamples = 5;
  int lookbackDays = 365;
  std::optional<DeadlineRules> rules;  // absent: defaultDeadlineRules()
  FeeSchedule feeSchedule;
  // A schedule indexed ahead (the one the engine keeps for the page); when set,
  // it prices in place of feeSchedule.
  std::shared_ptr<const ContractRates> contractRates;
  std::optional<MpfsSettings> mpfs;  // absent: Medicare pricing off
  std::vector<const AckFile*> acks;
};

// ---- result records ---------------------------------------------------------

// What the lines of one remittance claim share: the claim, its payment and the
// submitted claim it was paired with. Texts point into the records and into the
// texts the Analysis keeps.
struct AnalysisClaim {
  std::string_view id;                 // "{paymentId}:c{n}"
  std::string_view payer;              // the payment's payer text
  std::string_view payerKey;           // the payer text in upper case, as baseline keys hold it
  std::string_view pcn;                // CLP01
  std::string_view status;             // CLP02
  std::string_view filingIndicator;    // CLP06
  std::string_view patientKey;
  const Payment* payment = nullptr;
  const RemitClaim* remit = nullptr;
  const SubmittedClaim* submitted = nullptr;  // none when unpaired

  std::string_view paymentId() const noexcept { return payment->id; }
  // CLP02 22: the payer takes an earlier payment of the claim back.
  bool reversal() const noexcept { return status == "22"; }
  // CLP02 25: a predetermination, priced only; nothing was paid or is owed.
  bool predetermination() const noexcept { return status == "25"; }
};

// The procedure code, modifiers and code set of a procedure composite (SVC01
// or SVC06). An analysis keeps one per distinct composite, which its lines share.
struct ProcedureParts {
  std::string_view procedure;
  std::span<const std::string_view> modifiers;
  CodeSet codeSet = CodeSet::Procedure;
};

// One analysed service line, or the pseudo-line "(claim)" of a claim without lines.
// Its texts point into the remittance and submission records or into the texts
// the Analysis keeps, so a line is valid while both live. An analysis keeps one
// per service line of the input: what the records hold (charge, payment, date)
// is read from them rather than copied, and its patient responsibility
// summed from its adjustments when asked for.
struct AnalysisLine {
  const AnalysisClaim* claim = nullptr;  // the claim the line belongs to
  const ServiceLine* service = nullptr;  // none for a pseudo-line
  const ProcedureParts* code = nullptr;      // SVC01, "(claim)" for a pseudo-line
  const ProcedureParts* original = nullptr;  // SVC06; empty parts when there is none
  Cents allowed = 0;
  std::string_view reason;
  // The code of the paired submitted line in the code set of the line's
  // procedure (its revenue code for a line paid under one); empty when unpaired.
  std::string_view submittedProcedure;
  LineClass cls = LineClass::Paid;
  // The units of service the line's amounts stand for, in thousandths (see
  // lineUnits); it takes the room the class leaves before the record's end.
  std::uint32_t unitsMilli = 1000;

  double units() const noexcept { return unitsMilli / 1000.0; }

  // SVC02 and SVC03; the claim's CLP03 and CLP04 for a pseudo-line.
  Cents charge() const noexcept { return service ? service->charge : claim->remit->charge; }
  Cents paid() const noexcept { return service ? service->paid : claim->remit->paid; }
  // The sum of the line's patient-responsibility (PR) adjustments.
  Cents patientResp() const noexcept {
    Cents sum = 0;
    for (const CasAdjustment& a : adjustments())
      if (a.group() == "PR") sum += a.amount;
    return sum;
  }
  // The line's service date, else its claim's statement-from date.
  std::string_view serviceDate() const noexcept {
    const std::string_view own = service ? service->serviceDate.text() : std::string_view();
    return own.empty() ? claim->remit->statementFrom.text() : own;
  }

  // "{claimId}:l{n}"; a pseudo-line is line 0.
  std::string id() const { return lineId(claim->id, service ? service->index : 0); }
  std::string_view procedure() const noexcept { return code->procedure; }
  std::span<const std::string_view> modifiers() const noexcept { return code->modifiers; }
  std::string_view originalProcedure() const noexcept { return original->procedure; }
  // Whether the payer re-coded the line: SVC06 names another code of SVC01's
  // code set (a code of another set, such as the revenue code beside a
  // HCPCS code, is no re-coding).
  bool recoded() const noexcept {
    return !original->procedure.empty() && original->codeSet == code->codeSet && original->procedure != code->procedure;
  }
  // The code billed for the line, of the paid code's set: SVC06 when it is of
  // that set, else the paired submitted line's code of it; empty when neither.
  std::string_view billedCode() const noexcept {
    return !original->procedure.empty() && original->codeSet == code->codeSet ? original->procedure
                                                                               : submittedProcedure;
  }

  // The line's own adjustments, then its claim's when it is the claim's only
  // line; a pseudo-line has its claim's. The input's records, shared.
  AdjustmentList adjustments() const noexcept {
    const RemitClaim& remit = *claim->remit;
    if (!service) return AdjustmentList(remit.adjustments);
    return AdjustmentList(service->adjustments,
                          remit.serviceLines.size() == 1 ? remit.adjustments : std::span<const CasAdjustment>());
  }
  // The line's remark codes, then its claim's.
  RemarkList remarks() const noexcept {
    const RemitClaim& remit = *claim->remit;
    return service ? RemarkList(service->remarks, remit.remarks) : RemarkList(remit.remarks);
  }
};

// One entry of the recovery queue. Its texts point into the records and into
// the texts the Analysis keeps. An analysis keeps one per line with a finding,
// so its fields are ordered widest first (no padding between them) and its
// optional ones take the room of the value alone.
struct RecoveryItem {
  Cents billed = 0;
  Cents paid = 0;
  OptionalNumber<Cents> allowed;
  OptionalNumber<Cents> expected;
  Cents recoverable = 0;
  OptionalNumber<std::int64_t> daysLeft;
  double appealability = 0;
  double urgency = 1;
  double score = 0;
  std::string_view id;
  std::string_view payer;
  std::string_view pcn;
  std::string_view patientKey;
  std::string_view procedure;
  std::string_view serviceDate;
  std::string_view deadline;  // empty when there is none
  std::span<const std::string_view> codes;
  std::string_view reason;
  OptionalText claimId;      // absent for provider-level and never-paid items
  OptionalText paymentId;    // absent for never-paid items
  OptionalText submittedId;  // null when unpaired; provider-level items have none
  std::string_view ruleLabel;
  RecoveryItemType type = RecoveryItemType::Denial;
  EvidenceTier evidenceTier = EvidenceTier::EraCode;
  bool expired = false;

  // The analysed line's id, the end of the item's id ("{type}:{lineId}"), for
  // the types a service line gives; absent for provider-level and never-paid items.
  OptionalText lineId() const noexcept {
    switch (type) {
      case RecoveryItemType::GhostAr:
      case RecoveryItemType::FrontEndReject:
      case RecoveryItemType::Plb: return std::nullopt;
      default: break;
    }
    const std::string_view name = itemTypeName(type);
    if (id.size() <= name.size() || id[name.size()] != ':' || id.substr(0, name.size()) != name) return std::nullopt;
    return id.substr(name.size() + 1);
  }
};

// A payer's usual allowed amount for one procedure and modifier set.
struct Baseline {
  std::string key;
  std::string payer;
  std::string procedure;
  std::string modifiers;
  std::int64_t n = 0;
  std::optional<Cents> mode;
  Cents median = 0;
  Cents baseline = 0;
  std::string method;  // "mode" or "median"
};

struct PayerRollup {
  std::string payer;
  std::int64_t payments = 0;
  std::int64_t claims = 0;
  Cents billed = 0;
  Cents paid = 0;
  Cents plb = 0;
  Cents deposits = 0;
  Cents patientResp = 0;
  Cents co45 = 0;
  Cents recoverable = 0;
};

struct SystemicPattern {
  std::string id;
  std::string payer;
  std::string code;
  std::string carcTitle;
  std::optional<std::string> rarc;
  std::string dimension;  // "payer_code", "rendering_npi" or "cpt"
  std::string dimensionValue;
  std::int64_t count = 0;
  Cents totalImpact = 0;
  std::vector<std::string> claimIds;
  std::string filterQuery;
  std::string hint;
};

struct PromptPayCandidate {
  std::string claimId;
  std::string paymentId;
  std::string payer;
  std::string pcn;
  std::string receivedDate;
  std::string paymentDate;
  std::int64_t daysElapsed = 0;
  Cents paid = 0;
};

// Submitted claims that stand more than once among the submission files (the
// same claim number, or without one the same patient and date of service): one
// entry per set of files they stand in, each claim counted once in the analysis.
struct ClaimCopies {
  std::vector<std::string> files;  // the files' names, in input order; one name: copies within that file
  std::int64_t claims = 0;
  std::int64_t replaced = 0;  // of them, claims sent again as a replacement (frequency 7)
  std::int64_t voided = 0;    // of them, claims with a void (frequency 8)
};

struct MatchSummary {
  std::int64_t lowConfidence = 0;
  std::int64_t multipleCandidates = 0;
  std::int64_t duplicateRemitPayments = 0;
  std::int64_t mpfsSkippedNon2026 = 0;
};

struct AnalysisSummary {
  std::int64_t files = 0;
  std::int64_t payments = 0;
  std::int64_t claims = 0;
  std::int64_t serviceLines = 0;
  Cents billed = 0;
  Cents paid = 0;
  Cents plb = 0;
  Cents deposits = 0;
  Cents patientResp = 0;
  Cents co45 = 0;
  Cents recoverable = 0;
  Cents expiredAmount = 0;
  Cents suspectedUnderpaid = 0;
  std::int64_t ghostCount = 0;
  Cents ghostAmount = 0;
  std::int64_t frontEndRejects = 0;
  std::int64_t unbalancedPayments = 0;
  std::int64_t issues = 0;
  std::array<std::int64_t, kLineClassCount> byClass{};
};

struct Analysis {
  Analysis() = default;
  Analysis(Analysis&&) noexcept = default;
  Analysis& operator=(Analysis&&) noexcept = default;
  // Lines point into `claims` and `texts`; a copy would point into the original.
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;

  std::vector<AnalysisClaim> claims;  // every remittance claim, payment order then claim order
  std::vector<AnalysisLine> lines;
  std::vector<Baseline> baselines;
  std::vector<RecoveryItem> items;
  std::vector<PayerRollup> payers;
  std::vector<SystemicPattern> systemicPatterns;
  std::vector<PromptPayCandidate> promptPayCandidates;
  std::vector<ClaimCopies> claimCopies;
  // Submitted claims, each counted once however many files hold it.
  std::int64_t submittedClaims = 0;
  std::int64_t unmatchedRemitClaims = 0;
  MatchSummary matchSummary;
  AnalysisSummary summary;

  // Texts the claims, lines and items point to (ids, keys, reasons, cited
  // codes); each stays in place as more are added and when the Analysis moves.
  TextArena texts;
};

}  // namespace qv

// The records of one parsed 835 remittance file: payments, claims, service lines,
// adjustments and provider-level adjustments.
//
// The records are compact views over the tokenized file: amounts, dates, balance
// results and positions are stored, while texts that are plain elements of a
// segment (CLP01, the SVC01 procedure, NM1 names, CAS reason codes...) are read
// from that segment when asked for. The texts accessors return are views of the
// file's text (or constants such as the default units "1"), so records and the
// texts they hand out are valid while their RemitFile lives. Lists of records
// are spans into tables the RemitFile owns; a RemitFile can be moved but not
// copied.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compact_optional.h"
#include "dates.h"
#include "money.h"
#include "records.h"
#include "x12_tokenizer.h"

namespace qv {

inline constexpr std::uint32_t kNoSegment = 0xFFFFFFFFu;

// A segment of a claim's or a line's loop held as its distance from the loop's
// first segment (the CLP or the SVC, never itself the one held): kNoOffset for
// none, kFarOffset when the distance does not fit, the segment then being
// found again in the loop by the rule that picked it.
inline constexpr std::uint16_t kNoOffset = 0;
inline constexpr std::uint16_t kFarOffset = 0xFFFF;
std::uint16_t loopOffset(std::uint32_t first, std::uint32_t segment) noexcept;

// Up to four codes (procedure modifiers), in order.
struct Modifiers {
  std::array<std::string_view, 4> items{};
  std::size_t count = 0;

  std::size_t size() const noexcept { return count; }
  bool empty() const noexcept { return count == 0; }
  const std::string_view* begin() const noexcept { return items.data(); }
  const std::string_view* end() const noexcept { return items.data() + count; }
  std::string_view operator[](std::size_t i) const noexcept { return items[i]; }
};

// A procedure composite (SVC01 or SVC06): qualifier, code, modifiers and
// description. Empty parts among the modifiers are dropped and at most the
// first four kept; the seventh part is the description unless it is a
// two-character code (isModifierPart).
struct ProcedureCode {
  std::string_view qualifier;
  std::string_view procedure;
  Modifiers modifiers;
  std::string_view description;

  CodeSet codeSet() const noexcept { return codeSetOf(qualifier); }
};

// Splits a procedure composite on the given separator, or on the one that
// compositeSeparator picks for the file's delimiters.
ProcedureCode procedureCode(std::string_view composite, std::string_view separator);
ProcedureCode procedureCode(std::string_view composite, const X12Delimiters& delimiters);

// One CAS triplet: where its reason code stands in the file's text, and its
// amount. The segment and the other elements are found from that place.
struct CasAdjustment {
  const TokenizedX12* doc = nullptr;
  std::uint32_t reasonAt = 0;  // byte offset of the reason code in the file's text
  Cents amount = 0;            // a negative amount stays negative

  std::uint32_t segmentIndex() const noexcept;  // the CAS segment
  std::string_view group() const noexcept;  // CAS01: CO, PR, OA, PI, CR
  std::string_view carc() const noexcept;   // the reason code
  std::optional<std::string_view> quantity() const noexcept;  // absent when empty
};

// One SVC loop. Fields are ordered so that the record packs without holes.
struct ServiceLine {
  const TokenizedX12* doc = nullptr;
  std::uint32_t index = 0;         // position in the claim's serviceLines
  std::uint32_t segmentStart = 0;  // the SVC
  std::uint32_t segmentEnd = 0;    // the line's last segment
  std::uint16_t renderingOffset = kNoOffset;  // REF*HPI of the line, from the SVC
  Cents charge = 0;                // SVC02
  Cents paid = 0;                  // SVC03
  OptionalNumber<Cents> allowed;   // AMT*B6 of the line
  Cents balanceDiff = 0;
  std::span<const CasAdjustment> adjustments;
  std::span<const std::string_view> remarks;  // LQ02 of every LQ*HE
  IsoDate serviceDate;             // DTM*472 or DTM*150
  IsoDate serviceDateEnd;          // DTM*151
  bool balanced = true;
  std::uint16_t controlNumberOffset = kNoOffset;  // REF*6R of the line, from the SVC

  ProcedureCode code() const;
  std::string_view qualifier() const { return code().qualifier; }
  std::string_view procedure() const { return code().procedure; }
  Modifiers modifiers() const { return code().modifiers; }
  std::string_view revenueCode() const noexcept;  // SVC04
  std::string_view units() const noexcept;        // SVC05, "1" when empty
  // SVC06 (the code billed when the payer paid under another one); all empty when absent.
  ProcedureCode originalCode() const;
  std::string_view originalQualifier() const { return originalCode().qualifier; }
  std::string_view originalProcedure() const { return originalCode().procedure; }
  Modifiers originalModifiers() const { return originalCode().modifiers; }
  std::string_view originalUnits() const noexcept;  // SVC07
  std::string_view controlNumber() const noexcept;  // REF*6R
  std::uint32_t controlNumberSegment() const noexcept;  // kNoSegment when none
  // The line's rendering provider NPI (REF*HPI), empty when the line names
  // none: readers then fall back to the claim's.
  std::string_view renderingNpi() const noexcept;
  std::uint32_t renderingSegment() const noexcept;  // kNoSegment when none

 private:
  // The REF with qualifier `qualifier` held at `offset` from the SVC.
  std::uint32_t referenceSegment(std::uint16_t offset, std::string_view qualifier) const noexcept;
};

// One CLP loop. Fields are ordered so that the record packs without holes.
struct RemitClaim {
  const TokenizedX12* doc = nullptr;
  std::uint32_t index = 0;         // position in the payment's claims
  std::uint32_t segmentStart = 0;  // the CLP
  std::uint32_t segmentEnd = 0;    // the claim's last segment
  std::uint32_t patientSegment = kNoSegment;           // NM1*QC
  Cents charge = 0;                  // CLP03
  Cents paid = 0;                    // CLP04
  Cents patientResponsibility = 0;   // CLP05
  OptionalNumber<Cents> coverageAmount;  // AMT*AU
  OptionalNumber<Cents> interestAmount;  // AMT*I (prompt-pay interest)
  Cents balanceDiff = 0;
  std::span<const CasAdjustment> adjustments;  // claim-level CAS
  std::span<const ServiceLine> serviceLines;
  std::span<const std::string_view> remarks;   // MIA and MOA remark codes
  IsoDate statementFrom;  // DTM*232
  IsoDate statementTo;    // DTM*233
  IsoDate receivedDate;   // DTM*050
  bool balanced = true;
  // The other names of the claim, from the CLP: the last NM1 of each entity.
  std::uint16_t insuredOffset = kNoOffset;           // NM1*IL
  std::uint16_t correctedPatientOffset = kNoOffset;  // NM1*74
  std::uint16_t renderingOffset = kNoOffset;         // NM1*82
  std::uint16_t crossoverOffset = kNoOffset;         // NM1*TT

  std::string_view pcn() const noexcept;                // CLP01
  std::string_view status() const noexcept;             // CLP02
  std::string_view filingIndicator() const noexcept;    // CLP06
  std::string_view payerClaimControl() const noexcept;  // CLP07
  std::string_view facilityCode() const noexcept;       // CLP08
  std::string_view frequency() const noexcept;          // CLP09
  std::string_view drg() const noexcept;                // CLP11
  PersonName patient() const;                           // empty person when none
  std::optional<PersonName> insured() const;
  std::optional<PersonName> correctedPatient() const;
  std::string_view renderingNpi() const noexcept;       // NM109 of NM1*82
  // Present only when an NM1*TT occurs: its NM103, else its NM109.
  std::optional<std::string_view> crossoverPayer() const noexcept;
  // The NM1 held at `offset` (one of the offsets above) for `entity`; kNoSegment when none.
  std::uint32_t nameSegment(std::uint16_t offset, std::string_view entity) const noexcept;
};

struct PayerIdentity {
  std::string name;         // N1*PR N102
  std::string id;           // N104, else REF*2U
  std::string idQualifier;  // N103
  std::string contact;      // PER02 and PER04 of the first PER that gives a text
};

struct PayeeIdentity {
  std::string name;         // N1*PE N102
  std::string npi;
  std::string tin;
  std::string idQualifier;  // N103
};

struct PaymentTotals {
  Cents sumClaimPaid = 0;
  Cents sumPlb = 0;
  Cents expectedPayment = 0;  // sumClaimPaid - sumPlb
  Cents diff = 0;             // net payment - expectedPayment
  bool balanced = true;
};

struct PlbAdjustment {
  std::string reason;     // first part of the adjustment identifier
  std::string reference;  // the remaining parts joined with ":"
  Cents amount = 0;       // positive when the payer takes money back
};

struct Plb {
  std::string providerId;    // PLB01
  IsoDate fiscalPeriodDate;  // PLB02
  std::vector<PlbAdjustment> adjustments;
  std::uint32_t segmentIndex = 0;
};

// One ST..SE transaction set.
struct Payment {
  std::string id;  // {fileId}:t{n}
  std::string fileId;
  std::string fileName;
  std::uint32_t transactionIndex = 0;
  std::string controlNumber;  // ST02
  std::string version;        // GS08, else ST03
  std::string handlingCode;   // BPR01
  Cents amount = 0;           // BPR02
  std::string creditDebit;    // BPR03, "C" when empty
  std::string method;         // BPR04
  IsoDate paymentDate;        // BPR16
  std::string traceNumber;    // TRN02
  std::string payerTin;       // TRN03
  IsoDate productionDate;     // DTM*405
  PayerIdentity payer;
  PayeeIdentity payee;
  std::span<const RemitClaim> claims;
  std::vector<Plb> plbs;
  IssueList issues;
  PaymentTotals totals;
  std::uint32_t segmentStart = 0;  // the ST
  std::uint32_t segmentEnd = 0;    // the transaction's last segment
};

// Record ids: a claim is "{paymentId}:c{n}", a line "{claimId}:l{n}".
std::string claimId(std::string_view paymentId, std::uint32_t index);
std::string lineId(std::string_view claimId, std::uint32_t index);

// One parsed 835 file.
class RemitFile {
 public:
  static constexpr std::string_view kind = "835";

  std::string id;    // given by the parse batch
  std::string name;  // given by the caller
  std::int64_t size = 0;
  std::vector<Payment> payments;
  IssueList issues;  // file level: NO_ISA, NOT_835, TRUNCATED
  // Set when workspace isolation narrowed the file to some of its payments: the
  // segment ranges [first, last] that views and raw exports may show (the
  // envelope and the kept payments). Absent: every segment may be shown.
  std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> shownSegments;

  RemitFile() = default;
  RemitFile(RemitFile&&) noexcept = default;
  RemitFile& operator=(RemitFile&&) noexcept = default;
  RemitFile(const RemitFile&) = delete;
  RemitFile& operator=(const RemitFile&) = delete;

  // Every kept segment of the file (envelopes and other transactions included);
  // every segmentIndex of the records points into it.
  const TokenizedX12& segments() const noexcept { return *tokenized_; }
  const X12Delimiters& delimiters() const noexcept { return tokenized_->delimiters; }
  // Heap bytes held besides the text (for the memory figures of the benchmarks).
  std::size_t footprint() const noexcept;

 private:
  friend class RemitParser;
  std::unique_ptr<const TokenizedX12> tokenized_;
  std::vector<RemitClaim> claims_;
  std::vector<ServiceLine> lines_;
  std::vector<CasAdjustment> adjustments_;
  std::vector<std::string_view> remarks_;
};

}  // namespace qv

#include "remit_parser.h"

#include <array>
#include <span>
#include <stdexcept>

#include "byte_scan.h"
#include "js_compat.h"
#include "remit_balance.h"

namespace qv {

namespace {

// A segment identifier (two or three characters, NUL-padded) as one number.
template <std::size_t N>
constexpr std::uint32_t tag(const char (&id)[N]) noexcept {
  static_assert(N >= 3);
  return static_cast<std::uint8_t>(id[0]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 16;
}

constexpr std::uint32_t kAmt = tag("AMT"), kBpr = tag("BPR"), kCas = tag("CAS"), kClp = tag("CLP"),
                        kDtm = tag("DTM"), kGs = tag("GS"), kLq = tag("LQ"), kLx = tag("LX"), kMia = tag("MIA"),
                        kMoa = tag("MOA"), kN1 = tag("N1"), kNm1 = tag("NM1"), kPer = tag("PER"), kPlb = tag("PLB"),
                        kRef = tag("REF"), kSe = tag("SE"), kSt = tag("ST"), kSvc = tag("SVC"), kTrn = tag("TRN");

// The records of `table` from `first` on (`count` of them, or to the end).
template <class T>
std::span<const T> spanOf(const std::vector<T>& table, std::size_t first, std::size_t count) {
  return std::span<const T>(table.data() + first, count);
}
template <class T>
std::span<const T> spanFrom(const std::vector<T>& table, std::size_t first) {
  return spanOf(table, first, table.size() - first);
}

// Equality with a short literal, inline (qualifiers and codes are compared
// for every segment).
template <std::size_t N>
inline bool is(std::string_view text, const char (&literal)[N]) noexcept {
  if (text.size() != N - 1) return false;
  for (std::size_t i = 0; i + 1 < N; ++i)
    if (text[i] != literal[i]) return false;
  return true;
}

enum class LoopState { Header, Payer, Payee, Claim, Line };

// The elements of one segment, split once; fields[n] is element n trimmed.
class Fields {
 public:
  explicit Fields(const SegmentRef& segment) noexcept : segment_(segment), count_(segment.size()) {
    const std::string_view raw = segment.raw();
    end_ = raw.data() + raw.size();
    const std::string_view sep = segment.doc->delimiters.element;
    if (sep.size() != 1 || count_ < 2) return;  // read through elementAt instead
    const std::string_view text = segment.doc->text();
    bytescan::forEachByte(raw.data(), end_, text.data() + text.size(), sep[0], [&](const char* p) {
      if (held_ < kHeld) separators_[held_++] = p;
    });
  }
  std::string_view operator[](std::size_t n) const noexcept {
    if (n >= count_) return {};
    if (n == 0) return segment_.id();
    if (n > held_) return elementAt(segment_, n);
    const char* start = separators_[n - 1] + 1;
    if (n < held_) return jsTrim(std::string_view(start, static_cast<std::size_t>(separators_[n] - start)));
    if (n + 1 == count_) return jsTrim(std::string_view(start, static_cast<std::size_t>(end_ - start)));
    return elementAt(segment_, n);
  }
  std::size_t size() const noexcept { return count_; }
  const SegmentRef& segment() const noexcept { return segment_; }

 private:
  static constexpr std::size_t kHeld = 24;
  SegmentRef segment_;
  std::size_t count_;
  std::size_t held_ = 0;
  const char* end_ = nullptr;
  const char* separators_[kHeld];  // the first element separators, in order
};

Cents amountOf(const Fields& fields, std::size_t position, IssueList& issues) {
  const std::string_view text = fields[position];
  if (text.empty()) return 0;
  if (auto cents = parseMoneyOrNull(text)) return *cents;
  issues.push_back(remit_issue::badAmount(fields.segment().id(), position, text, fields.segment().index));
  return 0;
}

// The CAS triplets of a CAS segment, each handed to `add`.
template <class Add>
void readCas(const Fields& fields, IssueList& issues, Add&& add) {
  const SegmentRef& segment = fields.segment();
  for (std::size_t k = 2; k < fields.size(); k += 3) {
    if (fields[k].empty()) continue;
    CasAdjustment cas;
    cas.doc = segment.doc;
    cas.reasonAt = static_cast<std::uint32_t>(fields[k].data() - segment.doc->text().data());
    cas.amount = amountOf(fields, k + 1, issues);
    add(cas);
  }
}

constexpr std::size_t kMiaRemarks[] = {5, 20, 21, 22, 23};

}  // namespace

Cents amountAt(const SegmentRef& segment, std::size_t position, IssueList& issues) {
  return amountOf(Fields(segment), position, issues);
}

void parseCas(const SegmentRef& segment, IssueList& issues, std::vector<CasAdjustment>& out) {
  readCas(Fields(segment), issues, [&](const CasAdjustment& cas) { out.push_back(cas); });
}

std::string_view CompositeReader::separator(std::string_view composite, std::uint32_t segmentIndex) {
  const CompositeSeparator sep = compositeSeparator(composite, delimiters_);
  if (sep.mismatch && !reported_) {
    reported_ = true;
    issues_.push_back(remit_issue::componentSepMismatch(sep.separator, delimiters_.component, segmentIndex));
  }
  return sep.separator;
}

Plb parsePlb(const SegmentRef& segment, CompositeReader& composites, IssueList& issues) {
  const Fields fields(segment);
  Plb plb;
  plb.providerId = std::string(fields[1]);
  plb.fiscalPeriodDate = x12Date(fields[2]);
  plb.segmentIndex = segment.index;
  for (std::size_t k = 3; k < fields.size(); k += 2) {
    const std::string_view identifier = fields[k];
    if (identifier.empty()) continue;
    PlbAdjustment adjustment;
    std::size_t part = 0;
    forEachCompositePart(identifier, composites.separator(identifier, segment.index), [&](std::string_view text) {
      if (part == 0) adjustment.reason = std::string(text);
      else {
        if (part > 1) adjustment.reference.push_back(':');
        adjustment.reference.append(text);
      }
      ++part;
    });
    adjustment.amount = amountOf(fields, k + 1, issues);
    plb.adjustments.push_back(std::move(adjustment));
  }
  return plb;
}

// Walks the segments of one file and builds its records into the RemitFile.
class RemitParser {
 public:
  explicit RemitParser(RemitFile& file) : file_(file), doc_(*file.tokenized_) {}

  static RemitFile parse(std::shared_ptr<const std::string> text, std::string_view name, const Parse835Options& options);

  void parseFile();
  Payment parse835Transaction(std::uint32_t first, std::uint32_t last, std::uint32_t transactionIndex,
                              std::string version);

 private:
  // Appends to a table whose size was bounded before parsing, so the spans into
  // it stay valid.
  template <class T>
  void append(std::vector<T>& table, const T& value) {
    if (table.size() == table.capacity()) throw std::logic_error("835 record table overflow");
    table.push_back(value);
  }
  void reserveTables();

  RemitFile& file_;
  const TokenizedX12& doc_;
  std::vector<CasAdjustment> claimAdjustments_;  // claim-level CAS of the open claim
  std::vector<std::string_view> claimRemarks_;   // MIA/MOA codes of the open claim
};

void RemitParser::reserveTables() {
  std::size_t claims = 0, lines = 0, adjustments = 0, remarks = 0;
  for (std::size_t i = 0; i < doc_.size(); ++i) {
    switch (doc_.idOf(i).code) {
      case kClp: ++claims; break;
      case kSvc: ++lines; break;
      case kCas: adjustments += doc_.at(i).size() / 3; break;
      case kLq: ++remarks; break;
      case kMia:
      case kMoa: remarks += 5; break;
      default: break;
    }
  }
  file_.claims_.reserve(claims);
  file_.lines_.reserve(lines);
  file_.adjustments_.reserve(adjustments);
  file_.remarks_.reserve(remarks);
}

void RemitParser::parseFile() {
  reserveTables();
  const std::uint32_t n = static_cast<std::uint32_t>(doc_.size());
  std::string gs08;
  std::uint32_t cursor = 0;
  while (cursor < n) {
    const SegmentRef seg = doc_.at(cursor);
    const std::uint32_t id = doc_.idOf(cursor).code;
    if (id == kGs) {
      gs08 = std::string(elementAt(seg, 8));
      ++cursor;
      continue;
    }
    if (id != kSt) {
      ++cursor;
      continue;
    }
    // The transaction runs to its SE; without one, up to the next ST or the end.
    std::uint32_t end = cursor + 1;
    std::uint32_t lastGs = 0;
    for (; end < n; ++end) {
      const std::uint32_t t = doc_.idOf(end).code;
      if (t == kSe || t == kSt) break;
      if (t == kGs) lastGs = end;
    }
    const bool closed = end < n && doc_.idOf(end).code == kSe;

    if (elementAt(seg, 1) != "835") {
      // Another transaction type: skipped through its SE. Without an SE it ends
      // where the next transaction starts, so that one is still read.
      file_.issues.push_back(remit_issue::not835(elementAt(seg, 1), cursor));
      cursor = closed ? end + 1 : end;
      continue;
    }
    if (!closed) file_.issues.push_back(remit_issue::truncated(elementAt(seg, 2), cursor));
    const std::uint32_t last = closed ? end : end - 1;
    std::string version = gs08.empty() ? std::string(elementAt(seg, 3)) : gs08;
    file_.payments.push_back(
        parse835Transaction(cursor, last, static_cast<std::uint32_t>(file_.payments.size()), std::move(version)));
    // A truncated transaction may run over the next group's GS; it still names
    // the version of the transactions after it.
    if (lastGs) gs08 = std::string(elementAt(doc_.at(lastGs), 8));
    cursor = closed ? end + 1 : end;
  }
  if (file_.payments.empty()) throw X12FatalError(kNo835Message);
}

Payment RemitParser::parse835Transaction(std::uint32_t first, std::uint32_t last, std::uint32_t transactionIndex,
                                         std::string version) {
  Payment p;
  p.fileId = file_.id;
  p.fileName = file_.name;
  p.transactionIndex = transactionIndex;
  p.id = file_.id + ":t" + std::to_string(transactionIndex);
  p.controlNumber = std::string(elementAt(doc_.at(first), 2));
  p.version = std::move(version);
  p.segmentStart = first;
  p.segmentEnd = last;

  IssueList& issues = p.issues;
  CompositeReader composites(doc_.delimiters, issues);
  LoopState state = LoopState::Header;
  bool sawBpr = false;
  const std::size_t claimsFirst = file_.claims_.size();
  RemitClaim* claim = nullptr;
  ServiceLine* line = nullptr;
  std::size_t linesFirst = 0, lineAdjustmentsFirst = 0, lineRemarksFirst = 0;

  auto closeClaim = [&] {
    if (!claim) return;
    const std::size_t adjustmentsFirst = file_.adjustments_.size();
    for (const CasAdjustment& cas : claimAdjustments_) append(file_.adjustments_, cas);
    claim->adjustments = spanOf(file_.adjustments_, adjustmentsFirst, claimAdjustments_.size());
    const std::size_t remarksFirst = file_.remarks_.size();
    for (std::string_view code : claimRemarks_) append(file_.remarks_, code);
    claim->remarks = spanOf(file_.remarks_, remarksFirst, claimRemarks_.size());
    claimAdjustments_.clear();
    claimRemarks_.clear();
    balanceClaim(*claim, std::span<ServiceLine>(file_.lines_.data() + linesFirst, file_.lines_.size() - linesFirst), issues);
    claim = nullptr;
    line = nullptr;
  };

  for (std::uint32_t i = first; i <= last; ++i) {
    const SegmentRef seg = doc_.at(i);
    const std::uint32_t id = doc_.idOf(i).code;
    if (id != kClp && id != kLx && id != kPlb && id != kSe) {
      if (claim) claim->segmentEnd = i;
      if (line && id != kSvc) line->segmentEnd = i;
    }
    const Fields e(seg);

    switch (id) {
      case kBpr: {
        sawBpr = true;
        p.handlingCode = std::string(e[1]);
        p.amount = amountOf(e, 2, issues);
        const std::string_view creditDebit = e[3];
        p.creditDebit = creditDebit.empty() ? "C" : std::string(creditDebit);
        p.method = std::string(e[4]);
        const std::string_view bpr16 = e[16];
        p.paymentDate = x12Date(bpr16);
        if (p.paymentDate.empty() && bpr16.empty() && (is(p.method, "CHK") || is(p.method, "NON"))) {
          const IsoDate shifted = x12Date(e[15]);
          if (!shifted.empty()) {
            p.paymentDate = shifted;
            issues.push_back(remit_issue::bpr16Shifted(i));
          }
        }
        if (p.paymentDate.empty()) issues.push_back(remit_issue::bpr16Missing(bpr16, i));
        if ((is(p.method, "ACH") || is(p.method, "FWT")) && (e[12].empty() || e[13].empty() || e[14].empty() || e[15].empty()))
          issues.push_back(remit_issue::bprBankMissing(i));
        break;
      }
      case kTrn:
        if (state == LoopState::Header) {
          p.traceNumber = std::string(e[2]);
          p.payerTin = std::string(e[3]);
        }
        break;
      case kDtm: {
        const std::string_view qualifier = e[1];
        if (state == LoopState::Header || state == LoopState::Payer || state == LoopState::Payee) {
          if (is(qualifier, "405")) p.productionDate = x12Date(e[2]);
        } else if (state == LoopState::Claim && claim) {
          if (is(qualifier, "232")) claim->statementFrom = x12Date(e[2]);
          else if (is(qualifier, "233")) claim->statementTo = x12Date(e[2]);
          else if (is(qualifier, "050")) claim->receivedDate = x12Date(e[2]);
        } else if (state == LoopState::Line && line) {
          if (is(qualifier, "472") || is(qualifier, "150")) line->serviceDate = x12Date(e[2]);
          else if (is(qualifier, "151")) line->serviceDateEnd = x12Date(e[2]);
        }
        break;
      }
      case kN1: {
        const std::string_view entity = e[1];
        if (is(entity, "PR")) {
          state = LoopState::Payer;
          p.payer.name = std::string(e[2]);
          p.payer.idQualifier = std::string(e[3]);
          p.payer.id = std::string(e[4]);
        } else if (is(entity, "PE")) {
          state = LoopState::Payee;
          const std::string_view qualifier = e[3], value = e[4];
          p.payee.name = std::string(e[2]);
          p.payee.idQualifier = std::string(qualifier);
          if (is(qualifier, "FI")) p.payee.tin = std::string(value);
          else p.payee.npi = std::string(value);
          if (qualifier.empty() || value.empty()) issues.push_back(remit_issue::n1peIdMissing(i));
        }
        break;
      }
      case kRef: {
        const std::string_view qualifier = e[1];
        if (state == LoopState::Payee && is(qualifier, "TJ")) p.payee.tin = std::string(e[2]);
        else if (state == LoopState::Payer && is(qualifier, "2U") && p.payer.id.empty()) p.payer.id = std::string(e[2]);
        else if (state == LoopState::Line && line && is(qualifier, "6R")) line->controlNumberOffset = loopOffset(line->segmentStart, i);
        else if (state == LoopState::Line && line && is(qualifier, "HPI")) line->renderingOffset = loopOffset(line->segmentStart, i);
        break;
      }
      case kPer:
        if (state == LoopState::Payer && p.payer.contact.empty()) {
          const std::string_view name = e[2], number = e[4];
          std::string contact(name);
          if (!name.empty() && !number.empty()) contact.push_back(' ');
          contact.append(number);
          p.payer.contact = std::move(contact);
        }
        break;
      case kLx:
        closeClaim();
        state = LoopState::Header;
        break;
      case kClp: {
        closeClaim();
        state = LoopState::Claim;
        RemitClaim c;
        c.doc = &doc_;
        c.index = static_cast<std::uint32_t>(file_.claims_.size() - claimsFirst);
        c.segmentStart = c.segmentEnd = i;
        c.charge = amountOf(e, 3, issues);
        c.paid = amountOf(e, 4, issues);
        c.patientResponsibility = amountOf(e, 5, issues);
        append(file_.claims_, c);
        claim = &file_.claims_.back();
        linesFirst = file_.lines_.size();
        break;
      }
      case kCas:
        if (state == LoopState::Line && line) {
          readCas(e, issues, [&](const CasAdjustment& cas) { append(file_.adjustments_, cas); });
          line->adjustments = spanFrom(file_.adjustments_, lineAdjustmentsFirst);
        } else if (claim) {
          readCas(e, issues, [&](const CasAdjustment& cas) { claimAdjustments_.push_back(cas); });
        }
        break;
      case kNm1:
        if (claim) {
          const std::string_view entity = e[1];
          if (is(entity, "QC")) claim->patientSegment = i;
          else if (is(entity, "IL")) claim->insuredOffset = loopOffset(claim->segmentStart, i);
          else if (is(entity, "74")) claim->correctedPatientOffset = loopOffset(claim->segmentStart, i);
          else if (is(entity, "82")) claim->renderingOffset = loopOffset(claim->segmentStart, i);
          else if (is(entity, "TT")) claim->crossoverOffset = loopOffset(claim->segmentStart, i);
        }
        break;
      case kMia:
        if (claim)
          for (std::size_t n : kMiaRemarks)
            if (const std::string_view code = e[n]; !code.empty()) claimRemarks_.push_back(code);
        break;
      case kMoa:
        if (claim)
          for (std::size_t n = 3; n <= 7; ++n)
            if (const std::string_view code = e[n]; !code.empty()) claimRemarks_.push_back(code);
        break;
      case kAmt: {
        const std::string_view qualifier = e[1];
        if (state == LoopState::Line && line) {
          if (is(qualifier, "B6")) line->allowed = amountOf(e, 2, issues);
        } else if (claim) {
          if (is(qualifier, "AU")) claim->coverageAmount = amountOf(e, 2, issues);
          else if (is(qualifier, "I")) claim->interestAmount = amountOf(e, 2, issues);
        }
        break;
      }
      case kSvc:
        if (claim) {
          state = LoopState::Line;
          ServiceLine l;
          l.doc = &doc_;
          l.index = static_cast<std::uint32_t>(file_.lines_.size() - linesFirst);
          l.segmentStart = l.segmentEnd = i;
          const std::string_view code = e[1];
          composites.separator(code, i);
          l.charge = amountOf(e, 2, issues);
          l.paid = amountOf(e, 3, issues);
          const std::string_view original = e[6];
          composites.separator(original, i);
          append(file_.lines_, l);
          line = &file_.lines_.back();
          lineAdjustmentsFirst = file_.adjustments_.size();
          lineRemarksFirst = file_.remarks_.size();
          line->adjustments = spanFrom(file_.adjustments_, lineAdjustmentsFirst);
          line->remarks = spanFrom(file_.remarks_, lineRemarksFirst);
          claim->serviceLines = spanFrom(file_.lines_, linesFirst);
        }
        break;
      case kLq:
        if (line && is(e[1], "HE")) {
          append(file_.remarks_, e[2]);
          line->remarks = spanFrom(file_.remarks_, lineRemarksFirst);
        }
        break;
      case kPlb:
        closeClaim();
        state = LoopState::Header;
        p.plbs.push_back(parsePlb(seg, composites, issues));
        break;
      case kSe:
        closeClaim();
        checkSe01Count(seg, first, issues);
        break;
      default:
        break;
    }
  }
  closeClaim();
  p.claims = spanFrom(file_.claims_, claimsFirst);
  finishPayment(p, sawBpr);
  return p;
}

RemitFile RemitParser::parse(std::shared_ptr<const std::string> text, std::string_view name,
                             const Parse835Options& options) {
  if (!text) text = std::make_shared<const std::string>();
  RemitFile file;
  file.id = options.fileId;
  file.name = std::string(name);
  file.size = options.size ? *options.size : static_cast<std::int64_t>(utf16Length(*text));
  file.tokenized_ = std::make_unique<const TokenizedX12>(tokenizeX12(text));
  if (!file.tokenized_->hasIsa) file.issues.push_back(remit_issue::noIsa());
  RemitParser(file).parseFile();
  return file;
}

RemitFile parse835(std::shared_ptr<const std::string> text, std::string_view name, const Parse835Options& options) {
  return RemitParser::parse(std::move(text), name, options);
}

RemitFile parse835(std::string text, std::string_view name, const Parse835Options& options) {
  return parse835(std::make_shared<const std::string>(std::move(text)), name, options);
}

}  // namespace qv

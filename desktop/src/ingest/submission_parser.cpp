#include "submission_parser.h"

#include <optional>

#include "dates.h"

namespace qv {

namespace {

// The kind that an implementation guide names: X223 institutional, X224 dental,
// anything else professional.
std::string kindOfGuide(std::string_view guide) {
  if (guide.find("X223") != std::string_view::npos) return "837I";
  if (guide.find("X224") != std::string_view::npos) return "837D";
  return "837P";
}

std::optional<std::string> nonEmpty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// A DTP date: DTP03, or the start of a range written with "-".
std::string dtpDate(const SegmentRef& s) {
  std::string_view text = elementAt(s, 3);
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) text = text.substr(0, dash);
  return normalizeX12Date(text);
}

std::string_view part(const std::vector<std::string_view>& parts, std::size_t n) {
  return n < parts.size() ? parts[n] : std::string_view();
}

Cents lineCharge(std::string_view text) { return parseMoneyOrNull(text).value_or(0); }

std::string unitsOf(std::string_view text) { return text.empty() ? std::string("1") : std::string(text); }

SubmittedLine lineFrom(const SegmentRef& s, const X12Delimiters& delimiters) {
  SubmittedLine line;
  std::string_view composite;
  const std::string_view id = s.id();
  if (id == "SV1") {
    composite = elementAt(s, 1);
    line.charge = lineCharge(elementAt(s, 2));
    line.units = unitsOf(elementAt(s, 4));
  } else if (id == "SV2") {
    line.revenueCode = std::string(elementAt(s, 1));
    composite = elementAt(s, 2);
    line.charge = lineCharge(elementAt(s, 3));
    line.units = unitsOf(elementAt(s, 5));
  } else {
    composite = elementAt(s, 1);
    line.charge = lineCharge(elementAt(s, 2));
    line.units = unitsOf(elementAt(s, 6));
  }
  if (id == "SV2" && composite.empty()) {
    line.procedure = line.revenueCode;
    line.qualifier = "NU";
    return line;
  }
  const auto parts = splitComposite(composite, delimiters);
  line.qualifier = std::string(part(parts, 0));
  line.procedure = std::string(part(parts, 1));
  for (std::size_t i = kFirstModifierPart; i < parts.size(); ++i) {
    if (isModifierPart(i, parts[i])) line.modifiers.emplace_back(parts[i]);
    else if (i == kDescriptionPart && !parts[i].empty()) line.description = std::string(parts[i]);
  }
  return line;
}

// The walk over one 837 transaction (ST to SE).
class TransactionReader {
 public:
  TransactionReader(const TokenizedX12& doc, SubmissionFile& file, std::string kind, std::string gsControl,
                    std::string stControl)
      : doc_(doc), file_(file), kind_(std::move(kind)), gsControl_(std::move(gsControl)),
        stControl_(std::move(stControl)) {}

  void read(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last; ++i) segment(doc_.at(i));
    closeClaim();
  }

  const std::string& kind() const noexcept { return kind_; }

 private:
  void segment(const SegmentRef& s) {
    const std::string_view id = s.id();
    if (id == "BHT") {
      bhtDate_ = normalizeX12Date(elementAt(s, 4));
      batchReference_ = std::string(elementAt(s, 3));
    } else if (id == "HL") {
      closeClaim();
      hlLevel_ = std::string(elementAt(s, 3));
      if (hlLevel_ == "22") patient_.reset();
    } else if (id == "SBR") {
      // Inside a claim an SBR opens the loops of another payer's subscriber
      // (2320, 2330A-G), which run to the claim's first line.
      if (claim_) otherPayer_ = true;
    } else if (id == "LX") {
      otherPayer_ = false;
    } else if (id == "NM1") {
      // The billing provider, subscriber, patient and payer come before the
      // claim; inside it, the same entities name another payer's subscriber,
      // payer and providers (2330A-G).
      if (claim_) return;
      const std::string_view q = elementAt(s, 1);
      if (q == "85") billingNpi_ = std::string(elementAt(s, 9));
      else if (q == "IL") subscriber_ = personFromNm1(s);
      else if (q == "QC") patient_ = personFromNm1(s);
      else if (q == "PR") {
        payerName_ = std::string(elementAt(s, 3));
        payerId_ = std::string(elementAt(s, 9));
      }
    } else if (id == "REF") {
      const std::string_view q = elementAt(s, 1);
      if (q == "EI" && !claim_ && hlLevel_ == "20") billingTin_ = std::string(elementAt(s, 2));
      else if (q == "F8" && claim_ && !line_ && !otherPayer_) claim_->originalIcn = std::string(elementAt(s, 2));
      else if (q == "6R" && line_) line_->controlNumber = std::string(elementAt(s, 2));
    } else if (id == "LIN") {
      // The drug a line administers (2410): its National Drug Code.
      const std::string_view ndc = elementAt(s, 3);
      if (line_ && codeSetOf(elementAt(s, 2)) == CodeSet::Drug && !ndc.empty()) line_->ndc = std::string(ndc);
    } else if (id == "CLM") {
      openClaim(s);
    } else if (id == "DTP") {
      const std::string_view q = elementAt(s, 1);
      if (q == "472" && line_) {
        line_->serviceDate = dtpDate(s);
      } else if ((q == "472" || q == "434" || q == "435") && claim_) {
        if (claim_->serviceDate.empty()) claim_->serviceDate = dtpDate(s);
      }
    } else if (id == "SV1" || id == "SV2" || id == "SV3") {
      if (!claim_) return;
      kind_ = id == "SV1" ? "837P" : id == "SV2" ? "837I" : "837D";
      claim_->source = kind_;
      claim_->lines.push_back(lineFrom(s, doc_.delimiters));
      line_ = &claim_->lines.back();
    } else if (id == "TOO") {
      const std::string_view tooth = elementAt(s, 2);
      if (line_ && !tooth.empty()) line_->tooth = std::string(tooth);
    }
  }

  void openClaim(const SegmentRef& s) {
    closeClaim();
    otherPayer_ = false;
    claim_.emplace();
    SubmittedClaim& c = *claim_;
    c.id = file_.id + ":c" + std::to_string(file_.claims.size());
    c.source = kind_;
    c.sourceFile = file_.name;
    c.pcn = std::string(elementAt(s, 1));
    const std::string_view clm02 = elementAt(s, 2);
    if (const auto charge = parseMoneyOrNull(clm02)) {
      c.charge = *charge;
    } else {
      c.charge = 0;
      // Written as an amount but beyond what the system holds: told as too large.
      const std::string message = moneyFault(clm02) == MoneyFault::OutOfRange
                                      ? "CLM02 too large for " + c.pcn + ": this application handles amounts up to " +
                                            amountRangeText()
                                      : "CLM02 not numeric for " + c.pcn;
      file_.issues.push_back({IssueSeverity::Error, "BAD_AMOUNT", message, s.index, std::nullopt});
    }
    c.submittedDate = bhtDate_;
    c.payerName = payerName_;
    c.payerId = payerId_;
    c.patient = patient_ ? *patient_ : subscriber_;
    c.billingNpi = billingNpi_;
    c.billingTin = billingTin_;
    const auto clm05 = splitComposite(elementAt(s, 5), doc_.delimiters);
    c.frequency = std::string(part(clm05, 2));
    if (!part(clm05, 0).empty()) c.billType = std::string(part(clm05, 0)) + std::string(part(clm05, 2));
    c.gsControl = nonEmpty(gsControl_);
    c.stControl = nonEmpty(stControl_);
    c.batchReference = nonEmpty(batchReference_);
  }

  // A claim without its own date of service takes its earliest line date; lines
  // without a date then take the claim's.
  void closeClaim() {
    line_ = nullptr;
    otherPayer_ = false;
    if (!claim_) return;
    SubmittedClaim& c = *claim_;
    if (c.serviceDate.empty()) {
      for (const auto& line : c.lines)
        if (!line.serviceDate.empty() && (c.serviceDate.empty() || line.serviceDate < c.serviceDate))
          c.serviceDate = line.serviceDate;
    }
    for (auto& line : c.lines)
      if (line.serviceDate.empty()) line.serviceDate = c.serviceDate;
    file_.claims.push_back(std::move(c));
    claim_.reset();
  }

  const TokenizedX12& doc_;
  SubmissionFile& file_;
  std::string kind_;
  std::string gsControl_;
  std::string stControl_;
  std::string bhtDate_;
  std::string batchReference_;
  std::string billingNpi_;
  std::string billingTin_;
  PersonName subscriber_;
  std::optional<PersonName> patient_;
  std::string payerName_;
  std::string payerId_;
  std::string hlLevel_;
  std::optional<SubmittedClaim> claim_;
  SubmittedLine* line_ = nullptr;  // the open line, inside claim_
  bool otherPayer_ = false;        // in the other-payer loops of the open claim
};

}  // namespace

std::string_view submittedCodeIn(const SubmittedLine& line, CodeSet set) noexcept {
  if (codeSetOf(line.qualifier) == set) return line.procedure;
  if (set == CodeSet::Revenue) return line.revenueCode;
  if (set == CodeSet::Drug && line.ndc) return *line.ndc;
  return {};
}

SubmissionFile parse837(std::string text, std::string_view name, const Parse837Options& options) {
  const TokenizedX12 doc = tokenizeX12(std::move(text));
  return parse837(doc, name, options);
}

SubmissionFile parse837(const TokenizedX12& doc, std::string_view name, const Parse837Options& options) {
  const std::size_t n = doc.size();
  bool any837 = false;
  for (std::size_t i = 0; i < n && !any837; ++i) {
    const SegmentRef s = doc.at(i);
    any837 = s.id() == "ST" && elementAt(s, 1) == "837";
  }
  if (!any837) throw X12FatalError(kNot837Message);

  SubmissionFile file;
  file.id = options.fileId;
  file.name = std::string(name);
  std::string gs08, gs06;
  std::size_t i = 0;
  while (i < n) {
    const SegmentRef s = doc.at(i);
    const std::string_view id = s.id();
    if (id == "GS") {
      gs08 = std::string(elementAt(s, 8));
      gs06 = std::string(elementAt(s, 6));
      ++i;
      continue;
    }
    if (id != "ST") {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    if (elementAt(s, 1) != "837") {
      // Skipped through its SE. Without an SE it ends where the next transaction
      // starts, so that one is still read.
      while (j < n && doc.at(j).id() != "SE" && doc.at(j).id() != "ST") ++j;
      i = j < n && doc.at(j).id() == "SE" ? j + 1 : j;
      continue;
    }
    // The transaction runs to its SE, or to the segment before the next ST.
    while (j < n && doc.at(j).id() != "SE" && doc.at(j).id() != "ST") ++j;
    const bool hasSe = j < n && doc.at(j).id() == "SE";
    const std::size_t last = hasSe ? j : j - 1;
    const std::string_view st03 = elementAt(s, 3);
    TransactionReader reader(doc, file, kindOfGuide(st03.empty() ? std::string_view(gs08) : st03), gs06,
                             std::string(elementAt(s, 2)));
    reader.read(i, last);
    file.kind = reader.kind();
    i = last + 1;
  }
  if (file.claims.empty())
    file.issues.push_back({IssueSeverity::Warning, "NO_CLAIMS", "No CLM segments found in 837 file.", std::nullopt,
                           std::nullopt});
  return file;
}

}  // namespace qv

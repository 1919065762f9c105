#include "ack_parser.h"

#include <optional>

#include "dates.h"
#include "js_compat.h"

namespace qv {

namespace {

struct CodeText {
  const char* code;
  const char* text;
};

template <std::size_t N>
const char* lookup(const CodeText (&table)[N], std::string_view code) noexcept {
  for (const auto& row : table)
    if (code == row.code) return row.text;
  return nullptr;
}

constexpr CodeText kCategoryTexts[] = {
    {"A0", "Forwarded to another entity"},
    {"A1", "Received"},
    {"A2", "Accepted into adjudication"},
    {"A3", "Returned as unprocessable"},
    {"A4", "Not found"},
    {"A5", "Split claim"},
    {"A6", "Rejected for missing information"},
    {"A7", "Rejected for invalid information"},
    {"A8", "Rejected for relational field error"},
};

constexpr CodeText kIk3Texts[] = {
    {"1", "Unrecognized segment ID"},
    {"2", "Unexpected segment"},
    {"3", "Required segment missing"},
    {"4", "Loop occurs over maximum times"},
    {"5", "Segment exceeds maximum use"},
    {"6", "Segment not in defined transaction set"},
    {"7", "Segment not in proper sequence"},
    {"8", "Segment has data element errors"},
    {"I4", "Implementation 'not used' segment present"},
    {"I6", "Implementation dependent segment missing"},
    {"I7", "Implementation loop occurs under minimum times"},
    {"I8", "Implementation segment below minimum use"},
    {"I9", "Implementation dependent 'not used' segment present"},
};

constexpr CodeText kIk4Texts[] = {
    {"1", "Required data element missing"},
    {"2", "Conditional required data element missing"},
    {"3", "Too many data elements"},
    {"4", "Data element too short"},
    {"5", "Data element too long"},
    {"6", "Invalid character in data element"},
    {"7", "Invalid code value"},
    {"8", "Invalid date"},
    {"9", "Invalid time"},
    {"10", "Exclusion condition violated"},
    {"12", "Too many repetitions"},
    {"13", "Too many components"},
    {"I6", "Code value not used in implementation"},
    {"I9", "Implementation dependent data element missing"},
    {"I10", "Implementation 'not used' data element present"},
    {"I11", "Implementation too few repetitions"},
    {"I12", "Implementation pattern match failure"},
    {"I13", "Implementation dependent 'not used' data element present"},
};

// The names of the scopes, in the order of AckScope.
constexpr std::string_view kAckScopeNames[] = {"transaction", "group", "receiver", "provider"};

// 999 AK905 to AK909 (functional group syntax error).
constexpr CodeText kAk9ErrorTexts[] = {
    {"1", "Functional group not supported"},
    {"2", "Functional group version not supported"},
    {"3", "Functional group trailer missing"},
    {"4", "Group control number in the functional group header and trailer do not agree"},
    {"5", "Number of included transaction sets does not match actual count"},
    {"6", "Group control number violates syntax"},
    {"10", "Authentication key name unknown"},
    {"11", "Encryption key name unknown"},
    {"12", "Requested service (authentication or encryption) not available"},
    {"13", "Unknown security recipient"},
    {"14", "Unknown security originator"},
    {"15", "Syntax error in decrypted text"},
    {"16", "Security not supported"},
    {"17", "Incorrect message length (encryption only)"},
    {"18", "Message authentication code failed"},
    {"19", "Functional group control number not unique within interchange"},
    {"23", "S3E security end segment missing for S3S security start segment"},
    {"24", "S3S security start segment missing for S3E end segment"},
    {"25", "S4E security end segment missing for S4S security start segment"},
    {"26", "S4S security start segment missing for S4E security end segment"},
};

// The 999 results that reject what they answer (IK501 and AK901).
bool isRejectingResult(std::string_view result) noexcept {
  return result == "R" || result == "M" || result == "W" || result == "X";
}

std::optional<std::string> nonEmpty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

constexpr CodeText kLoopNames[] = {
    {"2000A", "Billing Provider"},
    {"2010AA", "Billing Provider Name/NPI"},
    {"2010AB", "Pay-to Provider"},
    {"2000B", "Subscriber"},
    {"2010BA", "Subscriber Name/ID"},
    {"2010BB", "Payer"},
    {"2000C", "Patient"},
    {"2010CA", "Patient Name"},
    {"2300", "Claim"},
    {"2310B", "Rendering Provider"},
    {"2400", "Service Line"},
};

constexpr CodeText kElementNames[] = {
    {"NM109", "NPI / Provider or Member ID"},
    {"CLM01", "Patient Control Number"},
    {"CLM02", "Total Claim Charge"},
    {"DTP03", "Date"},
    {"SV101", "Procedure Code"},
    {"SBR09", "Claim Filing Indicator"},
};

constexpr const char* kMiddleDot = " \xC2\xB7 ";  // " · "
constexpr const char* kEmDash = " \xE2\x80\x94 ";  // " — "

std::string_view part(const std::vector<std::string_view>& parts, std::size_t n) {
  return n < parts.size() ? parts[n] : std::string_view();
}

std::string joinColon(std::string_view a, std::string_view b) {
  std::string out(a);
  out.push_back(':');
  out.append(b);
  return out;
}

// The batch-level status that a 277CA keeps until the next batch level starts.
struct PendingBatch {
  AckScope scope = AckScope::Receiver;  // the level its status came from
  bool traceSeen = false;
  std::string trace;
  std::string entityName;
  std::string category;  // empty: no status pending
  std::string statusCode;
  AckLevel level = AckLevel::Other;
  std::string date;
  std::string freeText;
  std::string quantity;
  std::string amount;
};

class Reader277 {
 public:
  Reader277(const TokenizedX12& doc, std::string_view name, std::string_view fileId) : doc_(doc) {
    file_.id = std::string(fileId);
    file_.name = std::string(name);
    file_.kind = "277CA";
  }

  AckFile read() {
    for (std::size_t i = 0; i < doc_.size(); ++i) segment(doc_.at(i));
    flushClaim();
    flushBatch();
    if (!file_.claims.empty()) {
      std::vector<AckBatch> kept;
      for (auto& b : file_.batches)
        if (b.rejected) kept.push_back(std::move(b));
      file_.batches = std::move(kept);
    } else if (file_.batches.empty()) {
      file_.issues.push_back({IssueSeverity::Warning, "ACK_EMPTY",
                              "No claim-level (HL*PT) or batch-level acknowledgments found in this 277 file.",
                              std::nullopt, std::nullopt});
    }
    return std::move(file_);
  }

 private:
  bool batchLevel() const { return level_ == "21" || level_ == "19"; }

  void segment(const SegmentRef& s) {
    const std::string_view id = s.id();
    if (id == "ST") {
      if (elementAt(s, 1) != "277") {
        flushClaim();
        flushBatch();
        level_.clear();
      }
    } else if (id == "SE") {
      flushClaim();
      flushBatch();
    } else if (id == "HL") {
      flushClaim();
      const std::string_view hl03 = elementAt(s, 3);
      if (hl03 == "20" || hl03 == "21" || hl03 == "19") flushBatch();
      if (hl03 == "20" || hl03 == "21") receiverTrace_.reset();
      level_ = std::string(hl03);
      if (level_ == "PT") {
        claim_.emplace();
        claim_->fileName = file_.name;
        claim_->payerName = payerName_;
        claim_->payerId = payerId_;
        claim_->providerNpi = providerNpi_;
        claim_->providerTin = providerTin_;
        claim_->segmentIndex = s.index;
        claimHasStc_ = false;
        claimTrnSeen_ = false;
      } else if (level_ == "20") {
        payerName_.clear();
        payerId_.clear();
      } else if (level_ == "19") {
        providerNpi_.clear();
        providerTin_.clear();
      }
    } else if (id == "NM1") {
      const std::string_view q = elementAt(s, 1);
      if (q == "PR" && level_ == "20") {
        payerName_ = std::string(elementAt(s, 3));
        payerId_ = std::string(elementAt(s, 9));
      } else if (q == "41" && level_ == "21") {
        pending_.entityName = std::string(elementAt(s, 3));
      } else if (q == "85" && level_ == "19") {
        pending_.entityName = std::string(elementAt(s, 3));
        const std::string_view qualifier = elementAt(s, 8);
        if (qualifier == "XX") providerNpi_ = std::string(elementAt(s, 9));
        else if (qualifier == "FI") providerTin_ = std::string(elementAt(s, 9));
      } else if (q == "QC" && claim_) {
        claim_->patient.last = std::string(elementAt(s, 3));
        claim_->patient.first = std::string(elementAt(s, 4));
      }
    } else if (id == "REF") {
      const std::string_view q = elementAt(s, 1);
      if (q == "TJ" && level_ == "19") providerTin_ = std::string(elementAt(s, 2));
      else if (claim_ && !inServiceLine_) {
        if (q == "1K") claim_->payerClaimNumber = std::string(elementAt(s, 2));
        else if (q == "D9") claim_->clearinghouseTrace = std::string(elementAt(s, 2));
      }
    } else if (id == "TRN") {
      if (elementAt(s, 1) != "2") return;
      if (claim_) {
        if (!claimTrnSeen_) claim_->pcn = std::string(elementAt(s, 2));
        claimTrnSeen_ = true;
      } else if (batchLevel()) {
        if (!pending_.traceSeen) {
          pending_.trace = std::string(elementAt(s, 2));
          pending_.traceSeen = true;
        }
        if (level_ == "21" && !receiverTrace_) receiverTrace_ = std::string(elementAt(s, 2));
      }
    } else if (id == "QTY") {
      const std::string_view q = elementAt(s, 1);
      if (!claim_ && batchLevel() && (q == "AA" || q == "90")) pending_.quantity = std::string(elementAt(s, 2));
    } else if (id == "AMT") {
      const std::string_view q = elementAt(s, 1);
      if (!claim_ && batchLevel() && (q == "YY" || q == "YU")) pending_.amount = std::string(elementAt(s, 2));
    } else if (id == "SVC") {
      inServiceLine_ = true;
    } else if (id == "STC") {
      stc(s);
    } else if (id == "DTP") {
      if (claim_ && !inServiceLine_ && elementAt(s, 1) == "472")
        claim_->serviceDate = normalizeX12Date(elementAt(s, 3));
    }
  }

  void stc(const SegmentRef& s) {
    const auto parts = splitComposite(elementAt(s, 1), doc_.delimiters);
    const std::string_view category = part(parts, 0), code = part(parts, 1), entity = part(parts, 2);
    const AckLevel level = ackLevelOf(category);
    const std::string_view freeText = elementAt(s, 12);

    if (!claim_) {
      if (!batchLevel()) return;
      if (level != AckLevel::Rejected && !pending_.category.empty()) return;
      pending_.scope = level_ == "19" ? AckScope::Provider : AckScope::Receiver;
      pending_.category = std::string(category);
      pending_.statusCode = std::string(code);
      pending_.level = level;
      const std::string date = normalizeX12Date(elementAt(s, 2));
      if (!date.empty()) pending_.date = date;
      if (pending_.amount.empty()) pending_.amount = std::string(elementAt(s, 4));
      if (!freeText.empty()) pending_.freeText = std::string(freeText);
      return;
    }

    AckClaim& c = *claim_;
    if (inServiceLine_) {
      if (level != AckLevel::Rejected) return;
      std::string message = "Line rejected (" + joinColon(category, code) + ")";
      if (!freeText.empty()) message += ": " + std::string(freeText);
      c.messages.push_back(std::move(message));
      return;
    }

    if (!claimHasStc_) {
      claimHasStc_ = true;
      setStatus(c, category, code, entity, level);
      c.statusDate = normalizeX12Date(elementAt(s, 2));
      const std::string_view charge = elementAt(s, 4);
      c.charge = charge.empty() ? std::optional<Cents>(0) : parseMoneyOrNull(charge);
    } else if (level == AckLevel::Rejected && c.level != AckLevel::Rejected) {
      setStatus(c, category, code, entity, level);
      const std::string date = normalizeX12Date(elementAt(s, 2));
      if (!date.empty()) c.statusDate = date;
    }
    for (const std::size_t n : {10, 11}) {
      const std::string_view more = elementAt(s, n);
      if (more.empty()) continue;
      const auto extra = splitComposite(more, doc_.delimiters);
      if (ackLevelOf(part(extra, 0)) == AckLevel::Rejected && c.level != AckLevel::Rejected)
        setStatus(c, part(extra, 0), part(extra, 1), part(extra, 2), AckLevel::Rejected);
      c.messages.push_back("Also " + joinColon(part(extra, 0), part(extra, 1)));
    }
    if (!freeText.empty()) c.messages.emplace_back(freeText);
  }

  static void setStatus(AckClaim& c, std::string_view category, std::string_view code, std::string_view entity,
                        AckLevel level) {
    c.category = std::string(category);
    c.statusCode = std::string(code);
    c.entity = std::string(entity);
    c.level = level;
  }

  void flushClaim() {
    inServiceLine_ = false;
    if (!claim_) return;
    if (claim_->pcn.empty()) {
      file_.issues.push_back({IssueSeverity::Warning, "ACK_NO_TRN",
                              "Claim acknowledgment without TRN02 (patient control number) was skipped.",
                              claim_->segmentIndex, std::nullopt});
    } else {
      claim_->id = file_.id + ":k" + std::to_string(file_.claims.size());
      file_.claims.push_back(std::move(*claim_));
    }
    claim_.reset();
  }

  void flushBatch() {
    if (!pending_.category.empty()) {
      const PendingBatch& p = pending_;
      std::string status = p.category;
      if (!p.statusCode.empty()) status += ":" + p.statusCode;
      std::string text = status + kEmDash;
      const char* categoryText = ackCategoryText(p.category);
      text += categoryText ? categoryText : p.category;
      const auto add = [&text](const std::string& piece) {
        if (piece.empty()) return;
        text += kMiddleDot;
        text += piece;
      };
      if (!p.entityName.empty()) add("Entity: " + p.entityName);
      if (!p.quantity.empty()) add(p.quantity + " claim(s)");
      if (!p.amount.empty()) add("$" + p.amount);
      add(p.freeText);

      AckBatch b;
      b.id = file_.id + ":b" + std::to_string(batchesMade_++);
      b.fileName = file_.name;
      b.gsControl = p.trace.empty() ? std::string("BATCH") : p.trace;
      b.stControl = status;
      b.transactionSet = "277CA";
      b.result = p.category;
      b.rejected = p.level == AckLevel::Rejected;
      b.ackDate = p.date;
      b.errors.push_back(std::move(text));
      b.scope = p.scope;
      if (receiverTrace_ && !receiverTrace_->empty()) b.batchReference = receiverTrace_;
      if (p.scope == AckScope::Provider) {
        b.providerNpi = nonEmpty(providerNpi_);
        b.providerTin = nonEmpty(providerTin_);
      }
      file_.batches.push_back(std::move(b));
    }
    pending_ = PendingBatch{};
  }

  const TokenizedX12& doc_;
  AckFile file_;
  std::string payerName_, payerId_, providerNpi_, providerTin_;
  std::string level_;
  std::optional<std::string> receiverTrace_;  // TRN*2 of the information receiver level in force
  std::optional<AckClaim> claim_;
  bool claimHasStc_ = false;
  bool claimTrnSeen_ = false;
  bool inServiceLine_ = false;
  PendingBatch pending_;
  std::size_t batchesMade_ = 0;
};

}  // namespace

std::string_view ackScopeName(AckScope scope) noexcept { return kAckScopeNames[static_cast<std::size_t>(scope)]; }

std::optional<AckScope> ackScopeFromName(std::string_view name) noexcept {
  for (std::size_t i = 0; i < std::size(kAckScopeNames); ++i)
    if (kAckScopeNames[i] == name) return static_cast<AckScope>(i);
  return std::nullopt;
}

std::string_view ackLevelName(AckLevel level) noexcept {
  switch (level) {
    case AckLevel::Accepted: return "accepted";
    case AckLevel::Received: return "received";
    case AckLevel::Rejected: return "rejected";
    case AckLevel::Other: break;
  }
  return "other";
}

AckLevel ackLevelOf(std::string_view category) {
  const std::string c = jsToUpper(category);
  if (c == "A2" || c == "A5") return AckLevel::Accepted;
  if (c == "A0" || c == "A1") return AckLevel::Received;
  if (c == "A3" || c == "A4" || c == "A6" || c == "A7" || c == "A8") return AckLevel::Rejected;
  return AckLevel::Other;
}

const char* ackCategoryText(std::string_view code) noexcept { return lookup(kCategoryTexts, code); }
const char* ik3ErrorText(std::string_view code) noexcept { return lookup(kIk3Texts, code); }
const char* ik4ErrorText(std::string_view code) noexcept { return lookup(kIk4Texts, code); }
const char* ackLoopName(std::string_view loop) noexcept { return lookup(kLoopNames, loop); }
const char* ackElementName(std::string_view reference) noexcept { return lookup(kElementNames, reference); }

AckFile parse277ca(const TokenizedX12& doc, std::string_view name, std::string_view fileId) {
  return Reader277(doc, name, fileId).read();
}

AckFile parse999(const TokenizedX12& doc, std::string_view name, std::string_view fileId) {
  AckFile file;
  file.id = std::string(fileId);
  file.name = std::string(name);
  file.kind = "999";
  std::string date, groupControl, context;
  std::optional<AckBatch> batch;
  const auto close = [&] {
    if (batch) file.batches.push_back(std::move(*batch));
    batch.reset();
  };
  // An AK9 that rejects its group answers for every transaction of it, also
  // those with no AK2 of their own (a group rejected as a whole may list none).
  const auto groupResponse = [&](const SegmentRef& ak9) {
    const std::string_view result = elementAt(ak9, 1);
    if (!isRejectingResult(result)) return;
    AckBatch group;
    group.id = file.id + ":b" + std::to_string(file.batches.size());
    group.fileName = file.name;
    group.gsControl = groupControl;
    group.result = std::string(result);
    group.rejected = true;
    group.ackDate = date;
    group.scope = AckScope::Group;
    for (std::size_t n = 5; n <= 9; ++n) {
      const std::string_view code = elementAt(ak9, n);
      if (code.empty()) continue;
      const char* text = lookup(kAk9ErrorTexts, code);
      group.errors.push_back(text ? std::string(text) : "Functional group error " + std::string(code));
    }
    file.batches.push_back(std::move(group));
  };
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const SegmentRef s = doc.at(i);
    const std::string_view id = s.id();
    if (id == "GS") {
      date = normalizeX12Date(elementAt(s, 4));
    } else if (id == "AK1") {
      groupControl = std::string(elementAt(s, 2));
    } else if (id == "AK2") {
      close();
      batch.emplace();
      batch->id = file.id + ":b" + std::to_string(file.batches.size());
      batch->fileName = file.name;
      batch->gsControl = groupControl;
      batch->stControl = std::string(elementAt(s, 2));
      batch->transactionSet = std::string(elementAt(s, 1));
      batch->ackDate = date;
    } else if (id == "IK3") {
      context = std::string(elementAt(s, 1)) + " (segment " + std::string(elementAt(s, 2));
      const std::string_view loop = elementAt(s, 3);
      if (!loop.empty()) {
        context += ", loop " + std::string(loop);
        if (const char* loopName = ackLoopName(loop)) context += std::string(kEmDash) + loopName;
      }
      context += ")";
      if (batch) {
        const std::string_view code = elementAt(s, 4);
        const char* text = ik3ErrorText(code);
        batch->errors.push_back((text ? std::string(text) : "Segment error " + std::string(code)) + ": " + context);
      }
    } else if (id == "IK4") {
      if (!batch) continue;
      std::string reference = context.substr(0, context.find(' '));
      if (reference.empty()) reference = "segment";
      std::string_view position = elementAt(s, 1);
      position = position.substr(0, position.find_first_of(":^"));
      if (!position.empty()) reference += (position.size() < 2 ? "0" : "") + std::string(position);
      const std::string_view code = elementAt(s, 3);
      const char* text = ik4ErrorText(code);
      std::string error = (text ? std::string(text) : "Element error " + std::string(code)) + " in " + reference;
      if (const char* elementName = ackElementName(reference)) error += " (" + std::string(elementName) + ")";
      const std::string_view value = elementAt(s, 4);
      if (!value.empty()) error += " (value \"" + std::string(value) + "\")";
      batch->errors.push_back(std::move(error));
    } else if (id == "IK5") {
      if (!batch) continue;
      const std::string_view result = elementAt(s, 1);
      batch->result = std::string(result);
      batch->rejected = isRejectingResult(result);
    } else if (id == "AK9") {
      close();
      groupResponse(s);
    } else if (id == "SE") {
      close();
    }
  }
  close();
  if (file.batches.empty())
    file.issues.push_back({IssueSeverity::Warning, "ACK_EMPTY", "No AK2 transaction responses found in this 999 file.",
                           std::nullopt, std::nullopt});
  return file;
}

AckFile parseAck(std::string text, std::string_view name, const ParseAckOptions& options) {
  const TokenizedX12 doc = tokenizeX12(std::move(text));
  return parseAck(doc, name, options);
}

AckFile parseAck(const TokenizedX12& doc, std::string_view name, const ParseAckOptions& options) {
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const SegmentRef s = doc.at(i);
    if (s.id() != "ST") continue;
    const std::string_view type = elementAt(s, 1);
    if (type == "999") return parse999(doc, name, options.fileId);
    if (type == "277") return parse277ca(doc, name, options.fileId);
    break;
  }
  throw X12FatalError(kNotAckMessage);
}

}  // namespace qv

#include "ack_link.h"

#include "../ingest/js_compat.h"

namespace qv {

namespace {

std::string pcnKey(std::string_view pcn) { return jsToUpper(jsTrim(pcn)); }

std::string_view withoutLeadingZeros(std::string_view text) noexcept {
  const std::size_t first = text.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string batchKey(std::string_view gsControl, std::string_view stControl) {
  std::string key(withoutLeadingZeros(gsControl));
  key.push_back('|');
  key.append(withoutLeadingZeros(stControl));
  return key;
}

std::string digitsOf(std::string_view text) {
  std::string out;
  for (char c : text)
    if (isAsciiDigit(c)) out.push_back(c);
  return out;
}

bool isAcceptedOrReceived(AckLevel level) noexcept {
  return level == AckLevel::Accepted || level == AckLevel::Received;
}

}  // namespace

bool idDigitsMatch(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return true;
  return digitsOf(a) == digitsOf(b);
}

AckLinks linkAcks(const std::vector<const SubmittedClaim*>& claims, const std::vector<const AckFile*>& acks) {
  AckLinks links;
  if (acks.empty()) return links;

  std::unordered_map<std::string, std::vector<const AckClaim*>> statusesByPcn;
  std::unordered_map<std::string, const AckBatch*> batchesByKey;
  for (const AckFile* file : acks) {
    for (const AckClaim& status : file->claims) statusesByPcn[pcnKey(status.pcn)].push_back(&status);
    for (const AckBatch& batch : file->batches) {
      // The later acknowledgement date wins; on equal dates the later response.
      const AckBatch*& slot = batchesByKey[batchKey(batch.gsControl, batch.stControl)];
      if (!slot || batch.ackDate >= slot->ackDate) slot = &batch;
    }
  }

  for (const SubmittedClaim* submitted : claims) {
    const SubmittedClaim& claim = *submitted;
    AckLink link;
    if (const auto hit = statusesByPcn.find(pcnKey(claim.pcn)); hit != statusesByPcn.end()) {
      for (const AckClaim* status : hit->second) {
        if (!idDigitsMatch(status->providerTin, claim.billingTin) ||
            !idDigitsMatch(status->providerNpi, claim.billingNpi))
          continue;
        if (status->charge && *status->charge != claim.charge && claim.charge != 0) continue;
        if (isAcceptedOrReceived(status->level) && !status->statusDate.empty() &&
            (link.firstAcceptedDate.empty() || status->statusDate < link.firstAcceptedDate))
          link.firstAcceptedDate = status->statusDate;
        // The latest date wins; on the same date a rejection wins.
        if (!link.claim || status->statusDate > link.claim->statusDate ||
            (status->statusDate == link.claim->statusDate && status->level == AckLevel::Rejected))
          link.claim = status;
      }
    }
    if (claim.gsControl && claim.stControl && !claim.gsControl->empty() && !claim.stControl->empty()) {
      if (const auto hit = batchesByKey.find(batchKey(*claim.gsControl, *claim.stControl)); hit != batchesByKey.end())
        link.batch = hit->second;
    }
    if (link.claim || link.batch) links[claim.id] = std::move(link);
  }
  return links;
}

std::string ackCodeLabel(const AckLink& link) {
  if (link.claim) {
    std::string label = "277CA-";
    bool first = true;
    for (const std::string* part : {&link.claim->category, &link.claim->statusCode}) {
      if (part->empty()) continue;
      if (!first) label.push_back(':');
      label += *part;
      first = false;
    }
    return label;
  }
  return "999-" + (link.batch ? link.batch->result : std::string("?"));
}

std::string ackRejectionText(const AckLink& link) {
  if (link.claim && link.claim->level == AckLevel::Rejected) {
    const AckClaim& status = *link.claim;
    const std::string& entity = status.entity;
    std::string text = "Rejected by ";
    text += entity == "PR"                       ? "the payer"
            : (entity == "41" || entity == "AY") ? "the clearinghouse"
                                                 : "a front-end edit";
    if (!status.statusDate.empty()) text += " on " + status.statusDate;
    text += " (277CA " + status.category + ":" + status.statusCode + ")";
    std::string messages;
    for (const std::string& message : status.messages) {
      if (message.starts_with("Also ")) continue;
      if (!messages.empty()) messages += "; ";
      messages += message;
    }
    if (!messages.empty()) text += " \u2014 " + messages;
    return text;
  }
  std::string text = "837 transaction rejected by the clearinghouse";
  if (link.batch && !link.batch->ackDate.empty()) text += " on " + link.batch->ackDate;
  text += " (999 " + (link.batch ? link.batch->result : std::string("?")) + ")";
  if (link.batch && !link.batch->errors.empty()) {
    text += " \u2014 " + link.batch->errors[0];
    if (link.batch->errors.size() > 1) text += "; " + link.batch->errors[1];
  }
  return text;
}

}  // namespace qv

#include "ack_link.h"

#include "../ingest/js_compat.h"
#include "helpers.h"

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

bool is277Batch(const AckBatch& batch) noexcept {
  return batch.scope == AckScope::Receiver || batch.scope == AckScope::Provider;
}

// Files `batch` under `key` in `index`: the later acknowledgement date wins; on
// equal dates (empty counts as the earliest) the later response.
void fileBatch(std::unordered_map<std::string, const AckBatch*>& index, std::string key, const AckBatch& batch) {
  const AckBatch*& slot = index[std::move(key)];
  if (!slot || batch.ackDate >= slot->ackDate) slot = &batch;
}

// A group or batch response names its file by numbers that senders reuse (a
// GS06, a BHT03): it answers a claim only when dated within this many days
// from the claim's file, as acknowledgements come within days of a file.
constexpr std::int64_t kBatchResponseDays = 30;

bool answersInTime(const AckBatch& batch, const SubmittedClaim& claim) {
  if (batch.ackDate.empty() || claim.submittedDate.empty()) return true;
  const std::int64_t days = daysBetween(claim.submittedDate, batch.ackDate);
  return days >= 0 && days <= kBatchResponseDays;
}

// Whether a 277CA provider-level status names the claim's billing provider: it
// names one, and its NPI and tax ID agree with the claim's.
bool namesBillingProvider(const AckBatch& batch, const SubmittedClaim& claim) {
  if (!batch.providerNpi && !batch.providerTin) return false;
  return idDigitsMatch(batch.providerNpi.value_or(""), claim.billingNpi) &&
         idDigitsMatch(batch.providerTin.value_or(""), claim.billingTin);
}

// The response that counts among those that answer for a claim, each one or
// none, the more specific first: the latest acknowledgement date wins; on
// equal dates a rejection wins, then the more specific response.
const AckBatch* countingBatch(std::initializer_list<const AckBatch*> responses) {
  const AckBatch* chosen = nullptr;
  for (const AckBatch* b : responses) {
    if (!b) continue;
    if (!chosen || b->ackDate > chosen->ackDate || (b->ackDate == chosen->ackDate && b->rejected && !chosen->rejected))
      chosen = b;
  }
  return chosen;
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
  // 999 responses for one transaction, by group and transaction control number.
  std::unordered_map<std::string, const AckBatch*> batchesByKey;
  // 999 rejections of a whole group, by group control number; rejected 277CA
  // batch statuses, by the BHT03 of the 837 transaction they answer.
  std::unordered_map<std::string, std::vector<const AckBatch*>> groupsByKey, batchesByReference;
  for (const AckFile* file : acks) {
    for (const AckClaim& status : file->claims) statusesByPcn[pcnKey(status.pcn)].push_back(&status);
    for (const AckBatch& batch : file->batches) {
      if (batch.scope == AckScope::Transaction) {
        fileBatch(batchesByKey, batchKey(batch.gsControl, batch.stControl), batch);
      } else if (batch.scope == AckScope::Group) {
        if (const std::string_view gs = withoutLeadingZeros(batch.gsControl); !gs.empty())
          groupsByKey[std::string(gs)].push_back(&batch);
      } else if (batch.rejected && batch.batchReference) {
        if (std::string key = pcnKey(*batch.batchReference); !key.empty())
          batchesByReference[std::move(key)].push_back(&batch);
      }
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
    // The latest of the responses filed under `key` that answer the claim.
    const auto latest = [&](const std::unordered_map<std::string, std::vector<const AckBatch*>>& index,
                            const std::string& key, auto&& answers) -> const AckBatch* {
      const AckBatch* found = nullptr;
      if (const auto hit = index.find(key); hit != index.end())
        for (const AckBatch* b : hit->second)
          if (answersInTime(*b, claim) && answers(*b) && (!found || b->ackDate >= found->ackDate)) found = b;
      return found;
    };
    const AckBatch *transaction = nullptr, *group = nullptr, *batch277 = nullptr;
    if (claim.gsControl && claim.stControl && !claim.gsControl->empty() && !claim.stControl->empty()) {
      if (const auto hit = batchesByKey.find(batchKey(*claim.gsControl, *claim.stControl)); hit != batchesByKey.end())
        transaction = hit->second;
      if (!groupsByKey.empty())
        group = latest(groupsByKey, std::string(withoutLeadingZeros(*claim.gsControl)), [](const AckBatch&) { return true; });
    }
    if (claim.batchReference && !batchesByReference.empty())
      batch277 = latest(batchesByReference, pcnKey(*claim.batchReference), [&](const AckBatch& b) {
        return b.scope == AckScope::Receiver || namesBillingProvider(b, claim);
      });
    link.batch = countingBatch({transaction, group, batch277});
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
  if (link.batch && is277Batch(*link.batch)) return "277CA-" + link.batch->stControl;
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
  const AckBatch* batch = link.batch;
  const std::string datePart = batch && !batch->ackDate.empty() ? " on " + batch->ackDate : std::string();
  if (batch && is277Batch(*batch)) {
    // A 277CA batch status: its text opens with the status code, which the
    // sentence already names.
    std::string text = batch->scope == AckScope::Receiver ? "Whole 837 batch rejected" : "Billing provider's claims rejected";
    text += datePart + " (277CA " + batch->stControl + ")";
    if (!batch->errors.empty()) {
      std::string_view detail = batch->errors[0];
      const std::string lead = batch->stControl + " \u2014 ";
      if (detail.starts_with(lead)) detail.remove_prefix(lead.size());
      text += " \u2014 ";
      text += detail;
    }
    return text;
  }
  std::string text = batch && batch->scope == AckScope::Group ? "837 functional group rejected by the clearinghouse"
                                                               : "837 transaction rejected by the clearinghouse";
  text += datePart + " (999 " + (batch ? batch->result : std::string("?")) + ")";
  if (batch && !batch->errors.empty()) {
    text += " \u2014 " + batch->errors[0];
    if (batch->errors.size() > 1) text += "; " + batch->errors[1];
  }
  return text;
}

}  // namespace qv

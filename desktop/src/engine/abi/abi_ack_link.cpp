// Exports of acknowledgement linking.
#include "../../analysis/ack_link.h"
#include "abi.h"
#include "../json/ack_json.h"
#include "handle_args.h"
#include "../json/json_writer.h"

using qv::JsonWriter;

namespace {

std::string textOf(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) throw qv::abi::ArgumentError(std::string("link field ") + name + " must be a string");
  return it->get<std::string>();
}

std::vector<std::string> textsOf(const nlohmann::json& object, const char* name) {
  std::vector<std::string> out;
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return out;
  if (!it->is_array()) throw qv::abi::ArgumentError(std::string("link field ") + name + " must be a list");
  for (const auto& item : *it) {
    if (!item.is_string()) throw qv::abi::ArgumentError(std::string("link field ") + name + " must hold strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// The fields of a link's 277CA status and 999 response that its texts read.
struct LinkRecords {
  qv::AckClaim claim;
  qv::AckBatch batch;
  qv::AckLink link;
};

std::unique_ptr<LinkRecords> readLink(const qv::abi::Args& args) {
  if (!args.has("link") || !args.json()["link"].is_object()) throw qv::abi::ArgumentError("missing argument link");
  const auto& link = args.json()["link"];
  auto out = std::make_unique<LinkRecords>();
  if (const auto c = link.find("claim"); c != link.end() && c->is_object()) {
    out->claim.category = textOf(*c, "category");
    out->claim.statusCode = textOf(*c, "statusCode");
    out->claim.entity = textOf(*c, "entity");
    out->claim.level = qv::ackLevelOf(out->claim.category);
    out->claim.statusDate = textOf(*c, "statusDate");
    out->claim.messages = textsOf(*c, "messages");
    out->link.claim = &out->claim;
  }
  if (const auto b = link.find("batch"); b != link.end() && b->is_object()) {
    out->batch.stControl = textOf(*b, "stControl");
    out->batch.transactionSet = textOf(*b, "transactionSet");
    out->batch.scope = qv::ackScopeFromName(textOf(*b, "scope")).value_or(qv::AckScope::Transaction);
    out->batch.result = textOf(*b, "result");
    out->batch.ackDate = textOf(*b, "ackDate");
    out->batch.errors = textsOf(*b, "errors");
    const auto rejected = b->find("rejected");
    out->batch.rejected = rejected != b->end() && rejected->is_boolean() && rejected->get<bool>();
    out->link.batch = &out->batch;
  }
  out->link.firstAcceptedDate = textOf(link, "firstAcceptedDate");
  return out;
}

}  // namespace

// args: {subs: handles, acks: handles}: submitted claim id to its link, for the
// claims that have one, in submission order.
QV_ENTRY(qv_link_acks) {
  const auto subs = qv::abi::submissionFiles(args, "subs");
  std::vector<const qv::SubmittedClaim*> claims;
  for (const auto* file : subs)
    for (const auto& claim : file->claims) claims.push_back(&claim);
  const qv::AckLinks links = qv::linkAcks(claims, qv::abi::ackFiles(args, "acks"));
  JsonWriter w;
  w.beginObject();
  for (const auto* claim : claims) {
    const auto hit = links.find(claim->id);
    if (hit == links.end()) continue;
    w.key(claim->id).beginObject().key("claim");
    if (hit->second.claim)
      qv::writeJson(w, *hit->second.claim);
    else
      w.null();
    w.key("batch");
    if (hit->second.batch)
      qv::writeJson(w, *hit->second.batch);
    else
      w.null();
    w.field("firstAcceptedDate", hit->second.firstAcceptedDate).endObject();
  }
  w.endObject();
  return w.take();
}

// args: {a, b}
QV_ENTRY(qv_id_digits_match) { return qv::idDigitsMatch(args.string("a"), args.string("b")) ? "true" : "false"; }

// args: {link}
QV_ENTRY(qv_ack_code_label) { return qv::jsonString(qv::ackCodeLabel(readLink(args)->link)); }

// args: {link}
QV_ENTRY(qv_ack_rejection_text) { return qv::jsonString(qv::ackRejectionText(readLink(args)->link)); }

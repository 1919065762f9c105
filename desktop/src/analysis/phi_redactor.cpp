#include "phi_redactor.h"

#include <algorithm>

#include "../ingest/js_compat.h"
#include "../ingest/x12_tokenizer.h"

namespace qv {

namespace {

struct CategoryInfo {
  std::string_view name;
  std::string_view prefix;
};

constexpr std::array<CategoryInfo, kRedactionCategoryCount> kCategories = {{
    {"pcn", "PCN"},
    {"name", "Name"},
    {"member", "MEM"},
    {"trace", "TRN"},
    {"icn", "ICN"},
    {"payee", "PAYEE"},
    {"payer", "PAYERID"},
    {"ctrl", "CTRL"},
    {"clinician", "PROV"},
    {"org", "ORG"},
}};

std::string qualifier(const std::vector<std::string>& elements, std::size_t n) {
  return n < elements.size() ? jsToUpper(jsTrim(elements[n])) : std::string();
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> options) noexcept {
  for (std::string_view option : options)
    if (value == option) return true;
  return false;
}

// The last `count` UTF-16 units of a text, as JavaScript's slice(-count) gives them.
std::string_view lastUnits(std::string_view text, std::size_t count) noexcept {
  const std::size_t length = utf16Length(text);
  if (length <= count) return text;
  return text.substr(utf16Advance(text, length - count));
}

}  // namespace

std::string_view redactionCategoryName(RedactionCategory category) noexcept {
  return kCategories[static_cast<std::size_t>(category)].name;
}

std::optional<RedactionCategory> redactionCategoryFromName(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kCategories.size(); ++i)
    if (kCategories[i].name == name) return static_cast<RedactionCategory>(i);
  return std::nullopt;
}

std::string_view redactionPrefix(RedactionCategory category) noexcept {
  return kCategories[static_cast<std::size_t>(category)].prefix;
}

std::string PhiRedactor::token(RedactionCategory category, std::string_view value) {
  if (!enabled_) return std::string(value);
  const std::string_view trimmed = jsTrim(value);
  if (trimmed.empty()) return std::string(value);
  std::string key = jsToUpper(trimmed);
  CategoryMap& m = map(category);
  if (auto hit = m.positions.find(key); hit != m.positions.end()) return tokenText(category, hit->second);
  const std::size_t position = m.order.size();
  m.positions.emplace(m.order.emplace_back(std::move(key)), static_cast<std::uint32_t>(position));
  return tokenText(category, position);
}

std::string PhiRedactor::tokenText(RedactionCategory category, std::size_t position) {
  std::string made(redactionPrefix(category));
  made.push_back('-');
  made += std::to_string(position + 1);
  return made;
}

RedactedName PhiRedactor::name(std::string_view last, std::string_view first) {
  if (!enabled_ || (last.empty() && first.empty())) return {std::string(last), std::string(first)};
  std::string joined(last);
  joined.push_back('|');
  joined.append(first);
  return {token(RedactionCategory::Name, joined), std::string()};
}

std::string PhiRedactor::displayName(std::string_view last, std::string_view first) {
  const RedactedName shown = name(last, first);
  if (shown.last.empty()) return shown.first;
  if (shown.first.empty()) return shown.last;
  return shown.last + ", " + shown.first;
}

std::string PhiRedactor::patientKeyDisplay(std::string_view key) {
  if (key.empty()) return {};
  const std::size_t bar = key.find('|');
  const std::string_view last = key.substr(0, bar);
  const std::string_view initial = bar == std::string_view::npos ? std::string_view() : key.substr(bar + 1);
  if (!enabled_) {
    if (initial.empty()) return std::string(last);
    std::string shown(last);
    shown.append(", ").append(initial).push_back('.');
    return shown;
  }
  // Names are only ever appended, so the first match for a key never changes.
  if (auto hit = patientKeyTokens_.find(std::string(key)); hit != patientKeyTokens_.end()) return hit->second;
  std::string shown;
  const CategoryMap& names = map(RedactionCategory::Name);
  for (std::size_t position = 0; position < names.order.size(); ++position) {
    const std::string_view seen = names.order[position];
    const std::size_t seenBar = seen.find('|');
    if (seenBar == std::string_view::npos) continue;
    if (seen.substr(0, seenBar) == last && seen.substr(seenBar + 1).starts_with(initial)) {
      shown = tokenText(RedactionCategory::Name, position);
      break;
    }
  }
  if (shown.empty()) shown = token(RedactionCategory::Name, key);
  patientKeyTokens_.emplace(std::string(key), shown);
  return shown;
}

std::vector<std::string> PhiRedactor::redactSegment(const std::vector<std::string>& in,
                                                    std::string_view componentSeparator) {
  if (!enabled_ || in.empty()) return in;
  std::vector<std::string> out = in;
  const std::string id = qualifier(in, 0);

  const auto present = [&](std::size_t n) { return n < out.size() && !out[n].empty(); };
  const auto tokenAt = [&](std::size_t n, RedactionCategory category) {
    if (present(n)) out[n] = token(category, out[n]);
  };
  const auto replace = [&](std::size_t n, std::string_view text) {
    if (present(n)) out[n] = std::string(text);
  };
  const auto setAlways = [&](std::size_t n, std::string text) {
    if (out.size() <= n) out.resize(n + 1);
    out[n] = std::move(text);
  };
  const auto empty = [&](std::size_t n) {
    if (n < out.size()) out[n].clear();
  };
  const auto element = [&](std::size_t n) { return n < in.size() ? std::string_view(in[n]) : std::string_view(); };

  if (id == "CLP") {
    tokenAt(1, RedactionCategory::Pcn);
    tokenAt(7, RedactionCategory::Icn);
  } else if (id == "NM1") {
    const std::string entity = qualifier(in, 1);
    if (isOneOf(entity, {"QC", "IL", "74", "QD"})) {
      setAlways(3, name(element(3), element(4)).last);
      empty(4);
      empty(5);
      tokenAt(9, RedactionCategory::Member);
    } else if (entity == "82") {
      std::string person(element(3));
      person.append("|").append(element(4)).append("|").append(element(9));
      setAlways(3, token(RedactionCategory::Clinician, person));
      empty(4);
      empty(5);
      tokenAt(9, RedactionCategory::Clinician);
    } else if (entity == "85") {
      tokenAt(3, RedactionCategory::Org);
      tokenAt(9, RedactionCategory::Payee);
    }
  } else if (id == "TRN") {
    tokenAt(2, RedactionCategory::Trace);
    tokenAt(3, RedactionCategory::Payer);
  } else if (id == "N1") {
    const std::string entity = qualifier(in, 1);
    if (entity == "PE") {
      tokenAt(2, RedactionCategory::Org);
      tokenAt(4, RedactionCategory::Payee);
    } else if (entity == "PR") {
      tokenAt(4, RedactionCategory::Payer);
    }
  } else if (id == "PER") {
    replace(2, "REDACTED CONTACT");
    for (std::size_t n : {4, 6, 8}) replace(n, "REDACTED");
  } else if (id == "REF") {
    const std::string kind = qualifier(in, 1);
    if (isOneOf(kind, {"1W", "EA", "1L", "SY", "6P", "28", "F8", "9F", "G1", "BB", "6R", "CE"}))
      tokenAt(2, kind == "6R" ? RedactionCategory::Ctrl : RedactionCategory::Member);
    else if (kind == "TJ")
      tokenAt(2, RedactionCategory::Payee);
    else if (kind == "HPI")  // a service line's rendering provider NPI
      tokenAt(2, RedactionCategory::Clinician);
  } else if (id == "PLB") {
    tokenAt(1, RedactionCategory::Payee);
    X12Delimiters delimiters;
    if (!componentSeparator.empty()) delimiters.component = std::string(componentSeparator);
    delimiters.element.clear();
    delimiters.segment.clear();
    for (std::size_t n = 3; n < out.size(); n += 2) {
      if (out[n].empty()) continue;
      const CompositeSplit split = splitCompositeTolerant(out[n], delimiters);
      if (split.parts.size() < 2) continue;
      const std::string separator = split.mismatch.value_or(delimiters.component);
      std::string reference;
      for (std::size_t i = 1; i < split.parts.size(); ++i) {
        if (i > 1) reference += separator;
        reference.append(split.parts[i]);
      }
      std::string masked(split.parts[0]);
      masked += separator;
      masked += token(RedactionCategory::Icn, reference);
      out[n] = std::move(masked);
    }
  } else if (id == "BPR") {
    for (std::size_t n : {7, 11, 13}) replace(n, "000000000");
    tokenAt(10, RedactionCategory::Payer);
    for (std::size_t n : {9, 15})
      if (present(n)) out[n] = "XXXX" + std::string(lastUnits(in[n], 2));
  } else if (id == "DMG") {
    replace(2, "REDACTED");
  } else if (id == "N3") {
    replace(1, "REDACTED ADDRESS");
    empty(2);
  } else if (id == "N4") {
    replace(1, "REDACTED");
    replace(2, "XX");
    replace(3, "00000");
  }
  return out;
}

void PhiRedactor::seed(const std::vector<const RemitFile*>& remits, const std::vector<const SubmissionFile*>& subs) {
  if (!enabled_) return;
  const auto tokenIf = [&](RedactionCategory category, std::string_view value) {
    if (!jsTrim(value).empty()) token(category, value);
  };
  for (const RemitFile* file : remits) {
    for (const Payment& payment : file->payments) {
      tokenIf(RedactionCategory::Trace, payment.traceNumber);
      tokenIf(RedactionCategory::Payer, payment.payer.id);
      tokenIf(RedactionCategory::Org, payment.payee.name);
      tokenIf(RedactionCategory::Payee, !payment.payee.npi.empty() ? payment.payee.npi : payment.payee.tin);
      tokenIf(RedactionCategory::Payee, payment.payee.tin);
      for (const RemitClaim& claim : payment.claims) {
        tokenIf(RedactionCategory::Pcn, claim.pcn());
        const PersonName patient = claim.patient();
        name(patient.last, patient.first);
        tokenIf(RedactionCategory::Member, patient.id);
        if (const auto insured = claim.insured()) {
          name(insured->last, insured->first);
          tokenIf(RedactionCategory::Member, insured->id);
        }
        tokenIf(RedactionCategory::Clinician, claim.renderingNpi());
        tokenIf(RedactionCategory::Icn, claim.payerClaimControl());
        for (const ServiceLine& line : claim.serviceLines) {
          tokenIf(RedactionCategory::Ctrl, line.controlNumber());
          tokenIf(RedactionCategory::Clinician, line.renderingNpi());
        }
      }
    }
  }
  for (const SubmissionFile* file : subs) {
    for (const SubmittedClaim& claim : file->claims) {
      tokenIf(RedactionCategory::Pcn, claim.pcn);
      name(claim.patient.last, claim.patient.first);
      tokenIf(RedactionCategory::Member, claim.patient.id);
      tokenIf(RedactionCategory::Payee, claim.billingNpi);
      tokenIf(RedactionCategory::Payee, claim.billingTin);
    }
  }
}

namespace {

bool isLineBreak(std::string_view terminator) noexcept {
  return terminator == "\n" || terminator == "\r\n" || terminator == "\r";
}

bool shown(const RemitFile& file, std::uint32_t index) noexcept {
  if (!file.shownSegments) return true;
  for (const auto& [first, last] : *file.shownSegments)
    if (index >= first && index <= last) return true;
  return false;
}

}  // namespace

std::vector<SegmentView> segmentViews(const RemitFile& file, PhiRedactor& redactor, std::optional<std::uint32_t> first,
                                      std::optional<std::uint32_t> last) {
  const TokenizedX12& doc = file.segments();
  const X12Delimiters& delimiters = file.delimiters();
  const bool terminate = !isLineBreak(delimiters.segment);
  const auto count = static_cast<std::uint32_t>(doc.size());
  const std::uint32_t from = first.value_or(0);
  const std::uint32_t to = last ? std::min(*last, count == 0 ? 0 : count - 1) : (count == 0 ? 0 : count - 1);
  std::vector<SegmentView> views;
  std::vector<std::string> elements;
  for (std::uint32_t i = from; i < count && i <= to; ++i) {
    if (!shown(file, i)) continue;
    elements.clear();
    doc.at(i).forEachElement([&](std::size_t, std::string_view element) { elements.emplace_back(element); });
    if (redactor.enabled()) elements = redactor.redactSegment(elements, delimiters.component);
    SegmentView view;
    view.index = i;
    for (std::size_t n = 0; n < elements.size(); ++n) {
      if (n > 0) view.text += delimiters.element;
      view.text += elements[n];
    }
    if (terminate) view.text += delimiters.segment;
    views.push_back(std::move(view));
  }
  return views;
}

std::string rawSegmentText(const RemitFile& file, PhiRedactor& redactor) {
  std::string out;
  bool firstLine = true;
  for (const SegmentView& view : segmentViews(file, redactor)) {
    if (!firstLine) out.push_back('\n');
    out += view.text;
    firstLine = false;
  }
  return out;
}

}  // namespace qv

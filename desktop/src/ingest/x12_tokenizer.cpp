/*
 * Works out an X12 file's separators and cuts its text into compact segment records that point
 * back into the shared text. Separators are read from the ISA envelope if present, otherwise
 * guessed from the first ST segment, otherwise defaulted. tokenizeX12 splits the text on the
 * segment terminator, trims each piece, drops pieces without a valid identifier and packs the rest
 * into 8-byte X12Segment records. Values that don't fit go into side tables: identifiers past the
 * first 255, lengths of 0xFFFF or more, and element starts for segments with more than 16
 * elements. Those tables are filled in segment order, so sideEntry can binary-search them.
 */
#include "x12_tokenizer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "byte_scan.h"
#include "js_compat.h"

namespace qv {

X12Delimiters defaultDelimiters() { return X12Delimiters{}; }

namespace {

// Width in bytes of the UTF-8 code point starting at pos (1 for stray bytes).
std::size_t charWidth(std::string_view s, std::size_t pos) noexcept {
  // decodeUtf8 moves `next` past one code point, so the distance moved is the width in bytes.
  std::size_t next = pos;
  decodeUtf8(s, next);
  return next - pos;
}

std::string charAt(std::string_view s, std::size_t pos) {
  // An empty result means "nothing there"; the ISA reader treats it as a missing delimiter and
  // gives up.
  if (pos >= s.size()) return {};
  return std::string(s.substr(pos, charWidth(s, pos)));
}

std::size_t findText(std::string_view hay, std::string_view needle, std::size_t from) noexcept {
  // An empty needle returns npos instead of matching at `from`, so a caller that steps past each
  // hit can never loop in place.
  if (from >= hay.size() || needle.empty()) return std::string_view::npos;
  if (needle.size() == 1) {
    // A one-byte needle goes through memchr; the result is turned back into an offset from the
    // start of `hay`.
    const void* hit = std::memchr(hay.data() + from, needle[0], hay.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data()) : std::string_view::npos;
  }
  return hay.find(needle, from);
}

// True when at least `units` UTF-16 code units follow `from`.
bool hasUnits(std::string_view s, std::size_t from, std::size_t units) noexcept {
  // Every UTF-16 unit takes at least one byte, so a tail with fewer bytes than units is rejected
  // before the text is decoded.
  const std::string_view tail = s.substr(from);
  if (tail.size() < units) return false;
  const std::size_t pos = utf16Advance(tail, units);
  // utf16Advance stops early only when the text runs out.
  return utf16Length(tail.substr(0, pos)) >= units;
}

bool fromIsa(std::string_view text, DetectedDelimiters& out) {
  const std::size_t isa = text.find("ISA");
  // The ISA segment has a fixed width of 106 UTF-16 units counting "ISA" itself; shorter text
  // can't hold ISA16 and its terminator.
  if (isa == std::string_view::npos || !hasUnits(text, isa, 106)) return false;
  // The element separator is whatever character follows "ISA".
  const std::string element = charAt(text, isa + 3);
  if (element.empty()) return false;
  std::size_t hit = std::string_view::npos;
  std::size_t from = isa;
  // Searching from the ISA start, the first hit is the separator before ISA01 and the sixteenth is
  // the one before ISA16, which the loop leaves in `hit`.
  for (int i = 0; i < 16; ++i) {
    hit = findText(text, element, from);
    if (hit == std::string_view::npos) return false;
    from = hit + 1;
  }
  // ISA16 is one character, the component separator, and the segment terminator comes right after
  // it.
  const std::size_t componentPos = hit + element.size();
  const std::string component = charAt(text, componentPos);
  if (component.empty()) return false;
  const std::size_t termPos = componentPos + component.size();
  std::string terminator = charAt(text, termPos);
  if (terminator.empty()) return false;
  // CR LF is recorded as "\n", the line-break form, so splitting on LF and trimming the CR later
  // handles both line endings.
  if (terminator == "\r" && termPos + 1 < text.size() && text[termPos + 1] == '\n') terminator = "\n";

  // ISA11 (the repetition separator) from the envelope text before ISA16.
  std::optional<std::string> repetition;
  // The envelope runs from "ISA" up to the separator before ISA16. Each round moves `start` past
  // one more separator, so after eleven rounds it is at ISA11. A missing separator puts `start`
  // past the end, and the test below then skips the repetition step.
  const std::string_view envelope = text.substr(isa, hit - isa);
  std::size_t start = 0;
  for (int n = 0; n < 11; ++n) {
    const std::size_t next = findText(envelope, element, start);
    start = next == std::string_view::npos ? envelope.size() + 1 : next + element.size();
  }
  if (start <= envelope.size()) {
    const std::size_t end = findText(envelope, element, start);
    const std::string_view isa11 = envelope.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // ISA11 counts only if it is a single code point that fits in one UTF-16 unit.
    if (!isa11.empty() && charWidth(isa11, 0) == isa11.size() && utf16Length(isa11) == 1) {
      std::size_t p = 0;
      const char32_t cp = decodeUtf8(isa11, p);
      // A letter, digit or white-space character in ISA11 is not taken as a repetition separator,
      // so `repetition` stays empty.
      const bool alnum = (cp < 0x80) && (isAsciiDigit(static_cast<char>(cp)) || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'));
      if (!alnum && !isJsWhitespace(cp)) repetition = std::string(isa11);
    }
  }
  out.delimiters.element = element;
  out.delimiters.component = component;
  out.delimiters.segment = terminator;
  out.delimiters.repetition = repetition;
  out.hasIsa = true;
  return true;
}

bool isStopChar(char c) noexcept { return c == '\r' || c == '\n' || c == '~' || c == '\'' || c == '|'; }

// The terminator of a file without ISA: the first place from `st` on that reads
// ST, one character, three digits, one character, a run without CR, LF, ~, ' and |,
// then ~, ' or LF.
std::string terminatorFromSt(std::string_view text, std::size_t st) {
  // `stop` caches the end of the last scanned run. A later candidate starting at or before it
  // shares the same end, so the scan runs only when `q` moves past it. This keeps the whole search
  // linear.
  std::size_t stop = 0;  // first stop character at or after the last run start
  bool stopKnown = false;
  for (std::size_t p = text.find("ST", st); p != std::string_view::npos; p = text.find("ST", p + 1)) {
    std::size_t q = p + 2;
    if (q >= text.size()) break;
    q += charWidth(text, q);
    // Example "ST*835*0001~": after "ST" one character ('*') is skipped, then the digits 835, then
    // '*'. The run "0001" is scanned up to '~', so "~" is returned.
    if (q + 3 > text.size() || !isAsciiDigit(text[q]) || !isAsciiDigit(text[q + 1]) || !isAsciiDigit(text[q + 2])) continue;
    q += 3;
    if (q >= text.size()) continue;
    q += charWidth(text, q);
    if (!stopKnown || stop < q) {
      stop = q;
      while (stop < text.size() && !isStopChar(text[stop])) ++stop;
      stopKnown = true;
    }
    if (stop >= text.size()) break;  // no later place can fit either
    const char c = text[stop];
    if (c == '~') return "~";
    if (c == '\'') return "'";
    // A run ending at CR or '|' doesn't qualify, and the search moves on to the next "ST".
    if (c == '\n') return "\n";
  }
  // When no place fits, the terminator falls back to "~".
  return "~";
}

bool fromSt(std::string_view text, DetectedDelimiters& out) {
  // The first "ST" followed by '*', '|', '^' or '~' sets the element separator; the component
  // separator is then fixed at ":" and there is no repetition separator.
  for (std::size_t p = text.find("ST"); p != std::string_view::npos; p = text.find("ST", p + 1)) {
    if (p + 2 >= text.size()) break;
    const char next = text[p + 2];
    if (next != '*' && next != '|' && next != '^' && next != '~') continue;
    out.delimiters.element = std::string(1, next);
    out.delimiters.component = ":";
    out.delimiters.repetition = std::nullopt;
    out.delimiters.segment = terminatorFromSt(text, p);
    out.hasIsa = false;
    return true;
  }
  return false;
}

bool isHeaderPrefixBoundary(std::string_view s, std::size_t pos) noexcept {
  // A header tag counts only at the start of the text, after '~' or an apostrophe, or after white
  // space.
  if (pos == 0) return true;
  const char prev = s[pos - 1];
  if (prev == '~' || prev == '\'') return true;
  if (static_cast<unsigned char>(prev) < 0x80) return isJsWhitespace(static_cast<unsigned char>(prev));
  // A multi-byte white-space character (NBSP, U+FEFF, ...) ends right before pos.
  std::size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  // The loop backs up over at most three continuation bytes to the lead byte. `q == pos` confirms
  // that this code point ends exactly where the tag begins.
  std::size_t q = start;
  const char32_t cp = decodeUtf8(s, q);
  return q == pos && isJsWhitespace(cp);
}

bool passesHeaderTest(std::string_view text) noexcept {
  // Only the first 2000 UTF-16 units are checked for a tag followed by '*', '|' or '^'.
  const std::string_view head = text.substr(0, utf16Advance(text, 2000));
  // The loop runs while at least two bytes remain from `i`. Near the end, compare clamps its
  // count, so "ISA" just fails to match there.
  for (std::size_t i = 0; i + 2 < head.size() + 1; ++i) {
    std::size_t len = 0;
    if (head.compare(i, 3, "ISA") == 0) len = 3;
    else if (head.compare(i, 2, "GS") == 0 || head.compare(i, 2, "ST") == 0) len = 2;
    // The tag must be followed by a character to check.
    if (len == 0 || i + len >= head.size()) continue;
    const char after = head[i + len];
    if ((after == '*' || after == '|' || after == '^') && isHeaderPrefixBoundary(head, i)) return true;
  }
  // If no tag is found at a boundary, any "ISA" anywhere in the whole text still lets the file
  // pass.
  return text.find("ISA") != std::string_view::npos;
}

}  // namespace

DetectedDelimiters detectDelimiters(std::string_view text) {
  // The ISA reading wins, then the ST guess, then the defaults with hasIsa false.
  DetectedDelimiters out;
  if (fromIsa(text, out)) return out;
  out = DetectedDelimiters{};
  if (fromSt(text, out)) return out;
  return DetectedDelimiters{defaultDelimiters(), false};
}

namespace {

// The entry of `segment` in a side table kept in segment order; none when absent.
template <class Entry>
const Entry* sideEntry(const std::vector<Entry>& entries, std::uint32_t segment) noexcept {
  // lower_bound needs the entries sorted by segment; tokenizeX12 appends them in increasing
  // segment index.
  auto it = std::lower_bound(entries.begin(), entries.end(), segment,
                             [](const Entry& e, std::uint32_t s) { return e.segment < s; });
  return it != entries.end() && it->segment == segment ? &*it : nullptr;
}

}  // namespace

const TokenizedX12::ElementTable* TokenizedX12::table(std::uint32_t segment) const noexcept {
  return sideEntry(tables_, segment);
}

const SegmentId& TokenizedX12::otherId(std::uint32_t segment) const noexcept {
  // A static empty identifier lets the function return a reference even when there is no side
  // entry.
  static const SegmentId none;
  const OtherId* entry = sideEntry(otherIds_, segment);
  return entry ? entry->id : none;
}

std::uint32_t TokenizedX12::segmentContaining(std::uint32_t offset) const noexcept {
  // upper_bound finds the first segment that starts after `offset`, and the one before it is
  // returned. Example: with rawBegin 0, 10 and 25, offset 12 gives 1. An offset before every
  // segment, or in the gap after a terminator, resolves to 0 or to the segment before the gap.
  auto it = std::upper_bound(segments.begin(), segments.end(), offset,
                             [](std::uint32_t o, const X12Segment& s) { return o < s.rawBegin; });
  return it == segments.begin() ? 0 : static_cast<std::uint32_t>(it - segments.begin() - 1);
}

// `offset` indexes the whole text, BOM included. The function skips `ahead` separators and returns
// the element that follows, stopping at the first terminator. Example: on "CLP*A*B~" from 0 with
// ahead 2, it returns "B". Meeting the terminator too early gives an empty result.
std::string_view TokenizedX12::elementAfter(std::uint32_t offset, std::size_t ahead) const noexcept {
  const std::string_view all = text();
  if (offset > all.size()) return {};
  const std::string_view rest = all.substr(offset);
  const std::string_view sep = delimiters.element;
  const std::string_view terminator = delimiters.segment;
  if (sep.size() == 1 && terminator.size() == 1) {
    const char separator = sep.front(), end = terminator.front();
    const char* at = rest.data();
    const char* const stop = at + rest.size();
    for (std::size_t i = 0; i < ahead; ++i) {
      while (at != stop && *at != separator && *at != end) ++at;
      if (at == stop || *at == end) return {};
      ++at;
    }
    const char* const start = at;
    while (at != stop && *at != separator && *at != end) ++at;
    return {start, static_cast<std::size_t>(at - start)};
  }
  // min turns a missing terminator (npos) into the end of the text.
  const std::size_t segmentEnd = std::min(rest.find(terminator), rest.size());
  const std::string_view segment = rest.substr(0, segmentEnd);
  std::size_t start = 0;
  for (std::size_t i = 0; i < ahead; ++i) {
    const std::size_t hit = segment.find(sep, start);
    if (hit == std::string_view::npos) return {};
    start = hit + sep.size();
  }
  const std::size_t hit = segment.find(sep, start);
  return segment.substr(start, hit == std::string_view::npos ? std::string_view::npos : hit - start);
}

std::size_t TokenizedX12::longLength(std::uint32_t segment) const noexcept {
  const LongSegment* entry = sideEntry(longSegments_, segment);
  // A segment with no entry gives 0, but rawOf only asks for segments marked kLongSegment, and
  // those always have an entry.
  return entry ? entry->length : 0;
}

// The raw text is trimmed and has no terminator, so only separators bound the elements. For n = 0
// the result would be the unnormalised identifier; element() never asks for that.
std::string_view TokenizedX12::scanElement(std::uint32_t index, std::size_t n) const noexcept {
  const std::string_view raw = rawOf(index);
  const std::string_view sep = delimiters.element;
  if (sep.size() == 1) {
    // Segments scanned here are short (few elements): a plain walk over their
    // bytes costs less than a library search per element.
    const char separator = sep.front();
    const char* at = raw.data();
    const char* const end = at + raw.size();
    for (std::size_t i = 0; i < n; ++i) {
      while (at != end && *at != separator) ++at;
      if (at == end) return {};
      ++at;
    }
    const char* const start = at;
    while (at != end && *at != separator) ++at;
    return {start, static_cast<std::size_t>(at - start)};
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t hit = findText(raw, sep, start);
    if (hit == std::string_view::npos) return {};
    start = hit + sep.size();
  }
  const std::size_t end = findText(raw, sep, start);
  return raw.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::size_t SegmentRef::manySize() const noexcept {
  const auto* t = doc->table(index);
  // Without a table the count is 0, so a handle reads as having no elements.
  return t ? t->count : 0;
}

std::string_view SegmentRef::element(std::size_t n) const noexcept {
  if (!doc) return {};
  const X12Segment& s = doc->segments[index];
  // Element 0 is the upper-cased identifier, not the text as written.
  if (n == 0) return id();
  if (s.elementCount != kManyElements) return n < s.elementCount ? doc->scanElement(index, n) : std::string_view();
  const auto* t = doc->table(index);
  if (!t || n >= t->count) return {};
  // elementStarts_ holds the start of elements 1 to count-1 in order, so element n is found at
  // first + n - 1.
  const std::uint32_t start = doc->elementStarts_[t->first + n - 1];
  // The last element has no following start, so it runs to the end of the segment.
  if (n + 1 == t->count) {
    const std::string_view raw = doc->rawOf(index);
    return raw.substr(start - s.rawBegin);
  }
  // Any other element ends one separator before the next element's start. Example: if the next
  // start is 40 and the separator is one byte, the element ends at 39.
  const std::uint32_t end = doc->elementStarts_[t->first + n] - static_cast<std::uint32_t>(doc->delimiters.element.size());
  return doc->text().substr(start, end - start);
}

std::size_t TokenizedX12::footprint() const noexcept {
  // Capacities are counted rather than sizes, because reserved but unused room is still held in
  // memory.
  return segments.capacity() * sizeof(X12Segment) + ids_.capacity() * sizeof(SegmentId) +
         otherIds_.capacity() * sizeof(OtherId) + longSegments_.capacity() * sizeof(LongSegment) +
         tables_.capacity() * sizeof(ElementTable) + elementStarts_.capacity() * sizeof(std::uint32_t);
}

std::string_view elementAt(const SegmentRef& segment, std::size_t n) noexcept {
  return jsTrim(segment.element(n));
}

TokenizedX12 tokenizeX12(std::string text) {
  return tokenizeX12(std::make_shared<const std::string>(std::move(text)));
}

namespace {

// Occurrences of `needle` in `hay`; whole words may be read up to `limit`.
std::size_t countOf(std::string_view hay, std::string_view needle, const char* limit) noexcept {
  // For a one-byte needle, bytescan may read whole words up to `limit`. Longer needles are counted
  // without overlap, resuming after each match.
  if (needle.size() == 1) return bytescan::countByte(hay.data(), hay.data() + hay.size(), limit, needle[0]);
  std::size_t n = 0;
  for (std::size_t p = hay.find(needle); p != std::string_view::npos; p = hay.find(needle, p + needle.size())) ++n;
  return n;
}

// The identifier of a piece: its first element trimmed and upper-cased, kept
// only when it is 2 or 3 upper-case letters or digits.
bool segmentId(std::string_view rawId, char (&id)[3]) {
  // Example: " st " trims to "st" and becomes "ST". Non-ASCII text is upper-cased by jsToUpper
  // first, and a result that isn't 2 or 3 ASCII letters or digits is rejected. On failure `id` may
  // be partly written; the caller skips the piece anyway.
  const std::string_view idText = jsTrim(rawId);
  bool ascii = true;
  for (const char c : idText) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::string upper;
  std::string_view name = idText;
  if (!ascii) {
    // Upper-casing can change the length (ß becomes SS); only a short text can
    // still yield a valid identifier.
    if (idText.size() > 8) return false;
    upper = jsToUpper(idText);
    name = upper;
  }
  if (name.size() < 2 || name.size() > 3) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    id[i] = asciiUpper(name[i]);
    if (!isAsciiUpperOrDigit(id[i])) return false;
  }
  return true;
}

SegmentId makeId(const char (&id)[3]) noexcept {
  SegmentId out;
  for (std::size_t i = 0; i < 3; ++i) out.text[i] = id[i];
  // A NUL third byte marks a two-character identifier. The code packs the bytes low first, so "ST"
  // gives 0x5453.
  out.size = id[2] ? 3 : 2;
  out.code = static_cast<std::uint8_t>(id[0]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 8 |
             static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 16;
  return out;
}

// Gives each distinct identifier of a file its place in the file's table while
// the compact index has room; later ones get kOtherId.
class IdInterner {
 public:
  // 36 × 36 × 37 slots: the first two characters have 36 values each, and the third has 36 values
  // plus "absent".
  explicit IdInterner(std::vector<SegmentId>& ids) : ids_(ids), slots_(36 * 36 * 37, 0) {}

  std::uint8_t indexOf(const char (&id)[3]) {
    std::uint8_t& slot = slots_[key(id)];
    if (slot) return static_cast<std::uint8_t>(slot - 1);
    // Once 255 identifiers are stored, new ones get kOtherId and are not remembered, so each later
    // segment with such an identifier adds its own otherIds_ entry.
    if (ids_.size() >= kOtherId) return kOtherId;
    ids_.push_back(makeId(id));
    slot = static_cast<std::uint8_t>(ids_.size());
    return static_cast<std::uint8_t>(slot - 1);
  }

 private:
  // Identifiers are 2 or 3 upper-case letters or digits: one slot each.
  static std::size_t digit(char c) noexcept { return c <= '9' ? static_cast<std::size_t>(c - '0') : static_cast<std::size_t>(c - 'A' + 10); }
  // Example "ST": (28 × 36 + 29) × 37 + 0 = 38369. A third character adds its value plus one, so
  // "ST" and "ST0" never share a slot.
  static std::size_t key(const char (&id)[3]) noexcept {
    return (digit(id[0]) * 36 + digit(id[1])) * 37 + (id[2] ? digit(id[2]) + 1 : 0);
  }

  std::vector<SegmentId>& ids_;
  std::vector<std::uint8_t> slots_;  // index + 1, or 0 for an identifier not seen yet
};

}  // namespace

TokenizedX12 tokenizeX12(std::shared_ptr<const std::string> owned) {
  // A null pointer is treated as empty text, which then fails the header test.
  if (!owned) owned = std::make_shared<const std::string>();
  // Offsets are stored in 32 bits, so files this large are refused before any offset could
  // overflow.
  if (owned->size() >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("file is too large to read (4 GB or more)");
  const std::string_view full(*owned);
  // A UTF-8 BOM is skipped for scanning, but the stored offsets still count from the start of the
  // full text.
  const std::size_t base = full.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const std::string_view text = full.substr(base);

  if (!passesHeaderTest(text)) throw X12FatalError(kNotX12Message);
  DetectedDelimiters detected = detectDelimiters(text);

  TokenizedX12 out;
  out.delimiters = std::move(detected.delimiters);
  out.hasIsa = detected.hasIsa;
  out.text_ = owned;
  const std::string_view elementSep = out.delimiters.element;
  const bool lineBreaks = out.delimiters.segment == "\n";
  const std::string_view terminator = lineBreaks ? std::string_view("\n") : std::string_view(out.delimiters.segment);

  // Every kept segment ends at a terminator (or the text's end) and has at least
  // two characters, so this bounds the table without reallocating it.
  const char* const limit = full.data() + full.size();
  out.segments.reserve(std::min(countOf(text, terminator, limit) + 1, text.size() / 2 + 1));
  bool sawSt = false;
  IdInterner interner(out.ids_);

  std::size_t pieceStart = 0;
  const bool singleByteSeparator = elementSep.size() == 1;
  // The loop uses `<=` so that the piece after the last terminator, or an empty text, is still
  // read. A missing terminator sets `next` past the end, which ends the loop.
  while (pieceStart <= text.size()) {
    std::size_t pieceEnd = findText(text, terminator, pieceStart);
    const std::size_t next = pieceEnd == std::string_view::npos ? text.size() + 1 : pieceEnd + terminator.size();
    if (pieceEnd == std::string_view::npos) pieceEnd = text.size();

    std::string_view piece = text.substr(pieceStart, pieceEnd - pieceStart);
    pieceStart = next;
    // Leading white space: ASCII inline, anything else through jsTrimStart.
    while (!piece.empty() && (piece.front() == '\n' || piece.front() == '\r' || piece.front() == ' ' || piece.front() == '\t'))
      piece.remove_prefix(1);
    // Only a leading control or non-ASCII byte needs the slower jsTrimStart, for example for a
    // no-break space.
    if (!piece.empty() && (static_cast<unsigned char>(piece.front()) < 0x20 || static_cast<unsigned char>(piece.front()) >= 0x80))
      piece = jsTrimStart(piece);
    while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n')) piece.remove_suffix(1);
    // A piece shorter than two bytes can't hold an identifier and is dropped.
    if (piece.size() < 2) continue;

    // The first element separator and the number of elements.
    std::size_t firstSep = std::string_view::npos;
    std::size_t elements = 1;
    if (singleByteSeparator) {
      const bytescan::Hits hits = bytescan::scan(piece.data(), piece.data() + piece.size(), limit, elementSep[0]);
      if (hits.first) firstSep = static_cast<std::size_t>(hits.first - piece.data());
      // There is one more element than there are separators.
      elements += hits.count;
    } else {
      firstSep = findText(piece, elementSep, 0);
      if (firstSep != std::string_view::npos)
        elements = 2 + countOf(piece.substr(firstSep + elementSep.size()), elementSep, limit);
    }

    char id[3] = {0, 0, 0};
    const std::string_view rawId = piece.substr(0, firstSep);
    // Two or three upper-case ASCII letters or digits are used as they are. Anything else goes
    // through segmentId, and a piece it rejects is dropped without taking an index.
    if (rawId.size() >= 2 && rawId.size() <= 3 && isAsciiUpperOrDigit(rawId[0]) && isAsciiUpperOrDigit(rawId[1]) &&
        (rawId.size() == 2 || isAsciiUpperOrDigit(rawId[2]))) {
      id[0] = rawId[0];  // already a clean identifier
      id[1] = rawId[1];
      if (rawId.size() == 3) id[2] = rawId[2];
    } else if (!segmentId(rawId, id)) {
      continue;
    }

    const std::uint32_t index = static_cast<std::uint32_t>(out.segments.size());
    X12Segment seg;
    seg.idIndex = interner.indexOf(id);
    // Entries are appended with the increasing segment index, which keeps otherIds_ sorted for
    // sideEntry.
    if (seg.idIndex == kOtherId) out.otherIds_.push_back({index, makeId(id)});
    const std::size_t pieceOffset = static_cast<std::size_t>(piece.data() - full.data());
    seg.rawBegin = static_cast<std::uint32_t>(pieceOffset);
    // Lengths below 0xFFFF fit inline. Longer pieces store the marker and keep their real length
    // in longSegments_.
    if (piece.size() < kLongSegment) {
      seg.length = static_cast<std::uint16_t>(piece.size());
    } else {
      seg.length = kLongSegment;
      out.longSegments_.push_back({index, static_cast<std::uint32_t>(piece.size())});
    }
    // Up to 16 elements are found by scanning. More get a table with one start per separator.
    // Example: 20 elements store 19 starts.
    if (elements <= kScannedElements) {
      seg.elementCount = static_cast<std::uint8_t>(elements);
    } else {
      seg.elementCount = kManyElements;
      out.tables_.push_back({index, static_cast<std::uint32_t>(out.elementStarts_.size()),
                             static_cast<std::uint32_t>(elements)});
      for (std::size_t sep = firstSep; sep != std::string_view::npos; sep = findText(piece, elementSep, sep + elementSep.size()))
        out.elementStarts_.push_back(static_cast<std::uint32_t>(pieceOffset + sep + elementSep.size()));
    }
    // Only the exact two-character identifier "ST", after upper-casing, counts.
    if (id[0] == 'S' && id[1] == 'T' && id[2] == 0) sawSt = true;
    out.segments.push_back(seg);
  }
  if (!sawSt) throw X12FatalError(kNoStMessage);
  // The reserve can overestimate, so the segment table is shrunk only when more than half of it is
  // unused.
  if (out.segments.size() < out.segments.capacity() / 2) out.segments.shrink_to_fit();
  out.ids_.shrink_to_fit();
  out.otherIds_.shrink_to_fit();
  out.longSegments_.shrink_to_fit();
  out.tables_.shrink_to_fit();
  out.elementStarts_.shrink_to_fit();
  return out;
}

// Only the declared component separator is used here; see splitCompositeTolerant for the fallback.
std::vector<std::string_view> splitComposite(std::string_view text, const X12Delimiters& delimiters) {
  std::vector<std::string_view> parts;
  forEachCompositePart(text, delimiters.component, [&](std::string_view part) { parts.push_back(part); });
  return parts;
}

CompositeSeparator compositeSeparator(std::string_view text, const X12Delimiters& delimiters) noexcept {
  if (text.empty() || findText(text, delimiters.component, 0) != std::string_view::npos)
    return {delimiters.component, false};
  // Alternatives are tried in their listed order, skipping any that match one of the file's own
  // delimiters. Example: with ":" declared and "*" as element separator, "HC>99213" splits on '>'
  // into "HC" and "99213", with mismatch set.
  for (const char* candidate : kAltComponentSeparators) {
    if (delimiters.component == candidate || delimiters.element == candidate || delimiters.segment == candidate) continue;
    if (text.find(candidate) != std::string_view::npos) return {candidate, true};
  }
  // An empty separator makes forEachCompositePart pass the whole trimmed text as one part.
  return {};
}

CompositeSplit splitCompositeTolerant(std::string_view text, const X12Delimiters& delimiters) {
  CompositeSplit out;
  const CompositeSeparator sep = compositeSeparator(text, delimiters);
  forEachCompositePart(text, sep.separator, [&](std::string_view part) { out.parts.push_back(part); });
  // `mismatch` is set only when an alternative separator was used, and holds that separator.
  if (sep.mismatch) out.mismatch = std::string(sep.separator);
  return out;
}

}  // namespace qv

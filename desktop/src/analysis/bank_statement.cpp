#include "bank_statement.h"

#include <algorithm>
#include <optional>

#include "../ingest/csv_text.h"
#include "../ingest/dates.h"
#include "../ingest/header_columns.h"
#include "../ingest/header_search.h"
#include "../ingest/js_compat.h"
#include "../ingest/not_data_rows.h"

namespace qv {

namespace {

bool isAsciiLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isWordChar(char c) noexcept { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_'; }
bool isTraceChar(char c) noexcept { return isAsciiLetter(c) || isAsciiDigit(c) || c == '-'; }

// Number of ASCII digits at `pos`, at most `limit`.
std::size_t digitRun(std::string_view s, std::size_t pos, std::size_t limit = std::string_view::npos) noexcept {
  std::size_t n = 0;
  while (pos + n < s.size() && n < limit && isAsciiDigit(s[pos + n])) ++n;
  return n;
}

int number(std::string_view s) noexcept {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

std::string isoOrEmpty(int year, int month, int day) {
  if (!isCalendarDate(year, month, day)) return {};
  return formatIsoDate({year, month, day});
}

bool equalsIgnoreCase(std::string_view text, std::size_t pos, std::string_view word) noexcept {
  if (pos + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (asciiUpper(text[pos + i]) != word[i]) return false;
  return true;
}

// Skips a run of ":", "#" and white space (JavaScript's \s) starting at `pos`.
std::size_t skipTraceSeparators(std::string_view text, std::size_t pos) noexcept {
  while (pos < text.size()) {
    if (text[pos] == ':' || text[pos] == '#') {
      ++pos;
      continue;
    }
    std::size_t next = pos;
    if (!isJsWhitespace(decodeUtf8(text, next))) break;
    pos = next;
  }
  return pos;
}

// The marker form: a marker directly followed by 6 to 30 trace characters.
std::optional<std::string> markedTraceAt(std::string_view text, std::size_t pos) {
  std::size_t start;
  if (equalsIgnoreCase(text, pos, "TRN*1*")) {
    start = pos + 6;
  } else {
    std::size_t markerLength = 0;
    for (std::string_view marker : {"TRACE", "EFT", "REF"})
      if (equalsIgnoreCase(text, pos, marker)) markerLength = marker.size();
    if (markerLength == 0) return std::nullopt;
    start = skipTraceSeparators(text, pos + markerLength);
  }
  std::size_t n = 0;
  while (start + n < text.size() && n < 30 && isTraceChar(text[start + n])) ++n;
  if (n < 6) return std::nullopt;
  return std::string(text.substr(start, n));
}

bool wordEndsAt(std::string_view text, std::size_t pos) noexcept {
  return pos >= text.size() || !isWordChar(text[pos]);
}

// The word form at a word start: 2 to 4 letters, "EFT" and at least 6 digits, or
// 10 to 20 digits, in both cases ending the word.
std::optional<std::string> wordTraceAt(std::string_view text, std::size_t pos) {
  for (std::size_t letters = 4; letters >= 2; --letters) {
    bool ok = pos + letters <= text.size();
    for (std::size_t i = 0; ok && i < letters; ++i) ok = isAsciiLetter(text[pos + i]);
    if (!ok || !equalsIgnoreCase(text, pos + letters, "EFT")) continue;
    const std::size_t digitsAt = pos + letters + 3;
    const std::size_t digits = digitRun(text, digitsAt);
    if (digits >= 6 && wordEndsAt(text, digitsAt + digits))
      return std::string(text.substr(pos, digitsAt + digits - pos));
  }
  const std::size_t digits = digitRun(text, pos);
  if (digits >= 10 && digits <= 20 && wordEndsAt(text, pos + digits)) return std::string(text.substr(pos, digits));
  return std::nullopt;
}

std::vector<std::string_view> splitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t hit = text.find(separator, start);
    if (hit == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, hit - start));
    start = hit + 1;
  }
}

std::string joinFrom(const std::vector<std::string_view>& fields, std::size_t first, std::string_view separator) {
  std::string out;
  for (std::size_t i = first; i < fields.size(); ++i) {
    if (i > first) out.append(separator);
    out.append(fields[i]);
  }
  return out;
}

std::string_view fieldAt(const std::vector<std::string_view>& fields, std::size_t n) noexcept {
  return n < fields.size() ? fields[n] : std::string_view();
}

// A BAI2 amount: digits alone are whole cents (two implied decimals); any other
// text is read as money. None when it cannot be read (an empty field is 0).
std::optional<Cents> bai2Amount(std::string_view raw) {
  const std::string_view text = jsTrim(raw);
  if (!text.empty() && digitRun(text, 0) == text.size()) {
    Cents cents = 0;
    for (char c : text) {
      cents = cents * 10 + (c - '0');
      if (cents > kMaxCents) return std::nullopt;
    }
    return cents;
  }
  return parseMoneyOrNull(text);
}

// Why a deposit has no date, completing "row <n> ...".
std::string missingDate(std::string_view text) {
  const std::string_view trimmed = jsTrim(text);
  if (trimmed.empty()) return "has no date";
  return "has a date that cannot be read (\"" + std::string(trimmed) + "\")";
}

// BAI2 type codes 100 to 399 are credits; an empty code is taken as one.
bool isCreditTypeCode(std::string_view raw) noexcept {
  const std::string_view code = jsTrim(raw);
  if (code.empty()) return true;
  if (digitRun(code, 0) != code.size() || code.size() > 6) return false;
  const int value = number(code);
  return value >= 100 && value <= 399;
}

}  // namespace

std::string normalizeBankDate(std::string_view raw) {
  const std::string_view s = jsTrim(raw);
  // Year-month-day at the start.
  if (digitRun(s, 0, 5) == 4 && s.size() > 4 && s[4] == '-') {
    const std::size_t m = digitRun(s, 5, 2);
    if (m >= 1 && 5 + m < s.size() && s[5 + m] == '-') {
      const std::size_t d = digitRun(s, 6 + m, 2);
      if (d >= 1) return isoOrEmpty(number(s.substr(0, 4)), number(s.substr(5, m)), number(s.substr(6 + m, d)));
    }
  }
  // Month/day/year at the start; a two-digit year is 20YY.
  if (const std::size_t m = digitRun(s, 0, 2); m >= 1 && m < s.size() && s[m] == '/') {
    const std::size_t d = digitRun(s, m + 1, 2);
    if (d >= 1 && m + 1 + d < s.size() && s[m + 1 + d] == '/') {
      const std::size_t yAt = m + 2 + d;
      const std::size_t y = digitRun(s, yAt, 4);
      if (y >= 2) {
        int year = number(s.substr(yAt, y));
        if (y == 2) year += 2000;
        return isoOrEmpty(year, number(s.substr(0, m)), number(s.substr(m + 1, d)));
      }
    }
  }
  const std::size_t digits = digitRun(s, 0);
  if (digits == s.size() && digits == 8)
    return isoOrEmpty(number(s.substr(0, 4)), number(s.substr(4, 2)), number(s.substr(6, 2)));
  if (digits == s.size() && digits == 6)
    return isoOrEmpty(2000 + number(s.substr(0, 2)), number(s.substr(2, 2)), number(s.substr(4, 2)));
  return {};
}

std::string normalizeRef(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (isAsciiLetter(c) || isAsciiDigit(c)) out.push_back(asciiUpper(c));
  return out;
}

namespace {

std::string withoutLeadingZeros(std::string text) {
  const std::size_t first = text.find_first_not_of('0');
  text.erase(0, first == std::string::npos ? (text.empty() ? 0 : text.size() - 1) : first);
  return text;
}

// The fewest letters and digits a trace needs to be found inside a longer one:
// the shortest trace that trace extraction takes. A short slip or check number
// ("4433") is a piece of many long traces and names none of them.
constexpr std::size_t kShortestContainedTrace = 6;

}  // namespace

TraceText traceText(std::string_view text) {
  TraceText out;
  out.key = withoutLeadingZeros(normalizeRef(text));
  std::string piece;
  bool digits = false;
  const auto endPiece = [&] {
    if (!piece.empty()) out.pieces.push_back(digits ? withoutLeadingZeros(std::move(piece)) : std::move(piece));
    piece.clear();
  };
  for (const char c : text) {
    const bool letter = isAsciiLetter(c), digit = isAsciiDigit(c);
    if ((!letter && !digit) || (!piece.empty() && digit != digits)) endPiece();
    if (!letter && !digit) continue;
    digits = digit;
    piece.push_back(asciiUpper(c));
  }
  endPiece();
  return out;
}

bool namesTrace(const TraceText& text, const TraceText& trace) {
  const auto& hay = text.pieces;
  const auto& needle = trace.pieces;
  if (needle.empty() || needle.size() > hay.size()) return false;
  for (std::size_t at = 0; at + needle.size() <= hay.size(); ++at)
    if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<std::ptrdiff_t>(at))) return true;
  return false;
}

bool sameTrace(const TraceText& a, const TraceText& b) {
  if (a.key.empty() || b.key.empty()) return false;
  if (a.key == b.key) return true;
  const TraceText& shorter = a.key.size() < b.key.size() ? a : b;
  const TraceText& longer = a.key.size() < b.key.size() ? b : a;
  if (namesTrace(longer, shorter)) return true;
  return shorter.key.size() >= kShortestContainedTrace && longer.key.find(shorter.key) != std::string::npos;
}

std::string extractTrace(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size(); ++pos)
    if (auto trace = markedTraceAt(text, pos)) return *trace;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (!isWordChar(text[pos]) || (pos > 0 && isWordChar(text[pos - 1]))) continue;
    if (auto trace = wordTraceAt(text, pos)) return *trace;
  }
  return {};
}

std::string_view bankReadProblemName(BankReadProblem problem) noexcept {
  switch (problem) {
    case BankReadProblem::none: return {};
    case BankReadProblem::noHeaderRow: return "noHeaderRow";
    case BankReadProblem::noAmountColumn: return "noAmountColumn";
  }
  return {};
}

BankStatementRead readBai2(std::string_view text, std::string_view fileName, std::span<const std::size_t> strayLines) {
  BankStatementRead read;
  for (const std::size_t line : strayLines) read.notText.add(line, std::string(kNotTextReason));
  BankDepositList& out = read.deposits;
  std::optional<BankDeposit> open;
  std::size_t openRow = 0;
  std::string asOfDate;
  std::string asOfText;  // as written, to name a date that cannot be read

  auto close = [&] {
    if (!open) return;
    if (open->trace.empty()) open->trace = extractTrace(open->description);
    open->id = "bai2:" + std::to_string(out.size());
    if (open->date.empty()) read.undated.add(openRow, missingDate(asOfText));
    out.push_back(std::move(*open));
    open.reset();
  };

  std::size_t row = 0;
  for (std::string_view rawLine : splitOn(text, '\n')) {
    ++row;
    std::string_view line = jsTrim(rawLine);
    if (line.empty()) continue;
    if (line.back() == '/') line.remove_suffix(1);
    const auto fields = splitOn(line, ',');
    const std::string_view code = fields[0];

    if (code == "02") {
      if (const std::string_view date = jsTrim(fieldAt(fields, 4)); !date.empty()) {
        asOfText = std::string(date);
        asOfDate = normalizeBankDate(date);
      }
    } else if (code == "16") {
      close();
      const std::string_view typeCode = fieldAt(fields, 1);
      if (!isCreditTypeCode(typeCode)) {
        ++read.notCredits;
        continue;
      }
      const std::optional<Cents> amount = bai2Amount(fieldAt(fields, 2));
      if (!amount) {
        read.skipped.add(row, unreadableAmountReason(fieldAt(fields, 2), MoneyFault::NotAnAmount));
        continue;
      }
      if (*amount <= 0) {
        ++read.notCredits;
        continue;
      }
      const std::string bankRef(jsTrim(fieldAt(fields, 4)));
      const std::string customerRef(jsTrim(fieldAt(fields, 5)));
      const std::string detail(jsTrim(joinFrom(fields, 6, ",")));
      BankDeposit deposit;
      deposit.source = "BAI2";
      deposit.fileName = std::string(fileName);
      deposit.date = asOfDate;
      deposit.amount = *amount;
      deposit.trace = !customerRef.empty() ? customerRef : !bankRef.empty() ? bankRef : extractTrace(detail);
      if (!detail.empty()) {
        deposit.description = detail;
      } else {
        std::string fallback = "BAI2 ";
        fallback.append(typeCode).append(" ").append(!customerRef.empty() ? customerRef : bankRef);
        deposit.description = std::string(jsTrim(fallback));
      }
      open = std::move(deposit);
      openRow = row;
    } else if (code == "88") {
      if (!open) continue;
      const std::string more(jsTrim(joinFrom(fields, 1, ",")));
      if (more.empty()) continue;
      open->description.append(" ").append(more);
      if (open->trace.empty()) open->trace = extractTrace(more);
    } else if (code == "49" || code == "98" || code == "99") {
      close();
    }
  }
  close();
  return read;
}

namespace {

std::string_view cellAt(const CsvRow& row, int column) noexcept {
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return {};
  return row[static_cast<std::size_t>(column)];
}


// A bank CSV amount as it reads: "$" and white space removed, an amount in
// parentheses (accounting's way of writing money out) negative, then read as
// a delimited file writes money (a comma only between groups of thousands).
std::string amountText(std::string_view cell) {
  std::string text = bareAmountText(cell);
  if (text.size() > 2 && text.front() == '(' && text.back() == ')' && text[1] != '-')
    text = "-" + text.substr(1, text.size() - 2);
  return text;
}

// The columns of a bank CSV. The amount is the deposits' own: a withdrawal,
// debit or payment-out column beside it holds the money going out. The
// direction column says, for exports that write every amount as a positive
// number, which rows are money in and which money out.
// OFX's tags (DTPOSTED, TRNAMT, TRNTYPE, CHECKNUM) name the columns of a
// statement converted from it.
const ColumnWords kDateColumn{{"date", "posted", "posting date", "value date", "settlement", "dtposted"},
                              {},
                              {HeaderKind::Date}};
const ColumnWords kAmountColumn{{"amount", "credit", "deposit", "net", "paid in", "money in", "trnamt"},
                                {"debit", "withdrawal", "payment", "paid out", "money out"}};
const ColumnWords kDescriptionColumn{{"description", "memo", "details", "narrative", "name", "payee"},
                                     {},
                                     {HeaderKind::Name, HeaderKind::Description}};
const ColumnWords kTraceColumn{{"trace", "trn02", "reference", "ref", "check", "eft", "transaction id", "checknum"},
                               {},
                               {HeaderKind::Id, HeaderKind::Number}};
const ColumnWords kDirectionColumn{{"credit debit indicator", "credit debit", "debit credit", "cr dr", "dr cr",
                                    "direction", "indicator", "transaction type", "type", "trntype"},
                                   {},
                                   {HeaderKind::Type}};

struct CsvColumns {
  int date = -1, amount = -1, description = -1, trace = -1, direction = -1;
  std::vector<int> moreTraces;  // further trace columns, read when the trace column's cell is empty
};

// An amount column that holds credits alone ("Credit Amount", "Deposits",
// "Paid In"): its rows are money in, whatever a type column says of them.
bool holdsCreditsAlone(const HeaderCell& cell) {
  return holdsAnyPhrase(cell.words, {"credit", "deposit", "paid in", "money in"});
}

// Each column from the header cell that names it, a cell never read as two columns.
CsvColumns pickBankColumns(const HeaderCells& header) {
  CsvColumns c;
  std::vector<int> taken;
  const auto pick = [&](const ColumnWords& words) {
    const int column = pickColumn(header, words, taken);
    if (column >= 0) taken.push_back(column);
    return column;
  };
  c.date = pick(kDateColumn);
  c.amount = pick(kAmountColumn);
  c.description = pick(kDescriptionColumn);
  c.trace = pick(kTraceColumn);
  // A file may have several: "Transaction ID" beside "Check or Slip #".
  if (c.trace >= 0) c.moreTraces = moreColumns(header, kTraceColumn, taken);
  taken.insert(taken.end(), c.moreTraces.begin(), c.moreTraces.end());
  if (c.amount < 0 || !holdsCreditsAlone(header[static_cast<std::size_t>(c.amount)])) c.direction = pick(kDirectionColumn);
  return c;
}

// What a direction (type) cell says of a row whose amount carries no sign.
enum class Direction { In, Out, Neither };

// By whole words: deposits first (a check deposit, an ATM deposit are money
// in), then money out (debit, withdrawal, check, fee, service charge,
// purchase, POS, ATM, bill pay, transfer out, cash, a lone D or W), then money
// in (credit, CR, interest, dividend, refund, a lone C).
Direction directionOf(std::string_view cell) {
  const std::vector<std::string> words = headerWords(cell);
  if (words.empty()) return Direction::In;
  if (holdsAnyPhrase(words, {"deposit", "dep", "directdep", "direct dep", "dslip", "incoming", "transfer in",
                             "xfer in", "money in", "paid in", "wire in"}))
    return Direction::In;
  if (words.size() == 1 && (words[0] == "d" || words[0] == "w")) return Direction::Out;
  if (holdsAnyPhrase(words, {"debit", "dr", "dbit", "withdrawal", "withdraw", "check", "chk", "cheque", "fee",
                             "srvchg", "service charge", "purchase", "pos", "atm", "bill pay", "billpay",
                             "bill payment", "transfer out", "xfer out", "outgoing", "paid out", "money out",
                             "directdebit", "direct debit", "cash", "loan", "wire out"}))
    return Direction::Out;
  if (words.size() == 1 && words[0] == "c") return Direction::In;
  if (holdsAnyPhrase(words, {"credit", "cr", "crdt", "int", "interest", "div", "dividend", "refund", "received",
                             "receipt"}))
    return Direction::In;
  return Direction::Neither;
}

// The trace of a TRN segment ("TRN*1*883001234*1512345678") written in a cell,
// or empty.
std::string trnSegmentTrace(std::string_view cell) {
  for (std::size_t pos = 0; pos + 6 <= cell.size(); ++pos)
    if (equalsIgnoreCase(cell, pos, "TRN*1*"))
      if (auto trace = markedTraceAt(cell, pos)) return *trace;
  return {};
}

// A header names a date and an amount column (two cells) and holds no data.
bool isBankHeader(const CsvRow& row) {
  const HeaderCells header = readHeaderCells(row);
  const int date = pickColumn(header, kDateColumn);
  return date >= 0 && pickColumn(header, kAmountColumn, {date}) >= 0 && !holdsData(row);
}

// Without such a header, the first row stands as the header when it names an
// amount column and holds no data; else the problem.
BankReadProblem firstRowProblem(const CsvRow& first) {
  const CsvColumns columns = pickBankColumns(readHeaderCells(first));
  const bool namesAColumn = columns.date >= 0 || columns.amount >= 0 || columns.description >= 0 || columns.trace >= 0;
  if (!namesAColumn || holdsData(first)) return BankReadProblem::noHeaderRow;
  if (columns.amount < 0) return BankReadProblem::noAmountColumn;
  return BankReadProblem::none;
}

// A statement's totals or balance line: its date cell, or its first cell with
// text, labels totals, and its date cell reads as no date.
bool isTotalsLine(const CsvRow& row, int dateColumn) {
  if (!normalizeBankDate(cellAt(row, dateColumn)).empty()) return false;
  if (labelsTotals(cellAt(row, dateColumn))) return true;
  for (const std::string& cell : row)
    if (!jsTrim(cell).empty()) return labelsTotals(cell);
  return false;
}

}  // namespace

BankStatementRead readBankCsv(std::string_view text, std::string_view fileName, std::span<const std::size_t> strayLines) {
  BankStatementRead read;
  const HeaderedTable found = readTableFromHeader(text, isBankHeader);
  const CsvTable& table = found.table;
  if (table.rows.empty()) return read;
  read.notText = rowsHoldingLines(table.lines, strayLines, kNotTextReason);
  if (!found.headerFound) {
    read.problem = firstRowProblem(table.rows[0]);
    if (read.problem != BankReadProblem::none) return read;
  }

  const HeaderCells header = readHeaderCells(table.rows[0]);
  const CsvColumns column = pickBankColumns(header);
  read.headerLine = table.lines[0];
  read.columns = {std::string(headerText(header, column.date)), std::string(headerText(header, column.amount)),
                  std::string(headerText(header, column.description)), std::string(headerText(header, column.trace)),
                  std::string(headerText(header, column.direction))};

  // The amounts first: a file that writes any of them with a sign gives every
  // row's direction by its sign, and a type column decides only in a file
  // whose amounts are all written without one.
  std::vector<std::optional<Cents>> amounts(table.rows.size());
  bool signedAmounts = false;
  for (std::size_t r = 1; r < table.rows.size(); ++r) {
    amounts[r] = parseCsvMoneyOrNull(amountText(cellAt(table.rows[r], column.amount)));
    signedAmounts = signedAmounts || (amounts[r] && *amounts[r] < 0);
  }
  const bool typed = column.direction >= 0 && !signedAmounts;

  for (std::size_t r = 1; r < table.rows.size(); ++r) {
    const CsvRow& row = table.rows[r];
    const std::size_t line = table.lines[r];
    if (isTotalsLine(row, column.date)) {
      read.leftOut.add(line, LeftOutKind::Total);
      continue;
    }
    const std::string_view amountCell = cellAt(row, column.amount);
    const auto& amount = amounts[r];
    if (!amount) {
      read.skipped.add(line, unreadableAmountReason(amountCell, csvMoneyFault(amountText(amountCell))));
      continue;
    }
    const std::string_view type = typed ? jsTrim(cellAt(row, column.direction)) : std::string_view();
    const Direction direction = typed ? directionOf(type) : Direction::In;
    if (*amount <= 0 || direction == Direction::Out) {
      ++read.notCredits;
      continue;
    }
    if (direction == Direction::Neither) read.unclearType.add(line, "(\"" + std::string(type) + "\")");

    BankDeposit deposit;
    deposit.id = "bcsv:" + std::to_string(r - 1);
    deposit.source = "CSV";
    deposit.fileName = std::string(fileName);
    deposit.amount = *amount;
    deposit.description = std::string(jsTrim(cellAt(row, column.description)));
    deposit.trace = std::string(jsTrim(cellAt(row, column.trace)));
    for (std::size_t k = 0; deposit.trace.empty() && k < column.moreTraces.size(); ++k)
      deposit.trace = std::string(jsTrim(cellAt(row, column.moreTraces[k])));
    if (deposit.trace.empty()) deposit.trace = extractTrace(deposit.description);
    // The ACH text may stand in another cell (a memo, an original description)
    // beside a short label: the first such cell's TRN segment gives the trace
    // when there is none yet, and its text joins the description, so that the
    // matcher's search of the description finds the payment's trace there too
    // (also when a trace column holds the bank's own reference).
    for (std::size_t c = 0; c < row.size(); ++c) {
      const int at = static_cast<int>(c);
      if (at == column.date || at == column.amount || at == column.description || at == column.trace ||
          std::find(column.moreTraces.begin(), column.moreTraces.end(), at) != column.moreTraces.end())
        continue;
      std::string trace = trnSegmentTrace(row[c]);
      if (trace.empty()) continue;
      if (deposit.trace.empty()) deposit.trace = std::move(trace);
      if (!deposit.description.empty()) deposit.description.push_back(' ');
      deposit.description.append(jsTrim(row[c]));
      break;
    }
    deposit.date = normalizeBankDate(cellAt(row, column.date));
    if (deposit.date.empty()) read.undated.add(line, missingDate(cellAt(row, column.date)));
    read.deposits.push_back(std::move(deposit));
  }
  return read;
}

BankStatementRead readBankFile(std::string_view text, std::string_view fileName, std::span<const std::size_t> strayLines) {
  const std::string lowerName = jsToLower(fileName);
  const auto endsWith = [&](std::string_view suffix) {
    return lowerName.size() >= suffix.size() &&
           lowerName.compare(lowerName.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (jsTrimStart(text).starts_with("01,") || endsWith(".bai") || endsWith(".bai2")) return readBai2(text, fileName, strayLines);
  return readBankCsv(text, fileName, strayLines);
}

BankDepositList parseBai2(std::string_view text, std::string_view fileName) {
  return readBai2(text, fileName).deposits;
}
BankDepositList parseBankCsv(std::string_view text, std::string_view fileName) {
  return readBankCsv(text, fileName).deposits;
}
BankDepositList parseBankFile(std::string_view text, std::string_view fileName) {
  return readBankFile(text, fileName).deposits;
}

}  // namespace qv

// A procedure code cell as practice exports and fee schedules write it: the
// code, often with its modifiers glued on or after "-", ":" or a blank, and
// sometimes the procedure's description after it. One reader for every file
// that holds such cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A CPT or HCPCS code: five digits, a letter and four digits, or four digits
// and a letter (upper case).
bool isProcedureCode(std::string_view text) noexcept;

struct CodeCell {
  std::string code;                    // upper case; empty for a blank cell
  std::vector<std::string> modifiers;  // upper case, in the order written
};

// A code cell (as written; it is trimmed and read in upper case) as its code
// and the modifiers written with it. The code is the cell up to its first
// blank, ":" or "-". Modifiers are two-character tokens (letters or digits)
// right after a procedure code: glued on (97110GP), or after "-", ":" or
// blanks (99213-25, 90837:95, 97110 GP 59); reading stops at the first token
// that is not one. When the cell goes on with a description, a token that
// stands after blanks belongs to it ("97161 PT EVAL" and "97165 - OT EVAL"
// have no modifier; "99214-25 Office visit" has 25). A code glued to anything but modifiers
// ("99213GPX") is read as written.
CodeCell readCodeCell(std::string_view cell);

// The modifiers of a modifier cell ("GP", "GP 59", "26,TC", "RR-KH"), upper
// case: its runs of letters and digits.
std::vector<std::string> readModifierCell(std::string_view cell);

}  // namespace qv

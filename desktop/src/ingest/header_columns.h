// Which header cell of a delimited file a column is read from, when the file's
// own layout is not known: each column has a list of words, strongest first.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The index of the header cell a column is read from, or -1 when no cell names
// it. `headers` are already trimmed and lower-cased. The candidates are the
// cells that contain one of `words`. With one candidate, that cell. With
// several, a cell that also contains one of `notThis` (a "description" cell
// for a procedure, a "billed" one for an allowed amount) is passed over while
// another candidate is left, and among the rest the cell named by the
// earliest word of the list wins; between cells named by the same word, the
// leftmost.
int pickColumn(const std::vector<std::string>& headers, std::initializer_list<std::string_view> words,
               std::initializer_list<std::string_view> notThis = {});

}  // namespace qv

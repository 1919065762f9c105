// JSON form of bank deposits and deposit matches.
#pragma once

#include <nlohmann/json.hpp>

#include "../../analysis/bank_matching.h"
#include "../../analysis/bank_statement.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const BankDeposit& deposit);
// A statement read: {deposits, skipped, notCredits, undated, problem, columns,
// headerLine}, the problem null when there is none, the columns' header texts
// empty for a column the file does not have.
void writeJson(JsonWriter& w, const BankStatementRead& read);
// Deposits are named by their position in the matched list ("depositIndex",
// "candidateIndexes", "unmatchedDepositIndexes"); the facade turns the positions
// back into the deposit records it passed in.
void writeJson(JsonWriter& w, const DepositMatchResult& result);

// A deposit as the front end sends it back; missing fields are empty or 0.
BankDeposit bankDepositFromJson(const nlohmann::json& json);

namespace abi {
class Args;
// The deposits of the named argument (a list; absent: empty).
BankDepositList depositList(const Args& args, const char* name);
}  // namespace abi

}  // namespace qv

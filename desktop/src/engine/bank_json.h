// JSON form of bank deposits and deposit matches.
#pragma once

#include <nlohmann/json.hpp>

#include "../analysis/bank_statement.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const BankDeposit& deposit);
// A deposit as the front end sends it back; missing fields are empty or 0.
BankDeposit bankDepositFromJson(const nlohmann::json& json);

}  // namespace qv

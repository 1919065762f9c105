// JSON form of the payments view's and the trends view's query results.
#pragma once

#include "../../views_data/payment_cards.h"
#include "../../views_data/trend_months.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const PaymentCards& cards);
void writeJson(JsonWriter& w, const std::vector<FileNote>& notes);
void writeJson(JsonWriter& w, const BankTieOut& tieOut);
void writeJson(JsonWriter& w, const PromptPayWindow& window);
void writeJson(JsonWriter& w, const std::vector<TrendMonth>& months);

}  // namespace qv

// JSON form of a parsed 835 file, keys as the records name them.
#pragma once

#include "../../ingest/remit_records.h"
#include "json_writer.h"

namespace qv {

enum class RemitJsonForm {
  Whole,  // with the element lists of every segment
  Slim,   // without them, for the views
};

void writeJson(JsonWriter& w, const RemitFile& file, RemitJsonForm form = RemitJsonForm::Whole);
void writeJson(JsonWriter& w, const Payment& payment);
void writeJson(JsonWriter& w, const RemitClaim& claim, std::string_view paymentId);
void writeJson(JsonWriter& w, const ServiceLine& line, std::string_view claimId);
void writeJson(JsonWriter& w, const CasAdjustment& adjustment);
void writeJson(JsonWriter& w, const Plb& plb);

}  // namespace qv

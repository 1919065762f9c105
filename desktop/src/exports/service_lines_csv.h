// The fixed service-line CSV: one row per adjustment of every claim and service
// line of the remittance files (32 columns), identifiers through the redactor.
#pragma once

#include <string>
#include <vector>

#include "../analysis/analysis_records.h"
#include "../analysis/phi_redactor.h"
#include "piece_text.h"

namespace qv {

std::string exportServiceLinesCsv(const std::vector<const RemitFile*>& remitFiles, const Analysis& analysis,
                                  PhiRedactor& redactor);
// The same text, written into `out` row by row.
void writeServiceLinesCsv(const std::vector<const RemitFile*>& remitFiles, const Analysis& analysis,
                          PhiRedactor& redactor, PieceText& out);

}  // namespace qv

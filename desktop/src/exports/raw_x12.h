// The raw segment text export: for each file "### " and its name, a line feed
// and its segment text (every shown segment, masked while masking is on), the
// files apart by one empty line; no final line feed.
#pragma once

#include <string>
#include <vector>

#include "../analysis/phi_redactor.h"
#include "../ingest/remit_records.h"
#include "piece_text.h"

namespace qv {

std::string exportRawX12(const std::vector<const RemitFile*>& remitFiles, PhiRedactor& redactor);
// The same text, written into `out` file by file.
void writeRawX12(const std::vector<const RemitFile*>& remitFiles, PhiRedactor& redactor, PieceText& out);

}  // namespace qv

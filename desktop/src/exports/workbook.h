// The evidence workbook: six sheets (Summary, Claims, ServiceLines,
// CAS_Adjustments, PLB_Adjustments, Recovery_Queue) of the analysed remittance
// files and their analysis, every identifying value through the redactor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../analysis/analysis_records.h"
#include "../analysis/phi_redactor.h"
#include "xlsx_writer.h"

namespace qv {

// The sheets' names, headers and widths, in sheet order (without rows).
std::vector<XlsxSheet> workbookSheetHeads();

// The six sheets with their rows; `now` is the moment of export (an ISO 8601
// UTC timestamp), printed in the Summary's "Generated" row.
std::vector<XlsxSheet> buildWorkbookSheets(const std::vector<const RemitFile*>& remitFiles, const Analysis& analysis,
                                           PhiRedactor& redactor, std::string_view now);

struct WorkbookResult {
  std::string bytes;
  std::uint64_t cells = 0;  // cells written, header rows included
};

// The .xlsx bytes of the six sheets, written as they are made.
WorkbookResult writeWorkbookXlsx(const std::vector<const RemitFile*>& remitFiles, const Analysis& analysis,
                                 PhiRedactor& redactor, std::string_view now);

inline std::string exportWorkbookXlsx(const std::vector<const RemitFile*>& remitFiles, const Analysis& analysis,
                                      PhiRedactor& redactor, std::string_view now) {
  return writeWorkbookXlsx(remitFiles, analysis, redactor, now).bytes;
}

}  // namespace qv

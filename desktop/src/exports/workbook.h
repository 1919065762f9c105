// The evidence workbook: six sheets (Summary, Claims, ServiceLines,
// CAS_Adjustments, PLB_Adjustments, Recovery_Queue) of the analysed remittance
// files and their analysis, every identifying value through the redactor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

// About this much XML is written per step of a WorkbookStream.
inline constexpr std::size_t kWorkbookStepBytes = 4 << 20;

// The workbook written a step at a time, for a caller that compresses and packs
// its parts itself (the page deflates them beside the engine, several at once):
// the package's part names in order, then each step's new XML by part. The
// files, the analysis and the redactor must outlive the stream.
class WorkbookStream {
 public:
  using Take = std::function<void(std::size_t part, std::string_view xml)>;

  WorkbookStream(std::vector<const RemitFile*> remitFiles, const Analysis& analysis, PhiRedactor& redactor,
                 std::string_view now);
  ~WorkbookStream();
  WorkbookStream(const WorkbookStream&) = delete;
  WorkbookStream& operator=(const WorkbookStream&) = delete;

  const std::vector<std::string>& partNames() const noexcept;
  // Each part's share of the work, about in proportion to its XML (cells it
  // will hold), for spreading the parts over several compressors.
  const std::vector<std::uint64_t>& partWeights() const noexcept;
  // Writes rows until about `budget` bytes of XML wait (or to the end), then
  // hands each part's new XML to `take`, in part order (the fixed parts with
  // the first step). True once every part is complete.
  bool next(std::size_t budget, const Take& take);
  // Rows written of all, as a fraction.
  double progress() const noexcept;
  std::uint64_t cells() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

inline std::string exportWorkbookXlsx(const std::vector<const RemitFile*>& remitFiles, const Analysis& analysis,
                                      PhiRedactor& redactor, std::string_view now) {
  return writeWorkbookXlsx(remitFiles, analysis, redactor, now).bytes;
}

}  // namespace qv

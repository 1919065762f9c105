// The 837 claim parser (professional, institutional and dental claims).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "submission_records.h"
#include "x12_tokenizer.h"

namespace qv {

inline constexpr const char* kNot837Message = "Not an 837 file (ST01 must be 837).";

struct Parse837Options {
  std::string fileId;
};

// Reads every 837 transaction of the text into one SubmissionFile. Raises
// X12FatalError when the text is not X12 or holds no 837 transaction.
SubmissionFile parse837(std::string text, std::string_view name, const Parse837Options& options = {});
SubmissionFile parse837(const TokenizedX12& doc, std::string_view name, const Parse837Options& options = {});

}  // namespace qv

// The 277CA and 999 acknowledgement parser.
#pragma once

#include <string>
#include <string_view>

#include "ack_records.h"
#include "x12_tokenizer.h"

namespace qv {

inline constexpr const char* kNotAckMessage = "Not a 277CA or 999 acknowledgment (ST01 must be 277 or 999).";

struct ParseAckOptions {
  std::string fileId;
};

// Reads a 277CA or a 999 by the ST01 of its first transaction; raises
// X12FatalError for text that is not X12 or holds another transaction type.
AckFile parseAck(std::string text, std::string_view name, const ParseAckOptions& options = {});
AckFile parseAck(const TokenizedX12& doc, std::string_view name, const ParseAckOptions& options = {});

AckFile parse277ca(const TokenizedX12& doc, std::string_view name, std::string_view fileId);
AckFile parse999(const TokenizedX12& doc, std::string_view name, std::string_view fileId);

// The code tables behind the readable texts; nullptr for a code they lack.
const char* ackCategoryText(std::string_view code) noexcept;
const char* ik3ErrorText(std::string_view code) noexcept;
const char* ik4ErrorText(std::string_view code) noexcept;
const char* ackLoopName(std::string_view loop) noexcept;
const char* ackElementName(std::string_view reference) noexcept;

}  // namespace qv

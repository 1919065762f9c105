// Lists of engine handles in call arguments, resolved to the stored files.
#pragma once

#include <vector>

#include "abi.h"
#include "store.h"

namespace qv::abi {

// The handles of the named argument (a list of numbers; absent: empty). Raises
// an ArgumentError for anything else.
std::vector<EngineHandle> handleList(const Args& args, const char* name);

// The stored files of the named handle list, in its order. Raises an
// ArgumentError naming a handle that holds no file of that kind.
std::vector<const RemitFile*> remitFiles(const Args& args, const char* name);
std::vector<const SubmissionFile*> submissionFiles(const Args& args, const char* name);
std::vector<const AckFile*> ackFiles(const Args& args, const char* name);

// The one stored remittance file of the argument "handle".
const RemitFile& remitFile(const Args& args);

// The argument `now`: the moment of an export as an ISO 8601 UTC timestamp with
// milliseconds (2026-03-01T14:05:09.123Z), as the page's clock gives it. Every
// date an export prints is taken from it, so the same call gives the same file.
std::string exportMoment(const Args& args);

// The stored analysis of the named handle argument ("analysis" unless named).
const Analysis& analysisOf(const Args& args, const char* name = "analysis");

}  // namespace qv::abi

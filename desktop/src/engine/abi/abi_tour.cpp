// The sample-data tour's question to the kept analysis: which claim shows a
// flagged anomaly.
#include "../../analysis/analysis_records.h"
#include "abi.h"
#include "handle_args.h"
#include "../json/json_writer.h"

// args: {analysis}: the claim of the first recovery item (in the analysis'
// order) of type downcode or underpayment that has a claim; else of the first
// item that has one; else null.
QV_ENTRY(qv_anomaly_claim_id) {
  const qv::Analysis& analysis = qv::abi::analysisOf(args);
  const qv::RecoveryItem* first = nullptr;
  for (const auto& item : analysis.items) {
    if (!item.claimId) continue;
    if (item.type == qv::RecoveryItemType::Downcode || item.type == qv::RecoveryItemType::Underpayment)
      return qv::jsonString(*item.claimId);
    if (!first) first = &item;
  }
  return first ? qv::jsonString(*first->claimId) : std::string("null");
}

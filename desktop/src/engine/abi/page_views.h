// What the page engine keeps for the views' queries: the active workspace's
// work items, and the indexes the recovery queue and the claims browser keep
// about the analysis they last answered for.
#pragma once

#include "../../views_data/claims_browser.h"
#include "../../views_data/recovery_queue.h"
#include "../../views_data/held_work_items.h"

namespace qv {

HeldWorkItems& pageWorkItems();
QueueIndex& pageQueueIndex();
ClaimIndex& pageClaimIndex();

}  // namespace qv

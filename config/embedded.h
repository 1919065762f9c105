// The front end and the policy compiled into the executable. Defined by the
// source that the build generates from the front end's build output.
#pragma once

#include "asset_table.h"
#include "policy.h"

namespace qv::config {

const AssetTable& embeddedAssets();
const PolicyDirectives& embeddedPolicy();

}  // namespace qv::config

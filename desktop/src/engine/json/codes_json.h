// JSON form of the code reference, keys as the front end spells them.
#pragma once

#include "../../codes/carc.h"
#include "../../codes/rarc.h"
#include "json_writer.h"

namespace qv {

// {code, title, category, groups, action?, coreScenario?}
void writeJson(JsonWriter& w, const CarcEntry& entry);
// {code, text, alert?}: `alert` only on flagged entries.
void writeJson(JsonWriter& w, const RarcEntry& entry);

// Every static table and label set the views render from: carcTable, rarcList, the
// category labels and advice, the CORE scenarios, the CAS group, PLB reason and
// claim status names. Tables read by key are objects in table order.
void writeCodeTables(JsonWriter& w);

}  // namespace qv

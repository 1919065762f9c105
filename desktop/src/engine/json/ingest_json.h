// JSON form of the ingestion records, keys as the front end spells them.
#pragma once

#include "../../ingest/records.h"
#include "../../ingest/row_skips.h"
#include "../../ingest/x12_tokenizer.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const X12Delimiters& delimiters);
// The element list of one segment: the identifier, then every element as written.
void writeSegmentElements(JsonWriter& w, const SegmentRef& segment);
void writeJson(JsonWriter& w, const TokenizedX12& tokenized);
void writeJson(JsonWriter& w, const ParseIssue& issue);
void writeJson(JsonWriter& w, const IssueList& issues);
void writeJson(JsonWriter& w, const PersonName& person);
// {count, rows: [{row, reason}]}: every skipped row counted, the first few named.
void writeJson(JsonWriter& w, const RowSkips& skips);
void writeJson(JsonWriter& w, const LeftOutRows& rows);

}  // namespace qv

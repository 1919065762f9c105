// The views' queries: the engine keeps the analysis and answers what a screen
// shows, a window at a time, with identifiers already through its redactor.
import type { EngineCore } from './core';
import type {
  ClaimDetail,
  ClaimsPage,
  ClaimsQuery,
  QueueQuery,
  QueueWindow,
  WorkItemKey,
  WorkSummary,
} from './view_queries_types';
import type { WorkItem, WorkItemMap } from './reports';

export function viewQueriesApi(core: EngineCore) {
  return {
    /** Replaces the engine's copy of the active workspace's work items. */
    setWorkItems: (items: WorkItemMap): void => {
      core.json('set_work_items', { items });
    },
    /** Sets one entry of the engine's work items, or removes it (null). */
    setWorkItem: (key: WorkItemKey, item: WorkItem | null): void => {
      core.json('set_work_item', { key, item });
    },
    /** The open-item count, the reviewer totals and the items due soon, over every item. */
    workSummary: (analysis: number): WorkSummary => core.json('work_summary', { analysis }),
    /** The items passing the filters, in the analysis's order: count, recoverable sum and a window of rows. */
    queueWindow: (query: QueueQuery): QueueWindow => core.json('queue_window', query),
    /** Makes the queue's search texts ahead of the first search (once an analysis or the redactor is new). */
    prepareQueueSearch: (analysis: number): void => {
      core.json('queue_prepare_search', { analysis });
    },
    /** The distinct payers of all items, sorted by character code. */
    queuePayers: (analysis: number): string[] => core.json('queue_payers', { analysis }),
    /** The claims passing the filters, in file, payment and claim order: count and a page of rows. */
    claimsPage: (query: ClaimsQuery): ClaimsPage => core.json('claims_page', query),
    /** The first analysed claim with the id, in full with its raw segments; null when none has it. */
    claimDetail: (analysis: number, claimId: string): ClaimDetail | null =>
      core.json('claim_detail', { analysis, claimId }),
  };
}

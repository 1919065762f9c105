// The parsing worker: a module worker that answers each ParseRequest with one
// ParseResponse, in order, off the page's thread.
import { serveParseRequests, type ParseWorkerScope } from './parse_requests';

serveParseRequests(self as unknown as ParseWorkerScope);

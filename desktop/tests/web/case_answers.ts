// The WebAssembly tests whose cases stand in a JSON fixture shared with the
// native engine tests (engine/case_answers.h reads them the same way).

/** A fixture's segments, each ended by "~" and a line feed. */
export const segmentsText = (segments: readonly string[]) => segments.map((segment) => `${segment}~\n`).join('');

/**
 * Where the answer differs from what a case expects, as the native test reads
 * it: every key the case names (null: absent or null), lists element by
 * element with their length.
 */
export function differences(actual: unknown, expected: unknown, path: string): string[] {
  if (expected !== null && typeof expected === 'object' && !Array.isArray(expected)) {
    if (actual === null || typeof actual !== 'object' || Array.isArray(actual)) return [`${path}: not an object`];
    return Object.entries(expected).flatMap(([key, value]) => {
      const field = (actual as Record<string, unknown>)[key];
      if (field === undefined || field === null) return value === null ? [] : [`${path}.${key}: missing`];
      return differences(field, value, `${path}.${key}`);
    });
  }
  if (Array.isArray(expected)) {
    if (!Array.isArray(actual) || actual.length !== expected.length)
      return [`${path}: ${JSON.stringify(actual)} is not a list of ${expected.length}`];
    return expected.flatMap((value, i) => differences(actual[i], value, `${path}[${i}]`));
  }
  return actual === expected ? [] : [`${path}: ${JSON.stringify(actual)} is not ${JSON.stringify(expected)}`];
}

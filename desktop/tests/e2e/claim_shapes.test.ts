// Claims, remittances and acknowledgements in the shapes payers and
// clearinghouses send, dropped in the built page together (the engine's own
// cases, fixtures/claim_shapes/claim_shapes.json): a claim whose file names
// another payer's subscriber is paired with its payment, no line paid under
// the revenue code or the drug code it was billed with is a downcode, the
// claims of a group a 999 rejected as a whole are front-end rejects, and the
// denials of one clinician form a pattern by the NPI their lines name. The
// console stays free of errors throughout.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { pageProblems } from './browser';
import { drop, itemsOfType, serveBuiltPage } from './page_helpers';
import { segmentsText } from '../web/case_answers';

const served = serveBuiltPage();

const shapes = JSON.parse(
  readFileSync(fileURLToPath(new URL('../fixtures/claim_shapes/claim_shapes.json', import.meta.url)), 'utf8'),
) as { files: Record<string, string[]> };
const file = (name: string) => ({ name, bytes: segmentsText(shapes.files[name]!) });

describe('claims, remittances and acknowledgements as payers and clearinghouses send them, in the page', () => {
  let page: Page;
  let problems: string[];

  beforeAll(async () => {
    page = await served.browser.newPage({ viewport: { width: 1400, height: 1600 } });
    problems = pageProblems(page);
    await page.goto(served.base);
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await drop(page, [
      file('other_subscriber.837'),
      file('other_subscriber.835'),
      file('outpatient.837'),
      file('outpatient.835'),
      file('drugs.837'),
      file('drugs.835'),
      file('group.837'),
      file('group_rejected.999'),
      file('rendering.835'),
    ]);
    await page.getByRole('tab', { name: /^Recovery queue/ }).waitFor();
  });

  afterAll(async () => {
    expect(problems).toEqual([]);
    await page.close();
  });

  it('lists the claims of a group its 999 rejected as a whole as front-end rejects', async () => {
    const rejects = await itemsOfType(page, 'front_end_reject', 'Rejected before adjudication (277CA/999)');
    expect(rejects).toHaveLength(2);
    expect(rejects.every((row) => row.includes('G1') || row.includes('G2'))).toBe(true);
    // Its reason says the group was rejected, and why.
    await page.getByRole('table', { name: 'Recovery queue' }).getByText('G2', { exact: true }).click();
    await page.getByText(/^837 functional group rejected by the clearinghouse on 2026-02-21 \(999 R\) — Number of included transaction sets does not match actual count\./).waitFor();
  });

  it('pairs the claim that names another payer\'s subscriber with its payment: no claim is left unpaid', async () => {
    expect(await itemsOfType(page, 'ghost_ar', 'No 835 seen (follow-up)')).toEqual([]);
  });

  it('finds no downcode in lines paid under the revenue code or the drug code they were billed with', async () => {
    // The one line paid under a lower HCPCS code than billed.
    const downcodes = await itemsOfType(page, 'downcode', 'Suspected downcode');
    expect(downcodes).toHaveLength(1);
    expect(downcodes[0]).toContain('99284');
  });

  it('groups denials by the rendering NPI their lines name', async () => {
    await page.getByRole('tab', { name: /^Dashboard/ }).click();
    await page.getByText('Shared Rendering NPI 2222222222 · Precertification/authorization/notification absent').waitFor();
  });
});

// A multi-payer contract fee schedule as a CSV export: N rows of 40 payers, one
// procedure code a row (row i is payer i mod 40 with code i / 40), so every code
// has 40 payer rates. The first codes are those of the sample data and of the
// generated remittances (bench/remit_generator.cpp), so their lines are priced
// by it; the rest are five-digit codes no line carries. The sample data's payers
// have rates for its codes above what they paid, so the analysis under the
// schedule shows more suspected underpayments than without it.
//
//   node bench/fee_csv_gen.mjs <rows> <out.csv>
import { writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

/** The 40 payers: the sample data's and the generated remittances' among them. */
export const feePayers = [
  'NORTHWIND',
  'BLUEHARBOR',
  'MEDICARE',
  'BENCH HEALTH PLAN',
  ...Array.from({ length: 36 }, (_, i) => `REGIONAL PLAN ${String(i + 1).padStart(2, '0')}`),
];

const knownCodes = ['90837', '90834', '90791', '99214', '99213', '99215', '97110', '99203', '85025', '80053', '36415', '93000', '71046'];
// The sample data's payers and codes (src/ingest/demo_data.cpp).
const samplePayers = 3;
const sampleCodes = 7;

/** The procedure code of the schedule's n-th code (from 0). */
function code(n) {
  return n < knownCodes.length ? knownCodes[n] : String(10000 + n);
}

/** The CSV text of a schedule of `rows` rows. */
export function feeScheduleCsv(rows) {
  const lines = ['Payer,CPT,Modifier,Allowed'];
  for (let i = 0; i < rows; i++) {
    const payer = feePayers[i % feePayers.length];
    const n = Math.floor(i / feePayers.length);
    const p = i % feePayers.length;
    const cents = p < samplePayers && n < sampleCodes ? 40000 : 4000 + ((n * 7919 + p * 131) % 20000);
    lines.push(`${payer},${code(n)},${i % 7 === 3 ? '25' : ''},${(cents / 100).toFixed(2)}`);
  }
  return lines.join('\n') + '\n';
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const [rows, out] = process.argv.slice(2);
  if (!rows || !out) {
    console.error('usage: node bench/fee_csv_gen.mjs <rows> <out.csv>');
    process.exit(2);
  }
  writeFileSync(out, feeScheduleCsv(Number(rows)));
}

// The dashboard's "By payer" table of the analysis's payer rows, and the note on
// paid claims without a matching submission.
import type { PayerRollup } from '../../engine/facade';
import { Badge, Card } from '../../app/ui';
import { Money } from '../shared/cells';

const amounts: { header: string; key: keyof PayerRollup }[] = [
  { header: 'Billed', key: 'billed' },
  { header: 'Paid', key: 'paid' },
  { header: 'PLB', key: 'plb' },
  { header: 'Deposits', key: 'deposits' },
  { header: 'CO-45', key: 'co45' },
];

export function PayerTable({ payers, unmatchedRemitClaims }: { payers: PayerRollup[]; unmatchedRemitClaims: number }) {
  return (
    <Card className="flex flex-col gap-2 p-4">
      <h2 className="font-semibold">By payer</h2>
      <div className="overflow-x-auto">
        <table className="w-full text-sm">
          <thead className="text-left text-xs text-muted">
            <tr>
              <th scope="col" className="py-1.5 pr-3 font-medium">
                Payer
              </th>
              <th scope="col" className="py-1.5 pr-3 text-right font-medium">
                ERAs
              </th>
              <th scope="col" className="py-1.5 pr-3 text-right font-medium">
                Claims
              </th>
              {amounts.map((a) => (
                <th key={a.key} scope="col" className="py-1.5 pr-3 text-right font-medium">
                  {a.header}
                </th>
              ))}
              <th scope="col" className="py-1.5 text-right font-medium">
                Recoverable
              </th>
            </tr>
          </thead>
          <tbody>
            {payers.map((p) => (
              <tr key={p.payer} className="border-t border-line">
                <td className="py-1.5 pr-3">{p.payer}</td>
                <td className="py-1.5 pr-3 text-right tabular-nums">{p.payments}</td>
                <td className="py-1.5 pr-3 text-right tabular-nums">{p.claims}</td>
                {amounts.map((a) => (
                  <td key={a.key} className="py-1.5 pr-3 text-right">
                    <Money cents={p[a.key] as number} />
                  </td>
                ))}
                <td className="py-1.5 text-right font-semibold">
                  <Money cents={p.recoverable} className="text-brand" />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {unmatchedRemitClaims > 0 && (
        <p className="text-sm">
          <Badge>Note</Badge> {unmatchedRemitClaims} paid claims had no matching submission in your 837/CSV files.
        </p>
      )}
    </Card>
  );
}

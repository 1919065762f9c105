// A balanced 835 of many claims, written for the browser tests: one payer, one
// payment, each claim one service line with a contractual adjustment (or, when
// `denied`, denied in full with CO-50, so that every claim is an item of the
// recovery queue). The header takes segments 0 to 9, so claim k (from 0) holds
// segments 10 + 6k to 15 + 6k.
export function manyClaimsRemit(claims: number, { denied = false } = {}): string {
  const pad = (n: number) => String(n).padStart(4, '0');
  const body: string[] = [];
  for (let k = 0; k < claims; k++) {
    const pcn = `PCN${pad(k)}`;
    const paid = denied ? 0 : 80;
    body.push(
      `CLP*${pcn}*${denied ? 4 : 1}*100*${paid}*0*12*ICN${pad(k)}*11*1`,
      `NM1*QC*1*PATIENT${pad(k)}*JANE****MI*M${pad(k)}`,
      `SVC*HC:99213*100*${paid}**1`,
      'DTM*472*20260105',
      denied ? 'CAS*CO*50*100' : 'CAS*CO*45*20',
      `AMT*B6*${paid}`,
    );
  }
  const total = (claims * (denied ? 0 : 80)).toFixed(2);
  const transaction = [
    'ST*835*0001',
    `BPR*I*${total}*C*ACH*CCP*01*999999999*DA*123456*1234567890**01*999999999*DA*987654*20260115`,
    'TRN*1*TRACE1*1234567890',
    'DTM*405*20260115',
    'N1*PR*ACME HEALTH PLAN',
    'N1*PE*TEST CLINIC*XX*1234567890',
    'REF*TJ*990000001',
    'LX*1',
    ...body,
  ];
  const segments = [
    'ISA*00*          *00*          *ZZ*PAYER          *ZZ*PROVIDER       *260115*1200*^*00501*000000001*0*P*:',
    'GS*HP*PAYER*PROVIDER*20260115*1200*1*X*005010X221A1',
    ...transaction,
    `SE*${transaction.length + 1}*0001`,
    'GE*1*1',
    'IEA*1*000000001',
  ];
  return segments.join('~') + '~';
}

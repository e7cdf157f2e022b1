import { describe, expect, it } from 'vitest';
import { inputCreditKind, irpWindowNotice, turnoverLimitLabel, turnoverWarningText, vehicleEwayWarning } from './notices';

const same = (t: string) => t;
const fillIn = (t: string, ...v: unknown[]) => t.replace(/\{(\d)\}/g, (_, i: string) => String(v[Number(i)]));

describe('tax notices', () => {
  it.each([
    ['REGISTRATION', 200_000_000, 'GST registration limit (Rs 20 lakh)'],
    ['REGISTRATION', 150_000_000, 'GST registration limit (Rs 40 lakh)'],
    ['REGISTRATION', 100_000_000, 'GST registration limit (Rs 10 lakh)'],
    ['REGISTRATION', null, 'GST registration limit (Rs 40 lakh)'],
    ['COMPOSITION', 500_000_000, 'composition limit (Rs 50 lakh)'],
    ['COMPOSITION', 1_500_000_000, 'composition limit (Rs 1.5 crore)'],
    ['EINVOICE', 5_000_000_000, 'e-invoice limit (Rs 5 crore)'],
  ])('%s at %s paise names the %s', (code, limit, label) => {
    expect(turnoverLimitLabel(code, limit)).toBe(label);
  });

  it('puts the percent and the limit into the warning', () => {
    expect(turnoverWarningText({ code: 'COMPOSITION', percent: 92, limitPaise: 750_000_000 }, same, fillIn))
      .toBe('Your turnover is 92% of the composition limit (Rs 75 lakh). This is a warning only; nothing stops your bills. Ask your CA.');
    expect(vehicleEwayWarning({ billCount: 3, vehicleNumber: 'GJ01AB1234', totalPaise: 6_000_000 }, (p) => `₹${p / 100}`, fillIn))
      .toBe('3 bills on vehicle GJ01AB1234 come to ₹60000, over the Rs 50,000 e-way bill limit. This is a warning only; ask your CA.');
  });

  it.each([
    [null, null],
    [{ applies: false, state: 'late' }, null],
    [{ applies: true, state: 'late' }, 'Too late for the IRP: it takes a bill only for 30 days from its date. Ask your CA.'],
    [{ applies: true, state: 'warn', lastDay: '2026-05-10' }, 'The IRP takes this bill only until day 2026-05-10 (30 days from its date). Report it in time.'],
    [{ applies: true, state: 'warn' }, null],
    [{ applies: true, state: 'open', lastDay: '2026-05-10' }, null],
  ])('IRP window %j gives %s', (w, text) => {
    expect(irpWindowNotice(w, same, fillIn, (d) => `day ${d}`)).toBe(text);
  });

  it.each([
    [{ inputGstPaise: 0, itcBlockedClause: '17(5)(b)' }, 'none'],
    [{ inputGstPaise: -5 }, 'none'],
    [{ inputGstPaise: 100, itcBlockedClause: '17(5)(b)' }, 'blocked'],
    [{ inputGstPaise: 100, itcBlockedClause: null }, 'eligible'],
  ])('input credit of %j is %s', (p, kind) => {
    expect(inputCreditKind(p)).toBe(kind);
  });
});

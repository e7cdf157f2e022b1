import { describe, expect, it } from 'vitest';
import { familyNames, feeCertificateHtml, memberCardHtml } from './prints';

const member = { customerName: 'asha <Patel>', customerPhone: '9876543210', planName: '3-month pack', validTill: '2027-03-17', photo: null,
  tradeFields: { memberNo: 'GYM-0001', familyMembers: 'Ravi, Meena\nKiran / Om' } };

describe('member card', () => {
  it('prints the initial unless the photo is a PNG or JPEG data URL, and escapes every text', () => {
    const plain = memberCardHtml(member, 'Fit & Fine');
    expect(plain).toContain('<span>A</span>');
    expect(plain).toContain('asha &lt;Patel&gt;');
    expect(plain).toContain('FIT &amp; FINE');
    expect(plain).toContain('size:86mm 54mm');
    expect(memberCardHtml({ ...member, photo: 'data:image/svg+xml;base64,PHN2Zz4=' }, 'x')).toContain('<span>A</span>');
    expect(memberCardHtml({ ...member, photo: 'data:image/jpeg;base64,/9j/4AAQ' }, 'x')).toContain('<img src="data:image/jpeg;base64,/9j/4AAQ"');
    expect(memberCardHtml({ ...member, customerName: '' }, 'x')).toContain('<span>?</span>');
  });
  it('lists only the rows with a value, the others on the plan last', () => {
    const html = memberCardHtml(member, 'x');
    expect(html).not.toContain('Trainer');
    expect(html.indexOf('Member no.')).toBeLessThan(html.indexOf('Others on this plan'));
    expect(familyNames(member.tradeFields.familyMembers)).toBe('Ravi, Meena, Kiran, Om');
  });
});

describe('fee certificate', () => {
  const base = { studentName: null, payerName: 'Mehul Shah', classBatch: 'Std 10', from: '2026-04-01', to: '2027-03-31', totalPaidPaise: 0, stillOwedPaise: 0 };
  it('says so when nothing was paid, with no table and no owed line', () => {
    const html = feeCertificateHtml({ ...base, payments: [] }, 'Bright Classes', '2026-12-18');
    expect(html).toContain('No payment was received in this period.');
    expect(html).not.toContain('class="pay"');
    expect(html).not.toContain('Still to pay');
    expect(html).toContain('<th>Student</th><td>Mehul Shah</td>');  // the payer when no student is named
  });
  it('lists the payments with their total and what is still owed', () => {
    const html = feeCertificateHtml({ ...base, studentName: 'Riya', totalPaidPaise: 150000, stillOwedPaise: 50000,
      payments: [{ date: '2026-06-01', amountPaise: 150000, mode: 'UPI', billNumber: 'INV/1' }] }, 'Bright Classes', '2026-12-18');
    expect(html).toContain('<td>INV/1</td><td>UPI</td><td class="n">₹1,500.00</td>');
    expect(html).toContain('Still to pay on issued bills: <b>₹500.00</b>');
    expect(html).toContain('Made on: 2026-12-18');
  });
});

// The line notes of the invoice grid: MRP with what the line saves or overcharges, the margin for
// the roles that see it, "Add Line Item" and the question to the CA.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { failure, fakeFetch } from '../../cloud/fakeCloud.testkit';
import type { Product } from '../../items/product';
import { blankRow, type InvoiceFormRow } from './form';
import { InvoiceLines, type LinesProps } from './InvoiceLines';
import { MarginCard, SHOW_MARGIN_KEY, mrpNote, rowMoney, setShowMargin } from './lineNotes';

const oil = { id: 'p1', name: 'Oil', unit: 'LTR', sellingPricePaise: 18000, mrpPaise: 20000, purchasePricePaise: 15000, defaultGstRateBps: 500, hsnCode: '1512', priceIncludesTax: true } as Product & { id: string };
const row = (over: Partial<InvoiceFormRow> = {}): InvoiceFormRow => ({ ...blankRow(), product: oil, ...over });

function Grid({ start, ...rest }: { start: InvoiceFormRow[] } & Partial<LinesProps>) {
  const [rows, setRows] = useState(start);
  return (
    <>
      <InvoiceLines rows={rows} onRows={setRows} preview={null} inclusiveDefault={false} taxInvoice pharmacy={false} lineFields={[]}
        canEditItems={false} onSaveHsn={async () => null} billDay="2026-11-28" byAmountOn={false} {...rest} />
      <output data-testid="rows">{rows.length}</output>
    </>
  );
}

beforeEach(() => { localStorage.clear(); setShowMargin(false); fakeFetch(() => failure(404, 'Not here')); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

describe('MRP on a line', () => {
  const money = (r: InvoiceFormRow) => rowMoney(r, undefined, '2026-11-28', true, false);
  it.each<[string, InvoiceFormRow, string]>([
    ['an inclusive line below the MRP says what it saves, per litre', row({ quantity: '2' }), 'MRP ₹200.00 per litre · ₹40.00 off MRP'],
    ['a line sold above the MRP is flagged', row({ quantity: '1', priceOverride: '210' }), 'MRP ₹200.00 per litre · ₹10.00 over the MRP - check the price'],
    ['a unit without a word shows the bare MRP', row({ product: { ...oil, unit: 'PCS' } }), 'MRP ₹200.00 · ₹20.00 off MRP'],
    ['a sale unit with its own MRP is worked on that pack', row({ quantity: '1', unit: 'BOX', product: { ...oil, unitRates: [{ unit: 'BOX', factor: '12', ratePaise: 200000, mrpPaise: 230000 }] } }),
      'MRP ₹2,300.00 · ₹300.00 off MRP'],
  ])('%s', (_n, r, text) => expect(mrpNote(r, money(r), true)).toBe(text));
  it('an item without an MRP has no note', () => expect(mrpNote(row({ product: { ...oil, mrpPaise: null } }), null, true)).toBeNull());
});

describe('the margin', () => {
  it.each<[string | null, boolean]>([['owner', true], ['accountant', true], ['admin', true], ['cashier', false], [null, false]])('role %s sees it once switched on: %s', (role, seen) => {
    render(<><MarginCard rows={[row({ quantity: '2' })]} estimate={null} role={role} /><Grid start={[row({ quantity: '2' })]} role={role} /></>);
    if (!seen) { expect(screen.queryByText('Show margin')).toBeNull(); expect(screen.queryByTestId('line-margin')).toBeNull(); return; }
    expect(screen.queryByTestId('line-margin')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Show margin' }));
    expect(localStorage.getItem(SHOW_MARGIN_KEY)).toBe('1');
    // 2 L at ₹180 incl. 5 %: taxable ₹342.86, cost 2 × ₹150.
    expect(screen.getByTestId('line-margin').textContent).toBe('Cost ₹300.00 · Margin ₹42.86');
    expect(screen.getByText('Margin on this bill (before GST)')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Hide margin' }));
    expect(screen.queryByTestId('line-margin')).toBeNull();
  }, 20_000);

  it('a line below cost says so', () => {
    setShowMargin(true);
    render(<Grid start={[row({ quantity: '1', priceOverride: '100' })]} role="owner" />);
    expect(screen.getByText('Selling below cost')).toBeTruthy();
    expect(screen.getByTestId('line-margin').textContent).toBe('Cost ₹150.00 · Margin −₹54.76');
  });
});

describe('adding rows and asking the CA', () => {
  it('"Add Line Item" adds an empty row and puts the cursor in its search', async () => {
    render(<Grid start={[row(), blankRow()]} />);
    fireEvent.click(screen.getByRole('button', { name: 'Add Line Item' }));
    expect(screen.getByTestId('rows').textContent).toBe('3');
    await waitFor(() => expect(document.activeElement?.getAttribute('aria-label')).toBe('Search items'));
  });

  it('an item with no GST rate offers the question; a blank reason is refused, a sent one marks the item waiting', async () => {
    const asked: Array<Record<string, unknown>> = [];
    const noRate = row({ product: { ...oil, defaultGstRateBps: undefined } as Product & { id: string } });
    render(<Grid start={[noRate, row({ product: { ...oil, id: 'p2', name: 'Ghee' } })]} onItemChange={async (_r, change) => { asked.push(change); return null; }} />);
    expect(screen.getAllByRole('button', { name: 'This rate looks wrong — ask my CA' })).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'This rate looks wrong — ask my CA' }));
    fireEvent.click(screen.getByRole('button', { name: 'Send to my CA' }));
    expect(screen.getByRole('alert').textContent).toBe('Tell your CA why in a few words.');
    fireEvent.change(screen.getByLabelText('Why do you think it is different?'), { target: { value: ' Edible oil is 5 percent ' } });
    fireEvent.change(screen.getByLabelText('GST %'), { target: { value: '5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send to my CA' }));
    const sent = await screen.findByTestId('ask-ca-sent');
    expect(asked).toEqual([{ askCa: { reason: 'Edible oil is 5 percent', rateBps: 500 } }]);
    expect(within(sent).getByText('Waiting for CA')).toBeTruthy();
    expect(sent.textContent).toContain('Your CA will see your question. The item stays at 5% until they answer.');
    expect(sent.textContent).toContain('This bill still uses the legal rate until your CA answers.');
  }, 20_000);
});

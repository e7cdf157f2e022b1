import { describe, expect, it } from 'vitest';
import { labelBlocks, labelCount, labelListItems, printInBlocks, type LabelListEntry } from './labelList';
import type { PrintLabel } from './labelBytes';

const rupees = (p: number) => `Rs ${(p / 100).toFixed(2)}`;

describe('the label list as labels', () => {
  it('takes the barcode, else the SKU, and leaves out entries without a code or a label', () => {
    const entries: LabelListEntry[] = [
      { id: 'a', name: 'Tea', barcode: ' 890 ', sku: 'T1', qty: 3, sellingPricePaise: 14000 },
      { id: 'b', name: 'Dal', barcode: '  ', sku: ' D-2 ', qty: 1, sellingPricePaise: null },
      { id: 'c', name: 'Loose sugar', barcode: null, sku: null, qty: 2 },
      { id: 'd', name: 'Salt', barcode: '77', qty: 0 },
    ];
    expect(labelListItems(entries, rupees)).toEqual({
      items: [{ name: 'Tea', code: '890', price: 'Rs 140.00', copies: 3 }, { name: 'Dal', code: 'D-2', copies: 1 }],
      ids: ['a', 'b'],
      noCode: ['Loose sugar', 'Salt'],
    });
  });
});

const label = (name: string, copies: number): PrintLabel => ({ name, code: name, copies });
const shape = (blocks: ReturnType<typeof labelBlocks>) => blocks.map((b) => ({ labels: b.labels.map((l) => `${l.name}x${l.copies}`), done: b.done }));

describe('printing in blocks of at most 500 labels', () => {
  it('splits an entry of 750 labels into 500 and 250, printed once both have gone', () => {
    expect(shape(labelBlocks([label('A', 750)], ['a']))).toEqual([
      { labels: ['Ax500'], done: [] },
      { labels: ['Ax250'], done: ['a'] },
    ]);
  });

  it('fills a block across entries and counts every label once', () => {
    const items = [label('A', 300), label('B', 300), label('C', 200), label('D', 1)];
    expect(shape(labelBlocks(items, ['a', 'b', 'c', 'd']))).toEqual([
      { labels: ['Ax300', 'Bx200'], done: ['a'] },
      { labels: ['Bx100', 'Cx200', 'Dx1'], done: ['b', 'c', 'd'] },
    ]);
    expect(labelCount(items)).toBe(801);
  });

  it('marks printed only the entries whose labels were all sent; a failed block stops the print', async () => {
    const blocks = labelBlocks([label('A', 400), label('B', 750), label('C', 5)], ['a', 'b', 'c']);
    const sends: string[][] = [];
    const failOn = (n: number) => async (labels: PrintLabel[]) => {
      sends.push(labels.map((l) => `${l.name}x${l.copies}`));
      if (sends.length === n) throw new Error('The printer 10.0.0.9:9100 could not be reached.');
    };
    const second = await printInBlocks(blocks, failOn(2));
    expect(second.sent).toEqual(['a']);
    expect((second.error as Error).message).toBe('The printer 10.0.0.9:9100 could not be reached.');
    expect(sends).toEqual([['Ax400', 'Bx100'], ['Bx500']]);

    sends.length = 0;
    const first = await printInBlocks(blocks, failOn(1));
    expect(first.sent).toEqual([]);
    expect(sends).toHaveLength(1);

    sends.length = 0;
    const all = await printInBlocks(blocks, failOn(99));
    expect(all).toEqual({ sent: ['a', 'b', 'c'], error: null });
    expect(sends).toEqual([['Ax400', 'Bx100'], ['Bx500'], ['Bx150', 'Cx5']]);
  });
});

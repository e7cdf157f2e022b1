import { describe, expect, it } from 'vitest';
import { cellKey, fillFromRun, isSheetQty, orderFormHtml, sheetAxes, sheetResult, sizeRunProblem, sizeRunTotal } from './variantSheet';

const v = (id: string, size: string | null, colour: string | null) => ({ id, name: `Kurta ${size} ${colour}`, variantSize: size, variantColour: colour });
// Blue has no L; the list comes in a muddled order, Blue first.
const kurta = [v('bm', 'M', 'Blue'), v('rl', 'L', 'Red'), v('rs', 'S', 'Red'), v('bs', 'S', 'Blue'), v('rm', 'M', 'Red')];
const run = { S: '1', M: '2', L: '1' };

describe('the size and colour sheet', () => {
  it('puts sizes in the catalogue order and colours in the order the list first names them, with no box where a variant is missing', () => {
    const a = sheetAxes(kurta);
    expect(a.sizes).toEqual(['S', 'M', 'L']);
    expect(a.colours).toEqual(['Blue', 'Red']);
    expect(a.at.has(cellKey('Blue', 'L'))).toBe(false);
    expect(a.ordered.map((x) => x.id)).toEqual(['bs', 'bm', 'rs', 'rm', 'rl']);
    expect(sheetAxes([v('x', null, null)])).toMatchObject({ sizes: ['—'], colours: ['—'] });
  });

  it.each<[Record<string, string>, string, string | null]>([
    [run, '3', null], [run, '0', 'sets'], [run, '1000', 'sets'], [run, '', 'sets'], [run, '2.5', 'sets'],
    [{ S: '100' }, '1', 'ratio'], [{ S: '1.5' }, '1', 'ratio'], [{ S: '', M: '0' }, '1', 'empty'], [{}, '1', 'empty'],
  ])('size run %j with sets %j → %s', (r, sets, want) => expect(sizeRunProblem(r, sets)).toBe(want));

  it('a run of S 1, M 2, L 1 is 4 pieces a set, and 3 sets fill 3, 6, 3 in every colour or one', () => {
    expect(sizeRunTotal(run)).toBe(4);
    expect(fillFromRun({}, kurta, run, '3', null)).toEqual({ rs: '3', rm: '6', rl: '3', bs: '3', bm: '6' });
    // Only the sizes in the run are overwritten; other boxes stand.
    expect(fillFromRun({ rl: '9', bs: '5' }, kurta, { S: '2' }, '1', 'Red')).toEqual({ rl: '9', bs: '5', rs: '2' });
  });

  it.each([['1.5', true], ['12', true], ['0.001', true], ['0', false], ['abc', false], ['1.2345', false], ['-1', false]])(
    'a box holding %j is a quantity: %s', (t, ok) => expect(isSheetQty(t)).toBe(ok));

  it('hands back the filled boxes in colour then size order, and nothing while a box is wrong', () => {
    const a = sheetAxes(kurta);
    expect(sheetResult(a, { bm: '2', rs: ' 1.5 ', rl: '' })?.map((r) => [r.product.id, r.qty])).toEqual([['bm', '2'], ['rs', '1.5']]);
    expect(sheetResult(a, { bm: '2', rs: 'abc' })).toBeNull();
    expect(sheetResult(a, {})).toBeNull();
  });

  it('the order form escapes its texts and greys the missing cells', () => {
    const a = sheetAxes(kurta);
    const html = orderFormHtml({ title: 'Kurta <cotton>', sizes: a.sizes, colours: a.colours, qty: { [cellKey('Red', 'S')]: '3' },
      exists: (c, s) => a.at.has(cellKey(c, s)),
      words: { buyer: 'Buyer', date: 'Date', agent: 'Agent', colour: 'Colour', total: 'Total', note: 'Write the pieces wanted in each box.', signature: 'Buyer signature' } });
    expect(html).toContain('<h2>Kurta &lt;cotton&gt;</h2>');
    expect(html).toContain('<tr><th>Red</th><td>3</td><td></td><td></td><td></td></tr>');
    expect(html).toContain('<tr><th>Blue</th><td></td><td></td><td class="no">—</td><td></td></tr>');
    expect(html).toContain('@page{margin:14mm}');
  });
});

// The register page: what each section prints, which cells sit right, and that text from outside
// (a customer's or karigar's name, a note) prints as typed and never as markup.
import { describe, expect, it } from 'vitest';
import { isNumberCell, registerHtml, type RegisterSection } from './registerPage';

const parse = (html: string) => new DOMParser().parseFromString(html, 'text/html');
const page = (sections: RegisterSection[], signatures?: string[], footers?: string[]) =>
  parse(registerHtml('Suvarna Jewellers', 'Approval memo', 'AM-7', sections, signatures, footers));

describe('number cells', () => {
  it.each([
    ['₹1,23,456.00', true], ['12.500 g', true], ['(3)', true], ['22/24', true], ['-₹50.00', true], ['+5 %', true], ['  7  ', true],
    ['22K', false], ['-', false], ['', false], ['Ring', false], ['12 pcs', false], ['₹', false],
  ])('%j is a number cell: %s', (text, yes) => expect(isNumberCell(text)).toBe(yes));
});

describe('the register page', () => {
  it('lays out the shop, title and subject, then the sections, footers and signatures in order', () => {
    const html = registerHtml('Suvarna Jewellers', 'Approval memo', 'AM-7', [{ title: 'Given', kv: [['Customer', 'Asha']] }], ['Given by'], ['Return within 3 days']);
    expect(html.startsWith('<!doctype html><meta charset="utf-8"><title>AM-7</title>')).toBe(true);
    expect(html).toContain('<body style="font:14px/1.5 Arial,sans-serif;padding:32px;max-width:680px;margin:auto"><style>');
    const doc = parse(html);
    expect(doc.querySelector('h1')?.textContent).toBe('Suvarna Jewellers');
    expect(doc.querySelector('h1 + p')?.textContent).toBe('Approval memo AM-7');
    const order = [...doc.body.children].map((e) => e.tagName.toLowerCase() + (e.className ? `.${e.className}` : ''));
    expect(order).toEqual(['style', 'h1', 'p', 'h2', 'table', 'p.f', 'div.sig']);
    expect(doc.querySelectorAll('style')).toHaveLength(1);
  });

  it('prints a label-and-value table with every value right, and row cells right only when they are numbers', () => {
    const doc = page([{ kv: [['Weight', '12.500 g'], ['Purity', '22K']], head: ['Item', 'Weight', 'Value'], rows: [['Ring', '4.250 g', '₹25,300.00'], ['Chain 22K', '-', '(3)']] }]);
    const [kv, rows] = [...doc.querySelectorAll('table')];
    expect([...kv.querySelectorAll('td.n')].map((c) => c.textContent)).toEqual(['12.500 g', '22K']);
    expect(kv.querySelectorAll('th')).toHaveLength(0);
    expect([...rows.querySelectorAll('th')].map((c) => c.textContent)).toEqual(['Item', 'Weight', 'Value']);
    expect([...rows.querySelectorAll('td')].map((c) => [c.textContent, c.className])).toEqual([
      ['Ring', ''], ['4.250 g', 'n'], ['₹25,300.00', 'n'], ['Chain 22K', ''], ['-', ''], ['(3)', 'n'],
    ]);
  });

  it.each<[string, RegisterSection, string[]]>([
    ['only a title', { title: 'Stones' }, ['h2']],
    ['tables without a title', { kv: [['A', '1']], rows: [['x']] }, ['table', 'table']],
    ['a header with no rows', { head: ['Item'], rows: [] }, ['table']],
    ['rows with no header', { rows: [['Ring', '1']] }, ['table']],
    ['nothing at all', {}, []],
  ])('a section of %s', (_, section, tags) => {
    const doc = page([section]);
    const body = [...doc.body.children].slice(3).map((e) => e.tagName.toLowerCase());
    expect(body).toEqual(tags);
    if (section.head) expect(doc.querySelectorAll('tr')).toHaveLength(1);
    if (section.rows && !section.head) expect(doc.querySelectorAll('th')).toHaveLength(0);
  });

  it('prints typed markup, ampersands and quotes as text everywhere it puts one', () => {
    const bad = '<b>Ravi</b> & "Sons" </style><script>alert(1)</script>';
    const html = registerHtml(bad, bad, bad, [{ title: bad, kv: [[bad, bad]], head: [bad], rows: [[bad]] }], [bad], [bad]);
    const doc = parse(html);
    expect(doc.querySelectorAll('b, script')).toHaveLength(0);
    expect(doc.querySelectorAll('style')).toHaveLength(1);
    expect(doc.title).toBe(bad);
    const texts = [...doc.querySelectorAll('h1, h2, td, th, p.f, .sig div')].map((e) => e.textContent);
    expect(texts).toEqual(Array(8).fill(bad));
    expect(doc.querySelector('h1 + p')?.textContent).toBe(`${bad} ${bad}`);
    expect(html).toContain('&lt;b&gt;Ravi&lt;/b&gt; &amp; &quot;Sons&quot;');
  });

  it('has no signature row without signatures, and puts two at the ends of one row, each 40% wide over a line', () => {
    expect(page([]).querySelector('.sig')).toBeNull();
    const doc = page([], ['Given by', 'Received by']);
    expect([...doc.querySelectorAll('.sig > div')].map((d) => d.textContent)).toEqual(['Given by', 'Received by']);
    const css = doc.querySelector('style')?.textContent ?? '';
    expect(css).toContain('.sig{display:flex;justify-content:space-between;margin-top:48px}');
    expect(css).toContain('.sig div{border-top:1px solid #333;padding-top:4px;width:40%;text-align:center}');
  });
});

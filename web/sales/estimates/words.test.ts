import { describe, expect, it } from 'vitest';
import { afterEach, beforeAll } from 'vitest';
import { loadDictionary, setLang, type LangCode } from '../../i18n/translate';
import { tradeProfile } from '../../trades/tradeProfile';
import { SUGGESTED_TERMS_PREFIX } from '../../billing/invoice/details/billDetails';
import {
  confirmOf, editorTerms, estimateBody, estimateOutput, estimateTerms, kindOfTab, lockedReason, termsWithValidity, viewActions,
  type EditorForm, type EstimateKind,
} from './words';

describe('the buttons each status offers', () => {
  it.each([
    ['DRAFT', ['cancel', 'edit', 'send']],
    ['SENT', ['cancel', 'edit', 'declined', 'accepted']],
    ['ACCEPTED', ['edit', 'convert']],
    ['DECLINED', ['edit']],
    ['CONVERTED', ['edit']],
    ['CANCELLED', ['edit']],
  ])('%s offers %j', (status, actions) => {
    expect(viewActions(status)).toEqual(actions);
  });

  const both = { contractProjects: true, projectName: true };
  it.each([
    ['ACCEPTED', 'QUOTATION', ['edit', 'convert', 'project', 'repeat']],
    ['ACCEPTED', 'PROFORMA', ['edit', 'convert', 'repeat']],
    ['DECLINED', 'ESTIMATE', ['edit', 'repeat']],
    ['CONVERTED', 'QUOTATION', ['edit', 'repeat']],
    ['DRAFT', 'QUOTATION', ['cancel', 'edit', 'send']],
    ['CANCELLED', 'QUOTATION', ['edit']],
  ] as const)('with projects and project names, %s %s offers %j', (status, kind, actions) => {
    expect(viewActions(status, kind, both)).toEqual(actions);
  });

  it.each([
    ['SENT', 'EST/1', 'ESTIMATE'], ['ACCEPTED', 'EST/1', 'ESTIMATE'], ['CONVERTED', 'EST/1', 'ESTIMATE'],
    ['DRAFT', null, null], ['DECLINED', 'EST/1', null], ['CANCELLED', 'EST/1', null], ['SENT', null, null],
  ] as const)('a %s document numbered %s prints as %s', (status, estimateNumber, want) => {
    expect(estimateOutput({ status, estimateNumber })).toBe(want);
  });

  it('locks editing of a converted or cancelled document only, with its reason', () => {
    expect(lockedReason('CONVERTED')).toBe('This quotation became a bill — change the bill instead.');
    expect(lockedReason('CANCELLED')).toBe('A cancelled quotation cannot be changed — make a new one.');
    for (const s of ['DRAFT', 'SENT', 'ACCEPTED', 'DECLINED']) expect(lockedReason(s)).toBeNull();
  });

  it('asks about estimates in their own words and about quotations and proformas alike', () => {
    expect(confirmOf('send', 'ESTIMATE').question).toMatch(/^Sending gives the estimate/);
    expect(confirmOf('send', 'PROFORMA').question).toMatch(/^Sending gives the quotation/);
    expect(confirmOf('declined', 'QUOTATION').question).toMatch(/declined quotation cannot be converted/);
    expect(confirmOf('cancel', 'PROFORMA')).toEqual({ yes: 'Yes, cancel it', question: 'Cancel this proforma? It stays on record as cancelled and cannot be reopened.' });
  });
});

describe('the kind of a route', () => {
  it.each([[undefined, 'QUOTATION'], ['quotation', 'QUOTATION'], ['estimate', 'ESTIMATE'], ['proforma', 'PROFORMA'], ['other', 'QUOTATION']])(
    'tab %s is a %s', (tab, kind) => { expect(kindOfTab(tab)).toBe(kind); });
});

describe('the default terms follow the valid-until date', () => {
  it.each([
    ['Valid for 15 days.', '2026-03-25', 'Valid till 25/03/2026.'],
    ['Valid for 1 day. GST extra.', '2026-03-25', 'Valid till 25/03/2026. GST extra.'],
    ['Valid for 15 days.', '2026-02-31', 'Valid till 31/02/2026.'],
    ['Valid for 15 days.', '25-03-2026', 'Valid for 15 days.'],
    ['Valid for 15 days.', '2026-13-01', 'Valid for 15 days.'],
    ['Valid for 15 days.', '', 'Valid for 15 days.'],
    ['भाव 15 दिन के लिए मान्य।', '2026-03-25', 'भाव 25/03/2026 तक मान्य।'],
    ['ભાવ 15 દિવસ માટે માન્ય.', '2026-03-25', 'ભાવ 25/03/2026 સુધી માન્ય.'],
  ])('%s with %s', (terms, until, want) => {
    expect(termsWithValidity(terms, until)).toBe(want);
  });
});

describe('the body a save sends', () => {
  const form = (over: Partial<EditorForm> = {}): EditorForm => ({
    contactId: 'ct_1', estimateDate: '2026-03-10', validUntil: '', notes: '  ', terms: ' Pay in 7 days ',
    lines: [
      { productId: 'pr_tea', quantity: '3', unitPricePaise: 12000, priceIncludesTax: true },
      { productId: '', quantity: '1', unitPricePaise: null },
      { productId: 'pr_sugar', quantity: '0', unitPricePaise: null },
      { productId: 'pr_rice', quantity: '2', unitPricePaise: null },
    ],
    ...over,
  });

  it('a new document carries its kind and leaves empty fields and blank rows out', () => {
    expect(estimateBody(form(), 'PROFORMA', true)).toEqual({
      kind: 'PROFORMA', contactId: 'ct_1', estimateDate: '2026-03-10', terms: 'Pay in 7 days',
      lines: [{ productId: 'pr_tea', quantity: '3', unitPricePaise: 12000, priceIncludesTax: true }, { productId: 'pr_rice', quantity: '2' }],
    });
  });

  it('a saved document sends no kind and clears emptied fields', () => {
    const body = estimateBody(form({ validUntil: '2026-03-25' }), 'ESTIMATE', false);
    expect(body).not.toHaveProperty('kind');
    expect(body.notes).toBeNull();
    expect(body.validUntil).toBe('2026-03-25');
  });
});

describe('the trade fields, price list and job a save sends', () => {
  const form = (over: Partial<EditorForm>): EditorForm => ({
    contactId: 'ct_1', estimateDate: '2026-03-10', validUntil: '', notes: '', terms: '', lines: [{ productId: 'pr_tea', quantity: '1', unitPricePaise: null }],
    ...over,
  });
  it.each([
    ['a new one with no values sends no key', form({ tradeFields: { projectName: '' } }), true, {}],
    ['a new one with a value sends it', form({ tradeFields: { projectName: 'Shah villa' } }), true, { tradeFields: { projectName: 'Shah villa' } }],
    ['a saved one emptied of its values sends null', form({ tradeFields: { projectName: '' }, hadTradeFields: true }), false, { tradeFields: null }],
    ['a saved one that never had values sends no key', form({ tradeFields: null }), false, {}],
  ] as const)('%s', (_name, f, isNew, want) => {
    const body = estimateBody(f, 'QUOTATION', isNew);
    expect('tradeFields' in body ? { tradeFields: body.tradeFields } : {}).toEqual(want);
  });

  it('a new one names its list and job only when set; a saved one clears its list with null', () => {
    expect(estimateBody(form({ priceListId: 'pl_1', jobOrderId: 'jo_1' }), 'ESTIMATE', true)).toMatchObject({ priceListId: 'pl_1', jobOrderId: 'jo_1' });
    const bare = estimateBody(form({ priceListId: '' }), 'ESTIMATE', true);
    expect(bare).not.toHaveProperty('priceListId');
    expect(bare).not.toHaveProperty('jobOrderId');
    expect(estimateBody(form({ priceListId: '', jobOrderId: 'jo_1' }), 'ESTIMATE', false)).toMatchObject({ priceListId: null });
    expect(estimateBody(form({ jobOrderId: 'jo_1' }), 'ESTIMATE', false)).not.toHaveProperty('jobOrderId');
  });
});

describe('the default terms of a kind', () => {
  beforeAll(() => Promise.all([loadDictionary('hi'), loadDictionary('gu')]), 30_000);
  afterEach(() => { setLang('en'); localStorage.clear(); });
  const termsOf = (trade: string, kind: EstimateKind, lang: LangCode, inclusive: boolean, validUntil: string) => {
    setLang(lang);
    const [code, section] = trade.split('/');
    const src = { shop: 'biz_1', terms: tradeProfile(code, section ? [section] : null).terms, lang, priceIncludesTaxDefault: inclusive };
    return editorTerms(null, estimateTerms(kind, src), validUntil);
  };
  it.each([
    ['garments', 'QUOTATION', 'en', true, '2026-03-25', 'Valid till 25/03/2026. Prices include GST unless shown separately.'],
    ['garments', 'QUOTATION', 'en', false, '2026-03-25', 'Valid till 25/03/2026. Prices are exclusive of GST. GST is added as shown.'],
    ['garments', 'QUOTATION', 'hi', false, '2026-03-25', '25/03/2026 तक मान्य। दाम GST के बिना हैं। GST अलग से जोड़ा जाएगा।'],
    ['garments', 'QUOTATION', 'gu', false, '2026-03-25', '25/03/2026 સુધી માન્ય. ભાવ GST વગરના છે. GST અલગથી ઉમેરાશે.'],
    ['garments', 'QUOTATION', 'hi', true, '2026-03-25', '25/03/2026 तक मान्य। जब तक अलग न दिखाया जाए, दाम में GST शामिल है।'],
    ['garments', 'QUOTATION', 'en', true, '', 'Valid for 15 days. Prices include GST unless shown separately.'],
    ['garments', 'QUOTATION', 'en', true, '2026-02-31', 'Valid till 31/02/2026. Prices include GST unless shown separately.'],
    ['garments', 'QUOTATION', 'en', true, '2026-13-01', 'Valid for 15 days. Prices include GST unless shown separately.'],
    ['garments', 'QUOTATION', 'gu', true, '25/03/2026', '15 દિવસ માટે માન્ય. અલગ દર્શાવ્યું ન હોય તો ભાવમાં GST સામેલ છે.'],
    ['garments', 'PROFORMA', 'en', true, '2026-04-01', 'Valid till 01/04/2026. Goods are sent after full payment. This is not a tax invoice.'],
    ['automobile/workshop', 'ESTIMATE', 'hi', true, '2026-04-01', '01/04/2026 तक मान्य। और पार्ट्स लगें तो आख़िरी बिल बदल सकता है।'],
    ['kirana', 'ESTIMATE', 'en', false, '2026-04-01', 'This is an estimate, not a bill. The final amount may change with the actual work and parts.'],
    ['kirana', 'QUOTATION', 'en', true, '2026-04-01', 'Prices are valid until the date above. GST as shown. Delivery as agreed.'],
  ] as const)('%s %s in %s (prices include GST: %s), valid until %j', (trade, kind, lang, inclusive, until, want) => {
    expect(termsOf(trade, kind, lang, inclusive, until)).toBe(want);
  });

  it('falls back to the kind\'s own terms when the shop switched the suggested ones off', () => {
    localStorage.setItem(`${SUGGESTED_TERMS_PREFIX}biz_1`, JSON.stringify(['invoice']));
    expect(termsOf('garments', 'QUOTATION', 'en', true, '2026-03-25')).toBe('Prices are valid until the date above. GST as shown. Delivery as agreed.');
  });

  it.each([
    ['typed terms', 'Pay half now.', 'Pay half now.'],
    ['terms typed empty', '', ''],
    ['typed terms that hold the phrase', 'Valid for 15 days.', 'Valid for 15 days.'],
  ])('%s stay as typed whatever the valid-until date', (_name, typed, want) => {
    expect(editorTerms(typed, 'Valid for 15 days.', '2026-03-25')).toBe(want);
  });
});

describe('the lines a save sends', () => {
  const form = (over: Partial<EditorForm>): EditorForm => ({
    contactId: 'ct_1', estimateDate: '2026-03-10', validUntil: '', notes: '', terms: '',
    lines: [
      { productId: 'pr_frame', quantity: '1', priceIncludesTax: true, discountPaise: 5000, tradeFields: { frameSize: '52-18-140' } },
      { serviceItemId: 'sv_fit', quantity: '1', unitPricePaise: 20000, priceIncludesTax: false },
      { serviceItemId: 'sv_eye', quantity: '0' },
    ],
    ...over,
  });
  it('keep their rupee discount, services and trade fields when the cloud takes trade fields', () => {
    expect(estimateBody(form({ tradeFields: null }), 'QUOTATION', true).lines).toEqual([
      { productId: 'pr_frame', quantity: '1', priceIncludesTax: true, discountPaise: 5000, tradeFields: { frameSize: '52-18-140' } },
      { serviceItemId: 'sv_fit', quantity: '1', unitPricePaise: 20000, priceIncludesTax: false },
    ]);
  });
  it('go without their trade fields, and the header sends none, when the cloud does not take them', () => {
    const body = estimateBody(form({ tradeFields: undefined, hadTradeFields: true }), 'QUOTATION', false);
    expect(body).not.toHaveProperty('tradeFields');
    expect((body.lines as Array<Record<string, unknown>>).map((l) => 'tradeFields' in l)).toEqual([false, false]);
    expect((body.lines as Array<Record<string, unknown>>)[0].discountPaise).toBe(5000);
  });
});

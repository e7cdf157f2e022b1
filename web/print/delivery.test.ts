import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../cloud/errors';
import { resetSessionForTests, setSession } from '../cloud/session';
import { envelope, failure, fakeFetch, tokenWith } from '../cloud/fakeCloud.testkit';
import { createScheduler } from '../cloud/scheduler';
import { apiBase, resetTransportForTests, useScheduler } from '../cloud/transport';
import { tradeProfile } from '../trades/tradeProfile';
import {
  absoluteApiUrl, createShareLink, defaultTemplateFor, downloadDocumentPdf, downloadDocumentPng, getDocumentPages,
  installPageCache, memoryPageCache, startBulkPdf, type DocumentPages, type TemplateCatalogue,
} from './delivery';

function signIn() {
  setSession({
    accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }),
    refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false,
  });
}

let clock = 1_000_000;
beforeEach(() => {
  localStorage.clear();
  resetTransportForTests();
  resetSessionForTests();
  let t = 0;
  useScheduler(createScheduler({
    now: () => t,
    sleep: async (ms) => { t += ms; },
    setTimer: (fn, ms) => { t += ms; queueMicrotask(fn); return 0; },
    clearTimer: () => undefined,
  }));
  signIn();
  clock = 1_000_000;
  installPageCache(memoryPageCache(16 * 1024 * 1024, () => clock));
});
afterEach(() => vi.unstubAllGlobals());

describe('defaultTemplateFor', () => {
  const profile = { templates: { allowed: [], defaults: { invoice: 'RESTAURANT', quotation: 'COMPACT', '*': 'RETAIL' } } } as never;
  const cases: Array<[string, TemplateCatalogue | null, string, unknown, string]> = [
    ['the shop default for the type', { templates: [{ id: 'MINIMAL', defaultFor: ['invoice'] }], defaults: { INVOICE: 'MODERN' } }, 'INVOICE', profile, 'MODERN'],
    ['a template naming an alias', { templates: [{ id: 'MINIMAL', defaultFor: ['invoice'] }], defaults: { ALL: 'BOLD_HEADER' } }, 'INVOICE', profile, 'MINIMAL'],
    ['the trade default beats ALL', { templates: [], defaults: { ALL: 'BOLD_HEADER' } }, 'INVOICE', profile, 'RESTAURANT'],
    ['an estimate finds the quotation default', null, 'ESTIMATE', profile, 'COMPACT'],
    ['the trade "*" default', null, 'DELIVERY_CHALLAN', profile, 'RETAIL'],
    ['ALL without a profile', { templates: [], defaults: { ALL: 'BOLD_HEADER' } }, 'INVOICE', null, 'BOLD_HEADER'],
    ['nothing at all', null, 'INVOICE', null, 'CLASSICAL'],
  ];
  it.each(cases)('%s', (_n, catalogue, type, prof, want) => {
    expect(defaultTemplateFor(catalogue, type, prof as never)).toBe(want);
  });
  it('reads a real trade profile', () => {
    expect(typeof defaultTemplateFor(null, 'INVOICE', tradeProfile('restaurant'))).toBe('string');
  });
});

describe('links and downloads', () => {
  it('share links returned as paths gain the API origin; full addresses stay', async () => {
    const origin = new URL(apiBase(), location.href).origin;
    expect(absoluteApiUrl('/s/abc')).toBe(`${origin}/s/abc`);
    expect(absoluteApiUrl('https://share.example/s/abc')).toBe('https://share.example/s/abc');
    expect(absoluteApiUrl('http://x/y')).toBe('http://x/y');
    const { seen } = fakeFetch(() => envelope({ shareUrl: '/s/xyz' }));
    expect((await createShareLink(undefined, 'i 1')).shareUrl).toBe(`${origin}/s/xyz`);
    expect(seen[0].path).toBe('/billing-deliveries/documents/INVOICE/i%201/share-link');
    expect(seen[0].body).toEqual({ printFormat: 'A4' });
  });

  it('the PDF and the picture come through the raw download with its errors', async () => {
    const { seen } = fakeFetch((req) => (req.path.includes('as=png')
      ? new Response('<html>bad gateway</html>', { status: 502 })
      : failure(404, 'Not found')));
    const pdf = downloadDocumentPdf('INVOICE', 'i1', 'A4', { template: 'MINIMAL', copies: ['ORIGINAL', 'DUPLICATE'] });
    await expect(pdf).rejects.toMatchObject({ status: 404, message: 'Not found' });
    await expect(downloadDocumentPng('INVOICE', 'i1', 'A5')).rejects.toThrow('Download failed (502)');
    expect(seen[0].path).toBe('/billing-deliveries/documents/INVOICE/i1/pdf?printFormat=A4&template=MINIMAL&copies=ORIGINAL%2CDUPLICATE');
    expect(seen[1].path).toBe('/billing-deliveries/documents/INVOICE/i1/pdf?printFormat=A5&as=png');
    expect(seen[0].headers.authorization).toMatch(/^Bearer /);
  });

  it('refuses a document type or a format it does not know, and a bulk PDF of 201 bills', async () => {
    const { seen } = fakeFetch(() => envelope({ jobId: 'j' }));
    await expect(downloadDocumentPdf('../../admin', 'i1', 'A4')).rejects.toThrow();
    await expect(startBulkPdf('INVOICE', Array.from({ length: 201 }, (_, i) => `i${i}`), 'A4')).rejects.toBeInstanceOf(RangeError);
    expect(seen).toHaveLength(0);
    await startBulkPdf('INVOICE', Array.from({ length: 200 }, (_, i) => `i${i}`), 'A4');
    expect(seen).toHaveLength(1);
  });
});

describe('page images and their cache', () => {
  const pages = (n: number): DocumentPages => ({ printFormat: 'A4', pageCount: 1, pages: [{ image: `p${n}.png`, width: 1000, height: 1400 }] });

  it('an issued bill at 1000 px is answered from the cache for 6 hours; 2480 px always asks', async () => {
    let n = 0;
    const { seen } = fakeFetch(() => envelope(pages(++n)));
    const hint = { stamp: 'INV-1|1180', issued: true };
    expect((await getDocumentPages('INVOICE', 'i1', 'A4', { width: 1000 }, hint)).pages[0].image).toBe('p1.png');
    clock += 6 * 3_600_000 - 1;
    expect((await getDocumentPages('INVOICE', 'i1', 'A4', { width: 1000 }, hint)).pages[0].image).toBe('p1.png');
    expect(seen).toHaveLength(1);
    await getDocumentPages('INVOICE', 'i1', 'A4', { width: 2480 }, hint);
    await getDocumentPages('INVOICE', 'i1', 'A4', { width: 2480 }, hint);
    expect(seen).toHaveLength(3);
    // A new look stamp (branding changed) is a new key.
    localStorage.setItem('vq.look.b1', '42');
    await getDocumentPages('INVOICE', 'i1', 'A4', { width: 1000 }, hint);
    expect(seen).toHaveLength(4);
  });

  it('a stale set is shown at once and replaced; offline it stays the answer', async () => {
    let n = 0;
    let down = false;
    fakeFetch(() => { if (down) throw new TypeError('Failed to fetch'); return envelope(pages(++n)); });
    const shown: string[] = [];
    const hint = { stamp: 's', issued: false, onCached: (p: DocumentPages) => shown.push(p.pages[0].image) };
    await getDocumentPages('INVOICE', 'd1', 'A4', { width: 800 }, hint);
    clock += 61_000;
    expect((await getDocumentPages('INVOICE', 'd1', 'A4', { width: 800 }, hint)).pages[0].image).toBe('p2.png');
    expect(shown).toEqual(['p1.png']);
    clock += 61_000;
    down = true;
    expect((await getDocumentPages('INVOICE', 'd1', 'A4', { width: 800 }, hint)).pages[0].image).toBe('p2.png');
    // Nothing cached and no cloud: the failure is the answer.
    await expect(getDocumentPages('INVOICE', 'd2', 'A4', { width: 800 }, hint)).rejects.toBeTruthy();
    await expect(getDocumentPages('INVOICE', 'd2', 'A4', { width: 800 }, hint)).rejects.not.toBeInstanceOf(ApiError);
  });

  it('the memory cache forgets entries older than the maximum age and the least used first', async () => {
    const c = memoryPageCache(400, () => clock);
    await c.put('b', 'k1', 1, { bytes: 100 });
    await c.put('b', 'k2', 2, { bytes: 100 });
    await c.put('b', 'k3', 3, { bytes: 100 });
    await c.get('b', 'k1', { freshMs: 1, maxAgeMs: 10_000 });
    await c.put('b', 'k4', 4, { bytes: 100 });
    await c.put('b', 'k5', 5, { bytes: 100 });
    expect(await c.get('b', 'k2', { freshMs: 1, maxAgeMs: 10_000 })).toBeNull();
    expect((await c.get('b', 'k1', { freshMs: 1, maxAgeMs: 10_000 }))?.value).toBe(1);
    await c.put('b', 'big', 0, { bytes: 101 });
    expect(await c.get('b', 'big', { freshMs: 1, maxAgeMs: 10_000 })).toBeNull();
    clock += 10_001;
    expect(await c.get('b', 'k1', { freshMs: 1, maxAgeMs: 10_000 })).toBeNull();
  });
});

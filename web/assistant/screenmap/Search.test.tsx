import { describe, expect, it } from 'vitest';
import { SCREEN_MAP } from './map';
import { screensForRegistration } from './Search';

const has = (type: string | null, id: string) => screensForRegistration(SCREEN_MAP, type).some((s) => s.id === id);

describe('the screens a registration offers', () => {
  it.each<[string | null, string, boolean]>([
    ['unregistered', 'gst', false], ['unregistered', 'gstCompliance', false], ['unregistered', 'eInvoice', false],
    ['composition', 'gst', false], ['Composition', 'eInvoice', false], ['composition', 'gstCompliance', true],
    ['regular', 'gst', true], [null, 'gst', true], ['unregistered', 'invoices', true],
  ])('%s shop: %s offered %s', (type, id, offered) => expect(has(type, id)).toBe(offered));
});

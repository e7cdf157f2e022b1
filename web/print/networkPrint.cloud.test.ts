// A cash sale's bill printed on a network slip printer: the thermal preview comes from the
// stand-in cloud over loopback HTTP, and the bytes that print_raw would send reach a listener on
// 127.0.0.1 that this test starts. The shell's own socket code has its own tests; here the bridge
// is a small stand-in that writes the bytes to the given host and port.
import { existsSync } from 'node:fs';
import { createServer, connect, type Server } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { BRIDGE_GLOBAL } from '../cloud/bridge';
import { resetSessionForTests, setSession } from '../cloud/session';
import { apiBase, resetTransportForTests } from '../cloud/transport';
import { printDocument } from './printing';
import { applyPrinterSettings } from './settings';

const BIN = process.env.DEVCLOUD_BIN || join(__dirname, '..', '..', 'build', 'devcloud');

interface Cloud {
  apiBase: string;
  users: Array<{ email: string; role: string }>;
  request: (method: string, path: string, body?: unknown, token?: string) => Promise<{ status: number; body: { data: Record<string, unknown> } }>;
  login: (email: string) => Promise<{ accessToken: string; refreshToken: string }>;
  stop: () => Promise<void>;
}

let cloud: Cloud | null = null;
let printer: Server | null = null;
let printerPort = 0;
const received: Buffer[] = [];

beforeAll(async () => {
  if (!existsSync(BIN)) return;
  const helper = join(__dirname, '..', '..', 'e2e', 'devcloud.mjs');
  const { startDevcloud } = await import(/* @vite-ignore */ helper) as { startDevcloud: (o: unknown) => Promise<Cloud> };
  process.env.DEVCLOUD_BIN = BIN;
  cloud = await startDevcloud({});
  printer = createServer((socket) => {
    const parts: Buffer[] = [];
    socket.on('data', (d) => parts.push(d));
    socket.on('end', () => received.push(Buffer.concat(parts)));
  });
  await new Promise<void>((resolve) => printer!.listen(0, '127.0.0.1', resolve));
  printerPort = (printer.address() as { port: number }).port;
}, 20_000);

afterAll(async () => {
  await cloud?.stop();
  await new Promise<void>((resolve) => (printer ? printer.close(() => resolve()) : resolve()));
  delete (window as unknown as Record<string, unknown>)[BRIDGE_GLOBAL];
  vi.unstubAllGlobals();
});

/** Stands in for the shell's print_raw: one connection, all the bytes, close. */
function loopbackBridge() {
  (window as unknown as Record<string, unknown>)[BRIDGE_GLOBAL] = {
    invoke: (name: string, args: { host: string; port: number; bytes: number[] }) => new Promise((resolve, reject) => {
      if (name !== 'print_raw') { reject(new Error(`unexpected ${name}`)); return; }
      const s = connect(args.port, args.host, () => s.end(Buffer.from(args.bytes), () => resolve(null)));
      s.on('error', () => reject(new Error(`The printer ${args.host}:${args.port} did not answer. Switch it on and check its address.`)));
    }),
  };
}

// CI builds the stand-in cloud before these tests, so there its absence fails instead of skipping.
const IN_CI = /^(1|true|yes)$/i.test(process.env.CI ?? '');
if (!existsSync(BIN) && IN_CI) {
  it('a cash sale on a network slip printer needs the stand-in cloud', () => {
    throw new Error(`no stand-in cloud at ${BIN}: CI builds it before the unit tests (make build)`);
  });
}

describe.skipIf(!existsSync(BIN))('a cash sale on a network slip printer', () => {
  it('the captured bytes hold the bill\'s lines, its total and one drawer pulse', async () => {
    const c = cloud!;
    const owner = c.users.find((u) => u.role === 'owner')!;
    const tokens = await c.login(owner.email);
    const t = tokens.accessToken;
    const created = await c.request('POST', '/invoices', { contactId: 'ct_walkin', lines: [{ productId: 'pr_tea', quantity: '2' }] }, t);
    expect(created.status).toBe(201);
    const id = String(created.body.data.id);
    const issued = await c.request('POST', `/invoices/${id}/issue`, {}, t);
    expect(issued.status).toBe(200);
    const total = Number(issued.body.data.totalPaise);
    const paid = await c.request('POST', '/payments', { source: 'CASH', amountPaise: total, contactId: 'ct_walkin' }, t);
    expect(paid.status).toBe(201);
    const allocated = await c.request('POST', `/payments/${String(paid.body.data.id)}/allocate`,
      { allocations: [{ invoiceId: id, amountPaise: total }] }, t);
    expect(allocated.status).toBe(200);

    resetTransportForTests();
    resetSessionForTests();
    const claims = JSON.parse(atob(t.split('.')[1].replace(/-/g, '+').replace(/_/g, '/')));
    setSession({ accessToken: t, refreshToken: tokens.refreshToken, expiresAt: Date.now() + 600_000,
      businessId: String(claims.businessId), vaulted: false });
    const realFetch = globalThis.fetch;
    vi.stubGlobal('fetch', (url: string, init?: RequestInit) => realFetch(String(url).replace(apiBase(), c.apiBase), init));

    loopbackBridge();
    applyPrinterSettings({ thermalPrinter: true, cashDrawerOnCash: true, net: { main: `127.0.0.1:${printerPort}` } });
    expect(await printDocument('INVOICE', id, { format: 'THERMAL_80' })).toBe('network');
    await vi.waitFor(() => expect(received).toHaveLength(1));

    const bytes = [...received[0]];
    if (process.env.SHOW_SLIP) console.log(received[0].toString('latin1').replace(/[\x00-\x09\x0b-\x1f]/g, '').replace(/[^\n -~]/g, ''));
    const text = received[0].toString('latin1');
    expect(bytes.slice(0, 7)).toEqual([27, 64, 27, 112, 0, 25, 250]);
    expect(text.split('\x1bp\x00\x19\xfa')).toHaveLength(2);
    expect(text).toContain(String(issued.body.data.invoiceNumber));
    expect(text).toMatch(/\n2 [^\n]*x [\d,]+\.\d\d/);
    const rupees = (total / 100).toFixed(2).replace(/\B(?=(\d{3})+\.)/, ',');
    expect(text).toContain(`TOTAL`);
    expect(text).toContain(`Rs.${rupees}`);
    expect(text).toContain('Paid by Cash');
    expect(bytes.slice(-4)).toEqual([29, 86, 66, 0]);
  }, 20_000);
});

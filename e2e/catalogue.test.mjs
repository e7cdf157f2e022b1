// Calls built from the catalogue's tables, run on node against the stand-in cloud on a free
// loopback port: a served call answers its data, an awkward id travels as one encoded segment,
// and an operation the stand-in does not serve answers 404 in the envelope.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { importTs } from '../bench/lib/bundle.mjs';
import { devcloudBinary, startDevcloud } from './devcloud.mjs';
import { testNeeding } from './needs.mjs';

const missing = devcloudBinary() ? false : 'the stand-in cloud is not built (make build)';
let cloud = null;
let api = null;
const sent = [];

before(async () => {
  if (missing) return;
  cloud = await startDevcloud();
  // The client's API base is relative when no cloud is configured; every request goes to the stand-in
  // here, and anything that would leave the loopback fails the test.
  const realFetch = globalThis.fetch;
  globalThis.fetch = (input, init) => {
    const url = new URL(String(input), cloud.url);
    assert.equal(url.hostname, '127.0.0.1', `a request left the loopback: ${url}`);
    sent.push({ method: init?.method ?? 'GET', path: url.pathname.replace(/^\/api\/v1/, ''), search: url.search });
    return realFetch(url, init);
  };
  api = await importTs('e2e/catalogue-entry.ts');
  const owner = cloud.users.find((u) => u.role === 'owner' && u.twoStep === 'off') ?? cloud.users[0];
  api.setSession(api.sessionFromTokens(await cloud.login(owner.email)));
});

after(async () => { await cloud?.stop(); });

testNeeding(missing, 'a catalogued call the stand-in serves answers its data', { timeout: 30_000 }, async () => {
  sent.length = 0;
  const board = await api.tradeCalls.getMetalRates();
  assert.ok(Array.isArray(board.items), 'the rate board has its items');
  await api.documentCalls.skipMessaging({ what: 'invoice', documentId: 'inv/1 ?#%' });
  assert.deepEqual(sent.map((s) => `${s.method} ${s.path}`), ['GET /metal-rates', 'POST /messaging/skip']);
});

testNeeding(missing, 'an awkward id reaches the stand-in as one encoded segment; an unserved operation is 404 in the envelope', { timeout: 30_000 }, async () => {
  sent.length = 0;
  const id = 'a/../b ?#%दुकान';
  const err = await api.tradeCalls.getAmcContract(id).then(() => null, (e) => e);
  assert.ok(err, 'the stand-in does not serve service contracts');
  assert.equal(err.status, 404);
  assert.equal(err.message, 'No such endpoint');
  assert.equal(err.details?.code, 'NOT_FOUND');
  assert.equal(sent.length, 1, 'a 404 is not sent again');
  assert.equal(sent[0].path, `/amc/contracts/${encodeURIComponent(id)}`);
  assert.equal(sent[0].search, '');
  // The stand-in names the path it was asked for, decoded.
  assert.equal(err.details?.path, `/api/v1/amc/contracts/${id}`);

  const trade = await api.tradeCalls.listAutoClaims({ status: 'OPEN' }).then(() => null, (e) => e);
  assert.equal(trade?.status, 404);
  assert.equal(sent[1].search, '?limit=100&status=OPEN&page=1');
});

testNeeding(missing, 'names outside the fixed lists are refused before any request', { timeout: 30_000 }, async () => {
  sent.length = 0;
  await assert.rejects(api.listGenericCollection('../auth/me'), /That list is not known here\./);
  await assert.rejects(api.tradeCalls.listCreditClaims({}, { trade: '../auth' }), /That list is not known here\./);
  await assert.rejects(api.documentCalls.getEstimate('..'), /That record id is not valid\./);
  assert.equal(sent.length, 0);
});

// HTTP-level checks of the stand-in cloud as the end-to-end tests start it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startDevcloud } from './devcloud.mjs';

test('devcloud starts with the demo shops and answers in the envelope', async () => {
  const cloud = await startDevcloud();
  try {
    assert.ok(cloud.users.some((u) => u.role === 'owner'));
    assert.ok(cloud.users.some((u) => u.role === 'staff'));
    const owner = cloud.users.find((u) => u.role === 'owner');
    const { accessToken } = await cloud.login(owner.email);
    const shops = await cloud.request('GET', '/businesses/me', undefined, accessToken);
    assert.equal(shops.status, 200);
    assert.equal(shops.body.success, true);
    assert.ok(shops.body.data.length >= 2);
    const missing = await cloud.request('GET', '/nothing/here', undefined, accessToken);
    assert.equal(missing.status, 404);
    assert.equal(missing.body.details.code, 'NOT_FOUND');
  } finally {
    await cloud.stop();
  }
});

test('a browser page on a loopback origin may call it; the offline switch cuts it off', async () => {
  const cloud = await startDevcloud();
  try {
    const pre = await fetch(`${cloud.apiBase}/invoices`, {
      method: 'OPTIONS',
      headers: { Origin: 'http://127.0.0.1:4173', 'Access-Control-Request-Method': 'POST',
        'Access-Control-Request-Headers': 'authorization,content-type,idempotency-key' },
    });
    assert.equal(pre.status, 204);
    assert.equal(pre.headers.get('access-control-allow-origin'), 'http://127.0.0.1:4173');
    await cloud.control('offline', { on: true });
    await assert.rejects(fetch(`${cloud.apiBase}/health`));
    await cloud.control('offline', { on: false });
    assert.equal((await fetch(`${cloud.apiBase}/health`)).status, 200);
  } finally {
    await cloud.stop();
  }
});

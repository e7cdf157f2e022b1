// A shop owner's session for desk end-to-end tests: a checked API caller with the owner's token,
// and a page signed in on the frame at 1440 x 900.
import assert from 'node:assert/strict';

export async function ownerSession(cloud, browser, url, shop) {
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === shop);
  const { accessToken } = await cloud.login(owner.email);
  const call = async (method, path, body) => {
    const r = await cloud.request(method, path, body, accessToken);
    assert.ok(r.status === 200 || r.status === 201, `${method} ${path}: ${r.status} ${JSON.stringify(r.body)}`);
    return r.body.data;
  };
  const signIn = async () => {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.goto(url);
    await page.getByLabel('Email or mobile number').fill(owner.email);
    await page.getByLabel('Password', { exact: true }).fill(cloud.password);
    await page.getByRole('button', { name: 'Sign In' }).click();
    return page;
  };
  return { call, signIn };
}

// The restaurant's browser tests share the owner of biz_annapoorna and the way to the tables screen.

export const PIN = '5173';
export const EMAIL = 'prakash@annapoorna-kitchen.example';

/**
 * Signs the owner in on a fresh page and unlocks the counter as Prakash; waits for the tables
 * (`waitMs` at most, the page's text in the error when they do not come).
 */
export async function openTables(page, webUrl, password, waitMs = 45000) {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(webUrl);
  const signIn = page.getByLabel('Email or mobile number');
  const locked = page.getByText('Who is at the counter?');
  await signIn.or(locked).first().waitFor({ timeout: 30000 });
  if (await signIn.isVisible()) {
    await signIn.fill(EMAIL);
    await page.getByLabel('Password', { exact: true }).fill(password);
    await page.getByRole('button', { name: 'Sign In' }).click();
    await locked.waitFor({ timeout: 30000 });
  }
  await page.getByRole('button', { name: /Prakash/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  const tables = page.getByText('Click a table to take its order');
  // Under a loaded machine the counter can open on the sale screen before the trade's start is
  // known; the tables are then one click away, as a clerk would take them.
  const saleScreen = page.getByRole('button', { name: 'Tables', exact: true });
  await tables.or(saleScreen).first().waitFor({ timeout: waitMs }).catch(() => undefined);
  if (!(await tables.isVisible()) && (await saleScreen.isVisible())) await saleScreen.click();
  await tables.waitFor({ timeout: waitMs }).catch(async (e) => {
    const shown = await page.locator('body').innerText().catch(() => '');
    throw new Error(`${e.message}\nthe page showed: ${shown.slice(0, 600)}`);
  });
}

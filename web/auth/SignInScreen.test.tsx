import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../cloud/fakeCloud.testkit';
import { resetSessionForTests } from '../cloud/session';
import { resetTransportForTests } from '../cloud/transport';
import { SignInScreen } from './SignInScreen';
import { setSigninNotice } from './errorText';

const access = tokenWith({ businessId: 'shop-1', sub: 'u1', role: 'owner', ctry: 'IN' });
const tokens = { accessToken: access, refreshToken: 'r1', expiresIn: 900 };

beforeEach(() => { resetTransportForTests(); resetSessionForTests(); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

function open(onSignedIn = vi.fn()) {
  render(<SignInScreen onSignedIn={onSignedIn} theme="light" onSetTheme={() => {}} />);
  return onSignedIn;
}
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const press = (name: string) => fireEvent.click(screen.getByRole('button', { name }));

describe('SignInScreen', () => {
  it('signs in with a password', async () => {
    const f = fakeFetch(() => envelope(tokens));
    const done = open();
    type('Email or mobile number', ' 98250 12345 ');
    type('Password', 'secret12');
    press('Sign In');
    await waitFor(() => expect(done).toHaveBeenCalledWith(false));
    expect(f.seen[0].body).toEqual({ identifier: '98250 12345', password: 'secret12' });
  });

  it('a mobile number in the code tab sends nothing and explains', () => {
    const f = fakeFetch(() => envelope(null));
    open();
    fireEvent.click(screen.getByRole('tab', { name: 'Use OTP' }));
    type('Email address', '98250 12345');
    press('Send code');
    expect(screen.getByRole('alert').textContent).toBe('Codes by SMS are not switched on yet. Enter your email address and we will send it there.');
    expect(f.seen).toHaveLength(0);
  });

  it('an e-mailed code: the code field keeps digits only and the button waits for six', async () => {
    const f = fakeFetch((req) => (req.path === '/auth/otp/send' ? envelope(null) : envelope({ tokens })));
    const done = open();
    fireEvent.click(screen.getByRole('tab', { name: 'Use OTP' }));
    type('Email address', 'asha@shop.in');
    press('Send code');
    await screen.findByText('Sent to asha@shop.in');
    type('6-digit code', '482 91');
    expect((screen.getByLabelText('6-digit code') as HTMLInputElement).value).toBe('48291');
    expect((screen.getByRole('button', { name: 'Verify & Sign In' }) as HTMLButtonElement).disabled).toBe(true);
    type('6-digit code', '482 913');
    press('Verify & Sign In');
    await waitFor(() => expect(done).toHaveBeenCalledWith(false));
    expect(f.seen[1].body).toMatchObject({ email: 'asha@shop.in', code: '482913', purpose: 'login' });
  });

  it('no network shows the offline line', async () => {
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    open();
    type('Email or mobile number', 'a@b.in');
    type('Password', 'x');
    press('Sign In');
    expect((await screen.findByRole('alert')).textContent).toBe("Can't reach Quorvel — check your internet and try again");
  });

  it("shows the server's refusal as it is", async () => {
    fakeFetch(() => failure(401, 'Wrong password'));
    open();
    type('Email or mobile number', 'a@b.in');
    type('Password', 'x');
    press('Sign In');
    expect((await screen.findByRole('alert')).textContent).toBe('Wrong password');
  });

  it('a two-step reply opens the dialog; its code is sent without blanks', async () => {
    const f = fakeFetch((req) => (req.path === '/auth/login/password' ? envelope({ twoStepToken: 't' }) : envelope(tokens)));
    const done = open();
    type('Email or mobile number', 'a@b.in');
    type('Password', 'x');
    press('Sign In');
    await screen.findByRole('dialog', { name: 'Two-step login' });
    type('Code', '123 45');
    expect((screen.getByRole('button', { name: 'Continue' }) as HTMLButtonElement).disabled).toBe(true);
    type('Code', '123 456');
    press('Continue');
    await waitFor(() => expect(done).toHaveBeenCalledWith(false));
    expect(f.seen[1].body).toEqual({ twoStepToken: 't', code: '123456' });
  });

  it('a sign-in notice shows once', () => {
    setSigninNotice('Signed out: another shop');
    open();
    expect(screen.getByText('Signed out: another shop')).toBeTruthy();
    cleanup();
    open();
    expect(screen.queryByText('Signed out: another shop')).toBeNull();
  });
});

describe('PasswordReset', () => {
  async function toStepTwo() {
    fakeFetch(() => envelope(null));
    open();
    type('Email or mobile number', 'asha@shop.in');
    press('Forgot password?');
    // The dialog loads on first use when it was not loaded already.
    fireEvent.click(await screen.findByRole('button', { name: 'Send reset code' }));
    await screen.findByLabelText('New password');
  }
  const setOff = () => (screen.getByRole('button', { name: 'Set new password' }) as HTMLButtonElement).disabled;

  it('keeps "Set new password" off for a 5-digit code and names the rule for a weak password', async () => {
    await toStepTwo();
    type('6-digit code', '12345');
    type('New password', 'abcdefg1');
    expect(setOff()).toBe(true);
    type('6-digit code', '123456');
    expect(setOff()).toBe(false);
    expect(screen.queryByText('At least 8 characters, with a letter and a number.')).toBeNull();
    type('New password', 'abcdefgh');
    expect(screen.getByText('At least 8 characters, with a letter and a number.')).toBeTruthy();
    expect(setOff()).toBe(true);
  });

  it('after a reset the screen is back on password with the notice', async () => {
    await toStepTwo();
    type('6-digit code', '123456');
    type('New password', 'newpass99');
    press('Set new password');
    await screen.findByText('Password changed. Sign in with the new one.');
    expect((screen.getByLabelText('Email or mobile number') as HTMLInputElement).value).toBe('asha@shop.in');
  });
});

// A throwaway update signing key for the update test's own shell build, and signatures made with it
// in the form the shell's updater checks (an Ed25519 key id, signature and signed trusted comment).
// `node e2e/update-signing.mjs keygen DIR` makes the key in DIR once (the build folder, never committed)
// and prints the public-key setting the build bakes in.
import { createPrivateKey, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const SECRET = 'update-secret.pem';
const PUBLIC = 'update-pubkey.b64';
const KEY_ID = 'update-key-id';

export function keygen(dir) {
  if (!existsSync(join(dir, PUBLIC))) {
    mkdirSync(dir, { recursive: true });
    const { privateKey, publicKey } = generateKeyPairSync('ed25519');
    const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
    const id = randomBytes(8);
    const keyLine = Buffer.concat([Buffer.from('Ed'), id, raw]).toString('base64');
    const file = `untrusted comment: throwaway update test key ${id.toString('hex')}\n${keyLine}\n`;
    writeFileSync(join(dir, SECRET), privateKey.export({ format: 'pem', type: 'pkcs8' }), { mode: 0o600 });
    writeFileSync(join(dir, KEY_ID), id.toString('hex'));
    writeFileSync(join(dir, PUBLIC), Buffer.from(file).toString('base64'));
  }
  return readFileSync(join(dir, PUBLIC), 'utf8');
}

/** The signature setting of a release manifest for bytes, signed with the key kept in dir. */
export function signUpdate(dir, bytes, name = 'palvento') {
  const key = createPrivateKey(readFileSync(join(dir, SECRET)));
  const id = Buffer.from(readFileSync(join(dir, KEY_ID), 'utf8'), 'hex');
  const sig = sign(null, bytes, key);
  const trusted = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${name}`;
  const global = sign(null, Buffer.concat([sig, Buffer.from(trusted)]), key);
  const file = `untrusted comment: signature from the throwaway update test key\n${Buffer.concat([Buffer.from('Ed'), id, sig]).toString('base64')}\n` +
    `trusted comment: ${trusted}\n${global.toString('base64')}\n`;
  return Buffer.from(file).toString('base64');
}

if (process.argv[2] === 'keygen' && process.argv[3]) process.stdout.write(keygen(process.argv[3]));

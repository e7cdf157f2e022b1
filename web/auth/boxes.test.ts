import { describe, expect, it } from 'vitest';
import { hasBox } from './boxes';

describe('hasBox', () => {
  it.each([
    [null, 'contacts.edit', true],
    [{}, 'contacts.edit', true],
    [{ myBoxes: 'contacts.edit' }, 'contacts.edit', true],
    [{ myBoxes: [] }, 'catalog.write', false],
    [{ myBoxes: ['contacts.read'] }, 'contacts.edit', false],
    [{ myBoxes: ['contacts.write'] }, 'contacts.edit', false],
    [{ myBoxes: ['Contacts.Edit'] }, 'contacts.edit', false],
    [{ myBoxes: ['contacts.edit'] }, 'contacts.edit', true],
  ])('%o / %s → %s', (b, box, want) => expect(hasBox(b, box)).toBe(want));
});

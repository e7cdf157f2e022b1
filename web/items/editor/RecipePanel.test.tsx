// A dish's recipe: which items can go into it, the first problem of its rows, and removing every
// row of a saved recipe saves an empty list.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const cloud = vi.hoisted(() => ({
  get: vi.fn(async (): Promise<unknown> => ({ lines: [{ ingredientProductId: 'pr_paneer', quantity: '0.150' }] })),
  put: vi.fn(async (_id: string, body: unknown): Promise<unknown> => body),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: { getRestaurantRecipe: cloud.get, saveRestaurantRecipe: cloud.put } }));
vi.mock('../../cloud/localdb', () => ({
  all: async () => [
    { id: 'l1', serverId: 'pr_paneer', name: 'Paneer', unit: 'KGS' },
    { id: 'l2', serverId: 'pr_dish', name: 'Paneer tikka', unit: 'PLATE' },
    { id: 'l3', serverId: 'pr_milk', name: 'Milk', unit: 'LTR', tracksBatches: true },
    { id: 'l4', serverId: null, name: 'Butter (not synced)', unit: 'KGS' },
    { id: 'l5', serverId: 'pr_oil', name: 'Oil', unit: 'LTR', deletedAt: '2026-01-01' },
    { id: 'l6', serverId: 'pr_besan', name: 'Besan', unit: 'KGS' },
  ],
}));

import { ingredientChoices, recipeProblem, RecipePanel, type RecipeRow } from './RecipePanel';

afterEach(() => { cleanup(); cloud.get.mockClear(); cloud.put.mockClear(); });

const row = (ingredientProductId: string, quantity: string): RecipeRow => ({ key: ingredientProductId + quantity, ingredientProductId, quantity });

describe('recipe rules', () => {
  it('offers synced, live items other than the dish that are not kept by batch or serial, by name', async () => {
    const { all } = await import('../../cloud/localdb');
    expect(ingredientChoices(await all('products'), 'pr_dish').map((c) => c.id)).toEqual(['pr_besan', 'pr_paneer']);
  });

  it.each([
    [[row('', '1')], 'Pick an ingredient on every row.'],
    [[row('a', '0')], 'Type how much of each ingredient one dish uses (up to 3 decimals).'],
    [[row('a', '0.1234')], 'Type how much of each ingredient one dish uses (up to 3 decimals).'],
    [[row('a', '1234567')], 'Type how much of each ingredient one dish uses (up to 3 decimals).'],
    [[row('a', '0.150'), row('a', '2')], 'An ingredient is on two rows.'],
    [[row('a', '0.150'), row('b', '123456.5')], null],
  ])('%j → %s', (rows, problem) => expect(recipeProblem(rows)).toBe(problem));
});

describe('the recipe panel', () => {
  it('says it needs the internet offline and reads nothing', () => {
    render(<RecipePanel dishId="pr_dish" online={false} />);
    expect(screen.getByText('Needs the internet.')).toBeTruthy();
    expect(cloud.get).not.toHaveBeenCalled();
  });

  it('removes a saved recipe by saving an empty list', async () => {
    render(<RecipePanel dishId="pr_dish" online />);
    await screen.findByDisplayValue('0.150');
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    await act(async () => { fireEvent.click(screen.getByRole('button', { name: 'Remove the recipe' })); });
    expect(cloud.put).toHaveBeenCalledWith('pr_dish', { lines: [] });
    expect(await screen.findByText('Recipe saved. Bills issued from now take these ingredients out of stock.')).toBeTruthy();
  }, 20_000);
});

// A dish's recipe: which items can go into it, the first problem of its rows, and removing every
// row of a saved recipe saves an empty list.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const cloud = vi.hoisted(() => ({
  get: vi.fn(async (): Promise<unknown> => ({ lines: [{ ingredientProductId: 'pr_paneer', quantity: '0.150' }] })),
  put: vi.fn(async (_id: string, body: unknown): Promise<unknown> => body),
  combo: vi.fn(async (): Promise<unknown> => ({ parts: [] })),
  saveCombo: vi.fn(async (_id: string, body: unknown): Promise<unknown> => body),
  cost: vi.fn(async (): Promise<unknown> => ({ items: [] })),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: {
  getRestaurantRecipe: cloud.get, saveRestaurantRecipe: cloud.put,
  getRestaurantCombo: cloud.combo, saveRestaurantCombo: cloud.saveCombo, getRestaurantReportsFoodCost: cloud.cost,
} }));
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
import { comboChoices, comboSavable, foodCostBps, foodCostText, type ComboRow } from './ComboEditor';

afterEach(() => { cleanup(); for (const f of Object.values(cloud)) f.mockClear(); });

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

describe('combos and food cost', () => {
  const part = (dishProductId: string, quantity: string): ComboRow => ({ key: dishProductId + quantity, dishProductId, quantity });

  it('food cost: Rs 63.25 against Rs 200 is 31.6%, with the unpriced ingredients named', () => {
    expect(foodCostBps(6325, 20000)).toBe(3163);
    expect(foodCostBps(6325, 0)).toBeNull();
    expect(foodCostText({ costPaise: 6325, pricePaise: 20000, complete: true, missing: [] })).toBe('Ingredients cost ₹63.25 · food cost 31.6% of the menu price');
    // The menu price typed on the item wins over the cloud's.
    expect(foodCostText({ costPaise: 6325, pricePaise: 20000, complete: false, missing: ['Ghee', 'Saffron'] }, 25300))
      .toBe('Ingredients cost ₹63.25 · food cost 25.0% of the menu price · no purchase price for Ghee, Saffron');
    expect(foodCostText({ costPaise: null, pricePaise: 20000, complete: false, missing: ['Ghee'] })).toBeNull();
  });

  it.each([
    [[part('a', '2'), part('b', '0.5')], true],
    [[part('', '1')], false],
    [[part('a', '0')], false],
    [[part('a', '12345678')], false],
    [[part('a', '1'), part('a', '2')], false],
    [[], true],
  ])('combo rows %j savable: %s', (rows, ok) => {
    expect(comboSavable(rows)).toBe(ok);
  });

  it('a combo offers synced dishes for sale other than itself, and opening it saves its parts then reads the recipe again', async () => {
    const { all } = await import('../../cloud/localdb');
    expect(comboChoices(await all('products'), 'pr_dish').map((c) => c.id)).toEqual(['pr_besan', 'pr_milk', 'pr_paneer']);
    render(<RecipePanel dishId="pr_dish" online />);
    fireEvent.click(await screen.findByRole('button', { name: 'This is a combo or thali' }));
    const save = screen.getByRole('button', { name: 'Save combo' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Dish'), { target: { value: 'pr_paneer' } });
    expect(save.disabled).toBe(false);
    const reads = cloud.get.mock.calls.length;
    await act(async () => { fireEvent.click(save); });
    expect(cloud.saveCombo).toHaveBeenCalledWith('pr_dish', { parts: [{ dishProductId: 'pr_paneer', quantity: '1' }] });
    expect(screen.getByText('Combo saved. Its recipe now holds the ingredients of those dishes.')).toBeTruthy();
    expect(cloud.get.mock.calls.length).toBe(reads + 1);
  }, 20_000);
});

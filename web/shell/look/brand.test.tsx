import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { BrandName, LogoTile, ParentBrand } from './brand';

describe('brand marks', () => {
  it('LogoTile holds the light and the dark tile at its size, hidden from assistive technology', () => {
    const { container } = render(<LogoTile size={46} />);
    const tile = container.querySelector('.qo-logo')!;
    expect(tile.getAttribute('aria-hidden')).toBe('true');
    const imgs = [...tile.querySelectorAll('img')].map((i) => [i.className, i.getAttribute('src'), i.getAttribute('width'), i.getAttribute('alt')]);
    expect(imgs).toEqual([
      ['qo-light', '/brand/palvento-tile-light.svg', '46', ''],
      ['qo-dark', '/brand/palvento-tile-dark.svg', '46', ''],
    ]);
    expect(render(<LogoTile product="quorvel" />).container.querySelector('img')!.getAttribute('src'))
      .toBe('/brand/quorvel-tile-light.svg');
  });

  it('BrandName is the edition name in its three pieces', () => {
    const { container } = render(<BrandName />);
    const name = container.querySelector('.brand-name')!;
    expect(name.textContent).toBe('Palvento');
    expect(name.querySelector('.w-bill')!.textContent).toBe('vento');
    expect(name.querySelector('.w-os')!.textContent).toBe('');
  });

  it('ParentBrand names the maker on its lockup', () => {
    const { getByRole, container } = render(<ParentBrand />);
    expect(getByRole('img', { name: 'Morvanta' }).className).toBe('parent-brand-lockup');
    expect([...container.querySelectorAll('.parent-brand-label')].map((l) => l.textContent))
      .toEqual(['Palvento — by Quorvel', 'A product of']);
  });
});

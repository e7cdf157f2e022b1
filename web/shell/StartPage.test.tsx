import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { StartPage } from './StartPage';

describe('StartPage', () => {
  it('shows the product name', () => {
    render(<StartPage />);
    expect(screen.getByRole('heading').textContent).toBe('Palvento');
  });
});

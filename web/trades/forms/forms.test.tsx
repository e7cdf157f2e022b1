import { afterEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { tradeField } from '../fieldSchema';
import type { TradeFieldDef } from '../fieldTypes';
import type { TradeFieldValues } from '../fieldValues';
import { addListEntries, filledFieldCount, setTradeFieldValue } from './fieldValue';
import { LineTradeFields, TradeFieldGrid, TradeFieldsChip } from './TradeFieldGrid';
import { fieldGroups } from './groups';
import { PrescriptionChip } from './PrescriptionChip';

afterEach(cleanup);

const f = (level: string, ...keys: string[]) => keys.map((k) => tradeField(level, k)!) as TradeFieldDef[];
const VEHICLE = f('header', 'vehicleRegNo', 'vehicleMake', 'fuelType', 'chassisNo', 'kmReading');

/** A form that keeps its values and shows what the kit handed back last. */
function Harness({ kind, fields, start = null, bad, locked }: {
  kind: 'grid' | 'chip' | 'line'; fields: TradeFieldDef[]; start?: TradeFieldValues | null; bad?: string[]; locked?: string[];
}) {
  const [value, setValue] = useState<TradeFieldValues | null>(start);
  const onChange = (next: TradeFieldValues | null) => setValue(next);
  return (
    <>
      {kind === 'grid' && <TradeFieldGrid fields={fields} value={value} onChange={onChange} showMore={false} bad={bad} />}
      {kind === 'chip' && <TradeFieldsChip title="Vehicle" fields={fields} value={value} onChange={onChange} />}
      {kind === 'line' && <LineTradeFields fields={fields} value={value} onChange={onChange} locked={locked} />}
      <output data-testid="value">{JSON.stringify(value)}</output>
      <button type="button">outside</button>
    </>
  );
}
const shown = () => JSON.parse(screen.getByTestId('value').textContent ?? 'null');

describe('values written by the inputs', () => {
  it('an emptied value removes its key; the last key gone leaves none', () => {
    expect(setTradeFieldValue(null, 'a', 'x')).toEqual({ a: 'x' });
    expect(setTradeFieldValue({ a: 'x', b: 1 }, 'a', '')).toEqual({ b: 1 });
    expect(setTradeFieldValue({ a: ['x'] }, 'a', [])).toBeNull();
    expect(setTradeFieldValue({ a: 1 }, 'a', undefined)).toBeNull();
    expect(filledFieldCount(VEHICLE, { vehicleRegNo: 'GJ01', kmReading: 0, vehicleMake: '', other: 'x' })).toBe(2);
  });

  it('notes: split at commas and semicolons, cut to 30, no repeats ignoring case, at most max', () => {
    expect(addListEntries([], 'no onion, extra spicy; less salt')).toEqual(['no onion', 'extra spicy', 'less salt']);
    expect(addListEntries(['no onion'], 'No onion')).toEqual(['no onion']);
    expect(addListEntries([], ` ${'x'.repeat(40)} ,,\n`)).toEqual(['x'.repeat(30)]);
    expect(addListEntries(['a', 'b'], 'c, d, e', 3)).toEqual(['a', 'b', 'c']);
  });
});

describe('the grid', () => {
  it('types by kind: upper text, whole numbers, a select with none, and folded further details', async () => {
    const user = userEvent.setup();
    render(<Harness kind="grid" fields={VEHICLE} />);
    expect(screen.queryByLabelText('Km reading')).toBeNull();
    await user.type(screen.getByLabelText('Vehicle no.'), 'gj01ab1234');
    await user.selectOptions(screen.getByLabelText('Fuel'), 'diesel');
    await user.click(screen.getByRole('button', { name: 'More details' }));
    fireEvent.change(screen.getByLabelText('Km reading'), { target: { value: '45210.7' } });
    expect(shown()).toEqual({ vehicleRegNo: 'GJ01AB1234', fuelType: 'diesel', kmReading: 45210 });
    await user.selectOptions(screen.getByLabelText('Fuel'), '— none —');
    fireEvent.change(screen.getByLabelText('Km reading'), { target: { value: '' } });
    expect(shown()).toEqual({ vehicleRegNo: 'GJ01AB1234' });
  });

  it('a text that misses its pattern shows the hint; a field the refusal named is marked', async () => {
    const user = userEvent.setup();
    const fields = f('header', 'buyerPan');
    render(<Harness kind="grid" fields={fields} bad={['buyerPan']} />);
    await user.type(screen.getByLabelText('Buyer PAN'), 'abc');
    expect(screen.getByText('e.g. ABCDE1234F')).toBeTruthy();
    expect(screen.getByLabelText('Buyer PAN').closest('.tf-field')?.classList.contains('tf-bad')).toBe(true);
    await user.type(screen.getByLabelText('Buyer PAN'), 'de1234f');
    expect(screen.queryByText('e.g. ABCDE1234F')).toBeNull();
  });

  it('hidden fields are left out; read-only ones show as text', () => {
    render(<Harness kind="grid" fields={f('header', 'oldItemPaise', 'oldValuePaise', 'oldWt')} start={{ oldItemPaise: 5 }} />);
    expect(screen.queryByText('Old item value')).toBeNull();
    expect(screen.getByText('Old gold value').nextSibling?.textContent).toBe('—');
    expect(screen.getByLabelText('Old weight (g)')).toBeTruthy();
  });

  it('a list adds typed notes on a comma, Enter or leaving the box', async () => {
    const user = userEvent.setup();
    render(<Harness kind="grid" fields={f('item', 'notePresets')} />);
    const box = screen.getByLabelText('Quick notes for the kitchen');
    await user.type(box, 'no onion,');
    await user.type(box, 'extra spicy{Enter}');
    await user.type(box, 'No onion');
    await user.click(screen.getByRole('button', { name: 'outside' }));
    expect(shown()).toEqual({ notePresets: ['no onion', 'extra spicy'] });
    await user.click(screen.getByRole('button', { name: 'Remove no onion' }));
    expect(shown()).toEqual({ notePresets: ['extra spicy'] });
  });
});

describe('the chip', () => {
  it('shows its count, opens its card, closes on Escape, Done or a click outside; clearing the last value leaves none', async () => {
    const user = userEvent.setup();
    render(<Harness kind="chip" fields={VEHICLE} start={{ vehicleRegNo: 'GJ01AB1234' }} />);
    const chip = screen.getByRole('button', { name: /Vehicle · 1/ });
    await user.click(chip);
    expect(screen.getByRole('dialog', { name: 'Vehicle' })).toBeTruthy();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    await user.click(chip);
    await user.click(screen.getByRole('button', { name: 'outside' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await user.click(chip);
    await user.clear(screen.getByLabelText('Vehicle no.'));
    await user.click(screen.getByRole('button', { name: 'Done' }));
    expect(shown()).toBeNull();
    const bare = screen.getByRole('button', { name: /^Vehicle/ });
    expect(bare.textContent).not.toContain('·');
    expect(bare.classList.contains('off')).toBe(true);
  });

  it('draws nothing when no field is visible', () => {
    const { container } = render(<TradeFieldsChip title="X" fields={f('line', 'coverSqft')} value={null} onChange={() => undefined} />);
    expect(container.innerHTML).toBe('');
  });
});

describe('the line row', () => {
  it('typed fields only, compact; locked keys disabled with the note', () => {
    render(<Harness kind="line" fields={f('line', 'areaSqft', 'coverSqft', 'netWt', 'metalPaise')} locked={['netWt']} />);
    expect(screen.getByLabelText('Area (sq ft)')).toBeTruthy();
    expect(screen.queryByLabelText('Sq ft in one box')).toBeNull();
    expect(screen.queryByText('Metal value')).toBeNull();
    expect((screen.getByLabelText('Net weight (g)') as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByText('Only the owner, an admin or an accountant can change this on a bill.')).toBeTruthy();
  });
});

describe('header groups', () => {
  it('vehicle with the service keys, the mechanic, named groups, and the rest one by one', () => {
    const groups = fieldGroups(f('header', 'vehicleRegNo', 'jobCardNo', 'mechanicContactId', 'agentName', 'baleCount', 'projectName', 'kmReading'));
    expect(groups.map((g) => [g.id, g.title, g.fields.map((x) => x.key)])).toEqual([
      ['vehicle', 'Vehicle', ['vehicleRegNo', 'jobCardNo', 'kmReading']],
      ['mechanic', 'Mechanic', ['mechanicContactId']],
      ['agent', 'Agent & bales', ['agentName', 'baleCount']],
      ['projectName', 'Project / site', ['projectName']],
    ]);
    expect(fieldGroups(f('header', 'masonContactId'))[0].title).toBe('Mason / contractor');
  });
});

describe('the prescription chip', () => {
  it('two eyes by four columns, the check line for a value out of form, and the other fields below', async () => {
    const user = userEvent.setup();
    const fields = f('header', 'rxRightSph', 'rxRightCyl', 'rxRightAxis', 'rxRightAdd', 'rxLeftSph', 'rxLeftCyl', 'rxLeftAxis', 'rxLeftAdd', 'rxPd', 'rxBy', 'rxDate');
    function Rx() {
      const [value, setValue] = useState<TradeFieldValues | null>(null);
      return <><PrescriptionChip fields={fields} value={value} onChange={setValue} /><output data-testid="value">{JSON.stringify(value)}</output></>;
    }
    render(<Rx />);
    await user.click(screen.getByRole('button', { name: /^Prescription/ }));
    await user.type(screen.getByLabelText('Right eye SPH'), '-1.255');
    expect(screen.getByText('Check Right eye SPH: e.g. -1.25')).toBeTruthy();
    await user.type(screen.getByLabelText('Right eye AXIS'), '90');
    await user.type(screen.getByLabelText('Prescribed by'), 'Dr Shah');
    expect(shown()).toEqual({ rxRightSph: '-1.255', rxRightAxis: 90, rxBy: 'Dr Shah' });
    await user.clear(screen.getByLabelText('Right eye SPH'));
    expect(screen.queryByText(/^Check /)).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Done' }));
    expect(screen.getByRole('button', { name: /^Prescription · 2/ })).toBeTruthy();
  });
});

describe('camera scanning on code-like fields', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: undefined });
  });

  it('offers the camera beside the chassis number only, and only where a camera can read codes', () => {
    const { unmount } = render(<Harness kind="line" fields={VEHICLE} />);
    expect(screen.queryAllByTitle('Scan with the camera')).toHaveLength(0);
    unmount();
    vi.stubGlobal('BarcodeDetector', class { static getSupportedFormats = async () => ['code_128']; async detect() { return []; } });
    Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: { getUserMedia: vi.fn() } });
    render(<Harness kind="line" fields={VEHICLE} />);
    const scans = screen.getAllByTitle('Scan with the camera');
    expect(scans).toHaveLength(1);
    expect(scans[0].parentElement?.querySelector('input')?.id).toMatch(/chassisNo/);
  });
});

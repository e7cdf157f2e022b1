// A vehicle shop's bill: the shop's vehicle list suggests makes, models, variants and colours, and
// the make, model and year in the header name the vehicle whose parts the item search marks.
import { useMemo } from 'react';
import { useVehicleList } from '../editor/vehicleList';
import { billVehicle, vehicleSuggestions, type BillVehicle } from '../../trades/vehicles';

type Suggestions = Readonly<Record<string, readonly string[]>>;
const text = (v: unknown) => (typeof v === 'string' ? v : '');

export function useVehicleHooks(on: boolean, header: Readonly<Record<string, unknown>> | null | undefined): {
  vehicle: BillVehicle | null; header?: Suggestions; line?: Suggestions;
} {
  const { entries } = useVehicleList(on);
  const make = text(header?.vehicleMake), model = text(header?.vehicleModel), year = header?.vehicleYear;
  return useMemo(() => {
    if (!on) return { vehicle: null };
    const s = vehicleSuggestions(make, entries, model);
    return {
      vehicle: billVehicle({ vehicleMake: make, vehicleModel: model, vehicleYear: year }, entries),
      header: { vehicleMake: s.makes, vehicleModel: s.models, vehicleVariant: s.variants },
      line: { vColour: s.colours },
    };
  }, [on, entries, make, model, year]);
}

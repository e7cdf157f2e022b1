// A plain frame for the garage end-to-end test: a rail that opens the garage desk, and a sample
// of the vehicle intake block with the service packages card, as a workshop's job form holds them.
import { useState, type ReactNode } from 'react';
import type { Go } from '../web/shell/frame/route';
import { deskFrame } from './deskFrame.testkit';
import { VehicleBlock } from '../web/trades/garage/VehicleBlock';
import { ServicePackagesCard } from '../web/trades/garage/ServicePackages';
import { emptyVehicle, vehicleBody, type PackageLine } from '../web/trades/garage/intake';

const DeskOnly = deskFrame([['Garage', 'garage']]);
const blank = (): PackageLine => ({ description: '', quantity: '' });

function IntakeSample() {
  const [vehicle, setVehicle] = useState(emptyVehicle);
  const [lines, setLines] = useState<PackageLine[]>([{ description: 'Brake pads', quantity: '1' }, blank()]);
  const checked = vehicleBody(vehicle);
  return (
    <div className="gr-desk">
      <VehicleBlock value={vehicle} onChange={setVehicle} />
      <ServicePackagesCard lines={lines} onLines={setLines} warranty={vehicle.warranty} onWarranty={(warranty) => setVehicle({ ...vehicle, warranty })}
        fromPackage={(l) => ({ ...l })} blankLine={blank} />
      <ol data-sample-lines="">{lines.map((l, i) => <li key={i}>{String(l.description ?? '')}</li>)}</ol>
      <pre data-sample-body="">{JSON.stringify(checked.problem ? { problem: checked.problem } : checked.body)}</pre>
    </div>
  );
}

export default function GarageFrame(p: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  const [sample, setSample] = useState(false);
  if (!sample) return <><DeskOnly {...p} /><button type="button" className="btn" onClick={() => setSample(true)}>Intake sample</button></>;
  return <div className="counter"><button type="button" className="btn" onClick={() => setSample(false)}>Close sample</button><IntakeSample /></div>;
}

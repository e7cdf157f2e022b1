// The service bills a transporter gets from other transporters and garages, written as the
// description of a purchase line. The expenses desk keeps the same three kinds with their trigger
// words; this editor needs only their names.
import { markText } from '../../i18n/translate';

export const SERVICE_PURCHASE_KINDS: ReadonlyArray<{ key: 'hire' | 'repair' | 'toll'; label: string }> = [
  { key: 'hire', label: markText('Hire charges (market vehicle)') },
  { key: 'repair', label: markText('Vehicle repair') },
  { key: 'toll', label: markText('Toll and road charges') },
];

export const isTransportTrade = (trade: string | null | undefined): boolean => trade === 'transport';

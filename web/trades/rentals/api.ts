// The rentals desk's cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import type { Rental, RentalRow, Service, StockRow } from './rentalRules';

export type ListTab = 'open' | 'BOOKED' | 'OUT' | 'RETURNED' | 'CANCELLED' | 'all';
export interface RentalPage { items: RentalRow[]; openCounts?: { BOOKED?: number; OUT?: number } | null }

export async function listRentals(tab: ListTab, search: string): Promise<RentalPage> {
  const q: Record<string, string | number> = { page: 1, limit: 50 };
  if (tab !== 'all') q.status = tab;
  if (search.trim()) q.search = search.trim();
  const reply = await calls.listRentals<RentalPage>(q);
  return { items: itemsOf<RentalRow>(reply), openCounts: reply?.openCounts ?? null };
}
export const getRental = (id: string) => calls.getRental<Rental>(id);
export const rentalServices = async (): Promise<Service[]> => itemsOf<Service>(await calls.listRoomServices());
export async function availability(from: string, to: string, excludeId: string | null): Promise<StockRow[]> {
  const q: Record<string, string> = { from, to };
  if (excludeId) q.excludeId = excludeId;
  return itemsOf<StockRow>(await calls.getRentalsAvailability(q));
}
export const createRental = (body: Record<string, unknown>, key: string) => calls.createRental<{ id?: string; queued?: boolean }>(body, { key });
export const updateRental = (id: string, body: Record<string, unknown>) => calls.updateRental<{ id?: string }>(id, body);
export const setStatus = (id: string, body: Record<string, unknown>) => calls.setRentalStatus(id, body);
export const makeBill = async (id: string, key: string): Promise<string> =>
  (await calls.convertRentalToInvoice<{ invoiceId: string }>(id, {}, { key })).invoiceId;
export const returnQuote = async (id: string, lines: unknown[]): Promise<number> =>
  (await calls.returnRentalQuote<{ totalPaise?: number }>(id, { lines }))?.totalPaise ?? 0;
export const recordReturn = (id: string, body: Record<string, unknown>) => calls.returnRental(id, body);
export const takeDeposit = (id: string, amountPaise: number, source: string, key: string) => calls.addRentalDeposit(id, { amountPaise, source }, { key });
export const takeAdvance = (id: string, amountPaise: number, source: string, key: string) => calls.addRentalAdvance(id, { amountPaise, source }, { key });
export const giveDepositBack = (id: string, amountPaise: number) => calls.returnRentalDeposit(id, { amountPaise });
export const applyDeposit = (id: string, key: string) => calls.applyRentalDeposit(id, {}, { key });
export const slip = (id: string, kind: 'dispatch' | 'return') => calls.downloadRentalSlip(id, kind);
export interface Photo { id: string; dataUrl: string; note?: string | null }
export const listPhotos = async (id: string): Promise<Photo[]> => itemsOf<Photo>(await calls.listRentalPhotos(id, { page: 1 }));
export const addPhoto = (id: string, imageDataUrl: string) => calls.addRentalPhoto(id, { imageDataUrl });

// The garage's cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import type { IntakePhoto, PackageLine, ServicePackage } from './intake';
import type { DueWindow, ServiceDueMark, ServiceDueReply, VehicleHistory } from './garageRules';

const itemsOf = <T>(r: unknown): T[] => ((r as { items?: T[] } | null)?.items ?? []);

export const listPackages = async (): Promise<ServicePackage[]> => itemsOf<ServicePackage>(await calls.listJobOrdersPackages());
export const addPackage = (body: { name: string; lines: PackageLine[] }) => calls.createJobOrdersPackage(body);
export const removePackage = (id: string) => calls.deleteJobOrdersPackage(id);

export const listIntakePhotos = async (jobId: string): Promise<IntakePhoto[]> => itemsOf<IntakePhoto>(await calls.listJobOrderPhotos(jobId));
export const addIntakePhoto = (jobId: string, imageDataUrl: string) => calls.addJobOrderPhoto(jobId, { imageDataUrl });

export async function serviceDue(days: DueWindow): Promise<ServiceDueReply> {
  const r = await calls.getAutoServiceDue<Partial<ServiceDueReply>>({ days });
  return { items: r?.items ?? [], today: r?.today ?? '', hiddenInJob: r?.hiddenInJob ?? 0 };
}
export const markServiceDue = (body: ServiceDueMark) => calls.saveAutoServiceDueMark(body);
export async function vehicleHistory(regNo: string): Promise<VehicleHistory> {
  const r = await calls.getAutoVehicleHistory<Partial<VehicleHistory>>({ regNo });
  return { regNo: r?.regNo ?? regNo, make: r?.make ?? null, model: r?.model ?? null, bills: r?.bills ?? [], jobs: r?.jobs ?? [] };
}

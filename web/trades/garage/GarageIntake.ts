// What a workshop's job form and job page take from the garage: the vehicle intake pieces, their
// checks, the save body and the draft filled from a saved job.
export { VehicleBlock, VehicleFields, VehicleInsuranceFields, DamageMarksEditor, WarrantyFields } from './VehicleBlock';
export { ServicePackagesCard, ServicePackagesList, type ServicePackagesCardProps } from './ServicePackages';
export { IntakePhotosCard } from './IntakePhotosCard';
export {
  parseKm, insuranceProblem, warrantyProblem, warrantyText, vehicleBody, vehicleDraftFromJob, emptyVehicle, emptyWarranty, damageMarkText,
  damageMarksBody, packageLines, withPackageLines, withPackageNextService, packageSummary, holdsItem,
  FUEL_LEVELS, CLAIM_TYPES, PICKUP_DROPS, DAMAGE_AREAS, DAMAGE_KINDS, MAX_DAMAGE_MARKS, MAX_INTAKE_PHOTOS,
  type FuelLevel, type ClaimType, type PickupDrop, type DamageMark, type DamageArea, type DamageKind, type IntakePhoto, type VehicleDraft,
  type VehicleBody, type WarrantyDraft, type WarrantyBody, type InsuranceBody, type ServicePackage, type PackageLine, type Checked,
} from './intake';

// The open shop's record of filed annual returns, which bounds how late a return may still cut tax.
let annualReturnFiledNow: Record<string, unknown> = {};

export function setAnnualReturnFiled(value: unknown): void {
  annualReturnFiledNow = value && typeof value === 'object' ? (value as Record<string, unknown>) : {};
}

export function annualReturnFiled(): Record<string, unknown> {
  return annualReturnFiledNow;
}

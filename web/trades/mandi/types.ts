// The mandi records as the cloud returns them (only the fields the desk reads).
export interface MandiLot {
  id: string; lotNo: number; arrivalDate: string; contactId: string; farmerName?: string | null; farmerVillage?: string | null; farmerPhone?: string | null;
  productId: string; produce?: string | null; unit?: string | null; bags: number; bagsLeft?: number | null; grossQty?: string | null;
  tarePerBagGm?: number | null; bardanaQty?: string | null; netQty: string; soldQty?: string | null; leftQty?: string | null;
  returnedQty?: string | null; returnReason?: string | null; moisturePct?: string | null; sampleCut?: string | null; grade?: string | null;
  vehicleId?: string | null; vehicleNo?: string | null; driverName?: string | null; driverPhone?: string | null; notes?: string | null;
  status: string; sales?: number | null; saleValuePaise?: number | null; pattiId?: string | null; pattiNumber?: string | null;
  carriedFromLotId?: string | null; canEdit?: boolean; canSell?: boolean; canReturn?: boolean; canCancel?: boolean;
  salesList?: MandiSale[]; photoCount?: number;
}
export interface MandiSale {
  id: string; lotId?: string; lotNo?: number | null; produce?: string | null; arrivalDate?: string | null; farmerName?: string | null;
  contactId?: string; buyerName?: string | null; saleDate: string; quantity: string; unit?: string | null; bags?: number | null;
  ratePaise: number; rateUnit?: string | null; rateTypedPaise?: number | null; amountPaise: number; status?: string;
  invoice?: { id: string; invoiceNumber?: string | null } | null; canEditRate?: boolean; canCancel?: boolean;
}
export interface MandiVehicle { id: string; vehicleNo: string; driverName?: string | null; driverPhone?: string | null; isActive: boolean }

export interface PattiLot { id: string; lotNo: number; produce?: string | null; arrivalDate: string; bags: number; netQty: string; unit?: string | null; vehicleNo?: string | null;
  status?: string; soldQty?: string | null; leftQty?: string | null; saleValuePaise?: number | null;
  sales?: { id: string; buyerName?: string | null; saleDate: string; quantity: string; unit?: string | null; ratePaise: number; amountPaise: number }[] }

export interface PattiMoney {
  grossPaise: number; commissionPaise?: number; hamaliPaise?: number; marketFeePaise?: number; otherDeductionsPaise?: number;
  advanceRecoveredPaise?: number; netPaise: number; paidPaise?: number; duePaise?: number;
}
export interface DeductionLine { head: string; paise: number; bps?: number | null }

export interface MandiPatti extends PattiMoney {
  id: string; number: string; pattiDate: string; contactId: string; farmerName?: string | null; farmerVillage?: string | null; farmerPhone?: string | null;
  status: string; cancelReason?: string | null; commissionBps?: number | null; commissionLines?: { label: string; paise: number }[] | null;
  hamaliPerBagPaise?: number | null; bags?: number | null; hamaliPerQtlPaise?: number | null; hamaliKg?: string | null; marketFeeBps?: number | null;
  deductionLines?: DeductionLine[] | null; previousBalancePaise?: number | null; lots?: PattiLot[];
  payments?: { id: string; paidOn: string; source: string; voided?: boolean; amountPaise: number }[]; canPay?: boolean; canCancel?: boolean;
}
export interface PattiPreview {
  lots: PattiLot[]; problems: string[]; figures: PattiMoney; commissionBps?: number | null; marketFeeBps?: number | null;
  hamaliPerBagPaise?: number | null; hamaliPerQtlPaise?: number | null; hamaliQtl?: string | null; bags?: number | null;
  deductionLines?: DeductionLine[] | null; previousBalancePaise?: number | null; commissionParts?: { label: string; paise: number }[] | null;
  suggestedAdvancePaise?: number | null; creditPass?: { totalPaise: number; items: { creditNoteNumber: string; amountPaise: number }[] } | null;
}
export interface MandiFarmer {
  id?: string; name: string; village?: string | null; phone?: string | null; lotsToSettle: PattiLot[]; advanceLeftPaise: number; balancePaise?: number | null;
  payout?: { upiId?: string | null; bankName?: string | null; ifsc?: string | null; accountName?: string | null; accountLast4?: string | null } | null;
  duePaise?: number; earlier?: { remainingPaise: number; canPay: boolean } | null;
  khata?: { entries: { date: string; kind: string; ref?: string | null; amountPaise: number; balancePaise: number }[]; balancePaise: number } | null;
  advanceGivenPaise?: number; advanceRecoveredPaise?: number; creditToRecover?: { paise: number } | null;
  pattis?: { id: string; number: string; pattiDate: string; netPaise: number; status: string; paidPaise?: number; duePaise?: number }[];
  advances?: { id: string; givenOn: string; reference: string; notes?: string | null; amountPaise: number }[];
}
export interface MandiPayouts {
  rows: { method: string; farmerName?: string | null; number: string }[];
  totals: { bankPaise: number; upiOnlyPaise: number; missingPaise: number; bankPattis: number };
  upiPayout?: { reason?: string | null } | null;
}

// A price list and its item prices as the cloud sends them.
export interface PriceListRow {
  id: string;
  name: string;
  description?: string | null;
  isActive?: boolean;
  itemCount?: number;
  festival?: boolean;
  validFrom?: string | null;
  validTo?: string | null;
  defaultOffBps?: number | null;
  brandOffs?: { brand: string; offBps: number }[];
}

export interface PriceListItemRow {
  id: string;
  productId?: string | null;
  serviceItemId?: string | null;
  product?: { name?: string | null } | null;
  serviceItem?: { name?: string | null } | null;
  pricePaise: number;
  minQuantity?: number;
}

export interface SlabQuote {
  quantity: number;
  slab: { minQuantity: number } | null;
  unitPricePaise: number | null;
  amountPaise: number | null;
}

// The replies of the TDS and TCS tab, as the desk reads them.
export type TaxAtSourceView = 'receivable' | 'payable' | 'tcs' | 'tcsPaid' | 'tcsReturn' | 'certs';

export interface TaxParty { contactId?: string; partyName: string; count: number; tdsPaise: number; grossPaise: number }
export interface TaxSection { section: string; tdsPaise: number; grossPaise: number; parties: TaxParty[] }
export interface TaxDeclaration { id: string; partyName: string; pan?: string | null; date: string; amountPaise: number }
export interface TaxAtSourceReply {
  available: boolean;
  note?: string | null;
  totalGrossPaise: number;
  totalTdsPaise: number;
  sections: TaxSection[];
  declarations?: TaxDeclaration[];
}

export interface TcsReturnRow {
  id: string; date: string; partyName: string; pan: string | null; section: string; reference: string | null;
  grossPaise: number; tcsPaise: number; depositDueOn: string;
}
export interface TcsReturnReply {
  period: string;
  rows: TcsReturnRow[];
  totals: { grossPaise: number; tcsPaise: number; withoutPan: number };
  filingDueOn: string | null;
  sections: Array<{ section: string; tcsPaise: number; grossPaise: number }>;
  months: Array<{ month: string; depositDueOn: string; tcsPaise: number }>;
}

export interface CertificateLine {
  key: string; quarter: number; label: string; name: string; certificateNo?: string | null;
  bookedPaise: number; certPaise: number | null; as26Paise: number | null; status: string;
}
export interface TdsCertificate { id: string; quarter: number; contactId?: string | null; deductorName: string; certificateNo?: string | null }
export interface TdsCertificatesReply { lines: CertificateLine[]; certificates: TdsCertificate[] }

export interface CertificateBody {
  contactId: string; deductorName: string; fyStart: number; quarter: number;
  deductorTan?: string; section?: string; certificateNo?: string; certPaise?: number; as26Paise?: number;
}

// The desk's tabs as a table: id, label, who sees it and its lazily loaded screen (the calendar,
// which opens first, comes with the desk). The tabs of the supplier bills (IMS), reverse charge and
// filing come from their own folders.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import { markText } from '../../i18n/translate';
import { CalendarPanel } from './CalendarPanel';
import type { TabProps, TabRow } from './rules';

export interface ComplianceTab extends TabRow { Screen: LazyExoticComponent<ComponentType<TabProps>> }

export const COMPLIANCE_TABS: readonly ComplianceTab[] = [
  { id: 'calendar', label: markText('Due dates'), shownFor: 'all', Screen: lazy(async () => ({ default: CalendarPanel })) },
  { id: 'late', label: markText('Late fee'), shownFor: 'all', Screen: lazy(() => import('./LateFeePanel').then((m) => ({ default: m.LateFeePanel }))) },
  { id: 'annual', label: markText('GSTR-9'), compositionLabel: markText('CMP-08 & GSTR-4'), shownFor: 'all',
    Screen: lazy(() => import('./AnnualPanel').then((m) => ({ default: m.AnnualPanel }))) },
  { id: 'stock', label: markText('Stock credit'), shownFor: 'all', Screen: lazy(() => import('../stockcredit/StockCreditTab').then((m) => ({ default: m.StockCreditTab }))) },
  { id: 'tcs', label: markText('TCS'), shownFor: 'tcsTrade', Screen: lazy(() => import('./TcsPanel').then((m) => ({ default: m.TcsPanel }))) },
];

// The desk's tabs as a table: id, label, who sees it and its lazily loaded screen (the calendar,
// which opens first, comes with the desk). The supplier bills (IMS), reverse charge and filing tabs
// live in folders of their own.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import { markText } from '../../i18n/translate';
import { CalendarPanel } from './CalendarPanel';
import type { TabProps, TabRow } from './rules';

export interface ComplianceTab extends TabRow { Screen: LazyExoticComponent<ComponentType<TabProps>> }

export const COMPLIANCE_TABS: readonly ComplianceTab[] = [
  { id: 'calendar', label: markText('Due dates'), shownFor: 'all', Screen: lazy(async () => ({ default: CalendarPanel })) },
  { id: 'late', label: markText('Late fee'), shownFor: 'all', Screen: lazy(() => import('./LateFeePanel').then((m) => ({ default: m.LateFeePanel }))) },
  { id: 'ims', label: markText('Supplier bills (IMS)'), shownFor: 'notComposition', Screen: lazy(() => import('../ims/ImsTab').then((m) => ({ default: m.ImsTab }))) },
  { id: 'annual', label: markText('GSTR-9'), compositionLabel: markText('CMP-08 & GSTR-4'), shownFor: 'all',
    Screen: lazy(() => import('./AnnualPanel').then((m) => ({ default: m.AnnualPanel }))) },
  { id: 'rcm', label: markText('Reverse charge'), shownFor: 'all', Screen: lazy(() => import('../rcm/ReverseChargeTab').then((m) => ({ default: m.ReverseChargeTab }))) },
  { id: 'stock', label: markText('Stock credit'), shownFor: 'all', Screen: lazy(() => import('../stockcredit/StockCreditTab').then((m) => ({ default: m.StockCreditTab }))) },
  { id: 'file', label: markText('File GSTR-1'), shownFor: 'notComposition', Screen: lazy(() => import('../filing/PortalFilingTab').then((m) => ({ default: m.PortalFilingTab }))) },
  { id: 'tcs', label: markText('TCS'), shownFor: 'tcsTrade', Screen: lazy(() => import('./TcsPanel').then((m) => ({ default: m.TcsPanel }))) },
];

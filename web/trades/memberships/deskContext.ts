// What every screen of the membership desk is handed by its frame.
import type { Route } from '../../shell/frame/route';
import type { membershipVocabulary } from '../vocabulary';
import type { MemberSection } from './rules';

export type Words = ReturnType<typeof membershipVocabulary>;
export interface DeskCtx {
  go: (r: Route) => void; onSignedOut?: () => void; words: Words; sections: MemberSection[]; shopName: string;
}

// One bundle holding the catalogue's calls and the session they send under, for the catalogue's
// end-to-end test (run on plain node against the stand-in cloud).
export { documentCalls, tradeCalls } from '../web/cloud/endpoints/catalogue';
export { listGenericCollection } from '../web/cloud/endpoints/generic';
export { sessionFromTokens, setSession } from '../web/cloud/session';

// Set by the counter on every render: true while its counter role may not approve stock counts
// freely. The stock screens read it.
let approvalWithheld = false;

export function setCountApprovalWithheld(flag: boolean): void {
  approvalWithheld = flag;
}

export function countApprovalWithheld(): boolean {
  return approvalWithheld;
}

// One sync run of the local store, as the root's sign-out checks use it.
export async function runSync(): Promise<unknown> {
  return undefined;
}

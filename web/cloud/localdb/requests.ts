// IndexedDB requests as promises, and many requests issued a slice at a time.


// A pull hands over thousands of rows at once. Requests go out in slices, the next slice from the
// answer of the last one, so the page stays responsive while the transaction stays busy. (Keeping
// two slices queued gains nothing: the page's own work per request is as large as the database's.)
export const SLICE = 200;

export function done<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

/** Issues count requests slice by slice; out[i], when given, gets the answer of the i-th. */
export async function inSlices<T>(count: number, issue: (i: number) => IDBRequest<T>, out?: T[]): Promise<void> {
  for (let start = 0; start < count; start += SLICE) {
    const end = Math.min(start + SLICE, count);
    let last: IDBRequest<T> | undefined;
    // A request refused on the spot throws here; the caller aborts the transaction.
    for (let i = start; i < end; i += 1) {
      const r = issue(i);
      if (out) r.onsuccess = () => { out[i] = r.result; };
      last = r;
    }
    // Requests of a transaction are answered in order, so a slice is through when its last request
    // is; a failure before it aborts the transaction, which fails the last one too. One promise per
    // slice instead of one per request.
    const value = await done(last!);
    if (out) out[end - 1] = value;
  }
}

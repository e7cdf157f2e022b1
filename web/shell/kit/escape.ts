// One stack of Escape holders for every open dialog: Escape closes only the most recent one.
import { useEffect, useRef } from 'react';

type Holder = { handler: () => void };
const stack: Holder[] = [];
let listening = false;

function onKey(e: KeyboardEvent) {
  if (e.key !== 'Escape' || e.defaultPrevented) return;
  const top = stack[stack.length - 1];
  if (!top) return;
  e.preventDefault();
  top.handler();
}

function push(h: Holder) {
  stack.push(h);
  if (!listening && typeof window !== 'undefined') {
    window.addEventListener('keydown', onKey);
    listening = true;
  }
}

function remove(h: Holder) {
  const i = stack.lastIndexOf(h);
  if (i >= 0) stack.splice(i, 1);
  if (stack.length === 0 && listening) {
    window.removeEventListener('keydown', onKey);
    listening = false;
  }
}

export function useEscape(handler: () => void, active = true): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!active) return;
    const holder: Holder = { handler: () => latest.current() };
    push(holder);
    return () => remove(holder);
  }, [active]);
}

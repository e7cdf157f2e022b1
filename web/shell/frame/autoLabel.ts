// Gives every form control without an accessible name one taken from the text around it, and
// keeps it current as the page changes. Names it set carry a marker so they follow the text.
const MARK = 'data-a11y-auto';
const CONTROLS = 'input, select, textarea, button[role="switch"]';

function clean(text: string | null | undefined): string {
  return (text ?? '').replace(/\s+/g, ' ').trim().slice(0, 80);
}

function isToggle(el: Element): boolean {
  if (el.getAttribute('role') === 'switch') return true;
  const t = (el as HTMLInputElement).type;
  return el.tagName === 'INPUT' && (t === 'checkbox' || t === 'radio');
}

function hasName(el: HTMLElement): boolean {
  if (clean(el.getAttribute('aria-label'))) return true;
  if (el.hasAttribute('aria-labelledby')) return true;
  if (clean(el.getAttribute('title'))) return true;
  const labels = (el as HTMLInputElement).labels;
  if (labels && Array.from(labels).some((l) => clean(l.textContent))) return true;
  if (el.tagName === 'BUTTON' && el.getAttribute('role') !== 'switch' && clean(el.textContent)) return true;
  return false;
}

export function nameFromSurroundings(el: HTMLElement): string {
  const prev = el.previousElementSibling;
  if (prev && prev.tagName === 'LABEL' && clean(prev.textContent)) return clean(prev.textContent);
  const parent = el.parentElement;
  if (parent) {
    for (const child of Array.from(parent.children)) {
      if (child !== el && child.tagName === 'LABEL' && clean(child.textContent)) return clean(child.textContent);
    }
  }
  if (!isToggle(el)) {
    const ph = clean(el.getAttribute('placeholder'));
    if (ph) return ph;
    return '';
  }
  let up: HTMLElement | null = el.parentElement;
  for (let i = 0; up && i < 4; i += 1, up = up.parentElement) {
    const t = clean(up.textContent);
    if (t) return t;
  }
  return '';
}

function labelOne(el: HTMLElement): void {
  try {
    if (el.tagName === 'INPUT' && ['hidden', 'file'].includes((el as HTMLInputElement).type)) return;
    if (el.hasAttribute(MARK)) {
      el.removeAttribute('aria-label');
      el.removeAttribute(MARK);
    }
    if (hasName(el)) return;
    const name = nameFromSurroundings(el);
    if (name) {
      el.setAttribute('aria-label', name);
      el.setAttribute(MARK, '');
    }
  } catch {
    // One odd control must not stop the pass.
  }
}

export function labelPass(root: ParentNode): void {
  for (const el of Array.from(root.querySelectorAll<HTMLElement>(CONTROLS))) labelOne(el);
}

// A control's name comes from its own parent's labels or, for a toggle, from text up to four
// levels above it: a change can reach controls this far below the changed node's ancestors.
const REACH = 5;

/** The controls a change under `node` can rename: those near it, and those its labels name. */
function controlsNear(node: Node, into: Set<HTMLElement>): void {
  let el: Element | null = node.nodeType === 1 ? (node as Element) : node.parentElement;
  if (!el || !el.isConnected) return;
  for (let i = 0; i < REACH && el.parentElement && el.parentElement !== document.body; i += 1) el = el.parentElement;
  if (el.matches(CONTROLS)) into.add(el as HTMLElement);
  for (const c of Array.from(el.querySelectorAll<HTMLElement>(CONTROLS))) into.add(c);
  for (const l of Array.from(el.querySelectorAll<HTMLLabelElement>('label[for]'))) {
    const c = l.control;
    if (c) into.add(c as HTMLElement);
  }
}

let installed = false;

export function autoLabelFields(): void {
  if (installed || typeof document === 'undefined' || typeof MutationObserver === 'undefined' || !document.body) return;
  installed = true;
  // Changed nodes are gathered and their neighbourhoods named when the page is idle, so a pass
  // never lands inside the frame of a scan or a keystroke.
  const changed = new Set<Node>();
  let whole = true;
  let queued = false;
  const later = typeof requestIdleCallback === 'function'
    ? (f: () => void) => { requestIdleCallback(f, { timeout: 1000 }); }
    : (f: () => void) => { setTimeout(f, 50); };
  const run = () => {
    queued = false;
    try {
      if (whole) { whole = false; changed.clear(); labelPass(document.body); return; }
      const controls = new Set<HTMLElement>();
      for (const n of changed) controlsNear(n, controls);
      changed.clear();
      for (const c of controls) labelOne(c);
    } catch { /* ignored */ }
  };
  const ask = () => {
    if (queued) return;
    queued = true;
    later(run);
  };
  // Our own attribute writes are neither child-list nor text changes, so a pass does not wake it.
  new MutationObserver((records) => {
    // A record's target holds what was added or removed (or is the changed text).
    for (const r of records) changed.add(r.target);
    if (changed.size > 200) whole = true;
    ask();
  }).observe(document.body, { childList: true, subtree: true, characterData: true });
  ask();
}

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

export function labelPass(root: ParentNode): void {
  for (const el of Array.from(root.querySelectorAll<HTMLElement>(CONTROLS))) {
    try {
      if (el.tagName === 'INPUT' && ['hidden', 'file'].includes((el as HTMLInputElement).type)) continue;
      if (el.hasAttribute(MARK)) {
        el.removeAttribute('aria-label');
        el.removeAttribute(MARK);
      }
      if (hasName(el)) continue;
      const name = nameFromSurroundings(el);
      if (name) {
        el.setAttribute('aria-label', name);
        el.setAttribute(MARK, '');
      }
    } catch {
      // One odd control must not stop the pass.
    }
  }
}

let installed = false;

export function autoLabelFields(): void {
  if (installed || typeof document === 'undefined' || typeof MutationObserver === 'undefined' || !document.body) return;
  installed = true;
  let queued = false;
  let running = false;
  const frame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame : (f: () => void) => setTimeout(f, 16);
  const ask = () => {
    if (queued) return;
    queued = true;
    frame(() => {
      queued = false;
      if (running) return;
      running = true;
      try { labelPass(document.body); } catch { /* ignored */ } finally { running = false; }
    });
  };
  // Our own attribute writes are neither child-list nor text changes, so a pass does not wake it.
  new MutationObserver(ask).observe(document.body, { childList: true, subtree: true, characterData: true });
  ask();
}

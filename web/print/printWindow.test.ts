import { afterEach, describe, expect, it, vi } from 'vitest';
import { PRINT_FRAME_LIFETIME_MS, printHtml, rollPagesHtml, sheetPagesHtml } from './printWindow';

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('print window', () => {
  it('prints through a hidden sandboxed frame and removes it 60 s after the dialog', async () => {
    vi.useFakeTimers();
    const done = printHtml('<p>hi</p>');
    const frame = document.querySelector('iframe')!;
    expect(frame.getAttribute('sandbox')).toBe('allow-same-origin allow-modals');
    expect(frame.style.position).toBe('fixed');
    expect(frame.style.width).toBe('0px');
    const print = vi.fn();
    Object.defineProperty(frame.contentWindow!, 'print', { value: print, configurable: true });
    frame.dispatchEvent(new Event('load'));
    await vi.advanceTimersByTimeAsync(0);
    await done;
    expect(print).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(PRINT_FRAME_LIFETIME_MS - 1);
    expect(document.querySelector('iframe')).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(document.querySelector('iframe')).toBeNull();
  });

  it('lays page images out on sheets and rolls with a break between pages only', () => {
    const pages = [{ image: 'a.png?x=1&y="2"' }, { image: 'b.png' }];
    const a4 = sheetPagesHtml(pages, 'A4');
    expect(a4).toContain('@page{size:A4;margin:0}');
    expect(a4).toContain('width:210mm;height:296mm;object-fit:contain');
    expect(a4).toContain('src="a.png?x=1&amp;y=&quot;2&quot;"');
    expect(a4.match(/page-break-after:always/g)).toHaveLength(1);
    expect(sheetPagesHtml(pages, 'A5')).toContain('width:148mm;height:209mm');
    expect(rollPagesHtml(pages, 80)).toContain('width:72mm;height:auto;margin:0 4mm');
    expect(rollPagesHtml(pages, 58)).toContain('width:48mm;height:auto;margin:0 5mm');
  });
});

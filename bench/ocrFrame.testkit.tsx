// The bench's page: the interface's own on-device reader, put on the window for the bench to call.
import { readPicture } from '../web/assistant/scan/ocr';
import { readingText } from '../web/assistant/scan/ocrLayout';

declare global { interface Window { benchRead?: (bytes: number[], langs: string[]) => Promise<{ ms: number; text: string }> } }
window.benchRead = async (bytes, langs) => {
  const file = new File([new Uint8Array(bytes)], 'bill.jpg', { type: 'image/jpeg' });
  const t0 = performance.now();
  const r = await readPicture(file, langs);
  return { ms: performance.now() - t0, text: readingText(r) };
};

export default function Frame() { return <p>bench</p>; }

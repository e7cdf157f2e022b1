export const TESSDATA: string;
export const OCR_LANGS: string[];
export function ocrFiles(): Array<[string, Buffer]>;
export function ocrFilesPlugin(): import('vite').Plugin;

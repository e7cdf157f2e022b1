// What a barcode reader gives the scan button, whichever reader the web view can run.
export interface DetectedCode {
  rawValue: string;
}

export interface CodeDetector {
  detect(frame: HTMLVideoElement): Promise<DetectedCode[]>;
}

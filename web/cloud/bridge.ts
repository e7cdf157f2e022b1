// The one place that tells the desktop shell from a plain browser, and the channel every call to
// the shell goes through.
import { translate } from '../i18n/translate';

/** How the shell's bridge looks from the page. The shell injects it at document start. */
interface InjectedBridge {
  invoke?: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  key?: string;
}

interface WebkitHandlers {
  messageHandlers?: Record<string, { postMessage: (message: unknown) => Promise<unknown> } | undefined>;
}

/** Name of the script message handler and of the injected object the shell provides. */
export const BRIDGE_HANDLER = 'palvento';
export const BRIDGE_GLOBAL = '__palvento';

type BridgeWindow = Window & { [BRIDGE_GLOBAL]?: InjectedBridge; webkit?: WebkitHandlers };

function bridgeWindow(): BridgeWindow | null {
  return typeof window === 'undefined' ? null : (window as BridgeWindow);
}

function injected(): InjectedBridge | null {
  const w = bridgeWindow();
  const b = w?.[BRIDGE_GLOBAL];
  return b && typeof b === 'object' ? b : null;
}

function messageHandler(): { postMessage: (message: unknown) => Promise<unknown> } | null {
  const h = bridgeWindow()?.webkit?.messageHandlers?.[BRIDGE_HANDLER];
  return h && typeof h.postMessage === 'function' ? h : null;
}

export function isPackagedBuild(): boolean {
  const b = injected();
  return Boolean(b && (typeof b.invoke === 'function' || (typeof b.key === 'string' && messageHandler())));
}

/** Calls a native or framework command; fails with the command's error text. */
export async function invokeCommand<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const b = injected();
  if (b && typeof b.invoke === 'function') return (await b.invoke(name, args)) as T;
  const handler = messageHandler();
  if (b && typeof b.key === 'string' && handler) {
    return (await handler.postMessage({ key: b.key, command: name, args })) as T;
  }
  throw new Error(translate('This needs the desktop app.'));
}

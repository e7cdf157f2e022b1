// The second window facing the customer: it only listens to the counter and draws what it hears.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { currentBusinessId } from '../../cloud/session';
import { listenCustomerChannel, type CustomerScreenMessage } from '../../counter/customerFeed';
import { translate, translateWith } from '../../i18n/translate';
import { readCustomerMessage } from './customerMessage';

function Dues({ dues }: { dues: string | null }) {
  return dues ? <p className="pos-cs-dues">{translateWith('Earlier balance: {0}', dues)}</p> : null;
}

function Code({ size, path }: { size: number; path: string }) {
  return (
    <svg className="pos-cs-qr" role="img" aria-label={translate('UPI')} width={240} height={240}
      viewBox={`0 0 ${size} ${size}`} shapeRendering="crispEdges">
      <rect width={size} height={size} fill="var(--vq-card-paper)" />
      <path d={path} fill="var(--vq-card-ink)" />
    </svg>
  );
}

export function CustomerView({ msg }: { msg: CustomerScreenMessage | null }) {
  const lines = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = lines.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [msg]);
  let body;
  if (!msg || msg.kind === 'idle') {
    body = (
      <div className="pos-cs-center">
        <h1>{msg?.shop ?? ''}</h1>
        <p>{msg && msg.line !== '' ? msg.line : translate('Welcome')}</p>
      </div>
    );
  } else if (msg.kind === 'cart') {
    body = (
      <div className="pos-cs-cart">
        <h1>{msg.shop}</h1>
        <div className="pos-cs-lines" ref={lines}>
          {msg.lines.map((l, i) => (
            <div className="pos-cs-line" key={i}>
              <span>{l.name}{' × '}{l.qty}</span>
              <span className="pos-cs-amount">{l.amount ?? ''}</span>
            </div>
          ))}
        </div>
        <div className="pos-cs-total"><span>{translate('Total')}</span><span>{msg.total}</span></div>
        <Dues dues={msg.dues} />
      </div>
    );
  } else if (msg.kind === 'pay') {
    body = (
      <div className="pos-cs-center">
        <p>{translate('Please pay')}</p>
        <div className="pos-cs-big">{msg.total}</div>
        <Dues dues={msg.dues} />
        {msg.qr && <Code size={msg.qr.size} path={msg.qr.path} />}
      </div>
    );
  } else {
    body = (
      <div className="pos-cs-center">
        <p>{translate('Thank you')}</p>
        <div className="pos-cs-big">{msg.total}</div>
      </div>
    );
  }
  return <div className="pos pos-customer" role="application" aria-label={translate('Customer screen')} data-state={msg?.kind ?? 'idle'}>{body}</div>;
}

export function CustomerDisplay() {
  const [msg, setMsg] = useState<CustomerScreenMessage | null>(null);
  useEffect(() => listenCustomerChannel(currentBusinessId(), (raw) => {
    const m = readCustomerMessage(raw);
    if (m) setMsg(m);
  }), []);
  return <CustomerView msg={msg} />;
}

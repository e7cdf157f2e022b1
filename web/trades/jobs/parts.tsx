// The small pieces every job screen lays out with: a titled card and a labelled field.
import type { ReactNode } from 'react';

export function Card({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="card tk-card" aria-label={title}>
      <div style={{ fontWeight: 600, fontSize: 15, marginBottom: 8 }}>{title}</div>
      {children}
    </section>
  );
}

export function Field({ label, children }: { label: string; children: ReactNode }) {
  return <label className="tk-field"><span className="field-label">{label}</span>{children}</label>;
}

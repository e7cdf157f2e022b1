// Placeholder start page until the real boot and application root land.
export function StartPage() {
  return (
    <main className="start-page">
      <h1>Palvento</h1>
      <p id="start-status">Starting…</p>
    </main>
  );
}

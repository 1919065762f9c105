import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { loadEngine } from '../engine';

function App() {
  const [status, setStatus] = useState('Loading the engine…');
  useEffect(() => {
    loadEngine().then(
      (engine) => setStatus(`Engine ready (${engine.formatCents(0)})`),
      (error: unknown) => setStatus(`The engine could not be loaded: ${String(error)}`),
    );
  }, []);
  return (
    <main>
      <h1>Quorvane</h1>
      <p data-testid="engine-status">{status}</p>
    </main>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);

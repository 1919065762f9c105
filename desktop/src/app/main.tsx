// The page's entry: the desktop bridge and the window's rules are installed
// before anything renders, the stored colour scheme is applied, the engine is
// connected (its worker, or in process) and the application is mounted.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { connectEngine } from '../engine/worker/async_engine';
import { App } from './App';
import { installDesktopBridge } from './bridge';
import { startColorScheme } from './theme';
import type { WorkspaceDefaults } from './workspaces';
import './styles.css';

installDesktopBridge();
startColorScheme();

// Started from a function, not by awaits at the module's top: where no worker
// can start, the engine is loaded in the page by a dynamic import of a chunk
// that imports this entry, which would wait for this module's evaluation to
// end while this module waits for the engine.
async function start() {
  const connection = await connectEngine();
  const defaults: WorkspaceDefaults = {
    mpfs: (await connection.engine.analysisTables()).defaultMpfsSettings,
    exportLayouts: await connection.engine.presetExportLayouts(),
  };
  const catalog = { csvFields: await connection.engine.csvFields, pmSystems: await connection.engine.pmSystems };
  const initialDemo = new URLSearchParams(window.location.search).get('demo') === '1';

  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App initialDemo={initialDemo} connection={connection} defaults={defaults} catalog={catalog} />
    </StrictMode>,
  );
}

void start();

// The header: the product, the upload promise and network counter, the mask
// switch, the vault button (before the workbench shows) and the theme toggle.
import type { ReactNode } from 'react';
import { NetworkCounter } from './NetworkCounter';
import { siteOrigin } from './site';
import { ThemeToggle } from './theme';
import { Badge, Button, Switch } from './ui';

export interface HeaderProps {
  desktop: boolean;
  networkSince: number | null;
  mask: boolean;
  setMask(mask: boolean): void;
  /** The vault button's label while the workbench is not shown; null hides it. */
  vaultLabel: string | null;
  openVault?: () => void;
  demoBanner: ReactNode;
}

export function Header({ desktop, networkSince, mask, setMask, vaultLabel, openVault, demoBanner }: HeaderProps) {
  return (
    <header data-drag-region="deep" className="sticky top-0 z-20 border-b border-line bg-card">
      <div className="app-header-row flex flex-wrap items-center gap-3 px-4 py-2">
        <a
          href={desktop ? '/' : siteOrigin}
          aria-label={desktop ? 'Quorvane' : 'Quorvane home'}
          className="inline-flex items-center gap-2 font-semibold"
        >
          <img src="./favicon.svg" alt="" width={24} height={24} />
          Quorvane
        </a>
        <Badge tone="ok">● 0 bytes of file data uploaded</Badge>
        <NetworkCounter since={networkSince} />
        <span className="ml-auto flex items-center gap-3">
          <Switch checked={mask} onChange={setMask}>
            Mask patient PHI
          </Switch>
          {vaultLabel !== null && (
            <Button variant="secondary" size="sm" onClick={openVault} disabled={!openVault}>
              {vaultLabel}
            </Button>
          )}
          <ThemeToggle />
        </span>
      </div>
      {demoBanner}
    </header>
  );
}

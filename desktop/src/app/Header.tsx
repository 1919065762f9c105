// The header: the product, the upload promise and network counter, the mask
// switch, the vault button (before the workbench shows, and whenever the
// vault's automatic save failed) and the theme toggle; under them what went
// wrong while saving, which stays in sight however far the page scrolls.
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
  /** The vault's failed automatic save, in full; the vault button then says so and leads to the vault card. */
  vaultAlarm: string | null;
  openVaultAlarm?: () => void;
  /** Exports that were not saved. */
  notices?: ReactNode;
  demoBanner: ReactNode;
}

export function Header(props: HeaderProps) {
  const { desktop, networkSince, mask, setMask, vaultLabel, openVault, vaultAlarm, openVaultAlarm, notices, demoBanner } = props;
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
          {vaultAlarm !== null ? (
            <Button variant="danger" size="sm" onClick={openVaultAlarm} aria-describedby="vault-alarm">
              Vault not saved
            </Button>
          ) : (
            vaultLabel !== null && (
              <Button variant="secondary" size="sm" onClick={openVault} disabled={!openVault}>
                {vaultLabel}
              </Button>
            )
          )}
          <ThemeToggle />
        </span>
      </div>
      {vaultAlarm !== null && (
        <p id="vault-alarm" role="alert" className="border-t border-bad bg-bad-soft px-4 py-2 text-sm text-bad">
          {vaultAlarm}
        </p>
      )}
      {notices}
      {demoBanner}
    </header>
  );
}

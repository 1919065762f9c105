// The product's addresses, from the build settings when given (Vite's
// environment: SITE_ORIGIN, APP_ORIGIN), else the product's own.

/** A build setting's text, or undefined when the build did not set it. */
export function readBuildSetting(name: string): string | undefined {
  const value = (import.meta.env as Record<string, unknown> | undefined)?.[name];
  return typeof value === 'string' && value ? value : undefined;
}

/** The product's web site (links of the plain page). */
export const siteOrigin = readBuildSetting('SITE_ORIGIN') ?? 'https://quorvane.com';
/** The product's web application: links to "/..." inside the desktop window open there. */
export const appOrigin = readBuildSetting('APP_ORIGIN') ?? 'https://app.quorvane.com';
export const downloadPageUrl = `${siteOrigin}/download`;

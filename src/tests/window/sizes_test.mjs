// Every tab of the workbench in the real window at its smallest size (960 by
// 620, in the light and the dark scheme) and on a full-HD screen (1920 by
// 1080), over the sample data: nothing of the page reaches past the window's
// right edge, no box scrolls sideways, every column header of the recovery
// queue and the claims browser lies inside the window, and the tab list keeps
// to one line. Each tab is photographed, scrolled to the tab list, into the
// output folder (sizes-<width>x<height>-<scheme>-<tab>.png). Run by run.sh
// under Xvfb and a D-Bus session.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { activate, closeApp, openTab, poll, resize, startApp, startDriver, stopDriver, workbenchTabs as tabs } from './harness.mjs';
import { misfits } from '../../../desktop/tests/e2e/fit_check.mjs';

before(startDriver);
after(stopDriver);

test('every tab fits the window at 960 by 620 in both schemes and at 1920 by 1080', async () => {
  const session = await startApp([]);
  try {
    await session.waitForText('Drop your 835 ERAs.');
    await activate('demo');
    await session.waitForText(/3 ERA files · 3 payments/);
    for (const [width, height, scheme] of [
      [960, 620, 'light'],
      [960, 620, 'dark'],
      [1920, 1080, 'light'],
    ]) {
      await resize(session, width, height);
      await session.run(
        `document.querySelector('meta[name="color-scheme"]').setAttribute('content', arguments[0]); return null;`,
        scheme,
      );
      for (const [label, shown] of tabs) {
        assert.equal(await openTab(session, label), 'true', label);
        await session.waitForText(shown);
        // The queue, the claims and the trends draw their rows, and the fee schedules their Medicare
        // card, once the engine answers.
        if (['Recovery queue', 'Claims', 'Trends'].includes(label))
          await poll(`the rows of ${label}`, () => session.run('return document.querySelectorAll("main tbody tr").length > 2'));
        if (label === 'Fee schedules & baselines') await session.waitForText('Setting & CF (CY 2026)');
        const where = `${label} at ${width} by ${height} (${scheme})`;
        assert.deepEqual(await session.run(`return (${misfits})()`), [], where);
        // The tab list just under the page's sticky header.
        await session.run(`
          const list = document.querySelector('[role="tablist"]');
          const header = Math.max(0, ...[...document.querySelectorAll('body *')]
            .filter((el) => getComputedStyle(el).position === 'sticky' && !el.closest('table'))
            .map((el) => el.getBoundingClientRect().bottom));
          window.scrollBy(0, list.getBoundingClientRect().top - header - 8);
          return null;`);
        const tab = label.toLowerCase().replace(/[^a-z]+/g, '-').replace(/-$/, '');
        await session.screenshot(`sizes-${width}x${height}-${scheme}-${tab}`);
      }
    }
  } finally {
    await closeApp(session);
  }
});

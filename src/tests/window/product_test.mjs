// The whole product in the real window, from start to export: the sample data
// loaded from the menu, every tab of the workbench opened and photographed (the
// screenshots stay in the output folder), a journal entry copied to the
// clipboard, and a workbook, a monthly report and an appeal letter saved through
// the save dialog and checked on disk by the programs that read them
// (openpyxl, qpdf, python-docx). Run by run.sh under
// Xvfb and a D-Bus session.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { activate, answer, closeApp, fixtures, nextDialog, openTab, poll, run, startApp, startDriver, stopDriver, workbenchTabs as tabs } from './harness.mjs';

before(startDriver);
after(stopDriver);

/** Clicks the button of this name as a person does (WebDriver's element click), so the page sees a user gesture. */
async function press(session, name) {
  const found = await session.call('POST', '/element', { using: 'xpath', value: `//button[normalize-space()='${name}']` });
  await session.call('POST', `/element/${Object.values(found)[0]}/click`, {});
}

/** Answers the next save dialog with a path in the fixtures folder and waits for the file. */
async function saveTo(expectedName, fileName) {
  const dialog = await nextDialog();
  assert.equal(dialog.kind, 'save');
  assert.match(dialog.proposedName, expectedName);
  const target = join(fixtures, 'product', fileName);
  answer(dialog, { paths: [target] });
  await poll(`${fileName} on disk`, () => existsSync(target) && statSync(target).size > 0);
  // The shell writes the whole file before renaming it into place; give it a moment to finish.
  await poll(`${fileName} complete`, async () => {
    const size = statSync(target).size;
    await new Promise((done) => setTimeout(done, 200));
    return statSync(target).size === size;
  });
  return target;
}

async function python(script, path) {
  const { code, out } = await run('/usr/bin/python3', ['-c', script, path]);
  assert.equal(code, 0, out);
  return out.trim();
}

test('the sample data from the menu, every tab, and three exports saved and read back', async () => {
  await run('mkdir', ['-p', join(fixtures, 'product')]);
  const session = await startApp([]);
  try {
    await session.waitForText('Drop your 835 ERAs.');
    await activate('demo');
    await session.waitForText(/3 ERA files · 3 payments/);
    await session.waitForText('Bank statement tie-out');

    for (const [label, shown] of tabs) {
      assert.equal(await openTab(session, label), 'true', label);
      await session.waitForText(shown);
      await session.screenshot(`product-${label.toLowerCase().replace(/[^a-z]+/g, '-').replace(/-$/, '')}`);
    }

    // The journal entry reaches the system clipboard on a person's click.
    await openTab(session, 'Payments & bank');
    await session.waitForText('Copy journal entry');
    await press(session, 'Copy journal entry');
    const copied = await session.waitForText(/Copied ✓|The clipboard refused/);
    assert.ok(copied.includes('Copied ✓'), 'the clipboard took the journal entry');

    const date = new Date().toISOString().slice(0, 10);
    await session.click('Excel (6 tabs)');
    const workbook = await saveTo(new RegExp(`^quorvane_${date}\\.xlsx$`), 'workbook.xlsx');
    assert.equal(
      await python('import openpyxl,sys; print(",".join(openpyxl.load_workbook(sys.argv[1], read_only=True).sheetnames))', workbook),
      'Summary,Claims,ServiceLines,CAS_Adjustments,PLB_Adjustments,Recovery_Queue',
    );

    await session.click('Client Monthly PDF');
    const report = await saveTo(new RegExp(`^quorvane_monthly_report_${date}\\.pdf$`), 'monthly_report.pdf');
    const checked = await run('qpdf', ['--check', report]);
    assert.equal(checked.code, 0, checked.out);
    assert.match(checked.out, /No syntax or stream encoding errors found/);

    // The first item of the queue, opened, gives its appeal letter.
    await openTab(session, 'Recovery queue');
    await poll('a queue row', () => session.run(`return !!document.querySelector('button[aria-expanded="false"][aria-label^="Item "]')`));
    await session.run(`document.querySelector('button[aria-expanded="false"][aria-label^="Item "]').click(); return null;`);
    await poll('the appeal buttons', () => session.run(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Appeal .docx')`));
    await session.click('Appeal .docx');
    const letter = await saveTo(/^quorvane_appeal_.+\.docx$/, 'appeal.docx');
    const text = await python('import docx,sys; print("\\n".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))', letter);
    assert.match(text, /appeal|reconsideration/i);
    await session.screenshot('product-after-exports');
  } finally {
    await closeApp(session);
  }
});

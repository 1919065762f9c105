// The system clipboard, with the outcome of the write: a page without a
// clipboard, or one that refuses the write, answers false.

/** Writes the text to the clipboard; true only when the clipboard took it. */
export async function copyToClipboard(text: string, clipboard: Pick<Clipboard, 'writeText'> | undefined = globalThis.navigator?.clipboard): Promise<boolean> {
  if (!clipboard?.writeText) return false;
  try {
    await clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

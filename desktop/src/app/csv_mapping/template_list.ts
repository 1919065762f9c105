// Changes of the saved mapping-template list; each returns a new list.
import type { CsvTemplate } from '../../engine/facade';

/** A saved template replaces any template of the same id and goes to the end. */
export function withSavedTemplate(list: readonly CsvTemplate[], template: CsvTemplate): CsvTemplate[] {
  return [...list.filter((t) => t.id !== template.id), template];
}

export function withoutTemplate(list: readonly CsvTemplate[], id: string): CsvTemplate[] {
  return list.filter((t) => t.id !== id);
}

/** Imported templates merged by id: a held id is replaced in place, the others appended in file order. */
export function withImportedTemplates(list: readonly CsvTemplate[], imported: readonly CsvTemplate[]): CsvTemplate[] {
  const result = [...list];
  for (const template of imported) {
    const at = result.findIndex((t) => t.id === template.id);
    if (at >= 0) result[at] = template;
    else result.push(template);
  }
  return result;
}

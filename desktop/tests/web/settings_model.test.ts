// The settings view's number reading, the template list changes and the
// mapping dialog's derived texts.
import { describe, expect, it } from 'vitest';
import type { CsvField, CsvTemplate } from '../../src/engine/facade';
import { readRuleDays, readSettingNumber } from '../../src/app/settings/settings_fields';
import { withImportedTemplates, withSavedTemplate, withoutTemplate } from '../../src/app/csv_mapping/template_list';
import { columnOptions, confirmLabel, unmappedRequired } from '../../src/app/csv_mapping/mapping_rows';

const tpl = (id: string, name = id): CsvTemplate => ({ id, name, pmSystem: 'Generic', headersByField: {}, createdAt: '' });

describe('settings fields', () => {
  it.each([
    ['45', 45],
    ['400', 400],
    ['0', 30],
    ['', 30],
    ['e', 30],
    ['-3', -3],
    // Only whole days within what the analysis takes: anything else would stop it.
    ['12.5', 12],
    ['0.5', 30],
    ['1e9', 1_000_000],
  ])('reads %j as %d days for the unpaid-claims field', (text, days) => {
    expect(readSettingNumber(text, 30)).toBe(days);
  });

  it('reads an emptied rule field as 0', () => {
    expect(readRuleDays('')).toBe(0);
    expect(readRuleDays('120')).toBe(120);
    expect(readRuleDays('90.9')).toBe(90);
  });
});

describe('template list', () => {
  it('saves at the end, replacing the same id', () => {
    const list = [tpl('a'), tpl('b'), tpl('c')];
    expect(withSavedTemplate(list, tpl('a', 'A2')).map((t) => t.name)).toEqual(['b', 'c', 'A2']);
    expect(withSavedTemplate(list, tpl('d')).map((t) => t.id)).toEqual(['a', 'b', 'c', 'd']);
    expect(withoutTemplate(list, 'b').map((t) => t.id)).toEqual(['a', 'c']);
  });

  it('merges imports by id: held ids replaced in place, new ones appended in file order', () => {
    const merged = withImportedTemplates([tpl('a'), tpl('b')], [tpl('c'), tpl('a', 'A2'), tpl('d')]);
    expect(merged.map((t) => t.name)).toEqual(['A2', 'b', 'c', 'd']);
  });
});

describe('mapping dialog texts', () => {
  const fields: CsvField[] = [
    { key: 'pcn', label: 'Claim # / Patient Control #', required: false },
    { key: 'dos', label: 'Date of service', required: true },
    { key: 'cpt', label: 'CPT / HCPCS', required: true },
    { key: 'charge', label: 'Billed / charge amount', required: true },
  ];

  it('names empty header cells by their position from 1', () => {
    expect(columnOptions(['Claim ID', 'DOS', '', ' '])).toEqual(['Claim ID', 'DOS', 'Column 3', 'Column 4']);
  });

  it('lists the unmapped required fields on the confirm button', () => {
    expect(confirmLabel(unmappedRequired(fields, { pcn: 0, cpt: 2 }))).toBe(
      'Map Date of service, Billed / charge amount',
    );
    expect(confirmLabel(unmappedRequired(fields, { dos: 0, cpt: 1, charge: 2 }))).toBe('Use these columns');
  });
});

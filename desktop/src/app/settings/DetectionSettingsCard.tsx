// The card "Detection & appearance settings": the appearance selector, the
// three number settings and the per-payer deadline rules of the active
// workspace. Every keystroke replaces the workspace's settings at once.
import { useCallback, useState, type InputHTMLAttributes, type ReactNode } from 'react';
import type { CustomPayerRule } from '../../engine/facade';
import { Button, Card } from '../ui';
import {
  detectionFields,
  readRuleDays,
  readSettingNumber,
  type DetectionSettings,
  type NumberSettingField,
} from './settings_fields';

export type { CustomPayerRule };

export interface EditableSettings extends DetectionSettings {
  rules: CustomPayerRule[];
}

const newRule = (): CustomPayerRule => ({ pattern: '', appealDays: 180, timelyFilingDays: 90 });

/**
 * A number input that keeps its text as typed: the value takes what the text
 * reads as, while the field still shows what the user typed. A change of the
 * value from elsewhere (a restore, a change of workspace, a removed row) shows
 * the new value.
 */
function KeptNumberInput({
  value,
  read,
  onValue,
  ...input
}: {
  value: number;
  read: (text: string) => number;
  onValue: (n: number) => void;
} & Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'type'>) {
  const [text, setText] = useState(String(value));
  const [seen, setSeen] = useState(value);
  if (value !== seen) {
    // Adjusted while rendering, so the field never shows the old value for a frame.
    setSeen(value);
    if (read(text) !== value) setText(String(value));
  }
  return (
    <input
      type="number"
      {...input}
      value={text}
      onChange={(event) => {
        const typed = event.currentTarget.value;
        setText(typed);
        setSeen(read(typed));
        onValue(read(typed));
      }}
    />
  );
}

const numberInput = 'h-9 rounded-lg border border-line bg-card px-2';

function SettingNumberField({ field, value, onValue }: { field: NumberSettingField; value: number; onValue: (n: number) => void }) {
  const read = useCallback((text: string) => readSettingNumber(text, field.fallback), [field.fallback]);
  return (
    <label className="grid gap-1 text-sm">
      <span>{field.label}</span>
      <KeptNumberInput className={`${numberInput} w-32`} min={field.min} max={field.max} value={value} read={read} onValue={onValue} />
    </label>
  );
}

export function DetectionSettingsCard<S extends EditableSettings>({
  settings,
  setSettings,
  appearance,
}: {
  settings: S;
  setSettings: (settings: S) => void;
  /** The colour-scheme selector, shown first. */
  appearance?: ReactNode;
}) {
  const setRule = (index: number, change: Partial<CustomPayerRule>) =>
    setSettings({ ...settings, rules: settings.rules.map((r, i) => (i === index ? { ...r, ...change } : r)) });
  return (
    <Card className="space-y-4 p-4">
      <h2 className="text-base font-semibold">Detection &amp; appearance settings</h2>
      {appearance}
      <div className="flex flex-wrap gap-4">
        {detectionFields.map((field) => (
          <SettingNumberField
            key={field.key}
            field={field}
            value={settings[field.key]}
            onValue={(n) => setSettings({ ...settings, [field.key]: n })}
          />
        ))}
      </div>
      <div className="space-y-2">
        <h3 className="text-sm font-medium">Per-payer deadline rules</h3>
        <p className="text-xs text-muted">
          Defaults: Medicare 120 days + 5 mail days (timely filing 365 from DOS), Medicaid 90 / 180, other payers 180 /
          90. Match is a case-insensitive part of the payer name.
        </p>
        {settings.rules.map((rule, index) => (
          <div key={index} className="flex flex-wrap items-center gap-2" data-testid="payer-rule">
            <input
              type="text"
              aria-label="Payer name contains"
              placeholder="Payer name contains…"
              className="h-9 w-56 rounded-lg border border-line bg-card px-2 text-sm"
              value={rule.pattern}
              onChange={(event) => setRule(index, { pattern: event.currentTarget.value })}
            />
            <label className="inline-flex items-center gap-1 text-sm">
              Appeal
              <KeptNumberInput
                className={`${numberInput} w-20`}
                value={rule.appealDays}
                read={readRuleDays}
                onValue={(n) => setRule(index, { appealDays: n })}
              />
            </label>
            <label className="inline-flex items-center gap-1 text-sm">
              Filing
              <KeptNumberInput
                className={`${numberInput} w-20`}
                value={rule.timelyFilingDays}
                read={readRuleDays}
                onValue={(n) => setRule(index, { timelyFilingDays: n })}
              />
            </label>
            <Button
              size="sm"
              variant="ghost"
              aria-label="Remove rule"
              onClick={() => setSettings({ ...settings, rules: settings.rules.filter((_, i) => i !== index) })}
            >
              ✕
            </Button>
          </div>
        ))}
        <Button
          size="sm"
          variant="secondary"
          onClick={() => setSettings({ ...settings, rules: [...settings.rules, newRule()] })}
        >
          + Add payer rule
        </Button>
      </div>
    </Card>
  );
}

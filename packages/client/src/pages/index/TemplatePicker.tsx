import { useState } from 'react';
import { localize, useT } from '../../core/i18n';
import { Icon } from '../../core/ui/Icon';
import { cn } from '../../core/ui/utils';
import type { Template } from '../../workspace/types';

/** "Name - description", or the name alone when the template has no description. */
export function templateOptionLabel(template: Template): string {
  const name = localize(template.name);
  const desc = localize(template.desc);
  return desc ? `${name} - ${desc}` : name;
}

export interface TemplatePickerProps {
  templates: Template[];
  chosenId: string;
  onChoose: (id: string) => void;
}

export function TemplatePicker({ templates, chosenId, onChoose }: TemplatePickerProps) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const chosen = templates.find((tpl) => tpl.id === chosenId);
  return (
    <div className="tpl-picker">
      <div className="tpl-field" role="button" data-testid="template-picker" onClick={() => setOpen((o) => !o)}>
        <span className={cn('tpl-value', !chosen && 'tpl-placeholder')}>
          {chosen ? templateOptionLabel(chosen) : t('home.templatePlaceholder')}
        </span>
        <Icon name="chevronDown" size={18} />
      </div>
      {open && (
        <>
          <div className="menu-backdrop" onClick={() => setOpen(false)} />
          <div className="tpl-list" role="listbox">
            {templates.length === 0 && <div className="tpl-option tpl-placeholder">{t('common.empty')}</div>}
            {templates.map((tpl) => (
              <div
                key={tpl.id}
                role="option"
                aria-selected={tpl.id === chosenId}
                data-template-id={tpl.id}
                className={cn('tpl-option', tpl.id === chosenId && 'tpl-option-chosen')}
                onClick={() => {
                  onChoose(tpl.id);
                  setOpen(false);
                }}
              >
                <span className="tpl-option-label">{templateOptionLabel(tpl)}</span>
                {tpl.id === chosenId && <Icon name="save" size={14} color="var(--accent-warm)" />}
              </div>
            ))}
          </div>
        </>
      )}
    </div>
  );
}

import { localize, useT } from '../../core/i18n';
import { Icon } from '../../core/ui/Icon';
import { useListboxKeys } from '../../core/ui/useListboxKeys';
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
  const chosenIndex = templates.findIndex((tpl) => tpl.id === chosenId);
  const chosen = templates[chosenIndex];
  const list = useListboxKeys({
    count: templates.length,
    chosenIndex,
    onChoose: (index) => onChoose(templates[index].id),
  });
  return (
    <div className="tpl-picker">
      <div className="tpl-field" data-testid="template-picker" aria-label={t('home.templatePlaceholder')} {...list.boxProps}>
        <span className={cn('tpl-value', !chosen && 'tpl-placeholder')}>
          {chosen ? templateOptionLabel(chosen) : t('home.templatePlaceholder')}
        </span>
        <Icon name="chevronDown" size={18} />
      </div>
      {list.open && (
        <>
          <div className="menu-backdrop" onClick={list.close} />
          <div className="tpl-list" role="listbox" id={list.listId} aria-label={t('home.templatePlaceholder')}>
            {templates.length === 0 && <div className="tpl-option tpl-placeholder">{t('common.empty')}</div>}
            {templates.map((tpl, index) => (
              <div
                key={tpl.id}
                id={list.optionId(index)}
                role="option"
                aria-selected={tpl.id === chosenId}
                data-template-id={tpl.id}
                className={cn('tpl-option', tpl.id === chosenId && 'tpl-option-chosen', index === list.active && 'tpl-option-active')}
                onMouseEnter={() => list.setActive(index)}
                onClick={() => list.choose(index)}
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

import { localize, useLanguageStore, useT } from '../../core/i18n';
import { Icon } from '../../core/ui/Icon';
import type { Article, Template } from '../../workspace/types';
import { EXPORT_FORMATS, type ExportFormat } from './exportDocument';

/** Template name and date of the last change, joined by " · "; parts that are missing are left out. */
export function docMeta(article: Article, templates: Template[], language: 'zh' | 'en', t: (k: string, p?: Record<string, string>) => string) {
  const template = templates.find((tpl) => tpl.id === article.templateId);
  const when = article.timeUpdated || article.timeCreated;
  const date = when ? new Date(when).toLocaleDateString(language === 'zh' ? 'zh-CN' : 'en-US') : '';
  return [template ? localize(template.name) : '', date ? t('home.timeUpdated', { date }) : '']
    .filter(Boolean)
    .join(' · ');
}

const FORMAT_LABELS: Record<ExportFormat, string> = {
  md: 'home.exportMd',
  docx: 'home.exportDocx',
  epub: 'home.exportEpub',
};

export interface WorkRowProps {
  article: Article;
  templates: Template[];
  menuOpen: boolean;
  onOpen: () => void;
  onToggleMenu: () => void;
  onCloseMenu: () => void;
  onRename: () => void;
  onExport: (format: ExportFormat) => void;
  onDelete: () => void;
}

export function WorkRow({ article, templates, menuOpen, onOpen, onToggleMenu, onCloseMenu, onRename, onExport, onDelete }: WorkRowProps) {
  const t = useT();
  const language = useLanguageStore((s) => s.language);
  const choose = (action: () => void) => () => {
    onCloseMenu();
    action();
  };
  return (
    <div className="work-row" data-doc-id={article.id} onClick={onOpen}>
      <div className="work-icon">
        <Icon name="book" size={18} color="var(--accent-warm)" />
      </div>
      <div className="work-text">
        <div className="work-title">{article.title}</div>
        <div className="work-meta">{docMeta(article, templates, language, t)}</div>
        {article.description && <div className="work-desc">{article.description}</div>}
      </div>
      <div className="work-more" onClick={(e) => e.stopPropagation()}>
        <button type="button" className="icon-btn hover-accent" aria-label="more" onClick={onToggleMenu}>
          <Icon name="more" size={16} />
        </button>
        {menuOpen && (
          <>
            <div className="menu-backdrop" onClick={onCloseMenu} />
            <div className="menu-panel work-menu" role="menu">
              <div className="menu-item" role="menuitem" onClick={choose(onRename)}>
                {t('common.rename')}
              </div>
              <div className="menu-label">{t('home.exportAs')}</div>
              {EXPORT_FORMATS.map((format) => (
                <div key={format} className="menu-item" role="menuitem" data-export-format={format} onClick={choose(() => onExport(format))}>
                  {t(FORMAT_LABELS[format])}
                </div>
              ))}
              <div className="menu-item menu-item-danger" role="menuitem" onClick={choose(onDelete)}>
                {t('common.delete')}
              </div>
            </div>
          </>
        )}
      </div>
    </div>
  );
}

import { localize, useLanguageStore, useT } from '../../core/i18n';
import { Icon } from '../../core/ui/Icon';
import { MenuBackdrop, MenuItem, MenuLabel, MenuPanel, MoreButton } from '../../core/ui/Menu';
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
        {/* The row opens on a click anywhere; the title is its control for the keyboard. */}
        <button
          type="button"
          className="work-title"
          onClick={(e) => {
            e.stopPropagation();
            onOpen();
          }}
        >
          {article.title || t('common.untitled')}
        </button>
        <div className="work-meta">{docMeta(article, templates, language, t)}</div>
        {article.description && <div className="work-desc">{article.description}</div>}
      </div>
      <div className="work-more" onClick={(e) => e.stopPropagation()}>
        <MoreButton className="icon-btn hover-accent" open={menuOpen} onToggle={onToggleMenu} iconSize={16} />
        {menuOpen && (
          <>
            <MenuBackdrop onClose={onCloseMenu} />
            <MenuPanel className="work-menu" onClose={onCloseMenu}>
              <MenuItem onClick={choose(onRename)}>{t('common.rename')}</MenuItem>
              <MenuLabel>{t('home.exportAs')}</MenuLabel>
              {EXPORT_FORMATS.map((format) => (
                <MenuItem key={format} data-export-format={format} onClick={choose(() => onExport(format))}>
                  {t(FORMAT_LABELS[format])}
                </MenuItem>
              ))}
              <MenuItem className="menu-item-danger" onClick={choose(onDelete)}>
                {t('common.delete')}
              </MenuItem>
            </MenuPanel>
          </>
        )}
      </div>
    </div>
  );
}

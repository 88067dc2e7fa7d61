import { memo } from 'react';
import { useT } from '../../core/i18n';
import { cn } from '../../core/ui/utils';
import { useParagraphStore } from '../stores/paragraphStore';
import type { Paragraph, Version } from '../types';
import { RenameInput } from './InlineEdit';
import { RowMenu } from './RowMenu';
import { paragraphCount } from './sidebarCounts';
import type { SidebarRowActions } from './sidebarUi';

export interface SidebarParagraphProps {
  docId: string;
  chapterId: string;
  paragraph: Paragraph;
  index: number;
  isLast: boolean;
  /** Its versions, once loaded. */
  drafts: Version[] | undefined;
  selected: boolean;
  renaming: boolean;
  menuOpen: boolean;
  actions: SidebarRowActions;
}

export function paragraphLabel(t: ReturnType<typeof useT>, p: Paragraph, index: number): string {
  return p.name || t('sidebar.paragraphN', { n: index + 1 });
}

/** One paragraph row: its name, its count and its menu. */
export const SidebarParagraph = memo(function SidebarParagraph(props: SidebarParagraphProps) {
  const { docId, chapterId, paragraph: p, index, drafts, actions } = props;
  const { send } = actions;
  const t = useT();
  const count = drafts ? paragraphCount(p, { [p.id]: drafts }) : null;
  const label = paragraphLabel(t, p, index);
  return (
    <div data-paragraph-id={p.id} className={cn('sidebar-row', props.selected && 'sidebar-row-active')}>
      {props.renaming ? (
        <RenameInput
          initial={p.name}
          onCommit={(name) => useParagraphStore.getState().updateParagraphName(docId, chapterId, p.id, name).catch(actions.saveFailed)}
          onClose={() => send({ type: 'paragraphRenameEnded' })}
        />
      ) : (
        <button
          type="button"
          className="sidebar-row-label"
          aria-current={props.selected || undefined}
          onClick={() => actions.selectParagraph(chapterId, p.id)}
        >
          {label}
        </button>
      )}
      {(drafts?.length ?? 0) > 0 && count !== null && <span className="sidebar-count">{t('sidebar.wordCount', { n: count })}</span>}
      <RowMenu
        open={props.menuOpen}
        onToggle={() => send({ type: 'menuToggled', menu: { kind: 'paragraph', id: p.id } })}
        isFirst={index === 0}
        isLast={props.isLast}
        deleteLabel={t('common.delete')}
        onClose={() => send({ type: 'menuClosed' })}
        onMove={(offset) => actions.move('paragraph', chapterId, index, offset)}
        onRename={() => send({ type: 'paragraphRenameStarted', paragraphId: p.id })}
        onDelete={() => send({ type: 'deleteAsked', target: { kind: 'paragraph', chapterId, paragraphId: p.id, name: label } })}
      />
    </div>
  );
});

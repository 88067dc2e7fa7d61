import { memo } from 'react';
import { useT } from '../../core/i18n';
import { useIsMobile } from '../../core/layout/useIsMobile';
import { SlotHost } from '../../core/plugins/SlotHost';
import { Button } from '../../core/ui/Button';
import { cn } from '../../core/ui/utils';
import { useReviewStore } from '../stores/reviewStore';
import type { Version } from '../types';
import { DraftTabs } from './DraftTabs';
import { ReadOnlyText } from './ReadOnlyText';
import { Textarea } from './Textarea';

export const PARAGRAPH_MAX_LENGTH = 100000;
export const ATTACHMENT_MAX_LENGTH = 200000;

export interface EditorPanelProps {
  editable: boolean;
  hasView: boolean;
  contentLoading: boolean;
  /** The versions, or the article's unsaved text, could not be read: the box stays shut and a retry is offered. */
  loadFailure?: 'versions' | 'snapshots' | null;
  onRetryLoad?: () => void;
  /** A replace across the manuscript is changing this text: the box takes no typing. */
  replacing?: boolean;
  /** The unsaved text's version was replaced elsewhere: the writer chooses which text to keep. */
  baseMoved?: boolean;
  onKeepMine?: () => void;
  onTakeTheirs?: () => void;
  content: string;
  onChange: (text: string) => void;
  displayContent: string;
  /** Set while an attachment is edited, with its slot's localized name. */
  attachmentType: string | null;
  attachmentName: string;
  drafts: Version[];
  currentDraftId: string;
  hasMore: boolean;
  onSelectDraft: (version: Version) => void;
  onDeleteDraft: (versionId: string) => void;
  onDeleteDrafts: (versionIds: string[]) => void;
  onExpandDrafts: () => void;
  dirty: boolean;
  saving: boolean;
  onSave: () => void;
  /** Title of a read-only view: the chapter title or the full-text label. */
  viewTitle: string;
  /** Names the read-only view ("chapter:<id>", "fulltext"); titles may repeat. */
  viewKey: string;
}

function ReviewButton() {
  const t = useT();
  const startReview = useReviewStore((s) => s.startReview);
  return (
    <Button className="editor-foot-btn" onClick={() => startReview()}>
      {t('editor.reviewAndSave')}
    </Button>
  );
}

/** The writing area: version tabs on top, the text in the middle, save and review below. */
export const EditorPanel = memo(function EditorPanel(props: EditorPanelProps) {
  const t = useT();
  const isMobile = useIsMobile();
  const { editable, hasView, attachmentType } = props;

  const tabs = editable ? (
    <DraftTabs
      drafts={props.drafts}
      currentDraftId={props.currentDraftId}
      hasMore={props.hasMore}
      onSelect={props.onSelectDraft}
      onDelete={props.onDeleteDraft}
      onDeleteMany={props.onDeleteDrafts}
      onExpand={props.onExpandDrafts}
    />
  ) : hasView ? (
    <div className="draft-tabs" role="tablist">
      <div className="ws-tab ws-tab-active ws-tab-static" role="tab" aria-selected>
        {props.viewTitle}
      </div>
    </div>
  ) : null;

  const placeholder = props.contentLoading
    ? t('common.loading')
    : attachmentType
      ? t('editor.writeAttachment', { name: props.attachmentName })
      : t('editor.startWriting');

  const body = !hasView ? (
    <div className="editor-placeholder">{t('editor.writingArea')}</div>
  ) : editable ? (
    <>
      {props.loadFailure && (
        <div className="editor-load-failed" role="alert">
          <span>{t(props.loadFailure === 'snapshots' ? 'editor.snapshotsUnread' : 'editor.versionsFailed')}</span>
          <Button variant="outline" size="sm" onClick={props.onRetryLoad}>
            {t('common.retry')}
          </Button>
        </div>
      )}
      {props.replacing && (
        <div className="editor-notice" role="status">
          {t('editor.replacing')}
        </div>
      )}
      {props.baseMoved && (
        <div className="editor-notice editor-notice-warn" role="alert">
          <span>{t('editor.baseMoved')}</span>
          <div className="editor-notice-actions">
            <Button size="sm" onClick={props.onKeepMine} disabled={props.saving}>
              {t('editor.keepMine')}
            </Button>
            <Button variant="outline" size="sm" onClick={props.onTakeTheirs} disabled={props.saving}>
              {t('editor.takeTheirs')}
            </Button>
          </div>
        </div>
      )}
      <Textarea
        className="editor-textarea"
        value={props.content}
        placeholder={placeholder}
        readOnly={props.replacing}
        disabled={props.contentLoading || !!props.loadFailure}
        autoHeight={isMobile}
        maxLength={attachmentType ? ATTACHMENT_MAX_LENGTH : PARAGRAPH_MAX_LENGTH}
        onChange={props.onChange}
      />
    </>
  ) : (
    // Another view is another text, shown from its top and drawn again from its first slice.
    <ReadOnlyText key={props.viewKey} text={props.displayContent || t('common.empty')} />
  );

  return (
    <div className={cn('editor-panel', isMobile && 'editor-panel-mobile')}>
      <SlotHost
        slot="editorpanel.head"
        defaults={
          <div className="editor-head">
            <SlotHost slot="editorpanel.head.left" />
            <div className="editor-head-middle">
              <SlotHost slot="editorpanel.head.middle" defaults={tabs} />
            </div>
            <SlotHost slot="editorpanel.head.right" />
          </div>
        }
      />
      <div className="editor-body">
        <SlotHost slot="editorpanel.body" defaults={body} />
      </div>
      {hasView && (
        <SlotHost
          slot="editorpanel.foot"
          defaults={
            <div className="editor-foot">
              <SlotHost slot="editorpanel.foot.left" />
              <SlotHost slot="editorpanel.foot.middle" />
              <span className="flex-1" />
              <SlotHost
                slot="editorpanel.foot.right"
                defaults={
                  <div className="editor-foot-right">
                    {editable && (
                      <Button
                        variant="outline"
                        className="editor-foot-btn"
                        disabled={!props.dirty || props.saving}
                        onClick={props.onSave}
                      >
                        {t('common.save')}
                      </Button>
                    )}
                    <SlotHost slot="review-button" defaults={<ReviewButton />} />
                  </div>
                }
              />
            </div>
          }
        />
      )}
    </div>
  );
});

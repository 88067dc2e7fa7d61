// The frame every page draws itself in: optional editor sidebar, header, body, footer,
// with plugin slots at each place.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useT } from '../i18n';
import { SlotHost } from '../plugins/SlotHost';
import { requestGoHome, usePageActive } from '../router';
import { storePreference } from '../uiPrefs';
import { EDITOR_SPLIT_KEY } from './layoutKeys';
import { Icon } from '../ui/Icon';
import { ToastHost } from '../ui/ToastHost';
import { useThemeStore } from '../ui/theme';
import { cn } from '../ui/utils';
import { SettingsButton } from './SettingsButton';
import { SplitPanel } from './SplitPanel';
import { ResizeHandle } from './ResizeHandle';
import { SIDEBAR_DEFAULT, SIDEBAR_MAX, SIDEBAR_MIN, SIDEBAR_WIDTH_KEY, clampSidebarWidth, initialSidebarWidth } from './sidebarWidth';
import { useDrag } from './useDrag';
import { useIsMobile } from './useIsMobile';
import { useUiStore, type PageVariant } from './uiStore';

export { EDITOR_SPLIT_KEY } from './layoutKeys';
const LOGO_URL = `${import.meta.env.BASE_URL}logo.png`;
/** One arrow key press widens or narrows the sidebar by this many pixels. */
const SIDEBAR_KEY_STEP = 16;
const OUTSIDE_SIDEBAR = '[data-sidebar-region], [data-sidebar-open], [data-resizable-handle]';

interface LayoutShellProps {
  variant: PageVariant;
  sidebar?: ReactNode;
  editor?: ReactNode;
  ai?: ReactNode;
  content?: ReactNode;
  footer?: ReactNode;
  children?: ReactNode;
}

function HeadLeft({ variant, onOpenSidebar }: { variant: PageVariant; onOpenSidebar: () => void }) {
  const t = useT();
  const breadcrumb = useUiStore((s) => s.breadcrumb);
  const sidebarOpen = useUiStore((s) => s.sidebarOpen);
  if (variant === 'editor') {
    return (
      <>
        {!sidebarOpen && (
          <button
            type="button"
            className="icon-btn hover-accent"
            data-sidebar-open
            aria-label={t('shell.openSidebar')}
            onClick={(e) => {
              e.stopPropagation();
              onOpenSidebar();
            }}
          >
            <Icon name="menu" size={18} color="var(--muted-fg)" />
          </button>
        )}
        {breadcrumb && <span className="shell-breadcrumb shell-breadcrumb-editor">{breadcrumb}</span>}
      </>
    );
  }
  const clickable = variant === 'settings' || variant === 'custom';
  const logo = <img className={cn('shell-logo', clickable && 'clickable')} src={LOGO_URL} alt="" data-logo />;
  return (
    <>
      {clickable ? (
        <button
          type="button"
          className="shell-logo-btn"
          aria-label={t('shell.home')}
          onClick={requestGoHome}
        >
          {logo}
        </button>
      ) : (
        logo
      )}
      {breadcrumb && <span className="shell-breadcrumb shell-breadcrumb-title">{breadcrumb}</span>}
    </>
  );
}

export function LayoutShell({ variant, sidebar, editor, ai, content, footer, children }: LayoutShellProps) {
  const t = useT();
  const theme = useThemeStore((s) => s.theme);
  const isMobile = useIsMobile();
  const active = usePageActive();
  const sidebarOpen = useUiStore((s) => s.sidebarOpen);
  const { setSidebarOpen, closeSidebar, setPageVariant } = useUiStore.getState();
  const [sidebarWidth, setSidebarWidth] = useState(initialSidebarWidth);
  const widthRef = useRef(sidebarWidth);
  widthRef.current = sidebarWidth;

  // Also re-applied when this page is shown again, so it always names the visible page.
  useEffect(() => {
    if (active) setPageVariant(variant);
  }, [active, variant]);

  useEffect(() => {
    setSidebarOpen(!isMobile);
  }, [isMobile]);

  // The width it starts with is already the stored one: only a change is the writer's choice.
  const firstWidth = useRef(true);
  useEffect(() => {
    if (firstWidth.current) {
      firstWidth.current = false;
      return;
    }
    storePreference(SIDEBAR_WIDTH_KEY, sidebarWidth);
  }, [sidebarWidth]);

  // Sidebar drag: a press anywhere inside a [data-sidebar-resizer] element starts it.
  const drag = useDrag();
  useEffect(() => {
    if (!active || isMobile) return;
    const onDown = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (!target?.closest?.('[data-sidebar-resizer]')) return;
      const startWidth = widthRef.current;
      drag.start(event, { onMove: (_e, dx) => setSidebarWidth(clampSidebarWidth(startWidth + dx)) });
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [active, isMobile, drag.start]);

  // Narrow editor: any click outside the sidebar and its controls closes it.
  useEffect(() => {
    if (!active || !isMobile || variant !== 'editor') return;
    const onClick = (event: MouseEvent) => {
      const outside = !event
        .composedPath()
        .some((el) => el instanceof Element && el.matches(OUTSIDE_SIDEBAR));
      if (outside) closeSidebar();
    };
    document.addEventListener('click', onClick);
    return () => document.removeEventListener('click', onClick);
  }, [active, isMobile, variant]);

  const isEditor = variant === 'editor';
  const sidebarSlot = <SlotHost slot="sidepanel" defaults={sidebar} />;

  let sidebarRegion: ReactNode = null;
  if (isEditor && !isMobile) {
    sidebarRegion = (
      <>
        <div
          className="shell-sidebar"
          data-sidebar-region
          style={{ width: sidebarOpen ? sidebarWidth : 0, transition: drag.dragging ? 'none' : 'width 0.25s ease' }}
        >
          <div className="shell-sidebar-inner" style={{ width: sidebarWidth }}>
            {sidebarSlot}
          </div>
        </div>
        {sidebarOpen && (
          <ResizeHandle
            label={t('sidebar.resize')}
            value={sidebarWidth}
            min={SIDEBAR_MIN}
            max={SIDEBAR_MAX}
            step={SIDEBAR_KEY_STEP}
            onChange={setSidebarWidth}
            data-sidebar-resizer
          />
        )}
      </>
    );
  } else if (isEditor && isMobile && sidebarOpen) {
    sidebarRegion = (
      <div className="shell-sidebar-overlay">
        <div className="shell-sidebar-backdrop" onClick={closeSidebar} />
        <div className="shell-sidebar-drawer" data-sidebar-region style={{ width: SIDEBAR_DEFAULT }}>
          {sidebarSlot}
        </div>
      </div>
    );
  }

  let body: ReactNode = null;
  if (isEditor) {
    const editorSlot = <SlotHost slot="editorpanel" defaults={editor} />;
    const aiSlot = <SlotHost slot="aipanel" defaults={ai} />;
    if (isMobile) {
      body = (
        <>
          {editor != null && <div className="shell-pane">{editorSlot}</div>}
          {editor != null && ai != null && <div className="shell-pane-divider" />}
          {ai != null && <div className="shell-pane">{aiSlot}</div>}
        </>
      );
    } else if (editor != null && ai != null) {
      body = (
        <SplitPanel
          left={editorSlot}
          right={aiSlot}
          storageKey={EDITOR_SPLIT_KEY}
          handleLabel={t('shell.resizeSplit')}
          defaultFraction={0.5}
        />
      );
    } else {
      body = <div className="shell-pane shell-pane-fill">{editor != null ? editorSlot : aiSlot}</div>;
    }
  } else if (content != null) {
    body = <div className="shell-content">{content}</div>;
  }

  const header = (
    <div className="shell-head">
      <div className="shell-head-left">
        <SlotHost slot="main.head.left" defaults={<HeadLeft variant={variant} onOpenSidebar={() => setSidebarOpen(true)} />} />
      </div>
      <SlotHost slot="main.head.middle" />
      <div className="shell-head-gap" />
      <div className="shell-head-right">
        <SlotHost slot="main.head.right" defaults={<SettingsButton showReviewStyle={isEditor} />} />
      </div>
    </div>
  );

  const footBar = (
    <>
      <SlotHost slot="main.foot.left" />
      <div className="flex-1" />
      {footer}
      <div className="flex-1" />
      <SlotHost slot="main.foot.middle" />
      <SlotHost slot="main.foot.right" />
    </>
  );

  const main = (
    <div className="shell-main" onClick={isMobile ? closeSidebar : undefined}>
      <SlotHost slot="main.head" defaults={header} />
      <SlotHost slot="main.body" defaults={<div className={cn('shell-body', isMobile && 'narrow')}>{body}</div>} />
      <div className="shell-foot" style={{ height: footer != null ? 34 : 0 }}>
        <SlotHost slot="main.foot" defaults={footBar} />
      </div>
    </div>
  );

  return (
    <div className={cn('shell-root', theme === 'dark' && 'dark')} data-variant={variant}>
      <div className={cn('shell-row', isMobile && 'narrow')}>
        {sidebarRegion}
        <SlotHost slot="main" defaults={main} />
      </div>
      {children}
      <ToastHost />
    </div>
  );
}

import { createContext, memo, useContext, type AnchorHTMLAttributes, type ImgHTMLAttributes, type MouseEvent, type ReactNode } from 'react';
import ReactMarkdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { hasBridge } from '../desktop/bridge';
import { openUrl } from '../desktop/openers';
import { showErrorToast } from './toast';

// Raw HTML stays literal text (no rehype-raw), and react-markdown's default URL transform
// already empties dangerous schemes. On top of that, answers come from a model that may
// have read prompt-injected text, so:
// - a link never navigates the only window: it goes to the system browser through the shell,
//   or to a new tab in a plain browser, and only for the schemes the shell opens;
// - an image is never fetched, since its address could carry article text to any host; the
//   alt text and the address are shown instead.
const EXTERNAL = /^(https?:|mailto:)/i;

/**
 * Opens a place inside the app named by a link "#<place>", when the view around the text
 * knows such places; returns false when it does not know this one. Without a provider such
 * links stay inert like any other.
 */
export type LocalLinkOpener = { canOpen: (place: string) => boolean; open: (place: string) => void };
export const LocalLinkContext = createContext<LocalLinkOpener | null>(null);

function LocalLink({ place, opener, children }: { place: string; opener: LocalLinkOpener; children: ReactNode }) {
  const onClick = (e: MouseEvent<HTMLAnchorElement>) => {
    e.preventDefault();
    opener.open(place);
  };
  return (
    <a href={`#${place}`} className="md-local-link" onClick={onClick}>
      {children}
    </a>
  );
}

function ExternalLink({ href, children }: AnchorHTMLAttributes<HTMLAnchorElement>) {
  const local = useContext(LocalLinkContext);
  if (href?.startsWith('#') && local?.canOpen(href.slice(1)))
    return (
      <LocalLink place={href.slice(1)} opener={local}>
        {children}
      </LocalLink>
    );
  if (!href || !EXTERNAL.test(href)) return <span className="md-link-inert">{children}</span>;
  const onClick = (e: MouseEvent<HTMLAnchorElement>) => {
    if (!hasBridge()) return; // target=_blank does the work in a browser
    e.preventDefault();
    openUrl(href).catch((err: unknown) => showErrorToast(err));
  };
  return (
    <a href={href} target="_blank" rel="noopener noreferrer" onClick={onClick}>
      {children}
    </a>
  );
}

function ImageReference({ src, alt }: ImgHTMLAttributes<HTMLImageElement>) {
  const address = typeof src === 'string' ? src : '';
  return (
    <span className="md-image-ref">
      {alt ? <span className="md-image-alt">{alt} </span> : null}
      {address ? <ExternalLink href={address}>{address}</ExternalLink> : null}
    </span>
  );
}

const components: Components = { a: ExternalLink, img: ImageReference };

const remarkPlugins = [remarkGfm];

/** Parsing is the costly part of a conversation's redraw, so the same text is not parsed again. */
export const Markdown = memo(function Markdown({ content }: { content: string }) {
  return (
    <div className="md-content">
      <ReactMarkdown remarkPlugins={remarkPlugins} components={components}>
        {content ?? ''}
      </ReactMarkdown>
    </div>
  );
});

import ReactMarkdown from 'react-markdown';
import remarkGfm from 'remark-gfm';

// react-markdown's defaults already do what we need: raw HTML becomes literal text (no
// rehype-raw), and its default URL transform keeps relative addresses and only the
// http(s), irc(s), mailto and xmpp schemes. Tests pin both, so an upgrade cannot loosen them.
export function Markdown({ content }: { content: string }) {
  return (
    <div className="md-content">
      <ReactMarkdown remarkPlugins={[remarkGfm]}>{content ?? ''}</ReactMarkdown>
    </div>
  );
}

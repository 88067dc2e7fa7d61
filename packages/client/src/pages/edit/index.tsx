// Placeholder until the editor page lands.
import { LayoutShell } from '../../core/layout/LayoutShell';
import { usePageQuery } from '../../core/router';

export default function EditPage() {
  const { docId } = usePageQuery();
  return (
    <LayoutShell
      variant="editor"
      sidebar={<div className="placeholder-page">{docId}</div>}
      editor={<div className="placeholder-page" data-editor-placeholder />}
      ai={<div className="placeholder-page" data-ai-placeholder />}
    />
  );
}

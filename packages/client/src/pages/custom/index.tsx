import type { ComponentType } from 'react';
import { useLanguageStore } from '../../core/i18n';
import { LayoutShell } from '../../core/layout/LayoutShell';
import { getPlugins } from '../../core/plugins/registry';

// Resolved once per number for the life of the document; the registry never changes.
const cache = new Map<number, ComponentType | null>();

export function resolveCustomPage(index: number): ComponentType | null {
  if (!cache.has(index)) {
    const provider = getPlugins().find((p) => p.pages?.custom?.[index]);
    cache.set(index, provider?.pages?.custom?.[index] ?? null);
  }
  return cache.get(index)!;
}

function CustomPageBody({ index }: { index: number }) {
  const language = useLanguageStore((s) => s.language);
  const Page = resolveCustomPage(index);
  if (Page) return <Page />;
  return (
    <div className="custom-missing">
      {language === 'en' ? `Custom page ${index} is not registered` : `扩展页面 ${index} 未注册`}
    </div>
  );
}

export function CustomPageTemplate({ index }: { index: number }) {
  return (
    <LayoutShell
      variant="custom"
      content={
        <div className="custom-page">
          <CustomPageBody index={index} />
        </div>
      }
    />
  );
}

function customPage(index: number): ComponentType {
  const Page = () => <CustomPageTemplate index={index} />;
  Page.displayName = `CustomPage${index}`;
  return Page;
}

/** Route pages of pages/custom/1 … pages/custom/10, in order. */
export const customPages: ComponentType[] = Array.from({ length: 10 }, (_, i) => customPage(i + 1));
export const [CustomPage1, CustomPage2, CustomPage3, CustomPage4, CustomPage5, CustomPage6, CustomPage7, CustomPage8, CustomPage9, CustomPage10] =
  customPages;

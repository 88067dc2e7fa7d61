import type { ComponentType, ReactNode } from 'react';

/** What the reply hook of a plugin is shown after every service reply. */
export interface ActionReply {
  success: boolean;
  data?: unknown;
  error?: string;
  errCode?: unknown;
  action: string;
}

export interface ReplyVerdict {
  handled: boolean;
  retry: boolean;
}

export type MaybePromise<T> = T | Promise<T>;

export type SlotRenderer = (node: ReactNode, ctx: Record<string, unknown>) => ReactNode | null | undefined;

export type LabelSource = string | (() => string);

export type SettingsMenuItem =
  | { type: 'action'; label: LabelSource; onClick: () => void }
  | { type: 'link'; label: LabelSource; url: string }
  | {
      type?: string;
      label: LabelSource;
      options: { value: unknown; label: string }[];
      value: unknown;
      onChange: (value: any) => void;
    };

export interface ClientPlugin {
  id: string;
  i18n?: { zh: Record<string, string>; en: Record<string, string> };
  request?: {
    getHeaders?: () => MaybePromise<Record<string, string>>;
    /** An object (optionally with `retry`) or `true` takes the reply over. */
    onResponse?: (reply: ActionReply) => MaybePromise<unknown>;
  };
  app?: { onInit?: () => MaybePromise<void> };
  ui?: { slots?: Record<string, SlotRenderer> };
  styles?: string;
  pages?: { custom?: Partial<Record<number, ComponentType>> };
  settings?: { menuItems?: SettingsMenuItem[] };
  settingsPageLabel?: LabelSource;
  user?: { get: () => Promise<{ name: string }> };
}

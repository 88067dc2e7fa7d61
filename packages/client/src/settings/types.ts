export type ReviewStyle = 'gentle' | 'strict' | 'praise';

/** The service's settings object; `apiKey` is only ever the masked form. */
export interface AppSettings {
  apiKey: string;
  apiKeySet?: boolean;
  apiBaseUrl: string;
  model: string;
  style: ReviewStyle;
  showThinking: boolean;
  dataDir: string;
  /** Characters of stored text a review sends. */
  contextBudget: number;
  /** Longest waits for the provider: its first byte, and silence once it answers. */
  firstByteSeconds: number;
  silenceSeconds: number;
}

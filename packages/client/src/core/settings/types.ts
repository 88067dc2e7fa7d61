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
}

// Built-in AI providers: each base address is the provider's OpenAI-compatible endpoint.
export interface ProviderPreset {
  id: string;
  label: string;
  baseUrl: string;
  models: string[];
}

export const CUSTOM_PROVIDER = '__custom__';
export const MANUAL_MODEL = '__manual__';

export const PROVIDER_PRESETS: readonly ProviderPreset[] = [
  { id: 'openai', label: 'OpenAI', baseUrl: 'https://api.openai.com/v1', models: ['gpt-5.2', 'gpt-5.2-pro', 'gpt-5.2-mini', 'gpt-5.2-nano'] },
  {
    id: 'anthropic',
    label: 'Anthropic Claude',
    baseUrl: 'https://api.anthropic.com/v1',
    models: ['claude-opus-4-8', 'claude-opus-4-7', 'claude-sonnet-4-6', 'claude-haiku-4-5'],
  },
  {
    id: 'gemini',
    label: 'Google Gemini',
    baseUrl: 'https://generativelanguage.googleapis.com/v1beta/openai',
    models: ['gemini-3.1-pro-preview', 'gemini-3.1-flash-live-preview', 'gemini-2.5-pro', 'gemini-2.5-flash'],
  },
  { id: 'deepseek', label: 'DeepSeek', baseUrl: 'https://api.deepseek.com/v1', models: ['deepseek-v4-pro', 'deepseek-flash'] },
  {
    id: 'qwen',
    label: '通义千问 Qwen',
    baseUrl: 'https://dashscope.aliyuncs.com/compatible-mode/v1',
    models: ['qwen3.8-max', 'qwen3.7-plus', 'qwen3.8-flash'],
  },
  {
    id: 'kimi',
    label: '月之暗面 Kimi',
    baseUrl: 'https://api.moonshot.cn/v1',
    models: ['kimi-k3', 'kimi-k2.7-code', 'kimi-k2.7-code-highspeed', 'kimi-k2.6'],
  },
  { id: 'glm', label: '智谱 GLM', baseUrl: 'https://open.bigmodel.cn/api/paas/v4', models: ['glm-5.3', 'glm-5.2', 'glm-4.6'] },
  {
    id: 'minimax',
    label: 'MiniMax',
    baseUrl: 'https://api.minimax.io/v1',
    models: ['MiniMax-M3.1-Flash-Preview', 'MiniMax-M3', 'MiniMax-M2.7', 'MiniMax-M2.7-highspeed'],
  },
  {
    id: 'xai',
    label: 'xAI Grok',
    baseUrl: 'https://api.x.ai/v1',
    models: ['grok-4.20-reasoning', 'grok-4.20-non-reasoning', 'grok-4-1-fast-reasoning', 'grok-code-fast-1'],
  },
  {
    id: 'mistral',
    label: 'Mistral AI',
    baseUrl: 'https://api.mistral.ai/v1',
    models: ['mistral-large-latest', 'mistral-medium-latest', 'mistral-small-latest'],
  },
  {
    id: 'groq',
    label: 'Groq',
    baseUrl: 'https://api.groq.com/openai/v1',
    models: ['llama-3.3-70b-versatile', 'openai/gpt-oss-120b', 'moonshotai/kimi-k2-instruct'],
  },
  {
    id: 'openrouter',
    label: 'OpenRouter',
    baseUrl: 'https://openrouter.ai/api/v1',
    models: ['anthropic/claude-sonnet-4.6', 'openai/gpt-5.2', 'google/gemini-3.1-pro-preview', 'deepseek/deepseek-chat'],
  },
  {
    id: 'siliconflow',
    label: '硅基流动 SiliconFlow',
    baseUrl: 'https://api.siliconflow.cn/v1',
    models: ['deepseek-ai/DeepSeek-V3', 'Qwen/Qwen3-235B-A22B-Instruct-2507', 'moonshotai/Kimi-K2-Instruct'],
  },
  {
    id: 'volcengine',
    label: '火山方舟 豆包',
    baseUrl: 'https://ark.cn-beijing.volces.com/api/v3',
    models: ['doubao-seed-1-6', 'doubao-1-5-pro-32k'],
  },
  { id: 'ollama', label: 'Ollama（本地）', baseUrl: 'http://localhost:11434/v1', models: ['qwen3:8b', 'llama3.2:3b', 'deepseek-r1:7b'] },
  { id: 'vllm', label: 'vLLM（本地）', baseUrl: 'http://localhost:8000/v1', models: [] },
  { id: 'lmstudio', label: 'LM Studio（本地）', baseUrl: 'http://localhost:1234/v1', models: [] },
];

// Tried in order on the lower-cased model when no list holds it.
const MODEL_PREFIXES: readonly [string, string][] = [
  ['claude', 'anthropic'],
  ['gemini', 'gemini'],
  ['deepseek', 'deepseek'],
  ['qwen', 'qwen'],
  ['kimi', 'kimi'],
  ['moonshot', 'kimi'],
  ['glm', 'glm'],
  ['minimax', 'minimax'],
  ['grok', 'xai'],
  ['mistral', 'mistral'],
  ['llama', 'groq'],
  ['gpt', 'openai'],
  ['o1', 'openai'],
  ['o3', 'openai'],
  ['o4', 'openai'],
];

export function findPreset(id: string): ProviderPreset | undefined {
  return PROVIDER_PRESETS.find((p) => p.id === id);
}

export const DEFAULT_PRESET = findPreset('deepseek')!;
export const DEFAULT_MODEL = 'deepseek-flash';

/** The provider a model belongs to: exact list match first, then by name prefix. */
export function providerForModel(model: string | null | undefined): string | null {
  const trimmed = (model ?? '').trim();
  if (!trimmed) return null;
  const listed = PROVIDER_PRESETS.find((p) => p.models.includes(trimmed));
  if (listed) return listed.id;
  const lower = trimmed.toLowerCase();
  const byPrefix = MODEL_PREFIXES.find(([prefix]) => lower.startsWith(prefix));
  return byPrefix ? byPrefix[1] : null;
}

function normalizeAddress(baseUrl: string): string {
  return baseUrl.trim().replace(/\/+$/, '').toLowerCase().replace('://127.0.0.1:', '://localhost:');
}

/** The preset whose address this is (a trailing slash, letter case and 127.0.0.1 aside). */
export function providerForAddress(baseUrl: string | null | undefined): string | null {
  const address = normalizeAddress(baseUrl ?? '');
  if (!address) return null;
  return PROVIDER_PRESETS.find((p) => normalizeAddress(p.baseUrl) === address)?.id ?? null;
}

/**
 * The provider shown for the settings: the address decides first (a model name such as
 * "deepseek-r1" says little when it runs on a local server), then the model name.
 */
export function detectProvider(baseUrl: string | null | undefined, model: string | null | undefined): string | null {
  return providerForAddress(baseUrl) ?? providerForModel(model);
}

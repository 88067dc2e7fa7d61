// The transport beneath `rpc`: a small wrapper over fetch with a time limit and
// content-type aware body encoding.

export interface RequestOptions {
  url: string;
  method?: string;
  data?: unknown;
  headers?: Record<string, string>;
  /** Milliseconds; 60000 when not a number. */
  timeout?: number;
  credentials?: RequestCredentials;
  signal?: AbortSignal;
  /** When set, the body is returned in this form instead of being parsed as JSON. */
  responseType?: 'text' | 'blob' | 'arraybuffer';
}

export interface RequestResult<T = unknown> {
  statusCode: number;
  headers: Record<string, string>;
  data: T | undefined;
}

function toQuery(data: unknown): string {
  if (data == null || typeof data !== 'object') return '';
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(data as Record<string, unknown>)) {
    if (value === undefined) continue;
    params.append(key, typeof value === 'object' && value !== null ? JSON.stringify(value) : String(value));
  }
  return params.toString();
}

function appendQuery(url: string, query: string): string {
  if (!query) return url;
  return url + (url.includes('?') ? '&' : '?') + query;
}

function findHeader(headers: Record<string, string>, name: string): string | undefined {
  const lower = name.toLowerCase();
  for (const [key, value] of Object.entries(headers)) if (key.toLowerCase() === lower) return value;
  return undefined;
}

export async function request<T = unknown>(options: RequestOptions): Promise<RequestResult<T>> {
  const method = (options.method ?? 'GET').toUpperCase();
  const headers: Record<string, string> = { ...(options.headers ?? {}) };
  const timeout = typeof options.timeout === 'number' && !Number.isNaN(options.timeout) ? options.timeout : 60000;
  let url = options.url;
  let body: BodyInit | undefined;

  if (method === 'GET' || method === 'HEAD') {
    url = appendQuery(url, toQuery(options.data));
  } else if (options.data !== undefined) {
    if (typeof options.data === 'object' && options.data !== null && !(options.data instanceof Blob) && !(options.data instanceof FormData)) {
      if (findHeader(headers, 'content-type') === undefined) headers['Content-Type'] = 'application/json';
      const type = findHeader(headers, 'content-type')!.toLowerCase();
      if (type.includes('json')) body = JSON.stringify(options.data);
      else if (type.includes('application/x-www-form-urlencoded')) body = toQuery(options.data);
      else body = options.data as BodyInit;
    } else {
      body = options.data as BodyInit;
    }
  }

  let signal = options.signal;
  let timer: ReturnType<typeof setTimeout> | undefined;
  if (!signal) {
    const controller = new AbortController();
    signal = controller.signal;
    timer = setTimeout(() => controller.abort(new Error(`request timed out after ${timeout} ms`)), timeout);
  }

  try {
    const response = await fetch(url, { method, headers, body, credentials: options.credentials, signal });
    const responseHeaders: Record<string, string> = {};
    response.headers.forEach((value, name) => {
      responseHeaders[name.toLowerCase()] = value;
    });
    let data: unknown;
    if (response.status !== 204) {
      if (options.responseType === 'blob') data = await response.blob();
      else if (options.responseType === 'arraybuffer') data = await response.arrayBuffer();
      else {
        const text = await response.text();
        if (options.responseType === 'text') data = text;
        else {
          try {
            data = text ? JSON.parse(text) : undefined;
          } catch {
            data = undefined;
          }
        }
      }
    }
    return { statusCode: response.status, headers: responseHeaders, data: data as T | undefined };
  } finally {
    if (timer !== undefined) clearTimeout(timer);
  }
}

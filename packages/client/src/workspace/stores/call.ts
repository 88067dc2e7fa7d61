import { client } from '../../core/rpc';

/** A service action whose reply `data` the caller knows the shape of. */
export function call<T = unknown>(action: string, params: Record<string, unknown> = {}): Promise<T> {
  return client.rpc(action, params) as Promise<T>;
}

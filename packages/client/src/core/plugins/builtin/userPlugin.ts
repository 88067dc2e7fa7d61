import type { ClientPlugin } from '../types';

export const userPlugin: ClientPlugin = {
  id: 'user',
  user: { get: async () => ({ name: 'default-user' }) },
};

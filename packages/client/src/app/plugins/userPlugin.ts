import type { ClientPlugin } from '../../core/plugins/types';

export const userPlugin: ClientPlugin = {
  id: 'user',
  user: { get: async () => ({ name: 'default-user' }) },
};

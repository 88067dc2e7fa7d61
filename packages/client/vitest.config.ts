import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  test: {
    environment: 'jsdom',
    globals: true,
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/core/test/setup.ts'],
    restoreMocks: true,
    // Safety nets, not measures: a busy machine renders the heavier pages slowly, and a test
    // that fails only when the machine is busy tells nothing about the code.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});

import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The service serves dist-h5 as its web root at "/", so assets use relative-to-root paths.
export default defineConfig({
  plugins: [react()],
  base: './',
  build: {
    outDir: 'dist-h5',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
  },
});

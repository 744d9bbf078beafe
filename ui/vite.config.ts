import { defineConfig } from 'vite';
import { textsPlugin } from './texts-plugin.ts';

// Fixed file names and relative paths: the executable embeds dist/ as it is
// and serves it under its own scheme. Nothing is inlined, since the window's
// content security policy admits scripts and fonts only from the page.
export default defineConfig({
  base: './',
  plugins: [textsPlugin()],
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/index.js',
        chunkFileNames: 'assets/[name].js',
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith('.css')) ? 'assets/index.css' : 'assets/[name][extname]',
      },
    },
  },
});

// Serves the four native text tables to the page as the module
// 'virtual:texts', reduced to the keys the page may look up.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

export const TEXTS_DIR = fileURLToPath(new URL('../desktop/core/texts/', import.meta.url));
export const LANGUAGES = ['fr', 'en', 'es', 'de'] as const;

const EXTRA_KEYS = new Set([
  'account.title',
  'format.percent',
  'refused.send_again',
  'role.admin',
  'role.member',
  'step.arrival_check',
]);
const LEFT_OUT = new Set(['ui.authorization.instructions', 'ui.authorization.uploads']);

export function pageKey(key: string): boolean {
  return EXTRA_KEYS.has(key) || (key.startsWith('ui.') && !LEFT_OUT.has(key));
}

export function textsPlugin(): Plugin {
  const id = 'virtual:texts';
  const resolved = '\0' + id;
  return {
    name: 'orvanta-texts',
    resolveId: (source) => (source === id ? resolved : null),
    load(loading) {
      if (loading !== resolved) return null;
      const tables: Record<string, Record<string, string>> = {};
      for (const language of LANGUAGES) {
        const file = TEXTS_DIR + language + '.json';
        this.addWatchFile(file);
        const all = JSON.parse(readFileSync(file, 'utf8')) as Record<string, string>;
        tables[language] = Object.fromEntries(Object.entries(all).filter(([key]) => pageKey(key)));
      }
      return 'export default ' + JSON.stringify(tables) + ';';
    },
  };
}

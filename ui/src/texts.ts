// The page's own captions, from the same four text tables as the native
// side. The build keeps only the keys the page may look up.

import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import tables from 'virtual:texts';
import type { Language } from './view';

export type TextArgs = Record<string, string | number>;

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

export function pageText(locale: Language, key: string, args: TextArgs = {}): string {
  const text = tables[locale]?.[key] ?? tables.en[key] ?? key;
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(args, name) ? String(args[name]) : whole,
  );
}

// A text that wraps an element around one placeholder: the parts before
// and after it.
export function splitAroundPlaceholder(
  locale: Language,
  key: string,
  name: string,
): [string, string] {
  const text = pageText(locale, key, { [name]: '\u0000' });
  const at = text.indexOf('\u0000');
  return at < 0 ? [text, ''] : [text.slice(0, at), text.slice(at + 1)];
}

export const LocaleContext = createContext<Language>('fr');

// The lookup bound to the language of the view being rendered.
export function useText(): (key: string, args?: TextArgs) => string {
  const locale = useContext(LocaleContext);
  return (key, args) => pageText(locale, key, args);
}

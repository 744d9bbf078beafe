// Small rules of the page that do not draw anything.

import type { MemberRow, ReceptionCard } from './view';

// Accessible value of a progress bar: floored, but 0.29 * 100 is
// 28.999999999999996 in binary floating point and must still read 29.
export function progressValue(fraction: number): number {
  return Math.floor(fraction * 100 + 1e-9);
}

export function joinFilmDistributor(film: string | null, distributor: string | null): string | null {
  if (film !== null && distributor !== null) return film + ' — ' + distributor;
  return film ?? distributor;
}

// Parts that are present and not empty, joined by a middle dot.
export function dotJoin(parts: Array<string | null | undefined>): string {
  return parts.filter((part): part is string => !!part).join(' · ');
}

// Consecutive receptions of one batch form a group; the page never reorders.
export function groupByBatch(receptions: ReceptionCard[]): ReceptionCard[][] {
  const groups: ReceptionCard[][] = [];
  for (const reception of receptions) {
    const current = groups[groups.length - 1];
    if (current && reception.batchId !== null && reception.batchId === current[0].batchId) {
      current.push(reception);
    } else {
      groups.push([reception]);
    }
  }
  return groups;
}

// The first items of a list that a budget of rows draws, and the rows they
// take: an item is drawn whole if any budget is left when its turn comes.
export function takeRows<T>(items: T[], budget: number, rowsOf: (item: T) => number): { items: T[]; rows: number } {
  let rows = 0;
  let end = 0;
  while (end < items.length && rows < budget) rows += rowsOf(items[end++]);
  return { items: end === items.length ? items : items.slice(0, end), rows };
}

export function adminsFirst(members: MemberRow[]): MemberRow[] {
  return [...members.filter((m) => m.role === 'admin'), ...members.filter((m) => m.role !== 'admin')];
}

export function normalizeForSearch(text: string): string {
  return text.normalize('NFD').replace(/\p{Diacritic}/gu, '').toLowerCase();
}

// Unix seconds of 23:59:59 local time on the date a date field gives
// ("YYYY-MM-DD"); null for an empty or impossible date.
export function expiryFromDate(text: string): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day, 23, 59, 59);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return Math.floor(date.getTime() / 1000);
}

// Today's local date as a date field writes it.
export function todayForDateField(now: Date = new Date()): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

// Remaining time of a download, as the key and arguments of its text.
export function etaText(seconds: number): [string, Record<string, number>] {
  if (seconds < 60) return ['ui.download.eta_seconds', { seconds: Math.max(1, seconds) }];
  const minutes = Math.floor(seconds / 60 + 0.5);
  if (minutes < 60) return ['ui.download.eta_minutes', { minutes }];
  return ['ui.download.eta_hours', { hours: Math.floor(minutes / 60), minutes: minutes % 60 }];
}

// Whether two values read from view documents are equal, member by member.
// Every view is a new document, so a row compares its record with the last
// one it drew rather than by identity.
export function sameRecord(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!sameRecord(a[i], b[i])) return false;
    return true;
  }
  if (Array.isArray(b)) return false;
  // Plain loops: a list compares a thousand records at every view.
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  let count = 0;
  for (const key in left) {
    if (!(key in right) || !sameRecord(left[key], right[key])) return false;
    count++;
  }
  return count === Object.keys(right).length;
}

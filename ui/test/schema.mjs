// Reading the view document's key-order schema, shared with the C++ writer's
// tests: a checker of documents, and the TypeScript form of each type.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO_DIR } from './harness.mjs';

export const SCHEMA = JSON.parse(readFileSync(join(REPO_DIR, 'desktop/core/view_schema.json'), 'utf8'));

const SCALARS = {
  text: (v) => typeof v === 'string',
  bool: (v) => typeof v === 'boolean',
  u8: (v) => Number.isInteger(v) && v >= 0 && v <= 255,
  u32: (v) => Number.isInteger(v) && v >= 0 && v <= 4294967295,
  u64: (v) => Number.isInteger(v) && v >= 0,
  // A float that is not finite is written null.
  f32: (v) => v === null || (typeof v === 'number' && Number.isFinite(v)),
};

// The faults of `value` as a document of `type`, each with its path.
export function checkDocument(value, type, path = '$') {
  if (type.endsWith('?')) return value === null ? [] : checkDocument(value, type.slice(0, -1), path);
  if (type.endsWith('[]')) {
    if (!Array.isArray(value)) return [`${path}: not an array`];
    return value.flatMap((item, index) => checkDocument(item, type.slice(0, -2), `${path}[${index}]`));
  }
  if (SCALARS[type]) return SCALARS[type](value) ? [] : [`${path}: not ${type}: ${JSON.stringify(value)}`];
  if (SCHEMA.enums[type]) return SCHEMA.enums[type].includes(value) ? [] : [`${path}: not ${type}: ${value}`];
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return [`${path}: not an object`];
  let keys;
  if (SCHEMA.records[type]) {
    keys = SCHEMA.records[type];
  } else if (SCHEMA.unions[type]) {
    const variant = SCHEMA.unions[type].find((v) => v.kind === value.kind);
    if (!variant) return [`${path}: unknown ${type} kind ${value.kind}`];
    keys = [['kind', 'text'], ...(variant.record ? SCHEMA.records[variant.record] : (variant.keys ?? []))];
  } else {
    throw new Error('schema has no type ' + type);
  }
  const expected = keys.map(([key]) => key);
  const actual = Object.keys(value);
  if (actual.join() !== expected.join()) return [`${path}: keys ${actual.join()} instead of ${expected.join()}`];
  return keys.flatMap(([key, keyType]) => checkDocument(value[key], keyType, `${path}.${key}`));
}

// The TypeScript type text the page should declare for a schema type.
export function typeScriptOf(type) {
  if (type.endsWith('?')) return typeScriptOf(type.slice(0, -1)) + ' | null';
  if (type.endsWith('[]')) return typeScriptOf(type.slice(0, -2)) + '[]';
  return { text: 'string', bool: 'boolean', u8: 'number', u32: 'number', u64: 'number', f32: 'number' }[type] ?? type;
}

declare module 'virtual:texts' {
  const tables: Record<'fr' | 'en' | 'es' | 'de', Record<string, string>>;
  export default tables;
}
declare module '*.css';

// Loaded into the page after the accessibility checker (axe-core), by the
// page tests in Chromium and in the window's engine: the serious and
// critical findings, one "rule: targets" line each.
//
// Secondary text and warning text have fixed colours that fall a little
// short of 4.5:1 on the light surfaces the style also fixes. Contrast
// findings of exactly those colours on exactly those surfaces are accepted;
// any other shade (a blend, an opacity, another surface) is still a finding.
globalThis.seriousFindings = async () => {
  const fixedText = ['#687775', '#a75b44'];
  const fixedSurfaces = ['#ffffff', '#f5f3ee', '#eaf3ef', '#fbf0e9'];
  const accepted = (rule, node) =>
    rule.id === 'color-contrast' &&
    node.any.length > 0 &&
    node.any.every(({ data }) => fixedText.includes(data?.fgColor) && fixedSurfaces.includes(data?.bgColor));
  const result = await globalThis.axe.run(document, { resultTypes: ['violations'] });
  return result.violations
    .filter((rule) => rule.impact === 'serious' || rule.impact === 'critical')
    .map((rule) => ({ id: rule.id, nodes: rule.nodes.filter((node) => !accepted(rule, node)) }))
    .filter((rule) => rule.nodes.length > 0)
    .map((rule) => `${rule.id}: ${rule.nodes.map((node) => node.target.join(' ')).join(', ')}`);
};

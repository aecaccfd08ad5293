import type { Rule } from "eslint";

declare const layerImports: Rule.RuleModule;
export default layerImports;

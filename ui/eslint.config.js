// The page's lint: the recommended JavaScript and TypeScript rules, the rules of React hooks, and
// the page's layers. Types come from `tsc`; the lint reads each file alone, so it stays quick.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig } from "eslint/config";
import tseslint from "typescript-eslint";
import path from "node:path";
import { fileURLToPath } from "node:url";
import layerImports from "./lint/layerImports.js";

// The folders of src/ and what each may import, lowest first: imports point down, as
// scripts/check-layers holds the core's includes. The bridge is the only road to the core;
// widgets stand beside the hooks and use neither them nor the bridge; screens, settings and
// views (one layer) do not import each other; the shell is the top. Styles are for everyone and
// import no folder. The rule (lint/layerImports.js) reads the paths imports resolve to.
const BELOW = {
  bridge: [],
  text: ["bridge"],
  models: ["bridge", "text"],
  hooks: ["bridge", "models", "text"],
  widgets: ["models", "text"],
  screens: ["bridge", "models", "text", "hooks", "widgets"],
  settings: ["bridge", "models", "text", "hooks", "widgets"],
  views: ["bridge", "models", "text", "hooks", "widgets"],
  shell: ["bridge", "models", "text", "hooks", "widgets", "screens", "settings", "views"],
};
const layers = {
  files: ["src/**/*.{ts,tsx}"],
  plugins: { page: { rules: { "layer-imports": layerImports } } },
  rules: {
    "page/layer-imports": [
      "error",
      { root: path.join(path.dirname(fileURLToPath(import.meta.url)), "src"), below: BELOW },
    ],
  },
};

export default defineConfig([
  { ignores: ["dist/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  layers,
]);

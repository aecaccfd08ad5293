// The page's lint: the recommended JavaScript and TypeScript rules, the rules of React hooks, and
// the page's layers. Types come from `tsc`; the lint reads each file alone, so it stays quick.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig } from "eslint/config";
import tseslint from "typescript-eslint";

// The folders of src/ and what each may import, lowest first: imports point down, as
// scripts/check-layers holds the core's includes. The bridge is the only road to the core;
// widgets stand beside the hooks and use neither them nor the bridge; screens, settings and
// views (one layer) do not import each other; the shell is the top. Styles are for everyone.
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
const FOLDERS = Object.keys(BELOW);

const layerRules = Object.entries(BELOW).map(([folder, below]) => {
  const barred = FOLDERS.filter((other) => other !== folder && !below.includes(other));
  return {
    files: [`src/${folder}/**/*.{ts,tsx}`],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              // A relative path that climbs out of the folder into another top folder, or to
              // the page's entry files.
              regex: `^(\\.\\./)+(${[...barred, "App", "main"].join("|")})(/|\\.|$)`,
              message:
                `${folder}/ may import only from ${below.join(", ") || "itself"} ` +
                "(and styles): the page's imports point down its layers.",
            },
          ],
        },
      ],
    },
  };
});

export default defineConfig([
  { ignores: ["dist/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  ...layerRules,
]);

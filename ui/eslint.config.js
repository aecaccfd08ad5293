// The page's lint: the recommended JavaScript and TypeScript rules and the rules of React hooks.
// Types come from `tsc`; the lint reads each file alone, so it stays quick.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig } from "eslint/config";
import tseslint from "typescript-eslint";

export default defineConfig([
  { ignores: ["dist/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
]);

// @vitest-environment node
// The page's layer rule on the paths imports resolve to, whatever their spelling or form.
import { resolve } from "node:path";
import { RuleTester } from "eslint";
import tseslint from "typescript-eslint";
import { describe, it } from "vitest";
import layerImports from "../../lint/layerImports.js";

RuleTester.describe = describe;
RuleTester.it = it;

const root = resolve(__dirname, "../../src");
const options = [
  {
    root,
    below: {
      bridge: [],
      text: ["bridge"],
      models: ["bridge", "text"],
      hooks: ["bridge", "models", "text"],
      widgets: ["models", "text"],
      views: ["bridge", "models", "text", "hooks", "widgets"],
      settings: ["bridge", "models", "text", "hooks", "widgets"],
    },
  },
];
const widget = resolve(root, "widgets/Sample.tsx");
const inChat = resolve(root, "views/chat/Sample.ts");
const style = resolve(root, "styles/sample.ts");

const tester = new RuleTester({ languageOptions: { parser: tseslint.parser } });

tester.run("layer-imports", layerImports, {
  valid: [
    { filename: widget, code: 'import { x } from "../models/fileRow";' },
    { filename: widget, code: 'import { x } from "./../text";' },
    { filename: widget, code: 'import "../styles/base.css";' },
    { filename: widget, code: 'import { x } from "./Other";' },
    { filename: widget, code: 'import React from "react";' },
    { filename: inChat, code: 'import { x } from "../../hooks/useChat";' },
    { filename: inChat, code: 'import { x } from "../folder/../chat/ChatList";' },
    { filename: resolve(root, "App.tsx"), code: 'import "./shell/shell.css";' },
    { filename: style, code: 'import "@fontsource/ibm-plex-sans/400.css"; import "./base.css";' },
    { filename: resolve(__dirname, "sample.test.ts"), code: 'import { x } from "../../src/hooks";' },
  ].map((test) => ({ ...test, options })),
  invalid: [
    [widget, 'import { x } from "../hooks/useLatest";', "up"],
    [widget, 'import { x } from "./../hooks/useLatest";', "up"],
    [widget, 'import { x } from "../widgets/../hooks/useLatest";', "up"],
    [widget, 'import { x } from "../../src/hooks/useLatest";', "up"],
    [widget, 'import { x } from "../hooks";', "up"],
    [widget, 'import type { X } from "../bridge/types";', "up"],
    [widget, 'export { x } from "../hooks/useLatest";', "up"],
    [widget, 'export * from "../hooks/useLatest";', "up"],
    [widget, 'const late = import("../hooks/useLatest");', "up"],
    [widget, "const late = import(`../hooks/useLatest`);", "up"],
    [widget, 'type T = typeof import("../hooks/useLatest");', "up"],
    [widget, 'import x = require("../hooks/useLatest");', "up"],
    [widget, 'import "../views/views.css";', "up"],
    [widget, 'import { App } from "../App";', "entry"],
    [widget, 'const late = import("../" + name);', "computed"],
    [inChat, 'import { x } from "../chat/../../settings/sections";', "up"],
    [style, 'import "../hooks/useLatest";', "up"],
    [resolve(root, "screens/Sample.tsx"), 'import { x } from "../text";', "unknownFolder"],
  ].map(([filename, code, messageId]) => ({ filename, code, options, errors: [{ messageId }] })),
});

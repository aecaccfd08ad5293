// An ESLint rule that holds the page's layers on the paths imports resolve to, not on how they
// are written: "./../hooks/x", "../widgets/../hooks/x" and "../../src/hooks/x" all name
// src/hooks. It reads static imports, re-exports, import() and import types, require() and
// import-equals, stylesheets included.
//
// Options: { root, below }, where root is the absolute path of src/ and below maps each folder
// of src/ to the folders it may import from. Every folder may import from itself and from
// styles/; styles/ imports no other folder; files directly in src/ (the entry files) may import
// anything and nothing imports them.
import fs from "node:fs";
import path from "node:path";

const STYLES = "styles";

// Where `target` lies in src/: "" for src/ itself or a file directly in it, the top folder's
// name for a top folder (its index) or what is in one, or undefined outside src/.
function placeOf(root, target) {
  const relative = path.relative(root, target);
  if (relative === "") return "";
  if (relative.startsWith("..") || path.isAbsolute(relative)) return undefined;
  const parts = relative.split(path.sep);
  if (parts.length > 1) return parts[0];
  return fs.statSync(target, { throwIfNoEntry: false })?.isDirectory() ? parts[0] : "";
}

// The text of a module specifier node, or undefined when it is computed.
function specifierOf(node) {
  if (!node) return undefined;
  if (node.type === "Literal" && typeof node.value === "string") return node.value;
  if (node.type === "TemplateLiteral" && node.expressions.length === 0) {
    return node.quasis[0].value.cooked;
  }
  if (node.type === "TSLiteralType") return specifierOf(node.literal);
  return undefined;
}

export default {
  meta: {
    type: "problem",
    docs: { description: "Imports point down the page's layers, on resolved paths." },
    schema: [
      {
        type: "object",
        properties: { root: { type: "string" }, below: { type: "object" } },
        required: ["root", "below"],
        additionalProperties: false,
      },
    ],
    messages: {
      up: "{{from}}/ may import only from {{allowed}} (and styles): '{{spec}}' reaches {{to}}. The page's imports point down its layers.",
      entry: "'{{spec}}' reaches the entry file {{to}}: nothing in a folder imports the entry files.",
      unknownFolder: "src/{{folder}}/ is not in the page's layer table (eslint.config.js): add it there.",
      computed: "The path of this import is computed, so its layer cannot be checked: write it out.",
    },
  },
  create(context) {
    const { root, below } = context.options[0];
    const from = placeOf(root, context.physicalFilename);
    if (from === undefined) return {};
    const known = (folder) => folder === "" || folder === STYLES || Object.hasOwn(below, folder);
    if (!known(from)) {
      return {
        Program(node) {
          context.report({ node, messageId: "unknownFolder", data: { folder: from } });
        },
      };
    }

    function check(node, specifierNode) {
      const spec = specifierOf(specifierNode);
      if (spec === undefined) {
        context.report({ node, messageId: "computed" });
        return;
      }
      // Packages: only relative and absolute paths lead into src/.
      if (!spec.startsWith(".") && !spec.startsWith("/")) return;
      const target = path.resolve(path.dirname(context.physicalFilename), spec);
      const to = placeOf(root, target);
      if (to === undefined || to === from || from === "") return;
      const shown = path.relative(root, target);
      if (to === "") {
        context.report({ node, messageId: "entry", data: { spec, to: shown } });
      } else if (!known(to)) {
        context.report({ node, messageId: "unknownFolder", data: { folder: to } });
      } else if (to !== STYLES) {
        const allowed = from === STYLES ? [] : below[from];
        if (!allowed.includes(to)) {
          context.report({
            node,
            messageId: "up",
            data: { from, to: `${to}/`, spec, allowed: allowed.join(", ") || "itself" },
          });
        }
      }
    }

    return {
      ImportDeclaration: (node) => check(node, node.source),
      ExportNamedDeclaration: (node) => node.source && check(node, node.source),
      ExportAllDeclaration: (node) => check(node, node.source),
      ImportExpression: (node) => check(node, node.source),
      TSImportType: (node) => check(node, node.source ?? node.argument),
      TSExternalModuleReference: (node) => check(node, node.expression),
      CallExpression(node) {
        if (node.callee.type === "Identifier" && node.callee.name === "require") {
          check(node, node.arguments[0]);
        }
      },
    };
  },
};

// @vitest-environment node
// The built page as the program embeds it: one module script and one stylesheet, no inline
// script or style, and exactly the font files of the embedded faces.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { build } from "vite";

const root = resolve(__dirname, "../..");
let outDir = "";

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), "mirvak-page-"));
  await build({ root, logLevel: "silent", build: { outDir, emptyOutDir: true } });
});

afterAll(() => rmSync(outDir, { recursive: true, force: true }));

const FAMILIES: [string, string[], number[]][] = [
  ["sans", ["latin", "latin-ext", "cyrillic", "cyrillic-ext", "greek", "vietnamese"], [400, 500, 600]],
  ["mono", ["latin", "latin-ext", "cyrillic", "cyrillic-ext", "vietnamese"], [400, 500]],
  ["serif", ["latin", "latin-ext", "cyrillic", "cyrillic-ext", "vietnamese"], [600]],
];

const expectedFaces = FAMILIES.flatMap(([family, subsets, weights]) =>
  subsets.flatMap((subset) => weights.map((weight) => `ibm-plex-${family}-${subset}-${weight}-normal`)),
);

describe("the built page", () => {
  it("has no inline script or style and loads its two files from its own origin", () => {
    const html = readFileSync(join(outDir, "index.html"), "utf8");
    expect(html).toMatch(/<html lang="tr">/);
    const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
    expect(scripts).toHaveLength(1);
    expect(scripts[0][1]).toMatch(/type="module"/);
    expect(scripts[0][1]).toMatch(/crossorigin/);
    expect(scripts[0][1]).toMatch(/src="\/assets\/index-[\w-]{8}\.js"/);
    expect(scripts[0][2].trim()).toBe("");
    expect(html).not.toMatch(/<style\b/);
    expect(html).not.toMatch(/\sstyle=/);
    expect(html).not.toMatch(/\son[a-z]+=/);
    const sheets = [...html.matchAll(/<link\b[^>]*rel="stylesheet"[^>]*>/g)];
    expect(sheets).toHaveLength(1);
    expect(sheets[0][0]).toMatch(/href="\/assets\/index-[\w-]{8}\.css"/);
    expect(sheets[0][0]).toMatch(/crossorigin/);
    // In the head, in order: charset, icon, viewport, title, script, stylesheet.
    const order = [
      '<meta charset="UTF-8"',
      '<link rel="icon" type="image/svg+xml" href="/favicon.svg"',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0"',
      "<title>Mirvak AI Verovuzo</title>",
      "<script",
      'rel="stylesheet"',
    ].map((part) => html.indexOf(part));
    expect(order.every((at) => at >= 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(html).toMatch(/<body>\s*<div id="root"><\/div>\s*<\/body>/);
    expect(html).not.toMatch(/https?:\/\//);
  });

  it("holds exactly the 66 font files of the 33 faces, each named by the stylesheet", () => {
    const assets = readdirSync(join(outDir, "assets"));
    const fonts = assets.filter((name) => name.startsWith("ibm-plex-")).sort();
    const faces = (format: string) =>
      fonts
        .filter((name) => name.endsWith(`.${format}`))
        .map((name) => name.replace(/-[\w-]{8}\.woff2?$/, ""))
        .sort();
    expect(fonts).toHaveLength(66);
    expect(faces("woff2")).toEqual([...expectedFaces].sort());
    expect(faces("woff")).toEqual([...expectedFaces].sort());
    for (const name of fonts) expect(name).toMatch(/^ibm-plex-[a-z-]+-\d{3}-normal-[\w-]{8}\.woff2?$/);

    const css = readFileSync(join(outDir, "assets", assets.find((n) => n.endsWith(".css"))!), "utf8");
    const referenced = [...css.matchAll(/url\(([^)]+)\)/g)].map((m) => m[1].replace(/^["']|["']$/g, ""));
    expect(referenced.filter((url) => url.startsWith("data:"))).toEqual([]);
    expect(new Set(referenced.map((url) => url.replace(/^\/assets\//, "")))).toEqual(new Set(fonts));
    expect(css.match(/@font-face/g)).toHaveLength(33);
    expect(css).not.toMatch(/font-style:\s*italic/);
    expect([...css.matchAll(/font-display:\s*(\w+)/g)].every((m) => m[1] === "swap")).toBe(true);
  });

  it("holds nothing else but the page, its script, its stylesheet and the icon", () => {
    expect(readdirSync(outDir).sort()).toEqual(["assets", "favicon.svg", "index.html"]);
    const others = readdirSync(join(outDir, "assets")).filter((name) => !name.startsWith("ibm-plex-"));
    expect(others.map((name) => name.replace(/-[\w-]{8}\./, "."))).toEqual(
      expect.arrayContaining(["index.js", "index.css"]),
    );
    expect(others).toHaveLength(2);
  });
});

import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { App } from "../src/App";
import { installBridge } from "./support/standInBridge";
import { answer, refuse, settle } from "./support/settle";

describe("App", () => {
  it("shows the product, the version the shell reports and the vault's stage", async () => {
    const bridge = installBridge();
    render(<App />);
    await settle();
    const version = document.getElementById("version")!;
    const vault = document.getElementById("vault")!;
    expect([version.dataset.state, vault.dataset.state]).toEqual(["waiting", "waiting"]);
    await answer(bridge, "plugin:app|version", "0.1.4");
    await answer(bridge, "vault_status", { exists: false, unlocked: false, mode: null, path: "/v" });
    expect(screen.getByRole("heading").textContent).toBe("Mirvak AI Verovuzo");
    expect([version.textContent, version.dataset.state]).toEqual(["0.1.4", "done"]);
    expect([vault.textContent, vault.dataset.state]).toEqual(["oluşturulmadı", "done"]);
  });

  it("shows the core's text when the vault's status cannot be read", async () => {
    const bridge = installBridge().refuse("plugin:app|version", "Command plugin:app|version not found");
    render(<App />);
    await refuse(bridge, "vault_status", "Dosya hatası: izin yok");
    expect(document.getElementById("vault")!.textContent).toBe("Dosya hatası: izin yok");
    expect(document.getElementById("version")!.dataset.state).toBe("failed");
  });
});

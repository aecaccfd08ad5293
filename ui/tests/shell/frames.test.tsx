import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ModalFrame } from "../../src/widgets/ModalFrame";
import { SettingsLayer } from "../../src/shell/SettingsLayer";
import { UpdateBanner } from "../../src/shell/UpdateBanner";

describe("modal frame", () => {
  it("closes on its backdrop and on Escape, and listens only while open", async () => {
    const onClose = vi.fn();
    const view = render(
      <ModalFrame open onClose={onClose} width={480} labelledBy="baslik">
        <h2 id="baslik">Gönderim önizlemesi</h2>
      </ModalFrame>,
    );
    const user = userEvent.setup();
    expect(screen.getByRole("dialog", { name: "Gönderim önizlemesi" })).toBeTruthy();
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("button", { name: "Kapat" }));
    expect(onClose).toHaveBeenCalledTimes(2);

    view.rerender(
      <ModalFrame open={false} onClose={onClose} width={480} labelledBy="baslik">
        <h2 id="baslik">Gönderim önizlemesi</h2>
      </ModalFrame>,
    );
    expect(screen.queryByRole("dialog")).toBeNull();
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  // A page with controls behind a dialog that it opens.
  function Page({ autofocus = false }: { autofocus?: boolean }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          Gönder
        </button>
        <button type="button">Dosya ekle</button>
        <ModalFrame open={open} onClose={() => setOpen(false)} width={440} labelledBy="baslik">
          <h2 id="baslik">Onay</h2>
          <label>
            <input type="checkbox" /> Bir daha sorma
          </label>
          <button type="button" disabled>
            Kapalı
          </button>
          <button type="button" data-autofocus={autofocus || undefined} onClick={() => setOpen(false)}>
            Vazgeç
          </button>
          <button type="button">Onayla</button>
        </ModalFrame>
      </>
    );
  }

  it("holds the keyboard: focus goes in, Tab goes round inside, the page behind is inert, focus comes back", async () => {
    const view = render(<Page />, { container: document.body.appendChild(document.createElement("div")) });
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Gönder" }));

    const dialog = screen.getByRole("dialog", { name: "Onay" });
    expect(document.activeElement).toBe(dialog);
    expect(view.container.hasAttribute("inert")).toBe(true);
    expect(dialog.closest("[inert]")).toBeNull();

    const order: string[] = [];
    for (let i = 0; i < 4; i += 1) {
      await user.tab();
      order.push((document.activeElement as HTMLElement).textContent?.trim() || "kutu");
    }
    expect(order).toEqual(["kutu", "Vazgeç", "Onayla", "kutu"]);
    await user.tab({ shift: true });
    expect(document.activeElement?.textContent).toBe("Onayla");

    await user.click(within(dialog).getByRole("button", { name: "Vazgeç" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(view.container.hasAttribute("inert")).toBe(false);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Gönder" }));
    view.unmount();
  });

  it("focuses the marked control; a later layer holds the earlier one until it goes", async () => {
    const onSettingsClose = vi.fn();
    const view = render(<Page autofocus />, {
      container: document.body.appendChild(document.createElement("div")),
    });
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Gönder" }));
    expect(document.activeElement?.textContent).toBe("Vazgeç");

    const settings = render(
      <SettingsLayer onClose={onSettingsClose}>
        <button type="button">Genel</button>
      </SettingsLayer>,
    );
    const frame = screen.getByRole("dialog", { name: "Onay" }).closest(".modal-frame");
    expect(frame?.hasAttribute("inert")).toBe(true);
    expect(document.activeElement).toBe(screen.getByRole("dialog", { name: "Ayarlar" }));
    // Escape does not close the settings, nor the dialog under them.
    await user.keyboard("{Escape}");
    expect(screen.getByRole("dialog", { name: "Onay" })).toBeTruthy();
    expect(onSettingsClose).not.toHaveBeenCalled();
    await user.tab();
    expect(document.activeElement?.textContent).toBe("Genel");

    settings.unmount();
    expect(frame?.hasAttribute("inert")).toBe(false);
    expect(view.container.hasAttribute("inert")).toBe(true);
    expect(document.activeElement?.textContent).toBe("Vazgeç");
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(view.container.hasAttribute("inert")).toBe(false);
    view.unmount();
  });
});

describe("settings layer", () => {
  it("takes its backdrop, the only way out, into the Tab round, last", async () => {
    const onClose = vi.fn();
    render(
      <SettingsLayer onClose={onClose}>
        <button type="button">Genel</button>
        <button type="button">Kasa</button>
      </SettingsLayer>,
    );
    const user = userEvent.setup();
    const name = () => {
      const focused = document.activeElement as HTMLElement;
      return focused.getAttribute("aria-label") ?? focused.textContent;
    };
    const order: (string | null)[] = [];
    for (let i = 0; i < 4; i += 1) {
      await user.tab();
      order.push(name());
    }
    expect(order).toEqual(["Genel", "Kasa", "Ayarları kapat", "Genel"]);
    await user.tab({ shift: true });
    expect(name()).toBe("Ayarları kapat");
    await user.keyboard("{Escape}");
    expect(onClose).not.toHaveBeenCalled();
    await user.keyboard("{Enter}");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("knows Shift+Tab by its physical key when the engine names the key \"Unidentified\"", () => {
    render(
      <SettingsLayer onClose={() => {}}>
        <button type="button">Genel</button>
        <button type="button">Kasa</button>
      </SettingsLayer>,
    );
    const shiftTab = () =>
      fireEvent.keyDown(document.activeElement ?? document.body, {
        key: "Unidentified",
        code: "Tab",
        shiftKey: true,
      });
    // fireEvent answers false when the handler kept the engine from moving focus itself.
    expect(shiftTab()).toBe(false);
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Ayarları kapat");
    expect(shiftTab()).toBe(false);
    expect(document.activeElement?.textContent).toBe("Kasa");
    expect(shiftTab()).toBe(false);
    expect(shiftTab()).toBe(false);
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Ayarları kapat");
  });
});

describe("update banner", () => {
  it("words each state of the update", () => {
    const cases = [
      {
        label: "found",
        props: { installing: false, progress: null, error: null },
        text: "Mirvak AI Verovuzo 0.2.0 hazır. Kurulunca uygulama yeniden başlar; kasanız ve sohbetleriniz yerinde kalır.",
        button: "Güncelle ve yeniden başlat",
        disabled: false,
      },
      {
        label: "downloading, length unknown",
        props: { installing: true, progress: null, error: null },
        text: "Mirvak AI Verovuzo 0.2.0 indiriliyor…",
        button: "Güncelle ve yeniden başlat",
        disabled: true,
      },
      {
        label: "downloading, 42.6 %",
        props: { installing: true, progress: 0.426, error: null },
        text: "Mirvak AI Verovuzo 0.2.0 indiriliyor… %43",
        button: "Güncelle ve yeniden başlat",
        disabled: true,
      },
      {
        label: "failed",
        props: { installing: false, progress: null, error: "imza doğrulanamadı" },
        text: "Güncelleme kurulamadı: imza doğrulanamadı",
        button: "Yeniden dene",
        disabled: false,
      },
      {
        label: "found where the package is only kept",
        props: { installing: false, progress: null, error: null, installs: false },
        text: "Mirvak AI Verovuzo 0.2.0 hazır. Bu uygulama güncellemeleri kendisi kurmaz: paket indirilip imzası doğrulanınca veri klasörüne kaydedilir.",
        button: "İndir ve doğrula",
        disabled: false,
      },
      {
        label: "failed where the package is only kept",
        props: { installing: false, progress: null, error: "imza doğrulanamadı", installs: false },
        text: "Güncelleme indirilemedi: imza doğrulanamadı",
        button: "Yeniden dene",
        disabled: false,
      },
      {
        label: "kept, not installed",
        props: {
          installing: false,
          progress: null,
          error: null,
          installs: false,
          keptAt: "/veri/paket.update",
        },
        text: "Mirvak AI Verovuzo 0.2.0 indirildi ve imzası doğrulandı. Bu uygulama güncellemeleri kendisi kurmaz; paket şuraya kaydedildi: /veri/paket.update",
        button: null,
        disabled: false,
      },
    ];
    for (const c of cases) {
      const view = render(
        <UpdateBanner
          version="0.2.0"
          installs
          keptAt={null}
          onInstall={vi.fn()}
          {...c.props}
        />,
      );
      expect(view.container.querySelector(".update-banner-text")?.textContent, c.label).toBe(c.text);
      if (c.button === null) {
        expect(screen.queryByRole("button"), c.label).toBeNull();
      } else {
        const button = screen.getByRole("button", { name: c.button });
        expect(button.hasAttribute("disabled"), c.label).toBe(c.disabled);
      }
      view.unmount();
    }
  });
});

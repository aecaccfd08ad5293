import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { ModalFrame } from "../../src/shell/ModalFrame";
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
        label: "kept, not installed",
        props: { installing: false, progress: null, error: null, keptAt: "/veri/paket.update" },
        text: "Mirvak AI Verovuzo 0.2.0 indirildi ve imzası doğrulandı. Bu sürüm güncellemeyi kendisi kurmaz; paket şuraya kaydedildi: /veri/paket.update",
        button: null,
        disabled: false,
      },
    ];
    for (const c of cases) {
      const view = render(
        <UpdateBanner version="0.2.0" keptAt={null} onInstall={vi.fn()} {...c.props} />,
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
